// Developer-mode reloads of a script file that live instances were made from.
#include <gtest/gtest.h>

#include "Scripting/ScriptManagerTestSupport.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using managertest::testRefs;

// The test sets `kept` and `fail` on an instance from outside: `kept` shows whether fields survive
// a reload, `fail` makes the method raise an error. The print comes before the error, so a failing
// call still leaves its line.
constexpr const char* kVersionOne = R"lua(
print("ev", "constructed file")
A = class()
function A.client_onUpdate(self) print("ev", self.id, "one", tostring(self.kept)) if self.fail then error("bad") end end
B = class()
function B.client_onUpdate(self) print("ev", self.id, "one") end
)lua";

// Writes the script and moves its write time forward by 10 seconds per step, so the change shows
// even when two writes fall within one tick of the file clock. Successive rewrites need growing
// steps: 1 gives +10 s and 2 gives +20 s, so the second stamp is always the later one.
void rewrite(ManagerWorld& world, const std::string& text, int step)
{
    world.write("Scripts/r.lua", text);
    const auto path = world.root() / "Data" / "Scripts" / "r.lua";
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10 * step));
}

TEST(HotReload, InstancesKeepTheirFieldsAndFollowTheNewClass)
{
    ManagerWorld world;
    world.write("Scripts/r.lua", kVersionOne);
    auto manager = world.make(true, true);
    for (std::uint32_t id : {1u, 2u, 3u})
        manager->queueCreateScript(kTestType, id, "$GAME_DATA/Scripts/r.lua", id == 2 ? "B" : "A");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 3u);
    lua_State* L = manager->getCurrentVM()->state();
    // Only object 1 gets the two fields. Object 3 is of the same class without them, so it goes on
    // printing nil for `kept`.
    lua_rawgeti(L, LUA_REGISTRYINDEX, testRefs()[1]);
    lua_pushstring(L, "yes");
    lua_setfield(L, -2, "kept");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "fail");
    lua_pop(L, 1);
    manager->clientUpdate(0.1f);
    manager->clientUpdate(0.1f);
    EXPECT_EQ(printed(world.console, "ev 1 ").size(), 1u);  // disabled after its first failure
    // The file watch takes up the files run during a frame at the next one.
    manager->update(0.6f);

    // The new version: A loses client_onUpdate and gains client_onFixedUpdate and
    // client_onRefresh; its constructor counts how often it runs.
    rewrite(world, R"lua(
Made = (Made or 0)
A = class()
function A.client_onFixedUpdate(self) print("ev", self.id, "two fixed", tostring(self.kept)) end
function A.client_onRefresh(self) Made = Made + 1 print("ev", self.id, "refreshed") end
B = class()
function B.client_onUpdate(self) print("ev", self.id, "two") end
)lua", 1);
    world.console.clear();
    manager->update(0.6f);
    EXPECT_EQ(printed(world.console, "ev 1 "), std::vector<std::string>{"refreshed"});
    EXPECT_EQ(printed(world.console, "ev 3 "), std::vector<std::string>{"refreshed"});
    // Object 2 alone still has client_onUpdate; objects 1 and 3 have moved to the fixed update
    // list.
    EXPECT_EQ(manager->clientUpdateList().size(), 1u);
    EXPECT_EQ(manager->clientFixedUpdateList().size(), 2u);
    world.console.clear();
    manager->fixedUpdate();
    manager->clientUpdate(0.1f);
    // Fields survive, the disabled mark is gone, and the new methods run.
    EXPECT_EQ(printed(world.console, "ev 1 "), std::vector<std::string>{"two fixed yes"});
    EXPECT_EQ(printed(world.console, "ev 2 "), std::vector<std::string>{"two"});
    EXPECT_EQ(printed(world.console, "ev 3 "), std::vector<std::string>{"two fixed nil"});

    // Back again: client_onUpdate returns at the end of the list.
    rewrite(world, kVersionOne, 2);
    manager->update(0.6f);
    ASSERT_EQ(manager->clientUpdateList().size(), 3u);
    // Class B had client_onUpdate throughout, so object 2 kept its entry and moved to the front
    // when the two A instances left. They come back behind it.
    EXPECT_EQ(manager->clientUpdateList()[0]->objectId, 2u);
    EXPECT_TRUE(manager->clientFixedUpdateList().empty());
    EXPECT_TRUE(world.console.asserts.empty());
}

// A class may be any function that returns the instance table; these print each construction.
constexpr const char* kCountedClasses = R"lua(
A = function() print("ev", "construct", "A") return { client_onFixedUpdate = function() end } end
B = function() print("ev", "construct", "B") return { client_onFixedUpdate = function() end } end
)lua";

// Neighbouring instances of the same class share one construction during a reload. A, A, A is one
// run and constructs once; in A, B, A the second A follows a B, so there are three runs and three
// constructions.
TEST(HotReload, TheClassIsConstructedOncePerRunOfOneClass)
{
    struct Case {
        std::vector<const char*> classes;
        std::size_t constructions;
    };
    for (const Case& c : {Case{{"A", "A", "A"}, 1}, Case{{"A", "B", "A"}, 3}}) {
        ManagerWorld world;
        world.write("Scripts/r.lua", kCountedClasses);
        auto manager = world.make(true, true);
        std::uint32_t id = 1;
        for (const char* name : c.classes)
            manager->queueCreateScript(kTestType, id++, "$GAME_DATA/Scripts/r.lua", name);
        manager->update(0.0f);
        ASSERT_EQ(manager->instanceCount(), c.classes.size());
        manager->update(0.6f);
        // The text is the same as before; the newer write time alone brings about the reload.
        rewrite(world, kCountedClasses, 1);
        // Drops the constructions printed when the instances were first made, so only those of the
        // reload are counted.
        world.console.clear();
        manager->update(0.6f);
        EXPECT_EQ(printed(world.console, "ev construct ").size(), c.constructions) << c.classes.size();
        EXPECT_EQ(world.console.count("onRefreshVMCallback"), 0);
    }
}

TEST(HotReload, AFileNoInstanceCameFromChangesNothing)
{
    ManagerWorld world;
    world.write("Scripts/r.lua", kVersionOne);
    world.write("Scripts/other.lua", "Other = class()");
    auto manager = world.make(true, true);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/r.lua", "A");
    manager->update(0.0f);
    // Calls the reload entry directly with a file that exists but that no instance was queued
    // from. The instance of r.lua must keep its single place in the update list.
    manager->onRefreshVMCallback("$GAME_DATA/Scripts/other.lua");
    EXPECT_EQ(world.console.count("onRefreshVMCallback"), 0);
    EXPECT_EQ(manager->clientUpdateList().size(), 1u);
}

}  // namespace
