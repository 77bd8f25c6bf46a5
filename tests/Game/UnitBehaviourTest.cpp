// Units against real players, characters and world physics on a host: which player becomes the
// target at the detection and attack radii, the attack cool-down, where the unit walks and
// faces, and the steering fan around walls and characters.
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "game/Session/GenericDataStore.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/Managers/UnitBehaviour.h"

namespace {

constexpr std::uint64_t kFirstUser = 0x1100001000000041ull;
constexpr std::int32_t kUnitCharacter = 900;
constexpr std::uint32_t kUnitId = 77;
constexpr float kHalfPi = 1.57079633f;

class RecordingEvents : public UnitEventSender {
public:
    void sendUnitEvent(std::uint8_t event, std::uint32_t unitId) override { sent.push_back({event, unitId}); }
    std::vector<std::pair<std::uint8_t, std::uint32_t>> sent;
};

class UnitSession : public registrytest::ServerSession {
public:
    UnitSession() { unit.actor = std::make_shared<ActorBase>(kUnitId, kUnitCharacter); }

    std::uint16_t world() const { return worlds->getSessionWorld()->getWorldId(); }

    void placeUnit(const btVector3& position)
    {
        unitBody = registry->makeCharacter(kUnitCharacter, world(), 0, "", position);
        ASSERT_TRUE(unitBody);
    }

    // A joined player whose character stands at the position (nullopt: no character); returns
    // the player's id.
    std::uint32_t addPlayer(std::optional<btVector3> position)
    {
        const std::uint64_t user = kFirstUser + users++;
        players.addPlayer(user);
        PlayerBase* player = players.getPlayerByUserId(user);
        if (position) {
            const auto character = registry->makeCharacter(100 + std::int32_t(users), world(), user, "", *position);
            player->setCharacterId(character->getId());
            playerBodies.push_back(character);
        }
        return player->getId();
    }

    // A wall of blocks, x from x0 to x0 + 0.25 (cells of 0.25), over y -5..5 and z 0..3.
    void wallAt(float x0)
    {
        const Vec3i cell{int(std::lround(x0 * 4.0f)), -20, 0};
        auto body = registry->createStaticBody(btTransform::getIdentity(), 0);
        registry->attachShapeToBody(block(cell, {1, 40, 12}), body, true);
        runFrames(1);
    }

    GenericDataStore data;
    PlayerManager players;
    UnitBehaviour unit;
    RecordingEvents events;
    std::shared_ptr<Character> unitBody;
    std::vector<std::shared_ptr<Character>> playerBodies;
    std::uint64_t users = 0;
};

struct TargetCase {
    const char* name;
    // Players in order of joining, by their offset from the unit along x (none: no character).
    std::vector<std::optional<float>> players;
    // Index of the player that becomes the target, -1 none.
    int expected;
};

class UnitTargeting : public ::testing::TestWithParam<TargetCase> {};

TEST_P(UnitTargeting, PicksTheNearestPlayerStrictlyInsideTheDetectionRadius)
{
    UnitSession s;
    s.placeUnit({2, 3, 1});
    s.unit.detectionRadius = 10.0f;
    s.unit.attackRadius = 2.0f;
    std::vector<std::uint32_t> ids;
    for (const std::optional<float>& offset : GetParam().players)
        ids.push_back(s.addPlayer(offset ? std::optional<btVector3>(btVector3(2 + *offset, 3, 1)) : std::nullopt));
    unitUpdateTarget(s.unit, s.events);
    EXPECT_EQ(s.unit.target, GetParam().expected < 0 ? UnitBehaviour::kNoTarget : ids[GetParam().expected]);
    EXPECT_TRUE(s.events.sent.empty()) << "a new target is not attacked in the tick it is found";
}

INSTANTIATE_TEST_SUITE_P(
    Radii, UnitTargeting,
    ::testing::Values(TargetCase{"AtTheRadius", {10.0f}, -1}, TargetCase{"JustInside", {9.99f}, 0},
                      TargetCase{"Outside", {-12.0f}, -1}, TargetCase{"NearestWins", {5.0f, -3.0f, 8.0f}, 1},
                      TargetCase{"TieKeepsTheFirst", {4.0f, -4.0f}, 0},
                      TargetCase{"WithoutACharacterNotPicked", {std::nullopt, 6.0f}, 1},
                      TargetCase{"NoPlayers", {}, -1}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

struct AttackCase {
    const char* name;
    float distance;
    float coolDown;
    bool attacks;
};

class UnitAttack : public ::testing::TestWithParam<AttackCase> {};

TEST_P(UnitAttack, AttacksATargetWithinReachOnceTheCoolDownIsOver)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.unit.detectionRadius = 10.0f;
    s.unit.attackRadius = 2.0f;
    s.unit.target = s.addPlayer(btVector3(0, GetParam().distance, 1));
    s.unit.attackCoolDown = GetParam().coolDown;
    unitUpdateTarget(s.unit, s.events);
    if (GetParam().attacks) {
        ASSERT_EQ(s.events.sent.size(), 1u);
        EXPECT_EQ(s.events.sent[0], std::make_pair(UnitEventSender::kAttack, kUnitId));
        EXPECT_EQ(s.unit.attackCoolDown, 3.0f);
    } else {
        EXPECT_TRUE(s.events.sent.empty());
    }
    // A far target is kept: the unit follows it.
    EXPECT_NE(s.unit.target, UnitBehaviour::kNoTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Reach, UnitAttack,
    ::testing::Values(AttackCase{"AtTheAttackRadius", 2.0f, 0.0f, true}, AttackCase{"Close", 0.5f, 0.0f, true},
                      AttackCase{"JustOutside", 2.01f, 0.0f, false},
                      AttackCase{"FarBeyondDetection", 50.0f, 0.0f, false},
                      // The last tick of the cool-down ends it: the attack comes in the same tick.
                      AttackCase{"CoolDownEndsThisTick", 1.0f, 0.025f, true},
                      AttackCase{"CoolingDown", 1.0f, 0.05f, false}),
    [](const ::testing::TestParamInfo<AttackCase>& info) { return info.param.name; });

TEST(UnitAttackCoolDown, AttacksAreAtLeastThreeSecondsApart)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.unit.detectionRadius = 10.0f;
    s.unit.attackRadius = 2.0f;
    s.addPlayer(btVector3(1, 0, 1));
    std::vector<int> attackTicks;
    for (int tick = 0; tick < 400; ++tick) {
        const std::size_t before = s.events.sent.size();
        unitUpdateTarget(s.unit, s.events);
        if (s.events.sent.size() != before)
            attackTicks.push_back(tick);
    }
    ASSERT_EQ(attackTicks.size(), 4u);
    // Tick 0 finds the target, tick 1 attacks; then every 120 ticks of 0.025 s (121 when the
    // float count-down stays a hair above zero).
    EXPECT_EQ(attackTicks[0], 1);
    for (std::size_t i = 1; i < attackTicks.size(); ++i) {
        EXPECT_GE(attackTicks[i] - attackTicks[i - 1], 120);
        EXPECT_LE(attackTicks[i] - attackTicks[i - 1], 121);
    }
}

TEST(UnitTargetLoss, ATargetThatLeavesOrIsUnknownIsDroppedOnTheNextTick)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.unit.detectionRadius = 10.0f;
    s.unit.attackRadius = 2.0f;
    const std::uint32_t id = s.addPlayer(btVector3(5, 0, 1));
    unitUpdateTarget(s.unit, s.events);
    ASSERT_EQ(s.unit.target, id);
    s.players.onPlayerLeft(kFirstUser);
    unitUpdateTarget(s.unit, s.events);
    EXPECT_EQ(s.unit.target, UnitBehaviour::kNoTarget);

    s.unit.target = 4242;
    unitUpdateTarget(s.unit, s.events);
    EXPECT_EQ(s.unit.target, UnitBehaviour::kNoTarget);
}

TEST(UnitTargetLoss, ATargetWithoutACharacterIsKeptButNotAttacked)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.unit.attackRadius = 2.0f;
    s.unit.target = s.addPlayer(std::nullopt);
    unitUpdateTarget(s.unit, s.events);
    EXPECT_NE(s.unit.target, UnitBehaviour::kNoTarget);
    EXPECT_TRUE(s.events.sent.empty());
}

TEST(UnitDestination, WalksToAFarTargetAndStopsWithinReach)
{
    struct Case {
        const char* name;
        std::optional<btVector3> target;
        bool towardsTarget;
        float facing;
    };
    const Case cases[] = {
        // Facing: 0 looks along +y; the angle of the direction less a quarter turn.
        {"ahead", btVector3(0, 8, 1), true, 0.0f},
        {"to the right", btVector3(8, 0, 1), true, -kHalfPi},
        {"behind, within reach", btVector3(0, -1.5f, 1), false, -2.0f * kHalfPi},
        // Without a target (and on top of it) the unit keeps its own yaw.
        {"no target", std::nullopt, false, 0.0f},
        {"on the unit", btVector3(0, 0, 1), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSession s;
        s.placeUnit({0, 0, 1});
        s.unit.attackRadius = 2.0f;
        if (c.target)
            s.unit.target = s.addPlayer(*c.target);
        const btVector3 destination = unitGetDestination(s.unit);
        const btVector3 expected = c.towardsTarget ? s.playerBodies[0]->getPosition() : s.unitBody->getPosition();
        EXPECT_EQ(destination, expected);
        const bool facesTarget = c.target && *c.target != btVector3(0, 0, 1);
        EXPECT_NEAR(unitGetFacingAngle(s.unit), facesTarget ? c.facing : s.unitBody->getViewYaw(), 1e-5f);
    }
}

// The open-space sum of the 2n unit directions of the fan: symmetric about the heading, so only
// the heading's component remains.
btVector3 openFanSum(int n, float baseYaw, float fan)
{
    btVector3 sum(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const float a = fan - float(i) * fan / float(n);
        for (float angle : {baseYaw + a + kHalfPi, baseYaw - a + kHalfPi})
            sum += btVector3(std::cos(angle), std::sin(angle), 0);
    }
    return sum;
}

struct OpenFanCase {
    int n;
    float baseYaw;
    float fan;
    float minimum, maximum;
};

class UnitSteering : public ::testing::TestWithParam<OpenFanCase> {};

TEST_P(UnitSteering, InOpenSpaceEveryRayRunsItsFullLength)
{
    const OpenFanCase& c = GetParam();
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.runFrames(1);
    CollisionObjectSet ignore;
    std::vector<UnitSteerRay> rays;
    const btVector3 result =
        unitSteer(*s.unitBody, c.n, c.baseYaw, c.fan, c.minimum, c.maximum, &rays, ignore);
    const btVector3 expected = openFanSum(c.n, c.baseYaw, c.fan);
    EXPECT_NEAR(result.x(), expected.x(), 1e-4f);
    EXPECT_NEAR(result.y(), expected.y(), 1e-4f);
    EXPECT_EQ(result.z(), 0.0f);
    // The sum lies along the heading.
    if (c.n > 0) {
        const btVector3 heading(std::cos(c.baseYaw + kHalfPi), std::sin(c.baseYaw + kHalfPi), 0);
        EXPECT_NEAR(result.normalized().dot(heading), 1.0f, 1e-4f);
    }
    ASSERT_EQ(rays.size(), std::size_t(2 * c.n));
    const btVector3 start = s.unitBody->getPosition();
    for (std::size_t r = 0; r < rays.size(); ++r) {
        EXPECT_EQ(rays[r].fraction, 1.0f) << r;
        const float distance = c.minimum + float(r / 2) * (c.maximum - c.minimum) / float(c.n);
        const btVector3 hit(rays[r].hit.x, rays[r].hit.y, rays[r].hit.z);
        EXPECT_NEAR(hit.distance(start), distance, 1e-4f) << r;
        EXPECT_EQ(rays[r].start.x, float(start.x()));
    }
    // The unit's own capsule is passed through, and joins the set.
    EXPECT_TRUE(ignore.count(s.unitBody->getController()->getGhostObject()));
}

INSTANTIATE_TEST_SUITE_P(Fans, UnitSteering,
                         ::testing::Values(OpenFanCase{3, 0.0f, 1.0f, 1.0f, 4.0f}, OpenFanCase{1, 0.7f, 0.5f, 2.0f, 2.0f},
                                           OpenFanCase{8, -2.0f, 1.5f, 0.5f, 6.0f},
                                           OpenFanCase{0, 0.0f, 1.0f, 1.0f, 4.0f}));

TEST(UnitSteeringObstacles, AWallOnOneSideTurnsTheResultAway)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    // Heading +y; the wall stands 1.5 to the left (-x).
    s.wallAt(-1.75f);
    CollisionObjectSet ignore;
    std::vector<UnitSteerRay> rays;
    const btVector3 result = unitSteer(*s.unitBody, 4, 0.0f, 1.2f, 3.0f, 3.0f, &rays, ignore);
    EXPECT_GT(result.x(), 0.5f) << "points away from the wall";
    // Of the rays to the left, the three long enough to reach the wall stop at one plane (its face
    // less the sphere's radius); the rest run their full length.
    std::vector<float> stops;
    for (const UnitSteerRay& ray : rays) {
        if (ray.fraction < 1.0f) {
            stops.push_back(ray.hit.x);
        } else {
            EXPECT_NEAR(btVector3(ray.hit.x, ray.hit.y, ray.hit.z).distance(s.unitBody->getPosition()), 3.0f, 1e-4f);
            EXPECT_GT(ray.hit.x, -1.2f);
        }
    }
    ASSERT_EQ(stops.size(), 3u);
    for (float x : stops) {
        EXPECT_NEAR(x, stops[0], 0.01f);
        EXPECT_LT(x, -1.2f);
        EXPECT_GT(x, -1.75f);
    }
}

TEST(UnitSteeringObstacles, TheTargetsCharacterBlocksUnlessIgnored)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    s.unit.target = s.addPlayer(btVector3(0, 2, 1));
    s.runFrames(1);
    // One pair of rays straight ahead (+y), 3 long: the target stands in their way.
    CollisionObjectSet ignore;
    std::vector<UnitSteerRay> rays;
    unitSteer(*s.unitBody, 1, 0.0f, 0.0f, 3.0f, 3.0f, &rays, ignore);
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_LT(rays[0].fraction, 0.7f);

    CollisionObjectSet ignoreTarget;
    unitIgnoreTarget(s.unit, ignoreTarget);
    EXPECT_TRUE(ignoreTarget.count(s.playerBodies[0]->getController()->getGhostObject()));
    rays.clear();
    unitSteer(*s.unitBody, 1, 0.0f, 0.0f, 3.0f, 3.0f, &rays, ignoreTarget);
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_EQ(rays[0].fraction, 1.0f);
    EXPECT_EQ(rays[1].fraction, 1.0f);
}

TEST(UnitSteeringLimits, WithoutWorldPhysicsOrRaysNothingIsSwept)
{
    UnitSession s;
    s.placeUnit({0, 0, 1});
    // A character of a world that does not exist.
    Character stray(901, 55, 0, btVector3(0, 0, 1));
    CollisionObjectSet ignore;
    std::vector<UnitSteerRay> rays;
    EXPECT_EQ(unitSteer(stray, 4, 0.0f, 1.0f, 1.0f, 4.0f, &rays, ignore), btVector3(0, 0, 0));
    EXPECT_TRUE(rays.empty());
    // A script asking for a huge fan gets the capped one.
    unitSteer(*s.unitBody, 100000, 0.0f, 1.0f, 1.0f, 4.0f, &rays, ignore);
    EXPECT_EQ(rays.size(), std::size_t(2 * kMaxUnitSteerRays));
}

}  // namespace
