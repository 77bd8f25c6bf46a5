/*
 * Turns the attack button and the object under the cursor into removal requests, which are queued
 * for the server instead of being carried out here. Each update settles the input state, then act
 * sends it down one of two paths: a rectangle dragged over blocks, or a timed hold on a part,
 * joint or lift. A body tries the rectangle first and falls back to the hold. The selection, hold
 * time and target ids carry the action from tick to tick, while synchronize supplies the body
 * transform that both the drag and preRender use.
 */
#include "game/Building/Destruction.h"

#include <glm/gtc/type_ptr.hpp>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/renderer/Visualization.h"

namespace {

// Target type of both requests that name a body, a single child shape and a block region; a lift
// request writes the ray's own type instead.
constexpr std::uint8_t kRemoveBodyKind = 4;
// The resize sound's "size" parameter reaches 1 at 225 cells (a 15 x 15 face).
constexpr float kSoundSizePerCell = 0.0044444446f;
// HUD progress per held second: 1 / 0.35.
constexpr float kProgressPerSecond = 2.857143f;

GridVec3 toGrid(const Vec3i& v) { return {v.x, v.y, v.z}; }

glm::mat4 toGlmMatrix(const btTransform& t)
{
    glm::mat4 m;
    // getOpenGLMatrix writes sixteen column-major scalars, the layout glm::mat4 stores, so no
    // transpose is needed.
    t.getOpenGLMatrix(glm::value_ptr(m));
    return m;
}

}  // namespace

Destruction::Destruction()
{
    m_resizeSound = controllerCreateAudioEventHook("Destruction - Resize");
}

Destruction::~Destruction() { releaseSound(); }

// May be called more than once: the reset leaves nothing for a later call or the destructor to
// release, and preRender then goes on without sound.
void Destruction::releaseSound()
{
    if (m_resizeSound) m_resizeSound->release(false);
    m_resizeSound.reset();
}

void Destruction::raise(ECharacterEvent event) const
{
    // Calling an empty std::function throws, so events are dropped until a callback is set.
    if (m_eventCallback) m_eventCallback(event);
}

// ---- Input --------------------------------------------------------------------------------------

bool Destruction::update(const std::int32_t* attackState, const std::int32_t* createState, const RaycastResult& ray,
                         float dt)
{
    const std::int32_t attack = attackState != nullptr ? *attackState : 0;
    const std::int32_t create = createState != nullptr ? *createState : 0;
    if (attack != 0 && create != 0) {
        // Both buttons at once cancel a removal.
        m_iInputState = 0;
    } else if (m_iInputState == 0) {
        // A removal starts only on a fresh press, never on a button already held.
        m_iInputState = attack == 1 ? 1 : 0;
    } else {
        // Once a press is accepted, the state follows the button through 2 and 3 back to 0. After
        // a cancel, a button still held reads 2, and the branch above keeps the state at 0.
        m_iInputState = attack;
    }
    if (m_iInputState == 0) {
        m_selection.clear();
        m_fHoldTime = 0.0f;
        m_uTargetKind = kNoTarget;
    }
    return act(m_iInputState, ray, dt);
}

bool Destruction::act(std::int32_t state, const RaycastResult& ray, float dt)
{
    if (state != 0 && ray.valid) {
        bool held = false;
        switch (ray.type) {
        case PhysicsProxyType::Body:
            // Tried before the hold on every tick over a body. It clears the selection when it
            // declines, and when it accepts, any hold in progress is dropped.
            if (dragBlockRegion(state, ray)) {
                m_uTargetKind = kNoTarget;
                m_fHoldTime = 0.0f;
                return true;
            }
            // On release only the rectangle has work to do. A hold falls through to the end of the
            // method, where the time it gathered decides whether an abandoned removal is reported.
            if (state != 3) held = holdRemovePart(ray, dt);
            break;
        case PhysicsProxyType::Joint:
            if (state != 3) held = holdRemoveJoint(ray, dt);
            break;
        case PhysicsProxyType::Lift:
            if (state != 3) held = holdRemoveLift(ray, dt);
            break;
        default: break;
        }
        if (held) {
            m_selection.clear();
            return true;
        }
    }
    // Released early, or the target was lost or changed kind.
    if (m_fHoldTime > 0.0f) raise(ECharacterEvent::RemovalAbandoned);
    m_uTargetKind = kNoTarget;
    m_fHoldTime = 0.0f;
    return false;
}

bool Destruction::dragBlockRegion(std::int32_t state, const RaycastResult& ray)
{
    if (state == 1) {
        if (m_selection.begin(ray)) return true;
    } else if ((state == 2 || state == 3) && m_selection.active != 0 && m_selection.bodyId > 0) {
        // The stored transform takes body space to world space, so its inverse goes the other way.
        // A failed update ends the drag.
        if (m_selection.update(ray, m_bodyTransform.inverse())) {
            if (state == 3) {
                sendRemoveRegion();
                // A region has no hold time, so its start and its finish are raised together.
                raise(ECharacterEvent::RemovalStarted);
                raise(ECharacterEvent::RemovalDone);
                m_selection.clear();
            }
            return true;
        }
    }
    m_selection.clear();
    return false;
}

// ---- Holding ------------------------------------------------------------------------------------

bool Destruction::isHeldTarget(const RaycastResult& ray) const
{
    // The id names only the body and extra the child shape, so moving to another part of the same
    // body counts as a new target.
    return ray.id == m_targetIds[0] && ray.extra == m_targetIds[1] && ray.word2 == m_targetIds[2] &&
           ray.word3 == m_targetIds[3];
}

void Destruction::holdNewTarget(const RaycastResult& ray)
{
    m_uTargetKind = kHolding;
    m_fHoldTime = 0.0f;
    m_targetIds[0] = ray.id;
    m_targetIds[1] = ray.extra;
    m_targetIds[2] = ray.word2;
    m_targetIds[3] = ray.word3;
}

void Destruction::advanceHold(float dt, bool raiseEvents)
{
    // An exact test for zero finds the first step because a hold is reset to 0.0f and afterwards
    // grows only by dt.
    if (m_fHoldTime == 0.0f && raiseEvents) raise(ECharacterEvent::RemovalStarted);
    m_fHoldTime += dt;
    // The value is not clamped: a step from 0.34 to 0.365 s reports about 1.04.
    if (m_progressCallback) m_progressCallback(m_fHoldTime * kProgressPerSecond);
}

// The first call on a target only records it, later ones add time, and the request goes out on the
// call after the limit is passed. With dt 0.1 that is one call to record, four to reach 0.4 and a
// sixth to send.
bool Destruction::holdRemovePart(const RaycastResult& ray, float dt)
{
    if (m_uTargetKind != static_cast<std::uint8_t>(ray.type) || !isHeldTarget(ray)) {
        holdNewTarget(ray);
        return true;
    }
    const std::shared_ptr<RigidBody> body = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBody(ray.id) : nullptr;
    // The ray's child index is checked against the body's current shape count before it is used to
    // fetch the shape.
    const std::shared_ptr<ChildShape> shape =
        body && ray.extra >= 0 && ray.extra < body->getShapeCount() ? body->getShape(ray.extra) : nullptr;
    if (!shape || !shape->getShape() || shape->getShape()->getShapeType() == ShapeType_Block) {
        // Blocks are removed by rectangles, never by holding; a vanished part ends the hold.
        m_uTargetKind = kNoTarget;
        m_fHoldTime = 0.0f;
        return false;
    }
    if (m_fHoldTime <= kHoldSeconds) {
        advanceHold(dt, true);
        return true;
    }
    sendRemoveShape(*body, *shape);
    raise(ECharacterEvent::RemovalDone);
    m_fHoldTime = 0.0f;
    m_uTargetKind = kNoTarget;
    return true;
}

bool Destruction::holdRemoveJoint(const RaycastResult& ray, float dt)
{
    if (ray.id != m_targetIds[0]) {
        holdNewTarget(ray);
        return true;
    }
    if (m_fHoldTime <= kHoldSeconds) {
        advanceHold(dt, true);
        return true;
    }
    if (g_vorlixGOMBase != nullptr) {
        // The joint is looked up only when the time is up; if it no longer exists nothing is
        // queued, but the hold still ends.
        if (const std::shared_ptr<Joint> joint = g_vorlixGOMBase->getJoint(m_targetIds[0])) sendRemoveJoint(*joint);
    }
    m_uTargetKind = kNoTarget;
    m_fHoldTime = 0.0f;
    return true;
}

bool Destruction::holdRemoveLift(const RaycastResult& ray, float dt)
{
    if (ray.id != m_targetIds[0]) {
        holdNewTarget(ray);
        return true;
    }
    if (m_fHoldTime <= kHoldSeconds) {
        // A lift reports its progress but raises no start event.
        advanceHold(dt, false);
        return true;
    }
    if (g_vorlixClient2ServerEvents != nullptr) {
        RemoveRecord record;
        record.targetId = m_targetIds[0];
        record.targetType = static_cast<std::uint8_t>(ray.type);
        g_vorlixClient2ServerEvents->m_remove.push_back(record);
    }
    m_uTargetKind = kNoTarget;
    m_fHoldTime = 0.0f;
    return true;
}

// ---- Requests -----------------------------------------------------------------------------------

void Destruction::sendRemoveShape(const RigidBody& body, const ChildShape& shape)
{
    if (g_vorlixClient2ServerEvents == nullptr) return;
    RemoveRecord record;
    record.targetId = body.getId();
    record.childShapeId = shape.getId();
    record.targetType = kRemoveBodyKind;
    g_vorlixClient2ServerEvents->m_remove.push_back(record);
}

void Destruction::sendRemoveJoint(const Joint& joint)
{
    if (g_vorlixClient2ServerEvents == nullptr) return;
    g_vorlixClient2ServerEvents->m_removeJoint.push_back(static_cast<std::uint32_t>(joint.getId()));
}

void Destruction::sendRemoveRegion()
{
    // The body is looked up again because it may have disappeared during the drag.
    if (m_selection.bodyId > 0 && g_vorlixGOMBase != nullptr && g_vorlixGOMBase->getBody(m_selection.bodyId) &&
        g_vorlixClient2ServerEvents != nullptr) {
        // A lower corner of (2, 0, 5) with size (3, 1, 2) gives an upper bound of (5, 1, 7), which
        // covers x 2 to 4, y 0 and z 5 to 6.
        const Vec3i lower = m_selection.minimumCorner();
        RemoveRecord record;
        record.targetId = m_selection.bodyId;
        record.targetType = kRemoveBodyKind;
        record.regionMin = toGrid(lower);
        // Exclusive: one past the last cell on each axis.
        record.regionMax = toGrid(lower + m_selection.size());
        g_vorlixClient2ServerEvents->m_remove.push_back(record);
    }
    m_selection.clear();
}

// ---- Main thread --------------------------------------------------------------------------------

void Destruction::synchronize()
{
    if (m_selection.bodyId <= 0) return;
    const std::shared_ptr<BodyPhysicsProxy> proxy =
        g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBodyProxy(m_selection.bodyId) : nullptr;
    // Without a proxy the identity replaces the pose of whichever body was selected before.
    m_bodyTransform = proxy ? proxy->getInterpolatedWorldTransform() : btTransform::getIdentity();
}

void Destruction::preRender()
{
    Visualization* visualization = g_vorlixVisualization;
    // The marker is written even with no selection, so the last rectangle does not linger in it.
    if (m_selection.bodyId < 1 || m_selection.active == 0) {
        if (visualization != nullptr) visualization->m_removalMarker.set(0, Vec3i(), glm::mat4(1.0f));
        return;
    }
    const Vec3i size = m_selection.size();
    // Works in cells first, then scales to body-local units: corner (2, 0, 5) and size (3, 1, 2)
    // have their centre at (3.5, 0.5, 6) cells.
    const btVector3 centreLocal = (toVector(m_selection.minimumCorner()) + toVector(size) * 0.5f) * buildgrid::kCellSize;
    const btVector3 centre = m_bodyTransform * centreLocal;
    if (visualization != nullptr)
        visualization->m_removalMarker.set(1, size, toGlmMatrix(btTransform(m_bodyTransform.getBasis(), centre)));
    if (!m_resizeSound) return;
    m_resizeSound->set3DAttributes({centre.x(), centre.y(), centre.z()}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const std::int64_t volume = size.volume();
    // The sound restarts only when the cell count changes. A 3 x 4 face sends a size of about
    // 0.053.
    if (volume != m_lastVolume) {
        m_lastVolume = volume;
        m_resizeSound->setParameter("size", float(volume) * kSoundSizePerCell);
        m_resizeSound->start();
    }
}
