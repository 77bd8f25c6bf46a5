#pragma once
// A ghost of a body: a new ghost body at the transform, registered in the body's world, which
// takes every child shape of the body (and with them their cells of the block grid). Server only.
#include <memory>

#include <LinearMath/btTransform.h>

class GOMBase;
class RigidBody;

// Empty, and nothing changes, for a body that is neither static nor dynamic (a ghost is never
// copied) or that wants destruction. The body keeps existing, without shapes; its caller decides
// what becomes of it.
std::shared_ptr<RigidBody> createGhostCopy(GOMBase& registry, const std::shared_ptr<RigidBody>& body, const btTransform& transform);
// Through the session's registry (g_vorlixGOMBase); empty without one.
std::shared_ptr<RigidBody> createGhostCopy(const std::shared_ptr<RigidBody>& body, const btTransform& transform);
