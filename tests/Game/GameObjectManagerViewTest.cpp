// What the game's registry keeps for the client's view: graphics state of the characters and
// lifts of the visible world, the character events every participant receives, the lift's drawn
// height and the turn of a steering seat read from its part's skeleton.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "game/Session/GameInstance.h"

namespace {

constexpr std::uint64_t kLocalUser = 0x1100001000000001ull;
constexpr std::uint64_t kOtherUser = 0x1100001000000002ull;

// A registry without worlds: characters and lifts are plain objects of the world ids they name.
class ViewSession {
public:
    ViewSession()
    {
        // The old registry must go first. Assigning straight over it would build the new one while
        // the old was alive, and the old destructor would then run after the new registry had
        // taken the process-wide pointers.
        session.registry.reset();
        session.registry = std::make_unique<GameObjectManager>();
        m_previousLocalUser = g_localUserId;
        g_localUserId = kLocalUser;
    }
    // This body runs before the members are destroyed, so the registry is torn down with the
    // previous local user already back in place.
    ~ViewSession() { g_localUserId = m_previousLocalUser; }

    // The cast holds because the constructor puts a GameObjectManager into the session. A test
    // that replaces session.registry with another type would break it.
    GameObjectManager& registry() { return static_cast<GameObjectManager&>(*session.registry); }

    // Characters belong to the other user unless a test names an owner, so tests about the local
    // player must pass kLocalUser.
    std::shared_ptr<Character> character(std::int32_t id, std::uint16_t world, std::uint64_t owner = kOtherUser)
    {
        auto made = std::make_shared<Character>(id, world, owner, btVector3(0, 0, 1));
        made->setSelf(made);
        EXPECT_TRUE(registry().addCharacter(made));
        return made;
    }
    std::shared_ptr<Lift> lift(std::int32_t id, std::uint16_t world, std::int32_t level = 0)
    {
        auto made = std::make_shared<Lift>(id, world, kOtherUser);
        made->setSelf(made);
        made->initialize();
        // The level is set before the lift is added, so the registry meets the lift with its final
        // level.
        made->resetLevel(level);
        EXPECT_TRUE(registry().addLift(made));
        return made;
    }

    // Ids of the characters and lifts that have graphics.
    std::set<std::int32_t> shownCharacters()
    {
        std::set<std::int32_t> ids;
        // Looks up ids 1 to 19, so an object with an id of 20 or more would be missed by tests
        // that use this set.
        for (std::int32_t id = 1; id < 20; ++id)
            if (registry().getCharacterGraphics(id)) ids.insert(id);
        return ids;
    }
    std::set<std::int32_t> shownLifts()
    {
        std::set<std::int32_t> ids;
        for (std::int32_t id = 1; id < 20; ++id)
            if (registry().getLiftGraphics(id)) ids.insert(id);
        return ids;
    }

    // Public because tests also reach its log and registry directly.
    registrytest::ServerSession session{false};

private:
    std::uint64_t m_previousLocalUser = 0;
};

TEST(GameObjectManagerView, GraphicsFollowTheVisibleWorld)
{
    ViewSession s;
    // Characters 1, 2 in world 0, 3 in world 1, 4 in world 2; lifts 11 in world 0, 12 in world 1.
    s.character(1, 0);
    s.character(2, 0);
    // Characters 1 and 2 are already registered when the world becomes visible, while 3 and 4
    // arrive later in other worlds. So both paths are covered: the switch creates graphics for
    // those present, and an arrival elsewhere gets none.
    s.registry().setVisibleWorld(0);
    s.character(3, 1);
    s.character(4, 2);
    s.lift(11, 0);
    s.lift(12, 1);
    EXPECT_EQ(s.shownCharacters(), (std::set<std::int32_t>{1, 2}));
    // A lift of another world gets graphics when it arrives.
    EXPECT_EQ(s.shownLifts(), (std::set<std::int32_t>{11, 12}));

    // The same world again changes nothing.
    const auto first = s.registry().getCharacterGraphics(1);
    s.registry().setVisibleWorld(0);
    // Holding the first graphics keeps its address in use, so equal pointers mean that the object
    // was kept and not rebuilt.
    EXPECT_EQ(s.registry().getCharacterGraphics(1), first);

    s.registry().setVisibleWorld(1);
    EXPECT_EQ(s.registry().getVisibleWorld(), 1);
    EXPECT_EQ(s.shownCharacters(), (std::set<std::int32_t>{3}));
    // World 1's lift keeps the graphics it has; world 0's are dropped.
    EXPECT_EQ(s.shownLifts(), (std::set<std::int32_t>{12}));
    // The test still holds these graphics after the registry has dropped them, and they must no
    // longer point to their character.
    EXPECT_EQ(first->getCharacter(), nullptr);

    // The value -1 means that no world is visible, which is also how a new manager starts.
    s.registry().setVisibleWorld(-1);
    EXPECT_TRUE(s.shownCharacters().empty());
    EXPECT_TRUE(s.shownLifts().empty());
}

TEST(GameObjectManagerView, RemovedObjectsLoseTheirGraphicsFirst)
{
    ViewSession s;
    s.registry().setVisibleWorld(0);
    auto walker = s.character(1, 0);
    // This character is in a world that is not visible and so has no graphics. Its removal must
    // succeed all the same.
    auto elsewhere = s.character(2, 3);
    auto platform = s.lift(11, 0);
    // Both graphics are fetched before the removal because the registry no longer hands them out
    // afterwards.
    const auto graphics = s.registry().getCharacterGraphics(1);
    const auto liftGraphics = s.registry().getLiftGraphics(11);
    ASSERT_TRUE(graphics);
    ASSERT_TRUE(liftGraphics);
    EXPECT_EQ(graphics->getCharacter(), walker);

    EXPECT_TRUE(s.registry().removeCharacter(walker));
    EXPECT_TRUE(s.registry().removeCharacter(elsewhere));
    EXPECT_TRUE(s.registry().removeLift(platform));
    EXPECT_TRUE(s.shownCharacters().empty());
    EXPECT_TRUE(s.shownLifts().empty());
    // The graphics let go of their objects, so nothing keeps a removed object alive.
    EXPECT_EQ(graphics->getCharacter(), nullptr);
    EXPECT_FALSE(graphics->isInitialized());
    EXPECT_EQ(liftGraphics->getLift(), nullptr);
    EXPECT_TRUE(s.session.log.asserts.empty());
}

// Character events arrive through the session's message manager, as every participant gets them.
struct EventCase {
    const char* name;
    std::uint16_t world;
    std::uint64_t owner;
    // Sent as a single byte after the character id, and passed on to the hands with the same
    // value.
    std::uint8_t kind;
    std::vector<std::uint8_t> started;  // one-off animations the graphics start
    bool trigger;                       // the jump's event trigger
    std::vector<std::uint8_t> hands;    // what the local player's first-person hands get
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

class CharacterEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(CharacterEvents, ReachTheGraphicsOfTheirCharacter)
{
    const EventCase& c = GetParam();
    // Declared before the session, so it exists when the registry is built and is still there when
    // the registry goes. Nothing in this test registers the registry as receiver by hand.
    MessageManager messages;
    ViewSession s;
    std::vector<std::uint8_t> hands;
    s.registry().setHandsEventSink([&](std::uint8_t kind) { hands.push_back(kind); });
    s.registry().setVisibleWorld(0);
    auto target = s.character(5, c.world, c.owner);
    // Shares the visible world with the target in most rows, so an event handed to every shown
    // character would be noticed at the end.
    auto bystander = s.character(6, 0);

    // Two records: the event, then one for a character that does not exist.
    messages.setServerId(1);
    messages.setHostUserId(kLocalUser);
    BitStream payload;
    // Record layout: the character id as 32 bits, then the event kind as 8 bits. The reader
    // depends on this order and these widths.
    payload.write(std::int32_t(5));
    payload.write(c.kind);
    messages.queueMessage(MessageManager::Receiver_GameObjectManager, payload);
    BitStream stray;
    // No character has id 99, so this record must be passed over without a crash and without
    // reaching the graphics or the hands.
    stray.write(std::int32_t(99));
    stray.write(std::uint8_t(1));
    messages.queueMessage(MessageManager::Receiver_GameObjectManager, stray);
    BitStream stream = messages.broadcastStream();
    // One message manager plays both ends: the queued records become the broadcast stream, and
    // dispatching that stream brings them to the registry's handler.
    messages.dispatch(stream);

    const auto graphics = s.registry().getCharacterGraphics(5);
    if (c.world != 0) {
        // A character outside the visible world has no graphics to receive the event, so the
        // absence of graphics is the whole check here.
        EXPECT_FALSE(graphics);
    } else {
        ASSERT_TRUE(graphics);
        EXPECT_EQ(graphics->takeStartedAnimations(), c.started);
        EXPECT_EQ(graphics->animationState().eventTrigger, c.trigger);
    }
    EXPECT_EQ(hands, c.hands);
    EXPECT_TRUE(s.registry().getCharacterGraphics(6)->takeStartedAnimations().empty());
}

// In these rows kinds 1, 2 and 5 start the animation of the same number, kind 3 starts none, and
// kind 6 sets the trigger instead of starting an animation. The hands hear of an event when the
// character belongs to the local user and is also shown: the last row has the right owner but the
// wrong world, so they get nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterEvents,
    ::testing::Values(EventCase{"build", 0, kOtherUser, 1, {1}, false, {}},
                      EventCase{"removal done", 0, kOtherUser, 5, {5}, false, {}},
                      EventCase{"removal started plays nothing", 0, kOtherUser, 3, {}, false, {}},
                      EventCase{"jump of another player", 0, kOtherUser, 6, {}, true, {}},
                      EventCase{"own jump reaches the hands too", 0, kLocalUser, 6, {}, true, {6}},
                      EventCase{"own build", 0, kLocalUser, 2, {2}, false, {2}},
                      EventCase{"character of a world not shown", 1, kLocalUser, 6, {}, false, {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "removal done" becomes
        // "removal_done". Case names must stay distinct after this replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The camera lowers with a crouching character; its figure crouches with it, and sprints with it.
TEST(GameObjectManagerView, TheFigureCrouchesAndSprintsWithItsCharacter)
{
    ViewSession s;
    s.registry().setVisibleWorld(0);
    auto character = s.character(5, 0);
    character->initialize();
    const auto graphics = s.registry().getCharacterGraphics(5);
    ASSERT_TRUE(graphics);
    struct Case {
        std::uint8_t flags;
        bool crouch, sprint;
    };
    // The same character goes through all three rows, so each later row also proves that the flag
    // of the row before is cleared. The value 0x08 is the sprint flag.
    for (const Case& c : {Case{MovementFlag::Crouch, true, false}, Case{0x08, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(int(c.flags));
        MovementState state;
        state.flags = c.flags;
        character->setMovementState(state);
        // The character ticks before the registry does, so the graphics are compared with a crouch
        // that the character itself already reports.
        character->onGameTick();
        ASSERT_EQ(character->isCrouching(), c.crouch);
        s.registry().onGameTick(1);
        EXPECT_EQ(graphics->isCrouching(), c.crouch);
        EXPECT_EQ(graphics->isSprinting(), c.sprint);
    }
}

TEST(GameObjectManagerView, ACutRecordIsDropped)
{
    MessageManager messages;
    ViewSession s;
    s.registry().setVisibleWorld(0);
    s.character(5, 0);
    BitStream shortPayload;
    shortPayload.write(std::int32_t(5));  // no event kind
    // Calls the handler directly with four bytes where five are needed. A handler that went on
    // after the failed read could act on a kind that was never sent, and either the animations or
    // the trigger below would show it.
    s.registry().onCharacterEvent(shortPayload);
    EXPECT_TRUE(s.registry().getCharacterGraphics(5)->takeStartedAnimations().empty());
    EXPECT_FALSE(s.registry().getCharacterGraphics(5)->animationState().eventTrigger);
}

TEST(GameObjectManagerView, TheReceiverLeavesWithTheRegistry)
{
    // Lives through both sessions, so a handler left behind by the first registry would still be
    // there when the second one registers.
    MessageManager messages;
    {
        ViewSession s;
    }
    // A second registry registers again without tripping over the first one's handler.
    ViewSession again;
    EXPECT_TRUE(again.session.log.asserts.empty());
}

TEST(GameObjectManagerView, LiftPlatformIsDrawnMovingAtItsOwnSpeed)
{
    ViewSession s;
    s.registry().setVisibleWorld(0);
    auto up = s.lift(11, 0, 20);
    // Sets the drawn height apart from the level of 20, which leaves the platform the full
    // distance to climb.
    up->setDisplayHeight(0.0f);
    auto down = s.lift(12, 0, 0);
    // The opposite direction: drawn at 3.3 above its level of 0, this lift must come down and stop
    // at exactly 0 without passing it.
    down->setDisplayHeight(3.3f);
    const float dt = 1.0f / 60.0f;
    // Frames needed are the distance divided by the distance per frame, rounded up. If the speed
    // were 6 units a second, a frame would cover 0.1 and the climb would take 200 frames.
    const int framesToTop = int(std::ceil(20.0f / (GameObjectManager::kLiftDisplaySpeed * dt)));
    float previous = 0.0f;
    // The ten extra frames check that the platform stays at its level once it has arrived.
    for (int frame = 1; frame <= framesToTop + 10; ++frame) {
        s.registry().synchronize(dt, 0);
        const float height = up->getDisplayHeight();
        EXPECT_GE(height, previous);
        EXPECT_LE(height, 20.0f);
        // Arriving early fails too, so a platform that jumps to its level or moves faster than the
        // constant is caught.
        if (frame < framesToTop) EXPECT_LT(height, 20.0f) << frame;
        previous = height;
    }
    // Exact equality is intended: the last step has to end on the level itself, not merely close
    // to it.
    EXPECT_EQ(up->getDisplayHeight(), 20.0f);
    // The graphics must show the same height as the lift, since synchronize updates both.
    EXPECT_EQ(s.registry().getLiftGraphics(11)->getHeight(), 20.0f);
    EXPECT_EQ(down->getDisplayHeight(), 0.0f);
    EXPECT_EQ(s.registry().getLiftGraphics(12)->getHeight(), 0.0f);
}

TEST(GameObjectManagerView, OnlyOtherPlayersCharactersAreSteppedByTheRegistry)
{
    ViewSession s;
    s.registry().setVisibleWorld(0);
    s.character(1, 0, kLocalUser);
    s.character(2, 0, kOtherUser);
    s.registry().synchronizedUpdate(0.02f);
    // The 2 is the number of ticks, which the other player's graphics report back through
    // getTicksSeen.
    s.registry().synchronize(0.02f, 2);
    s.registry().preRender(0.02f);
    s.registry().rebuildNameTags();
    const auto own = s.registry().getCharacterGraphics(1);
    const auto remote = s.registry().getCharacterGraphics(2);
    // The local player's graphics exist but stay at zero: none of the three stepping calls may
    // touch them.
    EXPECT_EQ(own->getUpdates(), 0u);
    EXPECT_EQ(own->getTicksSeen(), 0u);
    EXPECT_EQ(own->getTimeShown(), 0.0f);
    // Name tags are not limited to other players. The own character has one build, against two for
    // the other player's.
    EXPECT_EQ(own->getNameTagBuilds(), 1u);
    EXPECT_EQ(remote->getUpdates(), 1u);
    EXPECT_EQ(remote->getTicksSeen(), 2u);
    // Three calls were given 0.02, yet the total is 0.02 and not 0.04 or 0.06, so just one of them
    // may advance the shown time.
    EXPECT_FLOAT_EQ(remote->getTimeShown(), 0.02f);
    EXPECT_EQ(remote->getNameTagBuilds(), 2u);
}

TEST(GameObjectManagerView, TickFlagsFollowTheCharacter)
{
    ViewSession s;
    s.registry().setVisibleWorld(0);
    auto walker = s.character(1, 0);
    MovementState sprinting;
    sprinting.flags = 0x08;
    walker->setMovementState(sprinting);
    s.registry().onGameTick(1);
    EXPECT_TRUE(s.registry().getCharacterGraphics(1)->animationState().sprint);
    // A default state has no flags set. The sprint must end with the next tick, so the registry
    // has to write the flag on every tick and not just when it turns on.
    walker->setMovementState(MovementState{});
    s.registry().onGameTick(1);
    EXPECT_FALSE(s.registry().getCharacterGraphics(1)->animationState().sprint);
}

// ---- Steering seats -------------------------------------------------------------------------------

std::unique_ptr<SkeletonResource> skeletonWith(const std::map<std::string, glm::vec3>& bones)
{
    MCO data;
    MCO::NodeData root;
    root.name = "root";
    // The nodes form a flat list with the root first, and its child count must equal the number of
    // bone nodes pushed after it. With no bones the skeleton is a lone root, which still has to be
    // created successfully.
    root.childCount = std::uint32_t(bones.size());
    data.nodes.push_back(root);
    // The map is sorted by name, so "j_ratt" comes before "j_root" in the node list, whatever
    // order a case writes them in.
    for (const auto& [name, position] : bones) {
        MCO::NodeData node;
        node.name = name;
        node.transform = glm::translate(glm::mat4(1.0f), position);
        data.nodes.push_back(node);
    }
    return SkeletonResource::create(data);
}

struct SteeringCase {
    const char* name;
    // When false, the source answers null for the part, although the test still builds a skeleton.
    bool skeleton;
    std::map<std::string, glm::vec3> bones;
    Vec3f pivot;
    Vec3f axis;
    friend void PrintTo(const SteeringCase& c, std::ostream* os) { *os << c.name; }
};

class SteeringTurn : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(SteeringTurn, ComesFromThePartsBones)
{
    const SteeringCase& c = GetParam();
    ViewSession s;
    const auto skeleton = skeletonWith(c.bones);
    ASSERT_TRUE(skeleton);
    // Must be set before the seat is added, because the turn is read during addController and
    // checked straight after it.
    s.registry().setPartSkeletonSource([&](const Uuid&) { return c.skeleton ? skeleton.get() : nullptr; });
    auto body = s.session.registry->createStaticBody(registrytest::at(0, 0, 0), 0);
    auto part = s.session.part({0, 0, 0}, {1, 1, 1});
    s.session.registry->attachShapeToBody(part, body, true);
    auto seat = std::make_shared<SteeringController>(40);
    seat->setSelf(seat);
    // Ties the seat to a part that already sits on a body. Without a host part addController would
    // refuse the steering seat.
    part->setController(seat);
    EXPECT_TRUE(s.registry().addController(seat));
    EXPECT_FLOAT_EQ(seat->getTurnPivot().x, c.pivot.x);
    EXPECT_FLOAT_EQ(seat->getTurnPivot().y, c.pivot.y);
    EXPECT_FLOAT_EQ(seat->getTurnPivot().z, c.pivot.z);
    EXPECT_FLOAT_EQ(seat->getTurnAxis().x, c.axis.x);
    EXPECT_FLOAT_EQ(seat->getTurnAxis().y, c.axis.y);
    EXPECT_FLOAT_EQ(seat->getTurnAxis().z, c.axis.z);
}

// The pivot comes from "j_root" divided by four: {4, 0, 8} gives {1, 0, 2}. The axis is "j_ratt"
// scaled to length one: {0, 3, 4} has length 5 and gives {0, 0.6, 0.8}. If either bone is missing,
// both values stay zero. With the attachment on the origin the pivot is still set, and only the
// axis stays zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SteeringTurn,
    ::testing::Values(
        // Mesh units are a quarter of a world unit; the axis is the attachment bone's direction.
        SteeringCase{"both bones", true, {{"j_root", {4, 0, 8}}, {"j_ratt", {0, 3, 4}}}, {1, 0, 2}, {0, 0.6f, 0.8f}},
        SteeringCase{"root only", true, {{"j_root", {4, 0, 8}}}, {0, 0, 0}, {0, 0, 0}},
        SteeringCase{"attachment only", true, {{"j_ratt", {0, 3, 4}}}, {0, 0, 0}, {0, 0, 0}},
        SteeringCase{"no skeleton", false, {}, {0, 0, 0}, {0, 0, 0}},
        // A bone on the origin gives no direction: the axis is kept rather than made of NaNs.
        SteeringCase{"attachment on the origin", true, {{"j_root", {4, 0, 8}}, {"j_ratt", {0, 0, 0}}}, {1, 0, 2},
                     {0, 0, 0}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(GameObjectManagerView, ASteeringSeatWithoutAPartIsRefusedAfterRegistering)
{
    ViewSession s;
    int asked = 0;
    // Counts its calls, so the test can tell whether the registry got as far as asking for a
    // skeleton.
    s.registry().setPartSkeletonSource([&](const Uuid&) -> const SkeletonResource* {
        ++asked;
        return nullptr;
    });
    auto seat = std::make_shared<SteeringController>(41);
    seat->setSelf(seat);
    // No part was given this seat as its controller, so there is no host shape to read a turn
    // from.
    EXPECT_FALSE(s.registry().addController(seat));
    EXPECT_TRUE(s.session.log.contains(
        "GameObjectManager::addController: WARNING: controller->getHostChildShape()->getShape() == null"));
    // A false result does not mean that the seat is absent: it was registered before the check and
    // can still be looked up by its id.
    EXPECT_EQ(s.registry().getController(41), seat);
    // A plain seat never reaches the check.
    auto plain = std::make_shared<SeatController>(42);
    plain->setSelf(plain);
    EXPECT_TRUE(s.registry().addController(plain));
    // The steering seat was refused before the source was asked, and a plain seat has no turn to
    // read, so neither caused a call.
    EXPECT_EQ(asked, 0);
}

}  // namespace
