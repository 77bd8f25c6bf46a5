// Using what the player looks at: a spring's or piston's own part is used through its joint and
// stays in use while the key is held on it; a use ends when the key goes up, the look moves away
// or the part is destroyed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "game/Player/MyPlayer.h"

namespace {

// Presses, holds and releases the use key on a MyPlayer one call at a time and counts what the
// used part is told. LookingPlayer answers the body, joint and controller lookups from its own
// members, so no world has to exist. A test fills those members, aims with lookAt and then hands a
// button state to use. The used controller's id lives in the player between calls, with -1 for
// none, so each step builds on the one before it and the order of calls matters.
class UsedPart : public ControllerBase {
public:
    explicit UsedPart(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    bool onInteract(const std::shared_ptr<NetObj>&) override
    {
        ++starts;
        return true;
    }
    bool onInteractRelease(const std::shared_ptr<NetObj>&) override
    {
        ++stops;
        return true;
    }
    int starts = 0;
    int stops = 0;
};

// The player with its world lookups answered from the test's own maps.
class LookingPlayer : public MyPlayer {
public:
    LookingPlayer() : MyPlayer(7) {}

    void lookAt(PhysicsProxyType type, std::int32_t id)
    {
        // Starts from an empty result, so nothing of an earlier look, such as the joint's id,
        // survives into the new one.
        lookTarget() = RaycastResult{};
        lookTarget().valid = true;
        lookTarget().type = type;
        lookTarget().id = id;
    }
    void use(std::int32_t state)
    {
        // The state has to be stored before the run: runUseInteraction gets only a null pointer
        // here, nothing about the key.
        useState() = state;
        runUseInteraction(nullptr);
    }
    using MyPlayer::getUsedControllerId;

    std::map<std::int32_t, std::shared_ptr<Joint>> joints;
    // Erasing an entry plays the part's destruction: findController then gives null, while the
    // test's own pointer keeps the counters readable.
    std::map<std::int32_t, std::shared_ptr<ControllerBase>> parts;
    std::shared_ptr<ControllerBase> bodyPart;

protected:
    std::shared_ptr<ControllerBase> lookedAtInteractable() const override
    {
        // Gives null for a joint, so the joint tests can reach a part only through findJoint. The
        // id looked at plays no role here.
        return getLookTarget().type == PhysicsProxyType::Body ? bodyPart : nullptr;
    }
    std::shared_ptr<Joint> findJoint(std::int32_t id) const override
    {
        const auto it = joints.find(id);
        return it != joints.end() ? it->second : nullptr;
    }
    std::shared_ptr<ControllerBase> findController(std::int32_t id) const override
    {
        const auto it = parts.find(id);
        return it != parts.end() ? it->second : nullptr;
    }
};

constexpr std::int32_t kJointId = 40;
// Differs from the joint's id on purpose: a player that remembered the joint instead of its part
// would report 40 and fail.
constexpr std::uint32_t kPartId = 41;

struct JointCase {
    const char* name;
    // A factory rather than a joint, so each run builds its own and none is shared through the
    // static parameter list.
    std::function<std::shared_ptr<Joint>()> make;
    bool withPart;
    bool used;
};

class JointUseTest : public ::testing::TestWithParam<JointCase> {};

TEST_P(JointUseTest, UsesTheJointsOwnPart)
{
    LookingPlayer player;
    const std::shared_ptr<Joint> joint = GetParam().make();
    auto part = std::make_shared<UsedPart>(kPartId);
    if (GetParam().withPart) joint->setHostedController(part);
    player.joints[kJointId] = joint;
    // Registered even when the joint hosts nothing, so PistonWithoutPart shows that an id known to
    // the lookup is not enough to start a use.
    player.parts[kPartId] = part;

    player.lookAt(PhysicsProxyType::Joint, kJointId);
    player.use(ButtonState::Pressed);
    EXPECT_EQ(part->starts, GetParam().used ? 1 : 0);
    EXPECT_EQ(player.getUsedControllerId(), GetParam().used ? std::int32_t(kPartId) : -1);

    // Held on the joint the use goes on; released, the part is told.
    player.use(ButtonState::Held);
    EXPECT_EQ(part->stops, 0);
    player.use(ButtonState::Released);
    EXPECT_EQ(part->stops, GetParam().used ? 1 : 0);
    EXPECT_EQ(player.getUsedControllerId(), -1);
    if (GetParam().withPart) joint->setHostedController(nullptr);
}

// The last argument turns each name into part of the test's name, where GoogleTest takes no
// spaces; names must also be unique.
INSTANTIATE_TEST_SUITE_P(
    Joints, JointUseTest,
    ::testing::Values(JointCase{"Spring", [] { return std::make_shared<SpringJoint>(kJointId); }, true, true},
                      JointCase{"Piston", [] { return std::make_shared<PistonJoint>(kJointId); }, true, true},
                      JointCase{"PistonWithoutPart", [] { return std::make_shared<PistonJoint>(kJointId); }, false, false},
                      // A bearing's part drives it from elsewhere; the bearing itself is not used.
                      JointCase{"Bearing", [] { return std::make_shared<RotationalJoint>(kJointId); }, true, false}),
    [](const ::testing::TestParamInfo<JointCase>& info) { return info.param.name; });

// The joints map is empty, so findJoint returns null and the press must get past that without a
// use.
TEST(UseInteractionTest, UnknownJointStartsNothing)
{
    LookingPlayer player;
    player.lookAt(PhysicsProxyType::Joint, kJointId);
    player.use(ButtonState::Pressed);
    EXPECT_EQ(player.getUsedControllerId(), -1);
}

// One way to go on after a successful press: what changes, which key state follows, and what the
// part and the player must show then.
struct EndCase {
    const char* name;
    bool destroyed;
    // -1: held while the look moved off the part.
    std::int32_t state;
    int stops;
    bool stillUsed;
};

class UseEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(UseEndTest, EndsTheUse)
{
    LookingPlayer player;
    auto part = std::make_shared<UsedPart>(kPartId);
    player.bodyPart = part;
    player.parts[kPartId] = part;
    player.lookAt(PhysicsProxyType::Body, 3);
    player.use(ButtonState::Pressed);
    // Asserted, not expected: without a running use, the cases that want no stop and id -1 would
    // pass for nothing.
    ASSERT_EQ(part->starts, 1);
    ASSERT_EQ(player.getUsedControllerId(), std::int32_t(kPartId));

    // Only the lookup entry goes. The look still finds the part through bodyPart, so the use has
    // to end because its id no longer resolves: DestroyedEndsWithoutStop holds the key and wants 0
    // stops and id -1.
    if (GetParam().destroyed) player.parts.erase(kPartId);
    if (GetParam().state < 0) {
        // The key stays down and the part stays registered, so the changed look alone must end the
        // use, with one stop.
        player.lookAt(PhysicsProxyType::TerrainSurface, 0);
        player.use(ButtonState::Held);
    } else {
        player.use(GetParam().state);
    }
    EXPECT_EQ(part->stops, GetParam().stops);
    EXPECT_EQ(player.getUsedControllerId(), GetParam().stillUsed ? std::int32_t(kPartId) : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, UseEndTest,
    ::testing::Values(EndCase{"HeldGoesOn", false, ButtonState::Held, 0, true},
                      EndCase{"LookedAwayStops", false, -1, 1, false},
                      EndCase{"ReleasedStops", false, ButtonState::Released, 1, false},
                      // A destroyed part is not told: nothing is left to tell.
                      EndCase{"DestroyedEndsWithoutStop", true, ButtonState::Held, 0, false},
                      EndCase{"DestroyedAndReleased", true, ButtonState::Released, 0, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
