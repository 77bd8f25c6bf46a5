#pragma once
// Small helpers the body's source files share: joint ends and placements through the registry's
// links, and scratch shapes for placement tests.
#include <memory>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

namespace rigid_body_detail {

inline const CellBox kUnitCell{Vec3i(1, 1, 1), CellFace::All};

inline std::shared_ptr<RigidBody> asBody(const std::shared_ptr<NetObj>& object)
{
    return std::dynamic_pointer_cast<RigidBody>(object);
}

// The other end of a joint seen from one of its shapes; empty when the shape is neither end.
inline std::shared_ptr<ChildShape> otherEnd(const NetObj& joint, const ChildShape* from)
{
    if (!g_pChildShapeLinks) return nullptr;
    std::shared_ptr<ChildShape> a = g_pChildShapeLinks->getJointChildShapeA(joint);
    std::shared_ptr<ChildShape> b = g_pChildShapeLinks->getJointChildShapeB(joint);
    if (a.get() == from) return b;
    if (b.get() == from) return a;
    return nullptr;
}

inline bool jointPlacement(const NetObj& joint, JointPlacement& placement)
{
    return g_pRigidBodyLinks && g_pRigidBodyLinks->getJointPlacement(joint, placement);
}

inline std::int32_t jointLength(const NetObj& joint)
{
    JointPlacement placement;
    return jointPlacement(joint, placement) ? placement.length : 0;
}

// A scratch child shape for tests of a placement; never added to a body.
inline std::shared_ptr<ChildShape> scratchShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                         const std::shared_ptr<Shape>& shape)
{
    auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, shape, 0);
    child->setSelf(child);
    return child;
}

}  // namespace rigid_body_detail
