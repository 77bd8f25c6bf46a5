// Contact capture, classification and merging: which contact points are kept and how their sides
// are ordered, what a contact is (impact, rolling, sliding or nothing), how the points of one pair
// of shapes merge, and which pairs may reach scripted parts.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"
#include "VorlixCommon/Audio/CollisionContacts.h"
#include "support/TestSupport.h"

namespace {

// A rigid body with a proxy as its user pointer, moving as asked.
struct ContactObject {
    // The rigid body keeps plain pointers to its shape and proxy. The shape is declared before the
    // body and so outlives it.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<PhysicsProxy> proxy;

    // The velocities are ignored for a static object, whose velocity stays zero.
    ContactObject(std::unique_ptr<PhysicsProxy> ownProxy, btVector3 linear, btVector3 angular = {0, 0, 0}, bool isStatic = false,
                  bool capsule = false)
        : proxy(std::move(ownProxy))
    {
        shape = capsule ? std::unique_ptr<btCollisionShape>(new btCapsuleShape(0.3f, 1.0f))
                        : std::unique_ptr<btCollisionShape>(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
        // Bullet treats mass 0 as static. There is no motion state and no world: nothing is
        // stepped, so the body stays at the origin with exactly the velocities set here.
        body = std::make_unique<btRigidBody>(isStatic ? 0.0f : 1.0f, nullptr, shape.get());
        if (!isStatic) {
            body->setLinearVelocity(linear);
            body->setAngularVelocity(angular);
        }
        // The capture finds the proxy through this pointer. Ownership stays with this struct.
        body->setUserPointer(proxy.get());
    }
};

// Without a joint group the body's own id is used, so two such bodies never count as joined. The
// revision is just a recognisable value that the hook test finds again in the recorded pair.
std::unique_ptr<PhysicsProxy> bodyProxy(std::int32_t id, std::int32_t jointGroup = -1)
{
    auto proxy = std::make_unique<BodyPhysicsProxy>(id, jointGroup < 0 ? id : jointGroup, 0);
    proxy->m_builtRevision = 5;
    return proxy;
}

// Bullet's constructor stores the two points as local ones, so the world positions are filled in
// separately. The indices name the child shape on either side.
btManifoldPoint manifoldPoint(btVector3 onA, btVector3 onB, btVector3 normalOnB, int index0 = 0, int index1 = 0)
{
    btManifoldPoint point(onA, onB, normalOnB, 0.0f);
    point.m_positionWorldOnA = onA;
    point.m_positionWorldOnB = onB;
    point.m_index0 = index0;
    point.m_index1 = index1;
    return point;
}

// Calls the hook directly, as Bullet would for a new contact, so a test chooses the point and the
// order of the objects itself.
bool captureContact(btManifoldPoint point, ContactObject& object0, ContactObject& object1)
{
    return collisioncapture::contactProcessed(point, object0.body.get(), object1.body.get());
}

// The pair buffers are global. Tying them to a scope releases them even when a failed ASSERT
// leaves the test early.
struct CaptureScope {
    CaptureScope() { g_collisionPairBuffers.allocate(); }
    ~CaptureScope() { g_collisionPairBuffers.release(); }
    const CollisionPairBuffer& current() const { return g_collisionPairBuffers.buffer(g_collisionPairBuffers.writeIndex()); }
};

// Type 4 is a body, so B then gets id 2 and a joint group of its own. Any other type gets -1 for
// both, as for something that is no body. The velocity at the contact point and that of the whole
// object are given separately because their difference tells rolling from sliding.
CollisionPair movingPair(Vec3f vA, Vec3f lA, Vec3f vB, Vec3f lB, Vec3f normal, std::uint8_t typeB = 4)
{
    CollisionPair pair;
    pair.idA = 1;
    pair.proxyTypeA = 4;
    pair.idB = typeB == 4 ? 2 : -1;
    pair.proxyTypeB = typeB;
    pair.jointGroupA = 1;
    pair.jointGroupB = typeB == 4 ? 2 : -1;
    pair.pointVelocityA = vA;
    pair.linearVelocityA = lA;
    pair.pointVelocityB = vB;
    pair.linearVelocityB = lB;
    pair.normal = normal;
    return pair;
}

}  // namespace

TEST(CollisionContacts, TheHookOrdersSidesAndDropsWhatCannotSound)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    CaptureScope scope;
    ContactObject body7(bodyProxy(7), {0, 0, -3});
    ContactObject body3(bodyProxy(3), {0, 0, 1});
    // Bodies 7 (above, falling) and 3, whichever is reported first: A is body 3 and the normal
    // points from 7 toward 3. Bullet's own normal points from its object 1 toward its object 0.
    for (bool sevenFirst : {true, false}) {
        SCOPED_TRACE(sevenFirst ? "7 first" : "3 first");
        // Moves on to a fresh buffer, so the count below covers this pass alone.
        g_collisionPairBuffers.advance();
        const btVector3 onSeven(0, 0, 1), onThree(0, 0, 0.9f);
        // The second call is the first one mirrored: points and child indices change places and
        // the normal is negated. Both describe the same contact, so the expectations below hold
        // for either order.
        const bool kept = sevenFirst ? captureContact(manifoldPoint(onSeven, onThree, {0, 0, 1}, 4, 2), body7, body3)
                                     : captureContact(manifoldPoint(onThree, onSeven, {0, 0, -1}, 2, 4), body3, body7);
        EXPECT_FALSE(kept);  // the hook never keeps the point for the library
        ASSERT_EQ(scope.current().count, 1);
        const CollisionPair& pair = scope.current().pairs[0];
        EXPECT_EQ(pair.idA, 3);
        EXPECT_EQ(pair.idB, 7);
        EXPECT_EQ(pair.childIndexA, 2);
        EXPECT_EQ(pair.childIndexB, 4);
        EXPECT_EQ(pair.revisionA, 5u);
        // With 7 first, Bullet's normal is +z, toward 7, and has to be flipped. With 3 first it is
        // already -z and stays.
        EXPECT_EQ(pair.normal, (Vec3f{0, 0, -1}));
        EXPECT_FLOAT_EQ(pair.pointA.z, 0.9f);
        EXPECT_EQ(pair.linearVelocityA, (Vec3f{0, 0, 1}));
        EXPECT_EQ(pair.linearVelocityB, (Vec3f{0, 0, -3}));
    }

    ContactObject ground(std::make_unique<TerrainSurfacePhysicsProxy>(), {}, {}, true);
    auto assetData = std::make_shared<TerrainAssetPhysicsProperties>();
    ContactObject asset(std::make_unique<TerrainAssetPhysicsProxy>(Uuid(), assetData), {}, {}, true);
    ContactObject tree(std::make_unique<HarvestablePhysicsProxy>(42), {}, {}, true);
    ContactObject character(std::make_unique<CharacterPhysicsProxy>(1), {0, 0, -3}, {}, false, true);
    ContactObject still(bodyProxy(9), {0, 0, 0});
    // It has no linear velocity, but at the contact point, 0.5 above its centre, the spin of 5
    // about y gives 5 x 0.5 = 2.5 along x. That motion is what sets it apart from the resting
    // block.
    ContactObject wheel(bodyProxy(11), {0, 0, 0}, {0, 5, 0});
    ContactObject bare(bodyProxy(12), {0, 0, -3});
    // The two bare objects close in on each other at 6, so it is the missing proxy that drops
    // their contact and not a lack of speed.
    bare.body->setUserPointer(nullptr);
    ContactObject bare2(bodyProxy(13), {0, 0, 3});
    bare2.body->setUserPointer(nullptr);

    struct Case {
        const char* name;
        ContactObject* object0;
        ContactObject* object1;
        bool recorded;
        // Compared, like assetSet, only when the contact is expected to be recorded.
        std::int32_t idB;
        bool assetSet;
    };
    const Case cases[] = {
        {"character capsule", &character, &body3, false, 0, false},
        {"block resting on the ground", &still, &ground, false, 0, false},
        {"wheel spinning in place on the ground", &wheel, &ground, true, -1, false},
        {"ground reported first", &ground, &body7, true, -1, false},
        {"block on a harvestable", &body7, &tree, true, 42, false},
        {"block on a terrain asset", &asset, &body7, true, -1, true},
        {"objects without proxies", &bare, &bare2, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_collisionPairBuffers.advance();
        captureContact(manifoldPoint({0, 0, 0.5f}, {0, 0, 0.4f}, {0, 0, 1}), *c.object0, *c.object1);
        ASSERT_EQ(scope.current().count, c.recorded ? 1 : 0);
        // With a count of 0, slot 0 holds nothing that belongs to this case.
        if (!c.recorded) continue;
        const CollisionPair& pair = scope.current().pairs[0];
        // Side A is the body even where the ground or the asset is reported first.
        EXPECT_EQ(pair.proxyTypeA, 4);
        EXPECT_EQ(pair.idB, c.idB);
        EXPECT_EQ(pair.terrainAsset != nullptr, c.assetSet);
        EXPECT_EQ(pair.linearVelocityB, (Vec3f{}));  // every B here is static
    }
    // The ground as object 0: the pair is swapped, and the normal points from the ground to the body.
    g_collisionPairBuffers.advance();
    captureContact(manifoldPoint({0, 0, 0}, {0, 0, 0.1f}, {0, 0, -1}), ground, body7);
    EXPECT_EQ(scope.current().pairs[0].normal, (Vec3f{0, 0, 1}));
    EXPECT_EQ(scope.current().pairs[0].pointA, (Vec3f{0, 0, 0.1f}));

    // The 129th point of a tick is dropped; the next tick's first lands at slot 0 of the next buffer.
    g_collisionPairBuffers.advance();
    // The height of each point carries its number, which makes the points distinct.
    for (int i = 0; i < 129; ++i) captureContact(manifoldPoint({0, 0, float(i)}, {0, 0, 0}, {0, 0, 1}), body7, ground);
    EXPECT_EQ(scope.current().count, 128);
    // Returns the index of the buffer just finished and moves writing on to the next one, wrapping
    // at the end of the ring.
    const int completed = g_collisionPairBuffers.advance();
    captureContact(manifoldPoint({0, 0, 500}, {0, 0, 0}, {0, 0, 1}), body7, ground);
    EXPECT_EQ(g_collisionPairBuffers.writeIndex(), (completed + 1) % kCollisionPairBufferCount);
    EXPECT_EQ(scope.current().count, 1);
    EXPECT_FLOAT_EQ(scope.current().pairs[0].pointA.z, 500.0f);
    EXPECT_EQ(g_collisionPairBuffers.buffer(completed).count, 128);  // kept until the ring comes round

    // Without buffers nothing is recorded.
    g_collisionPairBuffers.release();
    EXPECT_FALSE(captureContact(manifoldPoint({0, 0, 0}, {0, 0, 0}, {0, 0, 1}), body7, ground));
    // Puts the buffers back so that the scope's destructor has a set to release.
    g_collisionPairBuffers.allocate();
}

TEST(CollisionContacts, ClassificationFollowsTheVelocitiesAtTheContact)
{
    // 0.5235988 is 30 degrees in radians. The sine is 0.5, so a speed of 6 goes into the ground at
    // 3 and counts as an impact. A speed of 4 goes in at only 2, which is too slow for an impact,
    // and its 3.46 along the ground isn't taken for sliding either.
    const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    const Vec3f up{0, 0, 1};
    CollisionPair joinedFirst = movingPair({0, 0, -3}, {0, 0, -3}, {0, 0, 0}, {0, 0, 0}, up);
    // Equal joint groups are what makes two bodies joined.
    joinedFirst.jointGroupB = joinedFirst.jointGroupA;
    // A wheel of the creation rolling on its frame: its contact point hardly moves against the
    // frame's while its body turns.
    CollisionPair joinedSpin = movingPair({0.1f, 0, 0}, {1.0f, 0, 0}, {0, 0, 0}, {0, 0, 0}, up);
    // For joined bodies the velocities alone don't decide on rolling: the way the contact has
    // moved since the previous tick does, which the next two records supply.
    joinedSpin.jointGroupB = joinedSpin.jointGroupA;
    CollisionPair previousTangential = joinedSpin;
    // The contact has since moved 0.002 along x, at right angles to the normal, so it travels
    // along the surface.
    previousTangential.pointA = {-0.002f, 0, 0};
    CollisionPair previousAcross = joinedSpin;
    // Here both points have moved 0.1 along the normal instead, so the same velocities no longer
    // count as rolling.
    previousAcross.pointA = {0, 0, -0.1f};
    previousAcross.pointB = {0, 0, -0.1f};
    CollisionPair sameBody = movingPair({0, 0, -3}, {0, 0, -3}, {0, 0, 3}, {0, 0, 3}, up);
    // The sides close at 6, which would be an impact between two different bodies.
    sameBody.idB = sameBody.idA;

    struct Case {
        const char* name;
        CollisionPair pair;
        // Null stands for a contact with no record from the previous tick.
        const CollisionPair* previous;
        CollisionClass expected;
    };
    // The first three cases differ in which speeds are present. Rolling has a body moving at 1
    // over a contact point at 0.05, spinning in place has a contact point at 1 under a body at
    // rest, and sliding has both at 3. For the head-on pair the normal points from B to A, so A's
    // velocity less B's is -1.5 - 1.5 = -3 along it and they approach. With the signs swapped it
    // is +3 and they part.
    const Case cases[] = {
        {"wheel rolling on the ground without slipping", movingPair({0.05f, 0, 0}, {1, 0, 0}, {}, {}, up, 2), nullptr,
         CollisionClass::Rolling},
        {"wheel spinning in place", movingPair({1, 0, 0}, {0, 0, 0}, {}, {}, up, 2), nullptr, CollisionClass::None},
        {"block sliding at 3 along the ground", movingPair({3, 0, 0}, {3, 0, 0}, {}, {}, up, 2), nullptr, CollisionClass::Sliding},
        {"block at 6 into the ground at 30 degrees", movingPair({6 * c30, 0, -6 * s30}, {6 * c30, 0, -6 * s30}, {}, {}, up, 2), nullptr,
         CollisionClass::Impact},
        {"block at 4 into the ground at 30 degrees", movingPair({4 * c30, 0, -4 * s30}, {4 * c30, 0, -4 * s30}, {}, {}, up, 2), nullptr,
         CollisionClass::None},
        {"block falling at 2.1 onto an asset", movingPair({0, 0, -2.1f}, {0, 0, -2.1f}, {}, {}, up, 3), nullptr, CollisionClass::Impact},
        {"block falling at 1.9 onto an asset", movingPair({0, 0, -1.9f}, {0, 0, -1.9f}, {}, {}, up, 3), nullptr, CollisionClass::None},
        {"free bodies meeting head-on at 3", movingPair({0, 0, -1.5f}, {0, 0, -1.5f}, {0, 0, 1.5f}, {0, 0, 1.5f}, up), nullptr,
         CollisionClass::Impact},
        {"free bodies separating at 3", movingPair({0, 0, 1.5f}, {0, 0, 1.5f}, {0, 0, -1.5f}, {0, 0, -1.5f}, up), nullptr,
         CollisionClass::None},
        {"joined bodies, first tick: only the impact test", joinedFirst, nullptr, CollisionClass::Impact},
        {"joined bodies rolling along the surface", joinedSpin, &previousTangential, CollisionClass::Rolling},
        {"joined bodies whose contact moves across", joinedSpin, &previousAcross, CollisionClass::None},
        {"two points of one body", sameBody, nullptr, CollisionClass::None},
        {"a body hitting a character", movingPair({0, 0, -5}, {0, 0, -5}, {}, {}, up, 6), nullptr, CollisionClass::None},
        {"a body hitting a harvestable", movingPair({0, 0, -5}, {0, 0, -5}, {}, {}, up, 8), nullptr, CollisionClass::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyCollision(c.pair, c.previous), c.expected);
    }
}

TEST(CollisionContacts, PointsOfOnePairMergeIntoTheirMean)
{
    CollisionPair first = movingPair({2, 0, 0}, {2, 0, 0}, {}, {}, {0, 0, 1}, 2);
    first.pointA = {1, 0, 0};
    CollisionPair second = first;
    second.pointA = {2, 0, 0};
    second.pointVelocityA = {4, 0, 0};
    CollisionPair other = first;
    // The child index is part of the key, so this contact stays apart from the other two although
    // it is between the same objects.
    other.childIndexA = 3;
    other.pointA = {9, 9, 9};
    // The odd one goes in first, so the order of the result has to come from the merge and not
    // from the input.
    std::vector<CollisionPair> pairs{other, first, second};
    mergeCollisionPairs(pairs);
    ASSERT_EQ(pairs.size(), 2u);
    // Key order: child index -1 before 3.
    EXPECT_EQ(pairs[0].pointA, (Vec3f{1.5f, 0, 0}));
    // The mean of 2 and 4, just as the point above is the mean of 1 and 2.
    EXPECT_EQ(pairs[0].pointVelocityA, (Vec3f{3, 0, 0}));
    // Two merged points weigh as much as a single one, not twice as much.
    EXPECT_FLOAT_EQ(pairs[0].weight, 1.0f);
    EXPECT_EQ(pairs[1].pointA, (Vec3f{9, 9, 9}));
    EXPECT_FLOAT_EQ(pairs[1].weight, 1.0f);

    // The previous tick's record of the same contact is found by its key.
    CollisionPairBuffer previous;
    previous.pairs = std::make_unique<CollisionPair[]>(kCollisionPairsPerBuffer);
    previous.pairs[0] = other;
    previous.pairs[1] = first;
    previous.count = 2;
    // The second point has another position and velocity than the stored record, so neither can be
    // part of the key. The result points into the buffer itself and is good only as long as that
    // buffer is.
    EXPECT_EQ(findPreviousPair(previous, second), &previous.pairs[1]);
    // The record still lies in slot 1, but slots at or past the count aren't searched.
    previous.count = 1;
    EXPECT_EQ(findPreviousPair(previous, second), nullptr);
}

TEST(CollisionContacts, OnlyFastContactsBetweenCreationsReachScripts)
{
    struct Case {
        const char* name;
        CollisionPair pair;
        bool reaches;
    };
    CollisionPair sameCreation = movingPair({0, 0, -3}, {0, 0, -3}, {}, {}, {0, 0, 1});
    // The two ids still differ and the speed is 3, so the shared joint group alone keeps this pair
    // from the scripts.
    sameCreation.jointGroupB = sameCreation.jointGroupA;
    // The two ground cases differ only in speed, which places the limit somewhere between 0.9 and
    // 3.
    const Case cases[] = {
        {"block hitting the ground at 3", movingPair({0, 0, -3}, {0, 0, -3}, {}, {}, {0, 0, 1}, 2), true},
        {"block hitting the ground at 0.9", movingPair({0, 0, -0.9f}, {0, 0, -0.9f}, {}, {}, {0, 0, 1}, 2), false},
        {"two creations meeting", movingPair({0, 0, -3}, {0, 0, -3}, {}, {}, {0, 0, 1}), true},
        {"two parts of one creation", sameCreation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collisionReachesScripts(c.pair), c.reaches);
    }
}
