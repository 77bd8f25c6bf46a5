// Lifts in a real world: the registry's lifts, the two kinematic proxies, carrying bodies on the
// platform and letting them go, and placing creations on a lift.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>

#include "ObjectModel/RegistryTestSupport.h"
#include "support/TestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyLinks.h"
#include "VorlixCommon/ObjectModel/Lift/LiftRequests.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

namespace {

using registrytest::at;
using registrytest::ServerSession;

// Wider than 32 bits and with bytes that differ, so an owner id cut to 32 bits would no longer
// equal it. kOwner + 1 and kOwner + 2 serve as other owners.
constexpr std::uint64_t kOwner = 0x1122334455667788ull;

class LiftWorldTest : public ::testing::Test {
protected:
    // One frame as the session runs it, with the lift steps the world's tick callbacks make.
    void frame(int count = 1)
    {
        // One pass is enough to bring a new lift's proxies, or the physics of a new body, into the
        // world. Tests that look at a proxy therefore call frame() first.
        for (int i = 0; i < count; ++i) {
            s.registry->synchronizedUpdate(kPhysicsTickSeconds);
            s.registry->applyTick(0);
            s.runFrames(1);
        }
    }
    bool inWorld(const std::shared_ptr<LiftPhysicsProxy>& p) const
    {
        // Bullet gives a body a broadphase handle when it is added to a world and clears it on
        // removal, so the handle tells membership without searching the world.
        return p->getRigidBody()->getBroadphaseHandle() != nullptr;
    }
    // A static body of one block whose block stands on the platform of a lift at (0, 0, 0) and
    // the given level.
    std::shared_ptr<StaticBody> blockOnPlatform(std::int32_t level)
    {
        // The platform top is two cells above the lift's cell at level 0 and one cell higher per
        // level: level 0 gives z = 0.5, level 3 gives 1.25. The offset of -0.125 in x and y is
        // half a cell, which centres the block on the lift's axis.
        return s.staticBody(at(-0.125f, -0.125f, 0.25f * (level + 2)), {{0, 0, 0}});
    }

    // gtest builds a new fixture object for each test, so lifts, bodies and log lines do not carry
    // over from one test to the next.
    ServerSession s;
};

TEST_F(LiftWorldTest, RegistryCreatesFindsAndRefusesLifts)
{
    auto lift = s.registry->createLift(kOwner, btVector3(1.9f, -1.9f, 0.5f), 25);
    ASSERT_TRUE(lift);
    // Positions are in cells and are cut toward zero: -1.9 becomes -1, where rounding down would
    // give -2.
    EXPECT_EQ(lift->getPosition(), Vec3i(1, -1, 0));
    // The requested 25 is limited to 20. The height starts at that level at once, with no rise
    // from 0.
    EXPECT_EQ(lift->getLevel(), 20);
    EXPECT_EQ(lift->getHeight(), 20.0f);
    EXPECT_EQ(s.registry->getLift(lift->getId()), lift);
    EXPECT_EQ(s.registry->getLiftByOwner(kOwner), lift);
    EXPECT_FALSE(s.registry->getLiftByOwner(kOwner + 1));

    // Outside the borders (+-704 world units = +-2816 cells), under the floor limit, above the
    // ceiling, or not a number: refused.
    for (const btVector3& p : {btVector3(2817, 0, 0), btVector3(0, -2817, 0), btVector3(0, 0, 3580),
                               btVector3(0, 0, -2817), btVector3(NAN, 0, 0), btVector3(INFINITY, 0, 0)}) {
        EXPECT_FALSE(s.registry->createLift(kOwner, p, 0)) << p.x() << " " << p.y() << " " << p.z();
    }
    // The border itself still counts as inside: 2816 is accepted where 2817 was refused. A
    // negative level is no reason for refusal.
    EXPECT_TRUE(s.registry->createLift(kOwner + 2, btVector3(2816, -2816, 0), -4));
    EXPECT_TRUE(s.log.contains("position outside the world"));
}

TEST_F(LiftWorldTest, ProxiesArePlacedForTheHeight)
{
    auto lift = s.registry->createLift(kOwner, btVector3(4, 8, 2), 0);
    ASSERT_TRUE(lift);
    EXPECT_EQ(lift->getBaseProxy()->getProxyType(), PhysicsProxyType::Lift);
    // Creating a lift only prepares its proxies; they join the world in the next frame.
    EXPECT_FALSE(inWorld(lift->getBaseProxy()));
    frame();
    ASSERT_TRUE(inWorld(lift->getBaseProxy()));
    ASSERT_TRUE(inWorld(lift->getPlatformProxy()));
    EXPECT_TRUE(lift->getPlatformProxy()->getRigidBody()->isKinematicObject());
    // Cells are a quarter of a world unit, so (4, 8, 2) becomes (1, 2, 0.5). The platform's centre
    // lies 0.375 above that at level 0.
    EXPECT_EQ(lift->getBaseProxy()->getRigidBody()->getWorldTransform().getOrigin(), btVector3(1, 2, 0.5f));
    EXPECT_EQ(lift->getPlatformProxy()->getRigidBody()->getWorldTransform().getOrigin(), btVector3(1, 2, 0.875f));
    EXPECT_NEAR(lift->getColumnShape()->getHalfExtentsWithoutMargin().z(), 0.12f, 1e-6f);

    // setLevel sets the target only; the height follows tick by tick. Three levels are 0.75 units
    // at 0.040625 a tick, so the rise ends in the 19th tick and 30 frames leave room.
    s.registry->getLift(lift->getId())->setLevel(3);
    frame(30);
    EXPECT_EQ(lift->getHeight(), 3.0f);
    // 0.5 for the lift's cell + 0.375 + 3 levels of 0.25 = 1.625.
    EXPECT_NEAR(lift->getPlatformProxy()->getRigidBody()->getWorldTransform().getOrigin().z(), 1.625f, 1e-6f);
    // The column is resized as the platform moves. Its half extent grows by half the rise: 0.12 +
    // 0.75 / 2 = 0.495.
    EXPECT_NEAR(lift->getColumnShape()->getHalfExtentsWithoutMargin().z(), 0.495f, 1e-6f);
    const auto& base = static_cast<const btCompoundShape&>(*lift->getBaseProxy()->getRigidBody()->getCollisionShape());
    // Child transforms are relative to the compound, so the lift's own height of 0.5 is not part
    // of this value.
    EXPECT_NEAR(base.getChildTransform(2).getOrigin().z(), 0.625f, 1e-6f);

    CollisionObjectSet objects;
    lift->collectRigidBodies(objects);
    EXPECT_EQ(objects.size(), 2u);

    lift->removeFromWorld();
    EXPECT_FALSE(inWorld(lift->getBaseProxy()));
    EXPECT_FALSE(inWorld(lift->getPlatformProxy()));
    // A second removal must be harmless when the proxies are already out of the world.
    lift->removeFromWorld();
}

// The look ray meets the platform's top, a plus of two overlapping boxes, with the top's own
// normal everywhere, also along the edges of one box that lie inside the other's top: builds are
// taken only on a top face.
TEST_F(LiftWorldTest, TheLookRayMeetsThePlatformTopWithAnUpwardNormalEverywhere)
{
    auto lift = s.registry->createLift(kOwner, btVector3(69, 75, 0), 0);
    ASSERT_TRUE(lift);
    frame();
    // The cell (69, 75, 0) times 0.25, with the top of a level 0 platform 0.5 above it.
    const btVector3 centre(17.25f, 18.75f, 0.5f);
    // Three directions of view, since the edge a ray meets first depends on the side it comes
    // from: diagonally, along y and along x.
    const btVector3 eyes[] = {{15.890763f, 15.785611f, 1.36286f}, {17.25f, 16.5f, 1.6f}, {19.5f, 18.9f, 1.6f}};
    int rays = 0, wrong = 0;
    std::string first;
    for (const btVector3& eye : eyes) {
        for (float dx = -0.49f; dx <= 0.49f; dx += 0.02f) {
            for (float dy = -0.49f; dy <= 0.49f; dy += 0.02f) {
                // Two crossed rectangles, kept 0.01 inside the outline so that rounding at the rim
                // cannot cause a miss. A corner point such as (0.4, 0.4) lies in neither and is
                // skipped.
                const bool onPlus = (std::fabs(dx) < 0.49f && std::fabs(dy) < 0.24f) ||
                                    (std::fabs(dx) < 0.24f && std::fabs(dy) < 0.49f);
                if (!onPlus) continue;
                const btVector3 point = centre + btVector3(dx, dy, 0);
                RaycastResult hit;
                ++rays;
                // The ray is made half as long again as the distance to the point, so it passes
                // through the surface and does not end exactly on it. The hit's fields are read
                // only after the ray test succeeds.
                if (s.physics().rayTestShapeIndex(eye, (point - eye) * 1.5f, hit) &&
                    hit.type == PhysicsProxyType::Lift && hit.extra == 1 && hit.normalWorld.z() > 0.999f)
                    continue;
                // Every failing ray is counted but only the first is described, which keeps the
                // single assertion below readable.
                if (wrong++ == 0)
                    first = "at (" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + "): normal (" +
                            std::to_string(hit.normalWorld.x()) + ", " + std::to_string(hit.normalWorld.y()) + ", " +
                            std::to_string(hit.normalWorld.z()) + ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << rays << " rays; first " << first;
}

TEST_F(LiftWorldTest, PlatformVelocityWhileRisingAndZeroOnArrival)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 0);
    frame();
    lift->setLevel(1);
    std::vector<float> velocities;
    for (int i = 0; i < 8; ++i) {
        // Ticking the lift directly gives exactly one step per call, so the velocities can be
        // matched to single steps.
        lift->applyTick();
        velocities.push_back(lift->getPlatformProxy()->getRigidBody()->getLinearVelocity().z());
    }
    // One level is 0.25 units and a full step is 0.040625 (1.625 units a second over a 0.025 s
    // tick). Six steps cover 0.24375; the seventh has only 0.00625 left and arrives.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(velocities[i], 1.625f) << i;
    // A kinematic body that stands still but keeps a velocity would go on pushing what touches it,
    // so the velocity must drop to zero on arrival.
    EXPECT_EQ(velocities[6], 0.0f);
    EXPECT_EQ(velocities[7], 0.0f);
}

TEST_F(LiftWorldTest, AnchorIsTheCellUnderThePlatformTopCentre)
{
    // The anchor is the platform top centre in the body's own cells. For origin x = 0.125, (0 -
    // 0.125) / 0.25 = -0.5 gives -1, and for -0.125, 0.5 gives 1: halves go away from zero. In z,
    // (1.25 - 1.0) / 0.25 = 1.
    struct Case {
        btVector3 origin;
        Vec3i anchor;
    };
    // Lift at (0, 0, 0), level 3: the platform top centre is (0, 0, 1.25).
    for (const Case& c : {Case{btVector3(0, 0, 0), Vec3i(0, 0, 5)}, Case{btVector3(0.125f, 0, 0), Vec3i(-1, 0, 5)},
                          Case{btVector3(-0.125f, 0.25f, 1.0f), Vec3i(1, -1, 1)}}) {
        auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 3);
        auto body = s.staticBody(btTransform(btQuaternion::getIdentity(), c.origin), {{0, 0, 0}});
        lift->addBody(body);
        EXPECT_EQ(lift->getAnchor(), c.anchor);
        EXPECT_EQ(body->getLiftId(), lift->getId());
        lift->releaseAllBodies();
    }
}

TEST_F(LiftWorldTest, CarriedBodiesRideThePlatformAndAreReleased)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 0);
    auto body = blockOnPlatform(0);
    // Through the registry's seam, as replication and welding reach the lift.
    ASSERT_TRUE(g_pRigidBodyLinks->hasLift(lift->getId()));
    ASSERT_TRUE(g_pRigidBodyLinks->addBodyToLift(lift->getId(), body));
    EXPECT_EQ(lift->getBodies().count(body), 1u);
    EXPECT_TRUE(body->isOnLift());
    frame();
    auto proxy = s.registry->getBodyProxy(body->getId());
    ASSERT_TRUE(proxy);
    // The body is static by type, yet on a lift its rigid body has to be kinematic so that the
    // lift can move it.
    ASSERT_TRUE(proxy->getRigidBody()->isKinematicObject());

    lift->setLevel(2);
    float z = proxy->getRigidBody()->getWorldTransform().getOrigin().z();
    for (int i = 0; i < 6; ++i) {
        lift->applyTick();
        // The proxy is looked up again at each step, so the check does not depend on the same
        // proxy being kept.
        const btRigidBody& rb = *s.registry->getBodyProxy(body->getId())->getRigidBody();
        EXPECT_NEAR(rb.getWorldTransform().getOrigin().z() - z, 0.040625f, 1e-5f);
        EXPECT_FLOAT_EQ(rb.getLinearVelocity().z(), 1.625f);
        z = rb.getWorldTransform().getOrigin().z();
    }
    frame(20);
    EXPECT_EQ(lift->getHeight(), 2.0f);
    const btRigidBody& rb = *s.registry->getBodyProxy(body->getId())->getRigidBody();
    EXPECT_EQ(rb.getLinearVelocity().z(), 0.0f);
    // The stored transform must follow the ride as well, since the body built at release takes its
    // place from it. Level 2 puts the platform top at (2 + 2) * 0.25 = 1.
    EXPECT_NEAR(body->getStoredTransform().getOrigin().z(), 0.25f * 4, 1e-4f);

    lift->releaseAllBodies();
    EXPECT_TRUE(lift->getBodies().empty());
    // Release does not convert the body in place: the static one is marked for destruction, and
    // after the next frame a dynamic body stands there instead.
    EXPECT_TRUE(body->wantsDestruction());
    EXPECT_EQ(body->getLiftId(), -1);
    frame();
    const auto bodies = s.liveBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(bodies[0]->isDynamic());
    // The tolerance allows for the little the new dynamic body may move in its first frame.
    EXPECT_NEAR(bodies[0]->getStoredTransform().getOrigin().z(), 1.0f, 0.02f);

    // Now empty, the lift can go.
    lift->destroy();
    frame();
    // destroy() takes effect in the frame. The local shared pointer keeps the object alive, so its
    // id can still be read here.
    EXPECT_FALSE(s.registry->getLift(lift->getId()));
}

TEST_F(LiftWorldTest, ValidateReleasesOnlyWhatNoLongerRests)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 0);
    auto resting = s.staticBody(at(0, 0, 0.5f), {{0, 0, 0}});
    lift->addBody(resting);
    ASSERT_EQ(lift->getAnchor(), Vec3i(0, 0, 0));
    // In the same frame, one cell above the 4 x 4 layer on the platform.
    auto floating = s.staticBody(at(0, 0, 0.5f), {{0, 0, 1}});
    lift->addBody(floating);
    lift->validateBodies();
    EXPECT_EQ(lift->getBodies().size(), 1u);
    EXPECT_TRUE(lift->getBodies().count(resting));
    EXPECT_TRUE(floating->wantsDestruction());

    lift->destroyAllBodies();
    EXPECT_TRUE(lift->getBodies().empty());
    EXPECT_TRUE(resting->wantsDestruction());
    // Unlike a release, this leaves nothing behind: the shapes are removed too, so no dynamic body
    // can take over. The lift itself stays registered.
    EXPECT_EQ(resting->getShapeCount(), 0);
    EXPECT_EQ(s.registry->getLift(lift->getId()), lift);
}

TEST_F(LiftWorldTest, DestroyWithBodiesIsRefused)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 0);
    lift->addBody(s.staticBody(at(0, 0, 0.5f), {{0, 0, 0}}));
    lift->destroy();
    // The refusal is silent and leaves the lift unmarked; its bodies must be released or destroyed
    // first.
    EXPECT_FALSE(lift->wantsDestruction());
    lift->releaseAllBodies();
}

TEST_F(LiftWorldTest, ClientKeepsOnlyItsSet)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 0);
    auto body = s.staticBody(at(0, 0, 0.5f), {{0, 0, 0}});
    lift->addBody(body);
    {
        // With no network object manager the lift takes its client path. The pointer is put back
        // right after the call, because the session still needs it.
        NetObjManager* server = g_vorlixNetObjManager;
        g_vorlixNetObjManager = nullptr;
        lift->releaseAllBodies();
        g_vorlixNetObjManager = server;
    }
    EXPECT_TRUE(lift->getBodies().empty());
    // The client drops the body from its set but does not mark it for destruction, as the server's
    // release does.
    EXPECT_FALSE(body->wantsDestruction());
    body->setLiftId(-1);
}

TEST_F(LiftWorldTest, LiftActionsOnlyFromTheOwner)
{
    auto lift = s.registry->createLift(kOwner, btVector3(0, 0, 0), 5);
    // The requested direction is what the message carries; it does not move this lift until the
    // message is handled.
    lift->setRequestedDirection(1);
    BitStream out;
    writeLiftActionMessage(out, *lift);
    // Id byte, lift id, direction held.
    const std::vector<std::uint8_t> bytes(out.getData(), out.getData() + out.getNumberOfBytesUsed());
    // Numbers go out with the high byte first: one id byte, four for the lift and four for the
    // direction. The expected bytes hold only for lift ids below 256.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{171, 0, 0, 0, static_cast<std::uint8_t>(lift->getId()), 0, 0, 0, 1}));

    // Reads past the id byte and the lift id, as the handler expects the stream to stand at the
    // direction. The lift id is passed separately, so the same bytes can also be tried with an
    // unknown lift.
    const auto deliver = [&](std::uint64_t sender, std::uint32_t liftId) {
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        std::uint8_t id = 0;
        std::uint32_t named = 0;
        EXPECT_TRUE(in.read(id) && in.read(named));
        return handleLiftAction(*s.registry, sender, liftId, in);
    };
    EXPECT_FALSE(deliver(kOwner + 1, static_cast<std::uint32_t>(lift->getId())));
    // A refused sender must leave the direction as it was.
    EXPECT_EQ(lift->getActiveDirection(), 0);
    EXPECT_TRUE(s.log.contains("refused"));
    EXPECT_FALSE(deliver(kOwner, 999));
    EXPECT_TRUE(deliver(kOwner, static_cast<std::uint32_t>(lift->getId())));
    EXPECT_EQ(lift->getActiveDirection(), 1);
    frame(20);
    EXPECT_GT(lift->getLevel(), 5);
}

// ---- Placing a creation ------------------------------------------------------------------------

TEST_F(LiftWorldTest, OneBlockCreationIsAnchoredAtItsOwnCell)
{
    auto body = s.dynamicBody(at(3, 3, 3), {{0, 0, 0}});
    // Builds the physics at once instead of waiting for a frame, because the placement search
    // works on proxies.
    std::shared_ptr<BodyPhysicsProxy> proxy = body->rebuildPhysics(false);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(Lift::computePlacementBox({proxy}, Vec3i(0, 0, 0), Vec3i(1, 1, 1)), Vec3i(0, 0, 0));
    // Nothing to hit: the last column tried, 20 cells up.
    EXPECT_EQ(Lift::computePlacementBox({}, Vec3i(0, 0, 0), Vec3i(1, 1, 1)), Vec3i(0, 0, 20));
}

struct PlacementCase {
    const char* name;
    Vec3i max;                       // creation cells [0, max)
    float ceilingZ;                  // world z of a 10-unit thick slab over the lift; <= 0: none
    Vec3i liftCell;
    bool valid;
    std::int32_t level;
};

// Joins the world fixture with gtest's parameters, so each case runs in its own new session.
class LiftPlacementTest : public LiftWorldTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LiftPlacementTest, CreationFitsAboveTheLift)
{
    const PlacementCase& c = GetParam();
    if (c.ceilingZ > 0) {
        // The slab is 16 x 16 x 40 cells, or 4 x 4 x 10 units. Starting at (-2, -2) centres it
        // over the lift at the origin.
        auto slab = s.registry->createStaticBody(at(-2, -2, c.ceilingZ), 0);
        s.registry->attachShapeToBody(s.block(Vec3i(0, 0, 0), Vec3i(16, 16, 40)), slab, true);
    }
    // The slab has to be in the physics world before the search can collide with it.
    frame();
    // Starts at a value no case expects, so the 0 of a refused placement must have been written by
    // the call.
    std::int32_t level = -1;
    const bool ok = Lift::placeCreation({}, Vec3i(0, 0, 0), c.max, 0, c.liftCell, Vec3i(0, 0, 0), level, 0);
    EXPECT_EQ(ok, c.valid) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
}

// The platform top is 0.5 above the lift's cell. From there 30 cells reach 8.0 and cross the slab
// at 3.0, while 4 cells end at 1.5. A lift at cell z = -4 has its top at -0.5, so two levels are
// needed to reach the ground at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiftPlacementTest,
    ::testing::Values(PlacementCase{"one block on flat ground", {1, 1, 1}, 0, {0, 0, 0}, true, 0},
                      PlacementCase{"tall creation under a ceiling", {1, 1, 30}, 3.0f, {0, 0, 0}, false, 0},
                      PlacementCase{"short creation under a high ceiling", {1, 1, 4}, 3.0f, {0, 0, 0}, true, 0},
                      PlacementCase{"lift column partly in the ground", {1, 1, 1}, 0, {0, 0, -1}, true, 0},
                      PlacementCase{"creation would start in the ground", {1, 1, 1}, 0, {0, 0, -4}, true, 2}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in test names, so the spaces are
        // replaced.
        std::string name = info.param.name;
        for (char& ch : name) if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(LiftWorldTest, PlaceBodiesPutsTheCreationOnThePlatform)
{
    auto lift = s.registry->createLift(kOwner, btVector3(8, 0, 0), 2);
    auto body = s.dynamicBody(at(5, 5, 5), {{0, 0, 0}, {1, 0, 0}});
    // Read before placing, since the original body is given up and a new one carries the shapes.
    const auto shapeCount = body->getShapeCount();
    lift->placeBodies({body}, 0, Vec3i(1, 0, 0));
    EXPECT_TRUE(body->wantsDestruction());
    ASSERT_EQ(lift->getBodies().size(), 1u);
    const auto& carried = *lift->getBodies().begin();
    EXPECT_EQ(carried->getLiftId(), lift->getId());
    EXPECT_EQ(carried->getShapeCount(), shapeCount);
    // Anchor cell corner (1, 0, 0) on the platform top centre (2, 0, 1).
    EXPECT_EQ(carried->getStoredTransform().getOrigin(), btVector3(1.75f, 0, 1.0f));
    EXPECT_EQ(lift->getAnchor(), Vec3i(1, 0, 0));
    EXPECT_TRUE(lift->isCreationOnLift(carried));

    // A static creation is not taken.
    auto fixed = s.staticBody(at(5, 5, 5), {{0, 0, 0}});
    lift->placeBodies({fixed}, 0, Vec3i(0, 0, 0));
    // The static body is left untouched, and the creation already on the lift keeps its place.
    EXPECT_FALSE(fixed->wantsDestruction());
    EXPECT_EQ(lift->getBodies().size(), 1u);
    lift->releaseAllBodies();
}

// A creation placed on the lift in a frame (a blueprint imported onto it) gets its physics at the
// next tick; the same frame's synchronize step finds none yet and keeps the pose it was placed at.
TEST_F(LiftWorldTest, ACreationPlacedOnTheLiftWaitsForItsPhysicsWithoutComplaint)
{
    // Records asserts instead of acting on them, so the test can show that none was raised.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    auto lift = s.registry->createLift(kOwner, btVector3(8, 0, 0), 2);
    auto body = s.dynamicBody(at(5, 5, 5), {{0, 0, 0}, {1, 0, 0}});
    frame();
    lift->placeBodies({body}, 0, Vec3i(1, 0, 0));
    ASSERT_EQ(lift->getBodies().size(), 1u);
    const auto carried = *lift->getBodies().begin();
    // Makes sure the case is the intended one: the body is on the lift but has no proxy yet.
    ASSERT_FALSE(s.registry->getBodyProxy(carried->getId()));
    // Called by itself, without the tick that would build the physics first.
    s.registry->synchronize(kPhysicsTickSeconds, 1);
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(console.asserts.empty()) << console.asserts.front();
    EXPECT_EQ(carried->getStoredTransform().getOrigin(), btVector3(1.75f, 0, 1.0f));
    frame();
    EXPECT_TRUE(s.registry->getBodyProxy(carried->getId()));
    // The pose must also survive the frame that builds the physics.
    EXPECT_EQ(carried->getStoredTransform().getOrigin(), btVector3(1.75f, 0, 1.0f));
    EXPECT_TRUE(console.asserts.empty()) << console.asserts.front();
    lift->releaseAllBodies();
}

}  // namespace
