/*
 * Moves a detection through several stages on the server. onPhysicsTick sweeps a sphere and stores
 * the result, postSynchronize latches it, the next evaluate turns the latched value into
 * m_pendingOutput, and the postSynchronize after that publishes it as m_active. Clients instead
 * play back recorded tick states in onGameTick. Settings take a second path: requestSettings fills
 * m_pending, the client state carries it, and readClientState makes it the m_settings the sensor
 * works with.
 */
#include "VorlixCommon/Interactables/SensorController.h"

#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"

#include <algorithm>
#include <bit>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

// The sweep's sphere radius (also its margin) and the last term of the reach: these exact floats,
// not 0.004 and 0.008.
const float kSweepRadius = std::bit_cast<float>(0x3B83136Fu);
const float kReachTrim = std::bit_cast<float>(0x3C03136Fu);

// Shared by the update state and the client state. The field order has to match readSettingBits
// exactly.
void writeSettingBits(BitStream& stream, const SensorSettings& settings)
{
    stream.write(SensorController::packRangeAndColor(settings.range, settings.color));
    stream.write(settings.buttonMode);
    stream.write(settings.audioEnabled);
    stream.write(settings.colorMode);
}

bool readSettingBits(BitStream& stream, SensorSettings& settings)
{
    std::uint32_t packed = 0;
    // Fields go into a local copy first, so a stream that ends early leaves the caller's settings
    // untouched.
    SensorSettings read;
    if (!stream.read(packed) || !stream.read(read.buttonMode) || !stream.read(read.audioEnabled) ||
        !stream.read(read.colorMode))
        return false;
    read.range = static_cast<std::uint8_t>(packed >> 24);
    // The range took the place of alpha in the packed word, so alpha is restored as 255. Range 10
    // with colour 0xFF0000FF travels as 0x0A0000FF and comes back unchanged; a colour with another
    // alpha comes back opaque.
    read.color = (packed & 0x00FFFFFFu) | 0xFF000000u;
    settings = read;
    return true;
}

}  // namespace

SensorController::SensorController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Sensor;
    m_maxParentCount = 0;
}

SensorController::~SensorController()
{
    removeVisionVolume();
}

float SensorController::reachFor(std::uint8_t range)
{
    // Range 10 gives 2.5 + 0.125 - 0.05 = 2.575, less the trim. The terms are applied one at a
    // time because float rounding depends on the order; folding them into one constant could
    // change the last bits.
    float reach = static_cast<float>(range) * 0.25f;
    reach += 0.125f;
    reach -= 0.05f;
    reach -= kReachTrim;
    return reach;
}

std::uint32_t SensorController::packRangeAndColor(std::uint8_t range, std::uint32_t color)
{
    return (static_cast<std::uint32_t>(range) << 24) | (color & 0x00FFFFFFu);
}

std::int32_t SensorController::getTickStatePriorityBonus(std::uint64_t) const
{
    return m_priority ? 5000 : 0;
}

float SensorController::getPoseWeight(std::int32_t) const
{
    return m_active ? 1.0f : 0.0f;
}

bool SensorController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

std::int32_t SensorController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    return freeChildSlots(connectionType, alert, 255, "#{ALERT_MAX_CONNECTIONS_SENSOR}");
}

// ---- Tick cycle ----------------------------------------------------------------------------------

void SensorController::onGameTick(std::uint32_t)
{
    // A sensor about to be destroyed gives up its volume here instead of building it again on each
    // tick.
    if (wantsDestruction()) {
        removeVisionVolume();
    } else {
        updateVisionVolume();
    }
    if (!SharedCore::isServer() && playBackTickState(m_tickStates, m_active) && m_settings.audioEnabled) playSensorSound();
}

void SensorController::evaluate()
{
    const bool before = m_pendingOutput;
    if (m_settings.buttonMode) {
        // Button mode copies the latched detection. Switch mode flips on a rising edge: from off,
        // detections 0, 1, 1, 0, 1 give outputs off, on, on, on, off.
        m_pendingOutput = m_latchedDetection;
    } else if (m_latchedDetection && m_latchedDetection != m_previousDetection) {
        m_pendingOutput = !m_pendingOutput;
    }
    // Kept up to date in both modes, so changing to switch mode while something stays in front
    // does not count as a new detection.
    m_previousDetection = m_latchedDetection;
    m_tickDone = true;
    // A changed output raises the tick state's priority bonus until postSynchronize clears it.
    if (m_pendingOutput != before) m_priority = true;
}

void SensorController::onPhysicsTick()
{
    if (!SharedCore::isServer()) return;
    // Once a hit is found, it stands for the remaining physics steps until postSynchronize clears
    // m_tested. A miss is tested again, so something that appears in a later step still counts.
    if (m_tested && m_detectedThisTick) return;
    const float reach = reachFor(m_settings.range);
    m_detectedThisTick = false;
    btTransform frame;
    // Without a host transform the result stays at no detection.
    if (!getHostSimulationTransform(frame)) {
        ::assertFailed("parentBody && m_hostChildShape", ::logSourceName(__FILE__), __LINE__);
        m_tested = true;
        return;
    }
    m_detectedThisTick = sweepHits(frame, reach);
    m_tested = true;
}

bool SensorController::sweepHits(const btTransform& frame, float reach) const
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_worldId);
    if (!physics || !physics->getDynamicsWorld()) return false;
    // The third column of the basis is the part's local z axis, the direction the sensor faces.
    const btVector3 axis = frame.getBasis().getColumn(2);
    btSphereShape sphere(kSweepRadius);
    sphere.setMargin(kSweepRadius);
    PhysicsHit hit;
    if (!physics->convexSweepClosest(&sphere, frame.getOrigin() + axis * kSweepRadius, axis * reach, hit)) return false;
    // Outside colour mode, whatever the sweep hits is enough.
    if (!m_settings.colorMode) return true;

    // Colour mode needs a part to compare, so hits on something other than a body are no
    // detection. Just the closest hit is examined: a part of another colour hides a matching one
    // behind it.
    if (hit.proxyType != PhysicsProxyType::Body || !hit.proxy || !g_vorlixGOMBase) return false;
    const auto& bodyProxy = static_cast<const BodyPhysicsProxy&>(*hit.proxy);
    std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(bodyProxy.m_bodyId);
    if (!body) return false;
    const std::int32_t index = bodyProxy.findShapeIndexAt(hit.point);
    if (index < 0) return false;
    std::shared_ptr<ChildShape> shape = body->getShape(index);
    // Compares all 32 bits, alpha included, and readSettingBits sets alpha to 255.
    return shape && shape->getShape() && shape->getShape()->getColor() == m_settings.color;
}

void SensorController::postSynchronize(std::uint32_t tickCount)
{
    if (!SharedCore::isServer()) return;
    const bool old = m_active;
    // Publishing comes before latching, so a detection made in this tick cannot reach m_active
    // until evaluate has seen it.
    m_active = m_pendingOutput;
    m_latchedDetection = m_detectedThisTick;
    // The per-tick flags are cleared only after evaluate or a projectile has set m_tickDone;
    // otherwise an earlier hit is still held.
    if (m_tickDone) {
        m_tested = false;
        m_tickDone = false;
        m_projectileTriggered = false;
    }
    // A call with tick 0 leaves the priority raised for a later one.
    if (tickCount != 0) m_priority = false;
    if (m_active != old && m_settings.audioEnabled) playSensorSound();
}

void SensorController::deactivate()
{
    // In button mode the output simply keeps following the detection, so there is nothing to
    // reset.
    if (!SharedCore::isServer() || m_settings.buttonMode) return;
    if (m_active) m_priority = true;
    m_pendingOutput = false;
    m_active = false;
    // With the detection history cleared, an object still in front counts as new and toggles the
    // output on again.
    m_previousDetection = false;
    m_detectedThisTick = false;
    m_latchedDetection = false;
}

void SensorController::triggerFromProjectile()
{
    if (!SharedCore::isServer()) return;
    // Projectiles carry no colour to compare here, and a sensor that already detects something, or
    // was already hit in this tick, is not triggered twice.
    if (m_settings.colorMode || m_projectileTriggered || m_latchedDetection) return;
    m_priority = true;
    // Lets the next postSynchronize clear m_projectileTriggered even if evaluate does not run
    // before it.
    m_tickDone = true;
    m_projectileTriggered = true;
    // Button mode gets a pulse: once published, the next evaluate puts the output back to the
    // latched detection. Switch mode flips the published state, so a sensor that is on turns off.
    m_pendingOutput = m_settings.buttonMode ? true : !m_active;
}

void SensorController::playSensorSound() const
{
    btTransform frame;
    if (!getHostSimulationTransform(frame)) return;
    const btVector3& centre = frame.getOrigin();
    // The name is chosen from m_active, so callers update that before playing the sound.
    controllerPlayAudioHook(m_active ? "Sensor on" : "Sensor off", Vec3f{centre.x(), centre.y(), centre.z()}, Vec3f{},
                            false);
}

// ---- Vision volume -------------------------------------------------------------------------------

void SensorController::updateVisionVolume()
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_worldId);
    if (!physics) return;
    const auto range = static_cast<float>(m_settings.range);
    if (!m_visionProxy) {
        auto proxy = std::make_shared<VisionPhysicsProxy>(getId());
        // No margin: a range of 0 scales the box to zero length instead of a negative one.
        m_visionShape = std::make_unique<btBoxShape>(btVector3(0.125f, 0.125f, 0.125f));
        m_visionShape->setMargin(0.0f);
        m_visionShape->setLocalScaling(btVector3(1.0f, 1.0f, range));
        // The tick-raycast world takes a proxy's tick object; the proxy deletes it.
        PhysicsObjectDescription description;
        description.shape = m_visionShape.get();
        description.withRigidBody = false;
        description.withInterpolatedQuery = false;
        buildPhysicsObjects(*proxy, description);
        physics->addProxy(proxy);
        m_visionProxy = proxy;
        // Remembered because the volume has to be removed from the world it was added to, even if
        // m_worldId has changed since.
        m_visionWorldId = m_worldId;
    }
    btCollisionObject* object = m_visionProxy->getTickQueryObject();
    // Applied on each call so that a new range resizes the existing box without rebuilding it.
    m_visionShape->setLocalScaling(btVector3(1.0f, 1.0f, range));
    btTransform frame;
    if (!getHostSimulationTransform(frame)) return;
    const btVector3 axis = frame.getBasis().getColumn(2);
    // The box is 0.25 long per range step, and this centre keeps its near end 0.125 from the
    // part's centre. Range 1 spans 0.125 to 0.375; range 10 has its centre at 1.375 and spans
    // 0.125 to 2.625.
    object->setWorldTransform(btTransform(frame.getBasis(), frame.getOrigin() + axis * (0.25f + (range - 1.0f) * 0.125f)));
    // Setting the transform does not by itself move the object's broadphase box, which raycasts
    // rely on to find it.
    if (object->getBroadphaseHandle()) physics->getTickRaycastWorld()->updateSingleAabb(object);
}

void SensorController::removeVisionVolume()
{
    if (!m_visionProxy) return;
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_visionWorldId)) physics->removeProxy(m_visionProxy);
    // The proxy goes before the shape because its collision object was built on a raw pointer to
    // that shape. A second call returns early, so both onGameTick and the destructor may call
    // this.
    m_visionProxy.reset();
    m_visionShape.reset();
}

// ---- State channels ------------------------------------------------------------------------------

void SensorController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    writeSettingBits(stream, m_settings);
    stream.write(m_active);
}

void SensorController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    SensorSettings settings;
    bool active = false;
    // Nothing is taken over unless all fields arrive.
    if (!readSettingBits(stream, settings) || !stream.read(active)) return;
    m_settings = settings;
    // The pending copy follows the received settings, replacing an edit that was still waiting
    // there.
    m_pending = settings;
    m_active = active;
    if (!SharedCore::isServer() && m_settings.audioEnabled) playSensorSound();
}

void SensorController::writeTickState(BitStream& stream) const
{
    stream.write(m_pendingOutput);
}

void SensorController::readTickState(std::int32_t tick, BitStream& stream)
{
    readTickStateBit(m_tickStates, tick, stream);
}

void SensorController::writeClientState(BitStream& stream) const
{
    // Sends the requested settings, not those in force.
    writeSettingBits(stream, m_pending);
}

void SensorController::readClientState(BitStream& stream)
{
    SensorSettings settings;
    if (!readSettingBits(stream, settings)) return;
    // Limits what a client can ask for: 0 becomes 1 and 255 becomes 20.
    settings.range = std::clamp<std::uint8_t>(settings.range, 1, 20);
    m_settings = settings;
    markChanged();
}

void SensorController::saveJson(Json::Value& object) const
{
    object["range"] = static_cast<Json::UInt>(m_settings.range);
    object["audioEnabled"] = m_settings.audioEnabled;
    object["buttonMode"] = m_settings.buttonMode;
    object["colorMode"] = m_settings.colorMode;
    object["color"] = colorToHexString(m_settings.color);
}

void SensorController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const auto flag = [&object](const char* key, bool fallback) {
        const Json::Value& value = object[key];
        return value.isBool() ? value.asBool() : fallback;
    };
    SensorSettings settings;
    const Json::Value& range = object["range"];
    // The cap prevents wrapping in the cast: 300 becomes 255 rather than 44. A missing, negative
    // or fractional range falls back to 10.
    settings.range = static_cast<std::uint8_t>(range.isUInt() ? std::min(range.asUInt(), 255u) : 10u);
    settings.audioEnabled = flag("audioEnabled", false);
    settings.buttonMode = flag("buttonMode", true);
    settings.colorMode = flag("colorMode", false);
    const Json::Value& color = object["color"];
    settings.color = colorFromHexString(color.isString() ? color.asString() : std::string());
    // Loaded values are requested like an edit in the settings window, so m_settings, which
    // saveJson writes, does not change here.
    requestSettings(settings);
}

void SensorController::requestSettings(const SensorSettings& settings)
{
    // A second request before the first is sent replaces it.
    m_pending = settings;
    m_clientStateDirty = true;
}
