/*
 * Drives a character's capsule through the world and carries its input, seat, tool and position
 * between server and clients. initialize builds the capsules and the controller, without which
 * onGameTick does nothing. Each tick then settles posture, jump, seat and velocity in that order,
 * while synchronizedUpdate handles the per-frame rest: tool changes, seat position, air time and
 * impulses. On the server input enters through setMovementState; on a client readTickState fills
 * two tick buffers, which getMovementState and onGameTick read at the playback tick.
 */
#include "VorlixCommon/ObjectModel/Characters/Character.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

// The reported text is passed apart from the condition, so a branch that has already failed can
// pass false and still name the expression that was expected. The loop form makes the macro a
// single statement, usable in an unbraced if.
#define CHARACTER_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

// Compared with the owner id to tell the local player's own character from the others, whose view
// angles follow the received state.
std::uint64_t Character::s_localUserId = 0;

namespace {

constexpr float kRadius = 0.3f;
// Bullet measures a capsule's height between the centres of its caps, so a radius is added at each
// end: 0.8 + 2 * 0.3 = 1.4 standing and 0.2 + 0.6 = 0.8 crouching. The crouching ray capsule is
// taller, at 1.0.
constexpr float kStandingHeight = 0.79999995f;
constexpr float kCrouchingHeight = 0.19999999f;
constexpr float kCrouchingRayHeight = 0.39999998f;
// Turns the distance covered in one tick into a speed: 0.1 units in a tick of 0.025 s is 4 units
// per second.
constexpr float kTicksPerSecond = 40.0f;
const btVector3 kAabbExpansion(0.1f, 0.1f, 0.1f);

bool isSeatKind(const ControllerBase& controller)
{
    return controller.getControllerType() == ControllerType_Seat ||
           controller.getControllerType() == ControllerType_Steering;
}

}  // namespace

const std::string& Character::defaultCustomization() { return CharacterCustomization::defaultText(); }

Character::Character(std::int32_t id, std::uint16_t worldId, std::uint64_t ownerId, const btVector3& position)
    : NetObj(id), m_uWorldId(worldId), m_ownerId(ownerId), m_position(position), m_customization(defaultCustomization())
{
}

// World, owner and position keep their defaults until readCreationData fills them in.
Character::Character(std::int32_t id) : NetObj(id), m_customization(defaultCustomization()) {}

Character::~Character() = default;

bool Character::setCustomization(const std::string& text)
{
    // A text that is too long is refused whole, not cut, and the old one stays.
    if (text.size() > kMaxCustomizationBytes) return false;
    m_customization = text;
    return true;
}

void Character::broadcastEvent(std::uint8_t event) const
{
    // Without a message manager the event is dropped, not kept for later.
    if (!g_vorlixMessageManager) return;
    BitStream payload;
    payload.write(static_cast<std::int32_t>(getId()));
    payload.write(event);
    g_vorlixMessageManager->queueMessage(MessageManager::Receiver_GameObjectManager, payload);
}

btVector3 Character::sweepCapsule(const btVector3& from, const btVector3& delta)
{
    // The sweep runs in world 0 with the standing capsule, whatever world or posture a character
    // has.
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(0);
    if (!physics) {
        LOG_WARNING("No world 0 to place a character in; it stays at its start.");
        return from;
    }
    CharacterCapsuleShape capsule(kRadius, kStandingHeight, kAabbExpansion);
    PhysicsHit hit;
    hit.fraction = 1.0f;
    // A miss counts as the full way, whatever the call left in the hit. With a delta of -10 in z,
    // a hit at 0.3 stops the capsule 3 units down, and a miss puts it 10 down.
    if (!physics->convexSweepClosest(&capsule, from, delta, hit)) hit.fraction = 1.0f;
    return from + delta * hit.fraction;
}

// ---- Set-up ----------------------------------------------------------------------------------------

void Character::initialize()
{
    m_movementState = MovementState{};
    // Only clients get the buffers, and their presence is what later switches reading from the
    // latest state to the playback tick.
    if (!SharedCore::isServer()) {
        m_movementStateBuffer = std::make_unique<TickBuffer<MovementState>>();
        m_positionBuffer = std::make_unique<TickBuffer<btVector3>>(btVector3(0, 0, 0));
    }
    m_capsules[0] = std::make_unique<CharacterCapsuleShape>(kRadius, kStandingHeight, kAabbExpansion);
    m_capsules[1] = std::make_unique<CharacterCapsuleShape>(kRadius, kCrouchingHeight, kAabbExpansion);
    m_rayCapsules[0] = std::make_unique<btCapsuleShapeZ>(kRadius, kStandingHeight);
    m_rayCapsules[1] = std::make_unique<btCapsuleShapeZ>(kRadius, kCrouchingRayHeight);
    m_physicsProxy = std::make_shared<CharacterPhysicsProxy>(getId());
    m_controller = std::make_shared<CharacterController>(getId(), 0.1f, 20.0f, 0.8f, 0.975f);
    // The controller and its two collision objects get raw pointers to the capsules and the proxy,
    // so these members must not be replaced while the controller uses them. Shapes are set before
    // the teleport puts it at the stored position.
    m_controller->setShapes(m_capsules[0].get(), m_rayCapsules[0].get());
    m_controller->getGhostObject()->setUserPointer(m_physicsProxy.get());
    m_controller->getRayObject()->setUserPointer(m_physicsProxy.get());
    m_controller->teleport(m_position);
    markChanged();
}

// ---- Tick and frame --------------------------------------------------------------------------------

bool Character::seatPoint(bool interpolated, btVector3& point, btVector3* velocity) const
{
    std::shared_ptr<ControllerBase> seat = getSeatController();
    if (!seat) return false;
    std::shared_ptr<ChildShape> host = seat->getHostChildShape();
    if (!host) {
        CHARACTER_ASSERT_TEXT(false, "0");
        return false;
    }
    // A host whose parent is not a rigid body, or whose body has no proxy yet, ends in false. The
    // point is written only after all these checks, so on failure callers keep their old value.
    std::shared_ptr<RigidBody> body = std::dynamic_pointer_cast<RigidBody>(host->getParentBody());
    std::shared_ptr<BodyPhysicsProxy> proxy = body && g_vorlixGOMBase ? g_vorlixGOMBase->getBodyProxy(body->getId()) : nullptr;
    if (!proxy) return false;
    const btTransform transform = interpolated ? proxy->getInterpolatedWorldTransform() : proxy->getWorldTransform();
    const btVector3 local = host->getLocalTransform().getOrigin();
    point = transform(local);
    if (velocity && proxy->getRigidBody()) {
        // The speed of a point on a turning body is v + w x r. Turning at 2 rad/s about z, a seat
        // 1 unit out along x adds 2 units per second along y. Without a rigid body the velocity is
        // left as the caller set it.
        const btRigidBody& rb = *proxy->getRigidBody();
        *velocity = rb.getLinearVelocity() + rb.getAngularVelocity().cross(transform.getBasis() * local);
    }
    return true;
}

void Character::onGameTick()
{
    if (!m_controller) return;
    CharacterController& controller = *m_controller;
    // Ground contact is cleared before the first query, so that m_onGround describes this tick and
    // not the last one.
    controller.resetGround();
    controller.setEnabled(!isSeated());
    m_onGround = controller.isStandingOnGround();
    updateCrouch();
    // Holding the jump input in the air does nothing, as ground contact is required. It is asked
    // for again here because updateCrouch may have swapped the shapes since m_onGround was taken.
    if ((getMovementState().flags & MovementFlag::Jump) && controller.isStandingOnGround()) {
        controller.jump();
        m_jumped = true;
    }
    if (std::shared_ptr<ControllerBase> seat = getSeatController()) {
        if (!isSeatKind(*seat)) {
            CHARACTER_ASSERT_TEXT(false, "pController->getControllerType() == ControllerType_Seat || "
                                         "pController->getControllerType() == ControllerType_Steering");
        } else if (btVector3 point; seatPoint(false, point, nullptr)) {
            controller.teleport(point);
        }
    }
    // Taken after the seat has moved the controller, so that the stored position of a seated
    // character follows its seat.
    m_position = controller.getPosition();

    if (!SharedCore::isServer() && m_positionBuffer && m_positionBuffer->count() > 0) {
        btVector3 corrected(0, 0, 0);
        const TickLookup code = m_positionBuffer->lookup(controllerLinks().getPlaybackTick(), corrected, blendPositions);
        // Only a tick in the buffer or between two of its entries corrects the position; with any
        // other result the local simulation stands.
        if (code == TickLookup::Exact || code == TickLookup::Between) {
            const btVector3 before = controller.getPosition();
            btTransform transform = controller.getGhostObject()->getWorldTransform();
            transform.setOrigin(corrected);
            controller.getGhostObject()->setWorldTransform(transform);
            // From half a unit upwards (0.5 squared is 0.25) the step start moves along, so that
            // the jump does not count as speed. A correction of 0.6 would otherwise add 0.6 * 40 =
            // 24 units per second below.
            if (corrected.distance2(before) >= 0.25f) controller.setStepStartPosition(corrected);
        }
    }

    // Saved before the new velocity overwrites it; the change at the end of the tick needs both.
    m_previousVelocity = m_velocity;
    if (!isSeated()) {
        m_velocity = (controller.getPosition() - controller.getStepStartPosition()) * kTicksPerSecond;
    } else {
        btVector3 point, velocity(0, 0, 0);
        // A seated character takes its speed from the body that carries it, or zero if the seat
        // has no physics at the moment.
        m_velocity = seatPoint(false, point, &velocity) ? velocity : btVector3(0, 0, 0);
    }
    m_velocityChange = m_velocity - m_previousVelocity;
}

void Character::synchronizedUpdate(float dt)
{
    // The tool manager learns of an equip when it exists in the session; the flag is spent here.
    if (m_toolChanged && g_vorlixToolManagerBase != nullptr) {
        const ItemData newItem{m_equippedTool.uuid, static_cast<std::int32_t>(m_equippedTool.toolId), 0};
        const ItemData oldItem{m_previousTool.uuid, static_cast<std::int32_t>(m_previousTool.toolId), 0};
        m_toolChanged = false;
        // Equipping the same item again clears the flag without telling the manager.
        if (!newItem.isSameItem(oldItem)) g_vorlixToolManagerBase->onEquippedToolChanged(*this, newItem, oldItem);
    }
    m_toolChanged = false;
    if (std::shared_ptr<ControllerBase> seat = getSeatController(); seat && isSeatKind(*seat)) {
        btVector3 point;
        // The interpolated transform gives a smooth position between ticks. If the seat gives no
        // point, the last one stays.
        if (seatPoint(true, point, nullptr)) m_seatPosition = point;
    }
    m_airTime = m_onGround ? 0.0f : m_airTime + dt;
    if (m_pendingImpulse.length2() > 0.0f) {
        // An impulse that arrives while the character is seated is discarded, not saved for when
        // it gets up.
        if (!isSeated() && m_controller) m_controller->addImpulse(m_pendingImpulse);
        m_pendingImpulse.setZero();
    }
}

void Character::updateCrouch()
{
    CharacterController& controller = *m_controller;
    if (getSeatController()) {
        // The shape in use tells the posture. It is swapped only when it differs, because
        // setShapes takes the controller out of the world and puts it back. Holding a seat forces
        // the standing shape, even over a crouch input.
        if (controller.getConvexShape() != m_capsules[0].get()) setShapes(0);
    } else if (getMovementState().flags & MovementFlag::Crouch) {
        if (controller.getConvexShape() != m_capsules[1].get()) setShapes(1);
    } else if (m_crouching) {
        // Whether there is room to stand is found by trying: take the tall capsule, count overlaps
        // and go back to the low one if there are any. A character under a low ceiling so stays
        // down and tries again next tick.
        setShapes(0);
        std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
        if (physics && physics->countPenetrations(controller.getGhostObject(), true, {}) >= 1) setShapes(1);
    }
    // Read from the shape really in use, not from the input, so a blocked attempt to stand still
    // counts as crouching.
    m_crouching = controller.getConvexShape() == m_capsules[1].get();
}

void Character::setShapes(int posture)
{
    CharacterController& controller = *m_controller;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    // Taken out of the physics world while its shapes change and added again at the end, as the
    // world must not hold it with shapes swapped underneath.
    if (physics) physics->removeCharacterController(m_controller);
    const auto halfHeightOf = [](const btConvexShape* shape) {
        return shape ? static_cast<const btCapsuleShape*>(shape)->getHalfHeight() : 0.0f;
    };
    // The radius is the same for both postures, so only the half heights matter: standing up gives
    // 0.4 - 0.1 = +0.3, crouching -0.3. A controller with no shape yet counts as 0.
    const float d = halfHeightOf(m_capsules[posture].get()) - halfHeightOf(controller.getConvexShape());
    controller.setShapes(m_capsules[posture].get(), m_rayCapsules[posture].get());
    if (controller.isStandingOnGround()) {
        // The bottom of the capsule stays where it is.
        btTransform transform = controller.getGhostObject()->getWorldTransform();
        transform.getOrigin().setZ(transform.getOrigin().z() + d);
        controller.getGhostObject()->setWorldTransform(transform);
        // The step start moves by the same amount, or the 0.3 would be read as 0.3 * 40 = 12 units
        // per second of vertical speed. In the air nothing is shifted and the capsule changes
        // around its centre.
        btVector3 start = controller.getStepStartPosition();
        start.setZ(start.z() + d);
        controller.setStepStartPosition(start);
    }
    if (physics) physics->addCharacterController(m_controller);
}

// ---- Input and state -------------------------------------------------------------------------------

MovementState Character::getMovementState() const
{
    // A client acts on the input of the tick being played back, not on the newest received. Until
    // the first state arrives, the plain member serves.
    if (!SharedCore::isServer() && m_movementStateBuffer && m_movementStateBuffer->count() > 0) {
        MovementState state;
        m_movementStateBuffer->lookup(controllerLinks().getPlaybackTick(), state, holdOlder);
        return state;
    }
    return m_movementState;
}

void Character::setMovementState(const MovementState& state)
{
    CHARACTER_ASSERT_TEXT(SharedCore::isServer(), "SharedCore::isServer()");
    // Only the bits in InputMask come from the sender; the others keep their present value. Were
    // the mask 0x0F, with 0x40 set here and 0x23 arriving, the result would be 0x43.
    const std::uint8_t kept = m_movementState.flags & ~MovementFlag::InputMask;
    m_movementState = state;
    m_movementState.flags = std::uint8_t(kept | (state.flags & MovementFlag::InputMask));
    // The local player's view is left alone, as an older state coming back would pull the camera
    // away from where the player looks now.
    if (m_ownerId != s_localUserId) {
        m_viewYaw = m_movementState.yaw;
        m_viewPitch = m_movementState.pitch;
    }
}

float Character::getWalkSpeed() const
{
    const std::uint8_t flags = getMovementState().flags;
    // The order sets which state wins: aiming while sprinting gives 2.5, not 8. Crouching goes by
    // the real posture, so releasing the key under a low ceiling keeps the speed at 3.
    if (flags & MovementFlag::Aim) return 2.5f;
    if (m_crouching) return 3.0f;
    if (flags & MovementFlag::Sprint) return 8.0f;
    return 4.0f;
}

btVector3 Character::getViewDirection() const
{
    // A unit vector. Yaw 0 with level pitch looks along +y, a yaw of a quarter turn along -x, and
    // positive pitch upwards.
    return btVector3(-std::sin(m_viewYaw) * std::cos(m_viewPitch), std::cos(m_viewYaw) * std::cos(m_viewPitch),
                     std::sin(m_viewPitch));
}

btVector3 Character::getMoveDirection() const
{
    const MovementState state = getMovementState();
    if (!(state.flags & MovementFlag::Moving)) return btVector3(0, 0, 0);
    // Heading is measured from +x, unlike the view yaw, which starts at +y; the two angles cannot
    // be exchanged.
    return btVector3(std::cos(state.heading), std::sin(state.heading), 0.0f);
}

std::shared_ptr<ControllerBase> Character::getSeatController() const
{
    // Ids below 1 mean no seat. The id can outlast its controller, so callers have to test the
    // result.
    if (m_seatControllerId < 1 || !g_vorlixGOMBase) return nullptr;
    return g_vorlixGOMBase->getController(m_seatControllerId);
}

bool Character::isSeated() const
{
    std::shared_ptr<ControllerBase> seat = getSeatController();
    return seat && isSeatKind(*seat);
}

bool Character::setSeatController(const std::shared_ptr<ControllerBase>& controller)
{
    if (controller) {
        // A held seat must be given up with a null call before another can be taken; even the same
        // controller is refused.
        if (m_seatControllerId >= 0) return false;
        m_seatControllerId = controller->getId();
        return true;
    }
    // Has to be asked before the id is cleared below, since isSeated depends on it. Getting up
    // lifts the character by 1 unit, clear of the seat.
    if (isSeated() && m_controller) {
        const btVector3 up = m_controller->getPosition() + btVector3(0, 0, 1.0f);
        m_controller->teleport(up);
        m_position = up;
    }
    m_seatControllerId = -1;
    return true;
}

void Character::setEquippedTool(const EquippedTool& tool)
{
    // Only the first change since the last update records the old tool. Going from A to B to C
    // within one frame is thus reported as A to C, and A to B to A as no change.
    if (!m_toolChanged) m_previousTool = m_equippedTool;
    m_equippedTool = tool;
    m_toolChanged = true;
    markChanged();
}

// ---- Records ---------------------------------------------------------------------------------------

void Character::writeCreationData(BitStream& stream, bool toDatabase) const
{
    CHARACTER_ASSERT_TEXT(!toDatabase, "toDatabase == false");
    stream.write(m_ownerId);
    const float position[3] = {m_position.x(), m_position.y(), m_position.z()};
    stream.writeCompound(position, 3);
    stream.write(m_uWorldId);
    stream.write(m_crouching);
    // The clamp keeps the written length within what the reader accepts. The text then starts on a
    // byte boundary, and the reader has to align at the same point.
    const std::size_t length = std::min(m_customization.size(), kMaxCustomizationBytes);
    stream.write(static_cast<std::uint16_t>(length));
    stream.alignWriteToByteBoundary();
    stream.writeBytes(m_customization.data(), length);
}

void Character::readCreationData(BitStream& stream, bool fromDatabase)
{
    CHARACTER_ASSERT_TEXT(!fromDatabase, "fromDatabase == false");
    std::uint64_t owner = 0;
    float position[3] = {0, 0, 0};
    std::uint16_t world = 0;
    // Fields are taken over one by one, so a record that ends early keeps what was read up to
    // there and leaves the rest as it was.
    if (!stream.read(owner)) return;
    m_ownerId = owner;
    if (!stream.readCompound(position, 3)) return;
    m_position = btVector3(position[0], position[1], position[2]);
    if (!stream.read(world)) return;
    m_uWorldId = world;
    // The crouch bit is optional: a record that ends after the world id is accepted and the
    // posture stays.
    if (stream.getNumberOfUnreadBits() >= 1) {
        bool crouching = false;
        if (stream.read(crouching)) m_crouching = crouching;
    }
    // The text goes into a buffer of 2047 bytes and a terminator on every peer: a longer one is
    // refused, and so is one the record does not hold.
    std::uint16_t length = 0;
    std::string text;
    // The length is judged before any memory is taken, then the bits left are checked against it,
    // so a false length cannot cause a large allocation or a read past the end.
    if (stream.read(length) && length <= kMaxCustomizationBytes && stream.alignReadToByteBoundary() &&
        stream.getNumberOfUnreadBits() >= std::size_t(length) * 8) {
        text.resize(length);
        if (!stream.readBytes(text.data(), length)) text.clear();
        // Cuts the text at its first zero byte: five bytes holding "ab", a zero and "cd" become
        // "ab".
        text.resize(std::strlen(text.c_str()));
    } else if (length > kMaxCustomizationBytes) {
        LOG_WARNING("Character ", getId(), ": customisation text of ", length, " bytes refused.");
    }
    // A refused or short text ends up empty here; the default look is not put back.
    m_customization = text;
}

void Character::writeUpdateState(BitStream& stream, bool toDatabase, bool) const
{
    CHARACTER_ASSERT_TEXT(!toDatabase, "toDatabase == false");
    stream.write(m_equippedTool.uuid);
    stream.write(m_equippedTool.toolId);
}

void Character::readUpdateState(BitStream& stream, bool fromDatabase)
{
    CHARACTER_ASSERT_TEXT(!fromDatabase, "fromDatabase == false");
    if (!m_toolChanged) m_previousTool = m_equippedTool;
    // Read into a copy, so that a record with the uuid but no tool id does not leave a mix of two
    // tools.
    EquippedTool tool = m_equippedTool;
    if (stream.read(tool.uuid) && stream.read(tool.toolId)) m_equippedTool = tool;
    m_toolChanged = true;
    bumpRevision();
}

void Character::writeTickState(BitStream& stream) const
{
    const PackedMovementState packed = packMovementState(m_movementState);
    for (std::uint8_t byte : packed.bytes) stream.write(byte);
    // Before initialize there is no controller, and the stored position is sent instead.
    const btVector3 origin = m_controller ? m_controller->getPosition() : m_position;
    stream.write(float(origin.x()));
    stream.write(float(origin.y()));
    stream.write(float(origin.z()));
}

void Character::readTickState(std::int32_t tick, BitStream& stream)
{
    CHARACTER_ASSERT_TEXT(!SharedCore::isServer(), "!SharedCore::isServer()");
    PackedMovementState packed;
    for (std::uint8_t& byte : packed.bytes) {
        // A short input block returns before anything is changed.
        if (!stream.read(byte)) return;
    }
    m_movementState = unpackMovementState(packed);
    if (m_ownerId != s_localUserId) {
        m_viewYaw = m_movementState.yaw;
        m_viewPitch = m_movementState.pitch;
    }
    float x = 0, y = 0, z = 0;
    // Without a full position neither buffer gets an entry, which keeps both on the same ticks;
    // the input read above stays in force all the same.
    if (!stream.read(x) || !stream.read(y) || !stream.read(z)) return;
    if (!SharedCore::isServer() && m_movementStateBuffer && m_positionBuffer) {
        m_movementStateBuffer->push(static_cast<std::uint32_t>(tick), m_movementState);
        m_positionBuffer->push(static_cast<std::uint32_t>(tick), btVector3(x, y, z));
    }
}
