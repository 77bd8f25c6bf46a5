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

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "game/Tools/ClientToolBase.h"
#include "game/Tools/ToolPreviewBatches.h"

class ManualSkeletonAnimation;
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
    static constexpr const char* kPreviewModel = "$GAME_DATA/Character/tool_lift_preview.rend";
    static constexpr std::uint32_t kPreviewRenderMask = 0x208000;

    // Draws its preview through the game's renderer (nothing in a process without one).
    LiftTool();
    // The preview mesh through these services; without a loader there is no preview mesh.
    explicit LiftTool(AnimatedMesh::Services services);
    ~LiftTool() override;

    void initialize(const std::shared_ptr<Tool>& tool) override;
    void destroy() override;
    void update(float dt) override;
    void synchronize() override;
    void onWorldStep(float dt) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float dt) override;
    bool onToggle(bool reverse) override;
    void onUnequip() override;
    void preRender(float dt) override;
    void preRenderUnequipped(float dt) override;

    // The server put a creation on the local player's lift: it is carried from now on. The body
    // is one of the bodies.
    void setCarriedCreation(const LiftPlacementState::BodySet& bodies, const std::shared_ptr<RigidBody>& body);

    // The rotation whose columns are x, z x x and z (no normalisation).
    static btMatrix3x3 rotationBasis(const Vec3i& xAxis, const Vec3i& zAxis);
    // Where the carried creation is drawn: a carried cell v lands at p + R ((v - carriedOffset) x
    // 0.25), p the platform top over the aimed cell at the tested level, R the lift's rotation
    // from the rotation set "PropZ".
    static btTransform carriedTransform(const LiftPlacementState& state);
    // The preview mesh's tint and look for a state (blocked or aiming at a creation while one
    // is carried: orange; else white).
    static bool previewBlocked(const LiftPlacementState& state);
    AnimatedMesh* previewMesh() const { return m_previewMesh.get(); }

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
    void hidePreview();

    LiftPlacementState m_state;
    LiftPlacementState m_syncedState;
    std::int32_t m_lastHoveredBodyId = -1;
    std::int32_t m_lastHoveredRevision = -1;
    AnimatedMesh::Services m_meshServices;
    std::unique_ptr<AnimatedMesh> m_previewMesh;
    ManualSkeletonAnimation* m_topBoneAnimation = nullptr;
    std::int32_t m_iTopBone = -1;
    ToolPreviewBatches m_previewBatches{ToolPreviewBatches::Set::Preview};
};
