#pragma once
// The lift tool: highlights the creation under the crosshair, picks a creation up to carry it on
// the lift, tests where the lift with its load may stand and asks the server to place it there
// (message 151). The server owns the lift itself.
//
// onUse and onWorldStep run in the simulation step on the working state; synchronize copies it for
// the main thread.
#include <cstdint>
#include <memory>
#include <set>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "game/Tools/ClientToolBase.h"

class RigidBody;

struct LiftPlacementState {
    using BodySet = std::set<std::shared_ptr<RigidBody>>;
    Vec3i gridPosition;
    // 0 nothing aimed, 1 blocked, 2 a creation that can be picked up, 3 the lift may stand here.
    std::int32_t placementState = 0;
    // The carried creation's test: 0 not tested, 1 free, 2 blocked.
    std::int32_t placementResult = 0;
    bool highlightDirty = false;
    bool carriedDirty = false;
    BodySet highlightedBodies;
    BodySet carriedBodies;
    Vec3i carriedMin;
    Vec3i carriedMax;
    std::int32_t rotation = 0;
    std::int32_t level = 0;
    Vec3i carriedOffset;
};

class LiftTool : public ClientToolBase {
public:
    LiftTool();
    ~LiftTool() override;

    void initialize(const std::shared_ptr<Tool>& tool) override;
    void update(float dt) override;
    void synchronize() override;
    void onWorldStep(float dt) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float dt) override;
    bool onToggle(bool reverse) override;
    void onUnequip() override;

    // The place-lift request for a state: the first carried body (or -1 and no offset when
    // nothing is carried).
    static PlaceLiftRecord makePlaceLiftRecord(const LiftPlacementState& state);
    // The aimed world point in cells, each axis rounded half away from zero.
    static Vec3i gridPositionOf(const btVector3& pointWorld);
    // The bodies joined to body (itself included); true when one of them is static.
    static bool collectCreation(const std::shared_ptr<RigidBody>& body, LiftPlacementState::BodySet& bodies);

    const LiftPlacementState& state() const { return m_state; }
    const LiftPlacementState& syncedState() const { return m_syncedState; }

private:
    void pickUpOrPlace(const std::shared_ptr<RigidBody>& body);
    void computeCarriedBounds();

    LiftPlacementState m_state;
    LiftPlacementState m_syncedState;
    std::int32_t m_lastHoveredBodyId = -1;
    std::int32_t m_lastHoveredRevision = -1;
};
