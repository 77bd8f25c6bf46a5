// Area triggers in a real world: enter, stay and exit as the world ticks, filters, ids, the
// pending lists, and triggers that move inside the table keeping what they know.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"

namespace {

using registrytest::at;

// One callback in readable form: the name and scriptRef come from the dispatch itself, the
// trigger's reference and its contents from the encoded payload.
struct Delivered {
    std::string name;
    std::int32_t scriptRef = 0;
    std::int32_t triggerRef = 0;
    std::vector<TriggerContent> results;
};

// Reads the callback arguments back from the script value encoding.
Delivered decode(const TriggerDispatch& dispatch)
{
    Delivered out;
    out.name = dispatch.callback.name;
    out.scriptRef = dispatch.callback.scriptRef;
    BitStream stream(dispatch.payload.data(), dispatch.payload.size());
    char magic[3] = {};
    std::uint32_t version = 0, count = 0;
    std::uint8_t tag = 0;
    bool array = false;
    std::int32_t first = 0;
    // The && chain reads the fields in stream order: three magic bytes, version, tag 101 with the
    // trigger reference, then tag 5 with the count, array flag and first index. It stops at the
    // first mismatch, so a change in the encoding must be matched here in the same order.
    EXPECT_TRUE(stream.readBytes(magic, 3) && stream.read(version) && stream.read(tag) && tag == 101 &&
                stream.read(out.triggerRef) && stream.read(tag) && tag == 5 && stream.read(count) &&
                stream.read(array) && stream.read(first));
    EXPECT_EQ(std::string(magic, 3), "LUA");
    EXPECT_EQ(version, 1u);
    EXPECT_TRUE(array);
    EXPECT_EQ(first, 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0;
        TriggerContent content;
        // An entry is tag 100, type 10008, then the id and kind, so a payload with two objects
        // inside repeats this group twice.
        EXPECT_TRUE(stream.read(tag) && tag == 100 && stream.read(type) && type == 10008 && stream.read(content.id) &&
                    stream.read(content.kind));
        out.results.push_back(content);
    }
    // The array flag is a single bit: only the padding of the last byte is left.
    EXPECT_LT(stream.getNumberOfUnreadBits(), 8u);
    return out;
}

class AreaTriggerWorld : public ::testing::Test {
protected:
    // Advances the registry by one physics tick and then runs one session frame. Additions, moves
    // and removals made before this call show their effect after it.
    void frame()
    {
        s.registry->synchronizedUpdate(kPhysicsTickSeconds);
        s.runFrames(1);
    }
    std::vector<Delivered> delivered()
    {
        // The tests count on taking the dispatches to empty the list: a second frame is expected
        // to yield one call, not the earlier one as well.
        std::vector<Delivered> out;
        for (const TriggerDispatch& dispatch : triggers.takeDispatches())
            out.push_back(decode(dispatch));
        return out;
    }
    std::uint32_t addWatched(const btVector3& position, std::uint16_t filter, const std::string& suffix = "")
    {
        // Dereferencing the result needs world 0 to exist, which the session member provides;
        // without it the add returns an empty optional.
        const std::uint32_t id = *triggers.addBoxAreaTrigger({2, 2, 2}, position, filter);
        // Adding 40 makes the trigger's reference differ from its id, so a payload carrying the
        // wrong one of the two is noticed.
        triggers.setScriptReference(id, 40 + std::int32_t(id));
        triggers.bindCallback(id, TriggerEvent::Enter, 7, "onEnter" + suffix);
        triggers.bindCallback(id, TriggerEvent::Exit, 7, "onExit" + suffix);
        triggers.bindCallback(id, TriggerEvent::Stay, 7, "onStay" + suffix);
        return id;
    }
    int sensorsInWorld() const
    {
        int sensors = 0;
        const auto& objects = s.physics().getDynamicsWorld()->getCollisionObjectArray();
        // Sensors are recognised by collision filter group 16 in their broadphase handle, so
        // bodies and other objects in the world do not count.
        for (int i = 0; i < objects.size(); ++i)
            sensors += objects[i]->getBroadphaseHandle()->m_collisionFilterGroup == 16 ? 1 : 0;
        return sensors;
    }

    // Declared before the manager, so the session is built first and destroyed last, and the
    // manager never outlives the world it works in.
    registrytest::ServerSession s;
    AreaTriggerManager triggers;
};

TEST_F(AreaTriggerWorld, ABodyEntersStaysAndLeaves)
{
    const std::uint32_t id = addWatched({0, 0, 30}, AreaTriggerManager::kFilterAll);
    const auto body = s.dynamicBody(at(0, 0, 30), {{0, 0, 0}});
    // Kind 4 is what the results carry for a body; the character in the filter test is expected
    // with kind 6.
    const TriggerContent inside{body->getId(), 4};

    frame();
    std::vector<Delivered> calls = delivered();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "onEnter");
    EXPECT_EQ(calls[0].scriptRef, 7);
    EXPECT_EQ(calls[0].triggerRef, 40 + std::int32_t(id));
    EXPECT_EQ(calls[0].results, std::vector<TriggerContent>{inside});

    // Two ticks show that stay repeats on every pass while the body remains inside, and that enter
    // is not sent again.
    for (int tick = 0; tick < 2; ++tick) {
        frame();
        calls = delivered();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "onStay");
        EXPECT_EQ(calls[0].results, std::vector<TriggerContent>{inside});
    }

    // A move waits for the next pass.
    triggers.setAreaTriggerPosition(id, {100, 100, 30});
    // The sensor still reports its old place, because setting the position alone does not touch it
    // until the next frame.
    btVector3 position, min, max;
    ASSERT_TRUE(triggers.getSensorPlacement(id, position, min, max));
    EXPECT_EQ(position, btVector3(0, 0, 30));
    // This frame applies the move, so the body is now outside: exit comes once, listing the body
    // that was left behind, and the frame after it is silent.
    frame();
    calls = delivered();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "onExit");
    EXPECT_EQ(calls[0].results, std::vector<TriggerContent>{inside});
    frame();
    EXPECT_TRUE(delivered().empty());
}

TEST_F(AreaTriggerWorld, FiltersChooseBodiesOrCharacters)
{
    struct Case {
        const char* name;
        std::uint16_t filter;
        bool body;
        bool character;
    };
    // The combined filter is the bitwise or of the two single ones and must accept what either
    // accepts.
    const Case cases[] = {{"dynamicShapes", AreaTriggerManager::kFilterDynamicShapes, true, false},
                          {"character", AreaTriggerManager::kFilterCharacter, false, true},
                          {"both", AreaTriggerManager::kFilterDynamicShapes | AreaTriggerManager::kFilterCharacter,
                           true, true},
                          {"all", AreaTriggerManager::kFilterAll, true, true}};
    const auto body = s.dynamicBody(at(0, 0, 30), {{0, 0, 0}});
    // Shifted by 1 in x and 0.5 in z, the character does not share the body's position but still
    // overlaps the trigger at (0, 0, 30).
    const auto character = s.registry->createCharacter(0, 0x77, "", btVector3(1, 0, 29.5f));
    for (const Case& c : cases) {
        const std::uint32_t id = addWatched({0, 0, 30}, c.filter);
        frame();
        std::vector<TriggerContent> expected;
        if (c.body)
            expected.push_back({body->getId(), 4});
        if (c.character)
            expected.push_back({character->getId(), 6});
        // Results are expected in ascending id order whatever their kind, so the expected list is
        // sorted the same way before comparing.
        std::sort(expected.begin(), expected.end(),
                  [](const TriggerContent& a, const TriggerContent& b) { return a.id < b.id; });
        const std::vector<Delivered> calls = delivered();
        // A body and a character entering in the same pass share one onEnter call with two results
        // rather than getting a call each.
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].results, expected) << c.name;
        // The removal takes effect in the next frame, and whatever that frame delivers is thrown
        // away, so the next filter starts with an empty list.
        triggers.removeAreaTrigger(id);
        frame();
        delivered();
    }
}

TEST_F(AreaTriggerWorld, IdsAreNeverReusedAndATriggerGoneBeforeItsPassLeavesNoSensor)
{
    const std::uint32_t first = *triggers.addBoxAreaTrigger({1, 1, 1}, {0, 0, 30}, 1);
    const std::uint32_t second = *triggers.addBoxAreaTrigger({1, 1, 1}, {0, 0, 30}, 1);
    EXPECT_EQ(second, first + 1);
    // Removed before any frame has run, so this trigger is still pending and must not reach the
    // world; the one sensor counted below belongs to the second.
    triggers.removeAreaTrigger(first);
    frame();
    EXPECT_EQ(triggers.getAreaTrigger(first), nullptr);
    EXPECT_EQ(sensorsInWorld(), 1);
    const std::uint32_t third = *triggers.addBoxAreaTrigger({1, 1, 1}, {0, 0, 30}, 1);
    // The id continues from the last one handed out, even though the first trigger is already
    // gone.
    EXPECT_EQ(third, second + 1);
    triggers.removeAreaTrigger(third);
    frame();
    EXPECT_EQ(sensorsInWorld(), 1);
    EXPECT_EQ(triggers.getAreaTrigger(third), nullptr);
}

// Growing the table and filling a freed slot move triggers; they keep their callbacks and what
// they found, so nobody inside is reported as entering again.
TEST_F(AreaTriggerWorld, TriggersMovedInsideTheTableKeepCallbacksAndContents)
{
    // A stands 50 units from the body and never reports anything; it is there to hold the first
    // slot until it is removed.
    const std::uint32_t a = addWatched({50, 0, 30}, AreaTriggerManager::kFilterAll, "A");
    const std::uint32_t b = addWatched({0, 0, 30}, AreaTriggerManager::kFilterAll, "B");
    addWatched({0, 0, 30}, AreaTriggerManager::kFilterAll, "C");
    s.dynamicBody(at(0, 0, 30), {{0, 0, 0}});
    frame();
    std::vector<Delivered> calls = delivered();
    ASSERT_EQ(calls.size(), 2u);
    // Calls follow table order, here the order of adding, so B comes before C.
    EXPECT_EQ(calls[0].name, "onEnterB");
    EXPECT_EQ(calls[1].name, "onEnterC");

    triggers.removeAreaTrigger(a);
    frame();
    calls = delivered();
    ASSERT_EQ(calls.size(), 2u);
    // C took A's slot and is visited first.
    EXPECT_EQ(calls[0].name, "onStayC");
    EXPECT_EQ(calls[1].name, "onStayB");
    ASSERT_NE(triggers.getAreaTrigger(b), nullptr);
}

TEST(AreaTriggerWorlds, WithoutWorldZeroNothingIsMade)
{
    // Recording lets the assert raised further down be counted instead of ending the test.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    AreaTriggerManager triggers;
    // No session is set up here, so world 0 does not exist: the add gives an empty optional and
    // logs a line, and the removal below logs one with the id asked for.
    EXPECT_FALSE(triggers.addBoxAreaTrigger({1, 1, 1}, {0, 0, 0}, 1).has_value());
    EXPECT_EQ(console.count("World instance ( 0 ) dont exist when attempt to add box area trigger "), 1);
    triggers.removeAreaTrigger(3);
    EXPECT_EQ(console.count("World instance ( 0 ) dont exist when attempt to remove area trigger ( 3 )"), 1);
    triggers.addWorld(2);
    // Adding the same world twice raises one assert, and the log line for the addition appears
    // once.
    triggers.addWorld(2);
    EXPECT_EQ(console.asserts.size(), 1u);
    EXPECT_EQ(console.count("Added world 2 to AreaTriggerManager"), 1);
}

}  // namespace
