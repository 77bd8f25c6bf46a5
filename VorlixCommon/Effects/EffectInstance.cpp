/*
 * Runs one copy of an effect set on the main thread. initialize() copies the set's parts into a
 * waiting list; update() moves each part whose delay has passed into the list for its kind, then
 * places, ages and drives the started parts from m_parameters. synchronize() takes over what the
 * handle wrote, including stop and kill, so it has to run under the manager's mutex. Particle
 * systems live in their own manager and report back through the two onParticleSystem methods. The
 * instance counts as finished when no waiting or running part is left.
 */
#include "VorlixCommon/Effects/EffectInstance.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/CameraShake.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

namespace {

// How long a particle system goes on without being kept alive by its part.
constexpr float kParticleKeepAlive = 0.2f;

glm::vec3 instanceVec(const Vec3f& v) { return {v.x, v.y, v.z}; }
Vec3f instanceVec3f(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// The colour is packed with red in the top byte, then green and blue; the lowest byte is ignored.
// 0xFF800000 gives 255, 128 and 0, scaled by 1/255 to about (1, 0.502, 0).
glm::vec3 colourOfParameter(const TaggedValue& value)
{
    const std::uint32_t word = value.u32(0);
    return glm::vec3(float((word >> 24) & 0xFFu), float((word >> 16) & 0xFFu), float((word >> 8) & 0xFFu)) *
           0.003921569f;
}

}  // namespace

// Offsets are added first, then turned by the instance's rotation, then moved. With a part offset
// of (1, 0, 0), no instance offset, a quarter turn about +Y and a translation of (10, 0, 0), the
// result is (10, 0, -1).
glm::vec3 EffectPartState::worldPosition() const
{
    return rotation * (instanceVec(part.offset) + instanceOffset) + translation;
}

glm::quat EffectPartState::worldRotation() const { return glm::quat_cast(rotation * offsetRotation * part.rotation); }

// One list shared by all instances: the manager clears it at the start of preRender() and update()
// appends to it.
std::vector<EffectLight>& EffectInstance::frameLights()
{
    static std::vector<EffectLight> lights;
    return lights;
}

EffectInstance::EffectInstance(std::uint64_t setKey, EffectParameterMap parameters, const Vec3f& position,
                               const Vec3f& velocity, const glm::quat& rotation)
    : m_uNameHash(setKey), m_iHostId(-1), m_parameters(std::move(parameters))
{
    // Both copies are set because a new instance gets its first update before its first
    // synchronize().
    m_position = m_renderPosition = instanceVec(position);
    m_velocity = m_renderVelocity = instanceVec(velocity);
    m_rotation = m_renderRotation = rotation;
}

EffectInstance::EffectInstance(std::uint64_t setKey, EffectParameterMap parameters, std::int32_t hostId,
                               const Vec3f& offsetPosition, const glm::quat& offsetRotation)
    : m_uNameHash(setKey), m_iHostId(hostId), m_parameters(std::move(parameters))
{
    m_offsetPosition = m_renderOffsetPosition = instanceVec(offsetPosition);
    m_offsetRotation = m_renderOffsetRotation = offsetRotation;
}

void EffectInstance::initialize(const EffectSetDefinition& definition)
{
    if (!m_effectParts.empty())
        assertFailed("m_effectParts.size() == 0", "EffectInstance", __LINE__);
    for (const auto& [key, value] : definition.parameters) {
        // A value given by the caller wins over the set's default and also keeps the set's curve
        // for that key from being used, so the given value is not animated away.
        if (m_parameters.count(key) != 0)
            continue;
        m_parameters[key] = value;
        const auto curve = definition.curves.find(key);
        if (curve != definition.curves.end())
            m_curves[key] = curve->second;
    }
    m_effectParts = definition.parts;
    // Until this is set isFinished() reports false, so a queued instance is not dropped before its
    // parts arrive.
    m_bStarted = true;
}

// Drops waiting parts, lights and shakes at once. Sounds are stopped in both cases, but without
// now they stay listed until update() sees that they no longer play and releases them. Particle
// parts are left alone: onParticleSystemUpdate() stops keeping them alive and
// onParticleSystemRemoved() takes them out.
void EffectInstance::stopParts(bool now)
{
    for (auto& [event, state] : m_audioParts) {
        if (!event)
            continue;
        event->stop(true);
        if (now)
            event->release(true);
    }
    if (now)
        m_audioParts.clear();
    m_effectParts.clear();
    m_lightParts.clear();
    // A shake of unlimited duration would otherwise keep the instance, and its set's budget,
    // forever.
    m_cameraShakeParts.clear();
}

void EffectInstance::synchronize()
{
    if (m_iHostId == -1) {
        // update() moves m_renderPosition along the velocity, so copying m_position at each
        // synchronisation would pull the effect back to where it was last placed.
        if (m_moved != 0) {
            m_renderPosition = m_position;
            m_moved = 0;
        }
        m_renderVelocity = m_velocity;
        m_renderRotation = m_rotation;
    }
    m_renderOffsetPosition = m_offsetPosition;
    m_renderOffsetRotation = m_offsetRotation;
    for (auto& [key, value] : m_pendingParameters)
        m_parameters[key] = value;
    m_pendingParameters.clear();
    if (m_kill != 0 || m_stop != 0) {
        m_bStopping = true;
        stopParts(m_kill != 0);
    }
}

bool EffectInstance::isFinished() const
{
    if (!m_bStarted || !m_effectParts.empty() || !m_audioParts.empty() || !m_lightParts.empty() ||
        !m_cameraShakeParts.empty())
        return false;
    // A particle part with an invalid handle and nothing lingering stays listed, as a parameter
    // change may start it again, but it does not hold the instance open.
    for (const auto& [handle, state] : m_particleParts)
        if (handle.isValid() || !state.lingering.empty())
            return false;
    return true;
}

float EffectInstance::parameterNumber(std::uint64_t key)
{
    return numberOf(m_parameters[key]);
}

// Later matches override earlier ones, and a match's nested conditions can replace its name again.
// If "above 1" selects the name low and "above 2" selects high, a value of 1.5 picks low and 3
// picks high. A missing parameter counts as 0.
std::string EffectInstance::resolveConditions(const ParameterBindings& bindings, std::string name) const
{
    for (const auto& [key, conditions] : bindings) {
        const auto found = m_parameters.find(key);
        const float value = found != m_parameters.end() ? numberOf(found->second) : 0.0f;
        for (const ParameterCondition& condition : conditions) {
            // 0 tests greater, 1 tests less, and other codes test exact equality.
            const bool holds = condition.comparison == 0   ? value > condition.value
                               : condition.comparison == 1 ? value < condition.value
                                                           : value == condition.value;
            if (holds)
                name = resolveConditions(condition.nested, condition.name);
        }
    }
    return name;
}

std::string EffectInstance::resolveParticleName(const EffectPart& part) const
{
    return resolveConditions(part.bindings, part.name);
}

void EffectInstance::followHost()
{
    if (g_vorlixGOMBase == nullptr)
        return;
    const std::shared_ptr<ControllerBase> controller = g_vorlixGOMBase->getController(m_iHostId);
    if (!controller)
        return;
    // The main thread runs this while the worlds step the host's body: the last tick's frame.
    const btTransform frame = controller->getTickWorldMatrix();
    const btVector3& origin = frame.getOrigin();
    const btQuaternion turn = frame.getRotation();
    const glm::vec3 previous = m_renderPosition;
    m_renderPosition = {origin.x(), origin.y(), origin.z()};
    m_renderRotation = glm::quat(turn.w(), turn.x(), turn.y(), turn.z());
    (void)previous;
}

// Parts that are not attached keep the transform captured when they started and have no velocity;
// attached ones follow the instance or host at each update.
void EffectInstance::placePart(EffectPartState& state) const
{
    if (state.part.attached) {
        state.rotation = glm::mat3_cast(m_renderRotation);
        state.translation = m_renderPosition;
        if (m_iHostId != -1) {
            state.offsetRotation = glm::mat3_cast(m_renderOffsetRotation);
            state.instanceOffset = m_renderOffsetPosition;
        }
    }
    state.velocity = state.part.attached ? m_renderVelocity : glm::vec3(0.0f);
}

ParticleSystemHandle EffectInstance::startParticleSystem(const EffectPartState& state, const std::string& name)
{
    // An empty name, which a condition may select, starts nothing and yields an invalid handle.
    if (name.empty() || g_vorlixParticleSystemManager == nullptr)
        return {};
    const std::uint64_t key = hashName64(name);
    g_vorlixParticleSystemManager->setKeyText(key, name);
    return g_vorlixParticleSystemManager->spawnParticleSystem(key, state.worldPosition(), state.worldRotation(),
                                                              m_parameters, kParticleKeepAlive);
}

void EffectInstance::update(bool particlesEnabled, float dt)
{
    m_fTime += dt;
    if (m_iHostId != -1)
        followHost();
    // Curves overwrite their parameters at each update, so a value the handle sets on an animated
    // key is replaced here before the parts below read it.
    for (const auto& [key, curve] : m_curves)
        m_parameters[key] = curve.evaluate(m_fTime);
    if (m_iHostId == -1)
        m_renderPosition += m_renderVelocity * dt;

    // Start parts whose delay has passed.
    for (std::size_t index = m_effectParts.size(); index-- > 0;) {
        const EffectPart& part = m_effectParts[index];
        // Strictly later than the delay: with a delay of 0.5 and steps of 0.25 the part starts in
        // the third update, at 0.75. Even a delay of 0 needs some time to have passed.
        if (!(m_fTime > part.delay))
            continue;
        EffectPartState state;
        state.part = part;
        state.rotation = glm::mat3_cast(m_renderRotation);
        state.translation = m_renderPosition;
        state.velocity = part.attached ? m_renderVelocity : glm::vec3(0.0f);
        if (m_iHostId != -1) {
            state.offsetRotation = glm::mat3_cast(m_renderOffsetRotation);
            state.instanceOffset = m_renderOffsetPosition;
        }
        switch (part.kind) {
        case EffectPartKind::Particle:
            // With particles off the part is used up without an entry, so turning them on later
            // does not bring it back.
            if (particlesEnabled) {
                state.currentName = resolveParticleName(part);
                const ParticleSystemHandle handle = startParticleSystem(state, state.currentName);
                m_particleParts.emplace_back(handle, std::move(state));
            }
            break;
        case EffectPartKind::Audio: {
            std::shared_ptr<AudioEventInterface> event =
                controllerCreateAudioEventHook ? controllerCreateAudioEventHook(part.name) : nullptr;
            if (event) {
                event->set3DAttributes(instanceVec3f(state.worldPosition()), instanceVec3f(state.velocity),
                                       {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
                event->start();
            }
            // A missing event is listed as well; the audio loop below drops it in this same
            // update.
            m_audioParts.emplace_back(std::move(event), std::move(state));
            break;
        }
        case EffectPartKind::PointLight:
        case EffectPartKind::SpotLight:
            m_lightParts.push_back(std::move(state));
            break;
        case EffectPartKind::CameraShake:
            m_cameraShakeParts.push_back(std::move(state));
            break;
        default:
            break;
        }
        m_effectParts[index] = std::move(m_effectParts.back());
        m_effectParts.pop_back();
    }

    for (std::size_t index = m_particleParts.size(); index-- > 0;) {
        auto& [handle, state] = m_particleParts[index];
        placePart(state);
        // A negative duration means no limit, so such parts do not age.
        if (state.part.duration >= 0.0f)
            state.elapsed += dt;
        const std::string name = resolveParticleName(state.part);
        if (name == state.currentName)
            continue;
        // The old system gets no more keep-alive calls from here but is remembered, so switching
        // back by name while it still runs picks up the same system instead of spawning a second
        // one.
        if (!state.currentName.empty() && handle.isValid())
            state.lingering[handle] = state.currentName;
        ParticleSystemHandle next;
        for (auto it = state.lingering.begin(); it != state.lingering.end(); ++it) {
            if (it->second == name) {
                next = it->first;
                state.lingering.erase(it);
                break;
            }
        }
        if (!next.isValid() && particlesEnabled)
            next = startParticleSystem(state, name);
        handle = next;
        // Stored even when nothing could be started, so the same name is not tried again at each
        // update.
        state.currentName = name;
    }

    for (std::size_t index = m_audioParts.size(); index-- > 0;) {
        auto& [event, state] = m_audioParts[index];
        placePart(state);
        if (state.part.duration >= 0.0f)
            state.elapsed += dt;
        if (!event || !event->isPlaying() || state.expired()) {
            if (event)
                event->release(true);
            m_audioParts[index] = std::move(m_audioParts.back());
            m_audioParts.pop_back();
            continue;
        }
        const glm::mat3 frame = state.rotation;
        event->set3DAttributes(instanceVec3f(state.worldPosition()), instanceVec3f(state.velocity),
                               instanceVec3f(frame * glm::vec3(0.0f, 1.0f, 0.0f)),
                               instanceVec3f(frame * glm::vec3(0.0f, 0.0f, 1.0f)));
        for (const auto& [key, parameter] : state.part.parameterNames)
            event->setParameter(parameter, parameterNumber(key));
    }

    static const std::uint64_t colourKey = hashName64("color"), radiusKey = hashName64("radius"),
                               intensityKey = hashName64("intensity"), luminanceKey = hashName64("luminance"),
                               coneAngleKey = hashName64("coneAngle"), coneFadeKey = hashName64("coneFade");
    for (std::size_t index = m_lightParts.size(); index-- > 0;) {
        EffectPartState& state = m_lightParts[index];
        placePart(state);
        if (state.part.duration >= 0.0f)
            state.elapsed += dt;
        if (state.expired()) {
            m_lightParts[index] = std::move(m_lightParts.back());
            m_lightParts.pop_back();
            continue;
        }
        const auto colour = m_parameters.find(colourKey);
        const glm::vec3 rgb = colour != m_parameters.end() ? colourOfParameter(colour->second) : glm::vec3(1.0f);
        EffectLight light;
        light.position = state.worldPosition();
        if (state.part.kind == EffectPartKind::PointLight) {
            light.radius = parameterNumber(radiusKey);
            light.colour = rgb * parameterNumber(intensityKey);
        } else {
            const float luminance = parameterNumber(luminanceKey);
            const float coneAngle = parameterNumber(coneAngleKey);
            light.spot = true;
            light.colour = rgb * (luminance + 1.0f) * 0.5f;
            // Reach grows with the square of luminance: 0 gives 4.5 * 0.25 = 1.125, and 1 gives l
            // = 19 and (52.5 + 47.5 + 4.5) * 0.25 = 26.125.
            const float l = luminance * 19.0f;
            light.radius = (0.14542937f * l * l + 2.5f * l + 4.5f) * 0.25f;
            light.direction = state.worldRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
            // Degrees to radians: an angle of 90 with a fade of 0.5 gives an outer angle of about
            // 1.571 and an inner one of about 0.785.
            light.outerAngle = coneAngle * 0.017453292f;
            light.innerAngle = coneAngle * parameterNumber(coneFadeKey) * 0.017453292f;
        }
        if (frameLights().size() < 512)
            frameLights().push_back(light);
    }

    static const std::uint64_t strengthKey = hashName64("shakeStrength"), shakeRadiusKey = hashName64("shakeRadius");
    for (std::size_t index = m_cameraShakeParts.size(); index-- > 0;) {
        EffectPartState& state = m_cameraShakeParts[index];
        placePart(state);
        if (state.part.duration >= 0.0f)
            state.elapsed += dt;
        if (state.expired()) {
            m_cameraShakeParts[index] = std::move(m_cameraShakeParts.back());
            m_cameraShakeParts.pop_back();
            continue;
        }
        if (g_cameraShakeCallback)
            g_cameraShakeCallback(instanceVec3f(state.worldPosition()), parameterNumber(strengthKey),
                                  parameterNumber(shakeRadiusKey));
    }
}

bool EffectInstance::onParticleSystemUpdate(ParticleSystemHandle handle)
{
    for (auto& [current, state] : m_particleParts) {
        if (current != handle)
            continue;
        // Turning keepAlive off is how a stop, a kill or an elapsed duration ends a particle part;
        // the transform is still passed on. A lingering system finds no match in this loop and
        // gets false.
        const bool keepAlive = m_kill == 0 && m_stop == 0 && !m_bStopping && !state.expired();
        if (g_vorlixParticleSystemManager != nullptr)
            g_vorlixParticleSystemManager->setParticleSystemTransform(handle, keepAlive, state.worldPosition(),
                                                                      state.worldRotation());
        return true;
    }
    return false;
}

// Losing the current system ends the whole part; losing a lingering one just forgets it and the
// part goes on.
bool EffectInstance::onParticleSystemRemoved(ParticleSystemHandle handle)
{
    for (std::size_t index = 0; index < m_particleParts.size(); ++index) {
        if (m_particleParts[index].first == handle) {
            m_particleParts[index] = std::move(m_particleParts.back());
            m_particleParts.pop_back();
            return true;
        }
    }
    for (auto& [current, state] : m_particleParts) {
        const auto found = state.lingering.find(handle);
        if (found != state.lingering.end()) {
            state.lingering.erase(found);
            return true;
        }
    }
    return false;
}
