// The physics library's blocks in a heap of their own: a world lives and dies in it, blocks the
// heap does not serve still come and go, and a block made before the heap was put in place is
// freed as well.
#include "VorlixCommon/Physics/PhysicsHeap.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

[[noreturn]] void failWith(const char* what)
{
    std::fprintf(stderr, "physics heap: %s\n", what);
    std::exit(1);
}

void check(bool holds, const char* what)
{
    if (!holds) failWith(what);
}

// Builds a world of falling boxes, steps it and takes it apart; the lowest box's height.
float fallingBoxes(int count)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, -10));
    btBoxShape groundShape(btVector3(100, 100, 1));
    btRigidBody ground(0, nullptr, &groundShape);
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1)));
    world.addRigidBody(&ground);
    btBoxShape boxShape(btVector3(0.25f, 0.25f, 0.25f));
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    for (int i = 0; i < count; ++i) {
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        auto box = std::make_unique<btRigidBody>(1, nullptr, &boxShape, inertia);
        box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(float(i % 10), float(i / 10), 2)));
        world.addRigidBody(box.get());
        boxes.push_back(std::move(box));
    }
    for (int step = 0; step < 120; ++step) world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
    float lowest = 1e9f;
    for (const auto& box : boxes) {
        lowest = std::min(lowest, box->getWorldTransform().getOrigin().z());
        world.removeRigidBody(box.get());
    }
    world.removeRigidBody(&ground);
    return lowest;
}

}  // namespace

// Built with a sanitizer, the physics library's blocks stay on the general heap it watches.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(PhysicsHeap, WorldsLiveInItAndEveryBlockIsFreedWhereItCameFrom)
{
    // Its own process, started afresh, so that the library's default allocator made the first
    // block and no other test runs on the heap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* before = btAlignedAlloc(100, 16);
            check(before != nullptr, "no block before");
            std::memset(before, 1, 100);
            check(physicsHeapBytes() == 0, "heap bytes before the heap");

            usePhysicsHeap();
            // Sanitized builds keep the general heap, which their sanitizer watches: every block
            // then comes from there, and the rest must hold all the same.
            const bool inHeap = physicsHeapInUse();
            if (!kSanitized) check(inHeap, "no heap in a build without sanitizers");
            const std::size_t empty = physicsHeapBytes();
            void* small = btAlignedAlloc(100, 16);
            check(small && reinterpret_cast<std::uintptr_t>(small) % 16 == 0, "small block");
            if (inHeap) check(physicsHeapBytes() >= empty + 100, "small block not in the heap");
            else check(physicsHeapBytes() == 0, "heap bytes without the heap");

            // Neither is served by the slab heap: both come from the general heap, aligned.
            void* wide = btAlignedAlloc(256, 64);
            void* large = btAlignedAlloc(100000, 16);
            check(wide && reinterpret_cast<std::uintptr_t>(wide) % 64 == 0, "wide block");
            check(large && reinterpret_cast<std::uintptr_t>(large) % 16 == 0, "large block");
            std::memset(wide, 2, 256);
            std::memset(large, 3, 100000);

            const float lowest = fallingBoxes(200);
            // Resting on the ground plate's top at z = 0, half a box up.
            check(lowest > 0.2f && lowest < 0.3f, "the boxes did not land on the ground");

            btAlignedFree(small);
            btAlignedFree(wide);
            btAlignedFree(large);
            btAlignedFree(before);
            check(physicsHeapBytes() == empty, "blocks left in the heap after the world went");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
