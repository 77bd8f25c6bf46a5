#include "game/Tools/LiftTool.h"

#include <climits>
#include <list>

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "game/Building/BuildGrid.h"

LiftTool::LiftTool() = default;
LiftTool::~LiftTool() = default;

void LiftTool::initialize(const std::shared_ptr<Tool>& tool)
{
    ClientToolBase::initialize(tool);
    m_state = LiftPlacementState{};
    m_state.placementState = 1;
    m_syncedState = m_state;
    m_lastHoveredBodyId = -1;
    m_lastHoveredRevision = -1;
}

void LiftTool::update(float)
{
    m_state.highlightDirty = false;
    m_state.carriedDirty = false;
}

void LiftTool::synchronize()
{
    ClientToolBase::synchronize();
    m_syncedState = m_state;
}

void LiftTool::onUnequip()
{
    ClientToolBase::onUnequip();
    m_state.highlightedBodies.clear();
    m_state.carriedBodies.clear();
    m_state.highlightDirty = true;
    m_state.carriedDirty = true;
    m_lastHoveredBodyId = -1;
}

bool LiftTool::onToggle(bool reverse)
{
    m_state.rotation = (m_state.rotation + (reverse ? 3 : 1)) % 4;
    return true;
}

Vec3i LiftTool::gridPositionOf(const btVector3& pointWorld)
{
    return {roundHalfAway(pointWorld.x() * 4.0f), roundHalfAway(pointWorld.y() * 4.0f),
            roundHalfAway(pointWorld.z() * 4.0f)};
}

bool LiftTool::collectCreation(const std::shared_ptr<RigidBody>& body, LiftPlacementState::BodySet& bodies)
{
    RigidBody::BodySet creation;
    if (body) body->getCreationBodies(creation);
    bool anyStatic = false;
    for (const auto& member : creation) {
        bodies.insert(member);
        anyStatic = anyStatic || member->isStatic();
    }
    return anyStatic;
}

PlaceLiftRecord LiftTool::makePlaceLiftRecord(const LiftPlacementState& state)
{
    PlaceLiftRecord record;
    record.position = {state.gridPosition.x, state.gridPosition.y, state.gridPosition.z};
    record.level = static_cast<std::uint32_t>(state.level);
    record.rotation = static_cast<std::uint32_t>(state.rotation);
    record.bodyId = -1;
    if (!state.carriedBodies.empty()) {
        record.bodyId = (*state.carriedBodies.begin())->getId();
        // The offset travels as three floats; whole cells are exact in them.
        record.offset = Vec3f(float(state.carriedOffset.x), float(state.carriedOffset.y), float(state.carriedOffset.z));
    }
    return record;
}

void LiftTool::computeCarriedBounds()
{
    m_state.carriedMin = Vec3i(INT32_MAX, INT32_MAX, INT32_MAX);
    m_state.carriedMax = Vec3i(INT32_MIN, INT32_MIN, INT32_MIN);
    std::list<std::shared_ptr<BodyPhysicsProxy>> proxies;
    for (const auto& body : m_state.carriedBodies) {
        body->updateLocalAabb();
        Vec3i lo, hi;
        body->getLocalAabb(lo, hi);
        for (int i = 0; i < 3; ++i) {
            m_state.carriedMin[i] = std::min(m_state.carriedMin[i], lo[i]);
            m_state.carriedMax[i] = std::max(m_state.carriedMax[i], hi[i]);
        }
        if (const auto proxy = body->getBodyProxy()) proxies.push_back(proxy);
    }
    m_state.carriedOffset = Lift::computePlacementBox(proxies, m_state.carriedMin, m_state.carriedMax);
}

void LiftTool::pickUpOrPlace(const std::shared_ptr<RigidBody>& body)
{
    m_state.carriedBodies.clear();
    if (body && body->isDynamic()) {
        if (collectCreation(body, m_state.carriedBodies))
            m_state.carriedBodies.clear();
        else
            computeCarriedBounds();
        m_state.carriedDirty = true;
        return;
    }
    if (m_syncedState.placementResult != 1) return;
    // Built from the synchronized copy, whose carried bodies are those of the last frame.
    if (g_vorlixClient2ServerEvents != nullptr)
        g_vorlixClient2ServerEvents->m_placeLift.push_back(makePlaceLiftRecord(m_syncedState));
    m_state.carriedDirty = true;
}

bool LiftTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float)
{
    if (attackState != 0) {
        m_state.carriedBodies.clear();
        m_state.highlightedBodies.clear();
        m_lastHoveredBodyId = -1;
        m_state.placementState = 0;
        return false;
    }
    std::int32_t hitId = -1;
    std::shared_ptr<RigidBody> body;
    if (aim.valid) {
        if (aim.type == PhysicsProxyType::Joint) {
            const auto joint = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getJoint(aim.id) : nullptr;
            if (!joint) return createState != 0;
            hitId = joint->getBodyAId();
        } else if (aim.type == PhysicsProxyType::Body) {
            hitId = aim.id;
        }
        if (hitId != -1 && g_vorlixGOMBase != nullptr) body = g_vorlixGOMBase->getBody(hitId);
        m_state.gridPosition = gridPositionOf(aim.pointWorld);
        switch (aim.type) {
        case PhysicsProxyType::TerrainSurface:
        case PhysicsProxyType::TerrainAsset:
        case PhysicsProxyType::Body:
        case PhysicsProxyType::Joint:
            if (body && body->isOnLift())
                m_state.placementState = 1;
            else if (body && body->isDynamic()) {
                if (!m_state.carriedBodies.empty()) m_state.placementState = 1;
            } else
                m_state.placementState = 3;
            break;
        default:
            m_state.placementState = 1;
        }
    } else {
        m_state.placementState = 0;
    }

    if (createState == 0 && m_state.carriedBodies.empty()) {
        if (hitId != m_lastHoveredBodyId || (body && body->getRevision() > m_lastHoveredRevision)) {
            m_state.highlightedBodies.clear();
            if (body && body->isDynamic()) {
                if (collectCreation(body, m_state.highlightedBodies)) {
                    m_state.highlightedBodies.clear();
                    m_state.placementState = 1;
                } else {
                    m_state.placementState = 2;
                }
                m_state.highlightDirty = true;
                m_lastHoveredRevision = body->getRevision();
            } else {
                m_lastHoveredRevision = body ? body->getRevision() : -1;
            }
        }
    } else {
        m_state.highlightedBodies.clear();
    }
    m_lastHoveredBodyId = hitId;
    if (createState == 1) pickUpOrPlace(body);
    return createState != 0;
}

void LiftTool::onWorldStep(float)
{
    const LiftPlacementState& s = m_syncedState;
    if (s.placementState != 3) {
        m_state.placementResult = 0;
        return;
    }
    if (s.carriedBodies.empty()) {
        m_state.level = 0;
        m_state.placementResult = 1;
        return;
    }
    CollisionObjectSet ignored;
    for (const auto& body : s.carriedBodies) {
        if (const auto proxy = body->getBodyProxy()) {
            if (proxy->getRigidBody() != nullptr) ignored.insert(proxy->getRigidBody());
            if (proxy->getTickQueryObject() != nullptr) ignored.insert(proxy->getTickQueryObject());
            if (proxy->getInterpolatedQueryObject() != nullptr) ignored.insert(proxy->getInterpolatedQueryObject());
        }
    }
    const bool ok = Lift::placeCreation(ignored, s.carriedMin, s.carriedMax, s.rotation, s.gridPosition,
                                        s.carriedOffset, m_state.level, (*s.carriedBodies.begin())->getWorldId());
    m_state.placementResult = ok ? 1 : 2;
}
