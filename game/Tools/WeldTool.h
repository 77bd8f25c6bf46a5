#pragma once
// The weld tool. Two cases:
//  - lift weld: two static bodies on a lift that touch face to face become one (message 157);
//  - creation weld: a dynamic creation is set with one of its faces against a face of another
//    body, turned in quarter steps, and fixed there (158, or 159 when the picked face belongs to
//    a joint).
// The client only selects, previews and asks; the server re-checks and welds.
//
// onUse and onWorldStep run in the simulation step and write the working state; synchronize
// copies it for the main thread, which reads only the synchronized copy.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "game/Tools/ClientToolBase.h"

class ChildShape;
class Joint;
class RigidBody;

namespace weldgrid {

// c maps to (row0 . c + t0, row1 . c + t1, row2 . c + t2).
Vec3i transformVec3i(const IntTransform& m, const Vec3i& c);
// The cell at a face point, pushed half a cell against the face normal: the cell the face
// belongs to.
Vec3i cellBehindFace(const btVector3& pointLocal, const Vec3i& axis);
// The rotation that turns sourceNormal onto -targetNormal (the two faces facing each other),
// followed by `quarterTurns` turns about targetNormal.
IntTransform faceToFaceRotation(const Vec3i& sourceNormal, const Vec3i& targetNormal, std::int32_t quarterTurns);
// The placement under which the unit cell c of the source grid lands on targetCell +
// R (c - sourceCell), R being faceToFaceRotation: the picked cell lands on the target cell, cells
// turned as unit cubes. As for every shape, a cell's corner moves by the matrix and its size by
// the rotation.
IntTransform weldPlacement(const Vec3i& sourceNormal, const Vec3i& sourceCell, const Vec3i& targetNormal,
                           const Vec3i& targetCell, std::int32_t quarterTurns);
// The placement as the server reads it: rows 0-2 the images of the x, y and z axes, row 3 the
// offset in cells, every value exact in a float.
void weldMatrixOf(const IntTransform& placement, float (&matrix)[16]);

}  // namespace weldgrid

struct WeldState {
    using BodyPtr = std::shared_ptr<RigidBody>;
    std::int32_t phase = 0;  // 0 idle, 1 lift weld, 2 creation weld
    BodyPtr firstBody;
    BodyPtr hoveredBody;
    BodyPtr validSecondBody;
    BodyPtr invalidSecondBody;
    std::set<BodyPtr> sourceBodies;
    std::set<BodyPtr> targetBodies;
    std::set<std::shared_ptr<ChildShape>> touchingShapes;
    Vec3i sourceNormal;
    Vec3i sourceCell;
    IntTransform placement;
    std::int32_t targetBodyId = 0;
    bool placementValid = false;
    bool dirty = false;
    bool invalid = false;
    bool sourceFaceValid = false;
};

class WeldTool : public ClientToolBase {
public:
    static constexpr float kErrorCooldown = 0.5f;

    WeldTool();
    ~WeldTool() override;

    void initialize(const std::shared_ptr<Tool>& tool) override;
    void destroy() override;
    void update(float dt) override;
    void synchronize() override;
    void preRenderUnequipped(float dt) override;
    void onWorldStep(float dt) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float dt) override;
    bool onToggle(bool reverse) override;
    void onEquip() override;

    // Two static bodies on a lift may be welded: not joined already, touching face to face
    // somewhere and overlapping nowhere. Fills the spark positions of the contacts.
    bool canLiftWeld(const std::shared_ptr<RigidBody>& a, const std::shared_ptr<RigidBody>& b);

    const WeldState& state() const { return m_state; }
    const WeldState& syncedState() const { return m_syncedState; }
    std::int32_t rotation() const { return m_rotation; }
    bool placementFree() const { return m_placementFree; }
    const std::vector<btVector3>& sparkPositions() const { return m_sparkPositions; }

private:
    void resetSelection(bool backToIdle);
    void reportError();
    bool selectSourceFace(const btVector3& point, const Vec3i& axis, const std::shared_ptr<ChildShape>& shape);
    bool computePlacement(const Vec3i& axis, const btVector3& point, const std::shared_ptr<RigidBody>& targetBody,
                          const std::shared_ptr<Joint>& joint);
    void addSparkPosition(const btVector3& worldPosition);
    void spawnSparks();

    std::int32_t m_rotation = 0;
    std::shared_ptr<ChildShape> m_sourceShape;
    std::shared_ptr<Joint> m_sourceJoint;
    WeldState m_syncedState;
    WeldState m_state;
    bool m_placementFree = false;
    bool m_syncedPlacementFree = false;
    std::vector<btVector3> m_sparkPositions;
    float m_errorCooldown = 0.0f;
};
