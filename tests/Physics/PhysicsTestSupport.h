/*
 * Builds physics objects from small grid descriptions and drives the worlds they live in, so that
 * tests can work with known positions. A builder turns child shapes into a proxy with a raycast
 * compound and a simulation compound, both centred on the bounds of the cells, and then has the
 * Bullet objects made from them. Registering such a body is left to the caller, while the ground
 * registers and removes itself. Stepping writes the global tick state before each step, and the
 * assertion hook is global too, so tests using these helpers share state and cannot run side by
 * side in one process.
 */
#pragma once
// Helpers of the physics tests: child shapes placed on the grid, bodies built from them the way
// the body kinds build theirs, a recording assert hook, and a world to step.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"
#include "VorlixCommon/ObjectModel/Shapes/HullShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"

namespace physicstest {

// All bytes but the last are zero, so equal tags give equal ids and a test can make two objects
// clash on purpose.
inline Uuid uuidOf(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[15] = tag;
    return Uuid(bytes);
}

// Collects failed assertions while it lives.
class AssertRecorder {
public:
    AssertRecorder() : m_previous(assertHook)
    {
        // The hook points to this object, so the recorder must stay where it was made. It replaces
        // the previous hook until the destructor puts that back, which means nested recorders have
        // to end in the reverse order of their making.
        assertHook = [this](const char* expression, const char*, int) { expressions.push_back(expression); };
    }
    ~AssertRecorder() { assertHook = m_previous; }
    bool saw(const std::string& expression) const
    {
        for (const std::string& e : expressions) {
            if (e == expression) return true;
        }
        return false;
    }
    std::vector<std::string> expressions;

private:
    std::function<void(const char*, const char*, int)> m_previous;
};

// A child shape at a grid position; rotation is given as a matrix of quarter turns.
class TestChildShape : public ChildShapePhysicsSource {
public:
    TestChildShape(std::shared_ptr<Shape> shape, Vec3i position, btMatrix3x3 rotation = btMatrix3x3::getIdentity(),
                   std::string material = "Wood")
        : m_shape(std::move(shape)), m_position(position), m_rotation(rotation), m_material(std::move(material))
    {
    }
    bool getCollision(ChildShapeCollision& collision) const override { return describeShapeCollision(m_shape.get(), collision); }
    Vec3i getGridPosition() const override { return m_position; }
    btMatrix3x3 getRotation() const override { return m_rotation; }
    // A size can come out negative, which tells which way the shape grows from its grid position:
    // a quarter turn about z makes (2, 1, 1) into (-1, 2, 1). Rounding removes the small errors a
    // rotation matrix may carry, which plain truncation could turn into a cell too few.
    Vec3i getRotatedCellSize() const override
    {
        const Vec3i s = m_shape->getCellBox().size;
        const btVector3 r = m_rotation * btVector3(float(s.x), float(s.y), float(s.z));
        return Vec3i(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.z())));
    }
    // Gives the centre in world units, with cells of 0.25: one block at cell 2 has its centre at
    // (2 + 0.5) * 0.25 = 0.625. A negative size moves the centre to the other side of the grid
    // position, as it should.
    btTransform getLocalTransform() const override
    {
        const Vec3i s = getRotatedCellSize();
        const btVector3 centre = (btVector3(float(m_position.x), float(m_position.y), float(m_position.z)) +
                                  btVector3(float(s.x), float(s.y), float(s.z)) * 0.5f) * 0.25f;
        return btTransform(m_rotation, centre);
    }
    std::string getPhysicsMaterialName() const override { return m_material; }

    std::shared_ptr<Shape> m_shape;

private:
    Vec3i m_position;
    btMatrix3x3 m_rotation;
    std::string m_material;
};

inline std::shared_ptr<Shape> block(Vec3i size = Vec3i(1, 1, 1))
{
    return std::make_shared<BoxShape>(uuidOf(1), 0, size, 500.0f, true);
}

inline std::shared_ptr<Shape> cylinder(int diameter, int depth, int axis)
{
    return std::make_shared<CylinderShape>(uuidOf(2), 0, diameter, depth, 0.04f, axis, 500.0f);
}

// Builds body proxies as the body kinds do: raycast compound with one child per child shape,
// records, merged simulation compound, rigid body and the two query objects.
class BodyBuilder {
public:
    // The proxies go first because their compounds refer to the collision shapes released after
    // them. A proxy still held by someone else at this point would outlive its shapes.
    ~BodyBuilder()
    {
        proxies.clear();
        for (auto& shape : m_shapes) shape->releaseCollisionShape();
    }

    // Finds the bounds of the cells, places every child relative to their centre, fills the two
    // compounds and makes the Bullet objects from them. The transform given is that of the body's
    // grid frame, not of its centre. The proxy is kept in proxies but not added to any world.
    std::shared_ptr<BodyPhysicsProxy> build(std::int32_t bodyId, const std::vector<std::shared_ptr<TestChildShape>>& children,
                                            const btTransform& transform, float mass, bool merge = true, std::int32_t jointGroup = 0)
    {
        auto proxy = std::make_shared<BodyPhysicsProxy>(bodyId, jointGroup, 0);
        // The bounds start inside out, so the first child sets both. Half the range of an int
        // leaves room for the sums below.
        Vec3i lo(1 << 30, 1 << 30, 1 << 30), hi(-(1 << 30), -(1 << 30), -(1 << 30));
        for (const auto& child : children) {
            const Vec3i p = child->getGridPosition();
            const Vec3i s = child->getRotatedCellSize();
            for (int a = 0; a < 3; ++a) {
                // Both p and p + s are compared at each end because a rotated size may be
                // negative. A block at 0 with size -1 covers -1 to 0.
                lo[a] = std::min({lo[a], p[a], p[a] + s[a]});
                hi[a] = std::max({hi[a], p[a], p[a] + s[a]});
            }
        }
        // The rigid body's frame sits at the centre of the cell bounds (standing in for the
        // centre of mass); m_localOffset leads back to the body's grid frame.
        const btVector3 centre = btVector3(float(lo.x + hi.x), float(lo.y + hi.y), float(lo.z + hi.z)) * 0.125f;
        // Adding both ends and multiplying by 0.125 takes half the sum and turns cells into world
        // units in one go: a row of three gives (0 + 3) * 0.125 = 0.375.
        const btTransform bodyToCompound(btQuaternion::getIdentity(), -centre);
        proxy->m_localOffset = bodyToCompound;
        for (const auto& child : children) {
            // Children may share one shape, as those of row do. It is created by the first child
            // that needs it and noted just once, so the destructor releases it once; a shape that
            // already had its collision shape is not released here.
            if (!child->m_shape->getCollisionShape()) {
                child->m_shape->createCollisionShape();
                m_shapes.push_back(child->m_shape);
            }
            if (btCollisionShape* own = child->m_shape->getCollisionShape()) {
                // A child without a collision shape of its own gets no entry here, so the index in
                // this compound equals the child's place in the list only while every child has
                // one.
                proxy->m_pRaycastCompound->addChildShape(bodyToCompound * child->getLocalTransform(), own);
            }
            proxy->buildCollisionShape(child, bodyToCompound);
        }
        if (merge) {
            proxy->updateChildShapes(lo, hi);
        } else {
            // Without merging, the simulation compound gets the same children in the same order as
            // the raycast compound, so an index means the same child in both.
            for (int i = 0; i < proxy->m_pRaycastCompound->getNumChildShapes(); ++i) {
                proxy->m_pSimulationCompound->addChildShape(proxy->m_pRaycastCompound->getChildTransform(i),
                                                            proxy->m_pRaycastCompound->getChildShape(i));
            }
        }
        btVector3 inertia(0, 0, 0);
        // Has to follow the filling of the compound, from whose children the inertia is worked
        // out. With zero mass it stays zero and the body is static.
        if (mass > 0) proxy->m_pSimulationCompound->calculateLocalInertia(mass, inertia);
        PhysicsObjectDescription description;
        description.shape = proxy->m_pSimulationCompound;
        description.queryShape = proxy->m_pRaycastCompound;
        description.mass = mass;
        description.inertia = inertia;
        // Moves the start from the grid frame to the centre: a row of three placed at x = 1 gets
        // its rigid body at 1.375, while its first cell still begins at 1.
        description.startTransform = transform * bodyToCompound.inverse();
        description.friction = 3.1f;
        description.bodyFlags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        buildPhysicsObjects(*proxy, description);
        proxy->m_isDynamic = mass > 0;
        proxies.push_back(proxy);
        return proxy;
    }

    // A row of unit blocks along x starting at cell `start`.
    static std::vector<std::shared_ptr<TestChildShape>> row(int count, Vec3i start = Vec3i(0, 0, 0))
    {
        std::vector<std::shared_ptr<TestChildShape>> children;
        auto shape = block();
        for (int i = 0; i < count; ++i) children.push_back(std::make_shared<TestChildShape>(shape, start + Vec3i(i, 0, 0)));
        return children;
    }

    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;

private:
    std::vector<std::shared_ptr<Shape>> m_shapes;
};

// A static ground slab (top face at z = 0) as a terrain surface.
struct Ground {
    // Adds itself to the physics on construction and leaves it on destruction, so it has to be
    // destroyed before the physics it was given.
    explicit Ground(PhysicsBase& physics, btVector3 halfExtents = btVector3(50, 50, 1), btVector3 centre = btVector3(0, 0, -1))
        : shape(halfExtents), m_physics(physics)
    {
        proxy = std::make_shared<TerrainSurfacePhysicsProxy>();
        PhysicsObjectDescription description;
        description.shape = &shape;
        description.startTransform = btTransform(btQuaternion::getIdentity(), centre);
        description.friction = 1.0f;
        buildPhysicsObjects(*proxy, description);
        physics.addProxy(proxy);
    }
    ~Ground() { m_physics.removeProxy(proxy); }

    // Declared before the proxy and so destroyed after it, because the proxy's Bullet objects use
    // this shape.
    btBoxShape shape;
    std::shared_ptr<TerrainSurfacePhysicsProxy> proxy;

private:
    PhysicsBase& m_physics;
};

// Runs n frames of one tick each, with the interpolation pass after each.
inline void stepFrames(PhysicsBase& physics, int frames, std::uint32_t ticksPerFrame = 1)
{
    for (int i = 0; i < frames; ++i) {
        // The state is written before the step, and the tick number keeps rising over several
        // calls. With two ticks a frame, the number goes up by 2 and the frame lasts two tick
        // lengths; no time has passed since the last tick when the interpolation runs.
        g_physicsTickState.ticksThisFrame = ticksPerFrame;
        g_physicsTickState.tickNumber += ticksPerFrame;
        g_physicsTickState.timeSinceTick = 0.0f;
        g_physicsTickState.frameDeltaTime = ticksPerFrame * kPhysicsTickSeconds;
        physics.stepTicks();
        physics.updateInterpolation();
    }
}

inline btTransform at(float x, float y, float z)
{
    return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
}

}  // namespace physicstest
