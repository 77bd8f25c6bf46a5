// Script tools from the tool database: the tool's script instance hears of its equip once the
// instance exists, one callback per change of a button, and nothing at all when the script lies
// outside every content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/LuaTool.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// These uuids are the keys of the two database entries the session writes below. The one given to
// replica() decides which entry, and so which script, the tool gets.
constexpr const char* kScriptToolUuid = "3f682b04-e03b-4f18-a655-f53cde2b8b0b";
constexpr const char* kOutsideToolUuid = "0b6d3c8e-5f2a-4b7e-9c1d-2e3f4a5b6c7d";

// The callbacks print lines that begin with "tool ", the prefix toolLines() filters on. The line
// with the id and speed begins with "probe", so it stays out of the lists the tests compare
// exactly. A further print beginning with "tool " would change those lists.
constexpr const char* kToolScript = R"lua(
Probe = class()
function Probe.client_onEquip(self)
    print("tool equip")
    self.tool:setDispersionFraction(0.25)
    self.tool:setCrossHairAlpha(0.5)
    self.tool:setInteractionTextSuppressed(true)
    self.tool:setMovementAnimation("hover", "probe_hover")
    self.tool:setMovementSlowDown(true)
    print("probe tool " .. self.tool.id .. " speed " .. self.tool:getMovementSpeedFraction())
end
function Probe.client_onUnequip(self) print("tool unequip") end
function Probe.client_onPrimaryUse(self, state) print("tool primary " .. state) end
function Probe.client_onSecondaryUse(self, state) print("tool secondary " .. state) end
)lua";

class ScriptToolSession {
public:
    // The order counts: the scripts and the database must be on disk, and $GAME_DATA must be
    // mapped, before loadToolDatabase() resolves the entries. What the load logs is already in the
    // console when the constructor returns, and one test reads it there.
    ScriptToolSession()
    {
        const fs::path data = fs::path(m_folder.path()) / "Data";
        fs::create_directories(data / "Character");
        fs::create_directories(data / "Scripts");
        // The stream is a temporary, destroyed at the semicolon, so the file is flushed and closed
        // before the database is loaded. The same holds for the two writes that follow.
        std::ofstream(data / "Scripts" / "probe.lua") << kToolScript;
        // The text is the same as in probe.lua, so the two entries differ only in where their
        // script lies. "$GAME_DATA/../outside.lua" leads from Data up to the temporary folder,
        // which is no content folder.
        std::ofstream(fs::path(m_folder.path()) / "outside.lua") << kToolScript;
        std::ofstream(data / "Character" / "tool_database.json")
            << R"({"toolList": [{"uuid": ")" << kScriptToolUuid
            << R"(", "script": {"file": "$GAME_DATA/Scripts/probe.lua", "class": "Probe"}},
                {"uuid": ")" << kOutsideToolUuid << R"(", "script": {"file": "$GAME_DATA/../outside.lua", "class": "Probe"}}]})";
        m_directories.addPathVariable("$GAME_DATA", data.string());
        lua.initialize(false);
        tools.loadToolDatabase();
    }

    // A replica of the kind, as replication makes it on a client.
    std::shared_ptr<Tool> replica(std::int32_t id, const char* uuid)
    {
        auto tool = std::make_shared<Tool>(id, uuidFromString(uuid));
        tool->setSelf(tool);
        tools.addTool(tool);
        return tool;
    }
    // The session's frame as far as scripts and tools go.
    void frame()
    {
        // The tools step before Lua does. Tests that wait for a callback run several frames,
        // because the equip may arrive before the script instance exists.
        tools.synchronizedUpdate(0.016f);
        lua.update(0.016f);
    }
    std::vector<std::string> toolLines() const
    {
        std::vector<std::string> out;
        // rfind with position 0 can only match at the start of the text, so it works as a prefix
        // test: "tool equip" is kept, while "probe tool 5 speed 0" is dropped.
        for (const std::string& text : console.texts())
            if (text.rfind("tool ", 0) == 0) out.push_back(text);
        return out;
    }

    // Declared first, so it is built before the managers and destroyed after them, and can record
    // what they log from construction to destruction.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};

private:
    testsupport::TempFolder m_folder;
    DirectoryManager m_directories;

public:
    MessageManager messages;
    LuaManager lua;
    ToolManager tools;
};

}  // namespace

TEST(ScriptTool, EquipReachesTheScriptOnceAfterItsInstanceExists)
{
    ScriptToolSession s;
    const auto tool = s.replica(5, kScriptToolUuid);
    // The equip comes before the script manager made the instance.
    s.tools.onToolStateEvent(ToolStateEvent(5, "equip"));
    // The test has not bound a behaviour itself, yet the tool has one by now. With no instance to
    // call, the equip is kept as pending instead of being lost.
    auto behaviour = std::dynamic_pointer_cast<LuaTool>(tool->getImplementation());
    ASSERT_TRUE(behaviour);
    EXPECT_EQ(behaviour->getScriptRef(), IToolImpl::kNoScriptRef);
    EXPECT_TRUE(behaviour->isEquipPending());
    // Running on for four frames gives a repeated callback the chance to show: a second "tool
    // equip" would break the exact comparison below.
    for (int i = 0; i < 4; ++i) s.frame();
    EXPECT_NE(behaviour->getScriptRef(), IToolImpl::kNoScriptRef);
    EXPECT_EQ(s.toolLines(), std::vector<std::string>{"tool equip"});
}

TEST(ScriptTool, EachPressIsOnePrimaryUse)
{
    ScriptToolSession s;
    const auto tool = s.replica(5, kScriptToolUuid);
    auto behaviour = std::dynamic_pointer_cast<ClientToolBase>(s.tools.bindImplementation(tool));
    ASSERT_TRUE(behaviour);
    // The frame lets the instance come into being, and the clear then drops what was logged so
    // far. Only lines caused by the button states remain.
    s.frame();
    s.console.clear();
    // Two presses: pressed, held for a while, released, up; the attack button stays up.
    const std::int32_t createStates[] = {1, 2, 2, 2, 3, 0, 0, 1, 2, 3, 0};
    RaycastResult ray;
    for (std::int32_t state : createStates) {
        // Fresh variables for each call keep anything onUse() does to its arguments from reaching
        // the next frame.
        std::int32_t attack = 0, create = state;
        EXPECT_TRUE(behaviour->onUse(attack, create, ray, 0.016f));
        s.frame();
    }
    const auto lines = s.toolLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tool primary 1"), 2);
    // Eleven frames give eight lines: the three 2s in a row count as one change, and so do the two
    // 0s. The attack button stays at 0, so no "tool secondary" line may appear either.
    EXPECT_EQ(lines, (std::vector<std::string>{"tool primary 1", "tool primary 2", "tool primary 3", "tool primary 0",
                                               "tool primary 1", "tool primary 2", "tool primary 3", "tool primary 0"}));
}

TEST(ScriptTool, TheInstanceReachesItsToolThroughItsToolField)
{
    ScriptToolSession s;
    const auto tool = s.replica(5, kScriptToolUuid);
    s.tools.onToolStateEvent(ToolStateEvent(5, "equip"));
    for (int i = 0; i < 4; ++i) s.frame();
    auto behaviour = std::dynamic_pointer_cast<LuaTool>(tool->getImplementation());
    ASSERT_TRUE(behaviour);
    // 0.25 and 0.5 have exact binary forms, so they come back from Lua unchanged and can be
    // compared without a tolerance.
    EXPECT_EQ(behaviour->getDispersionFraction(), 0.25f);
    EXPECT_EQ(behaviour->getCrossHairAlpha(), 0.5f);
    EXPECT_TRUE(behaviour->isInteractionTextSuppressed());
    EXPECT_TRUE(tool->isMovementSlowedDown());
    // No holder in this session: the reads give their defaults; an unknown state is only logged.
    EXPECT_TRUE(s.console.contains("probe tool 5 speed 0"));
    EXPECT_TRUE(s.console.contains("There is no movement animation by the name: hover"));
}

TEST(ScriptTool, AnEquipUndoneBeforeTheInstanceExistsNeverReachesIt)
{
    ScriptToolSession s;
    const auto tool = s.replica(5, kScriptToolUuid);
    s.tools.onToolStateEvent(ToolStateEvent(5, "equip"));
    // The unequip cancels the pending equip. The script hears of neither, so "tool unequip" must
    // be missing as well.
    s.tools.onToolStateEvent(ToolStateEvent(5, "unequip"));
    for (int i = 0; i < 4; ++i) s.frame();
    EXPECT_TRUE(s.toolLines().empty());
}

TEST(ScriptTool, AScriptOutsideEveryContentFolderIsNeverRun)
{
    ScriptToolSession s;
    // The refusal is logged while the database loads, before any tool of that kind exists.
    EXPECT_TRUE(s.console.contains("outside.lua' lies outside every content folder; not run"));
    const auto tool = s.replica(6, kOutsideToolUuid);
    s.tools.onToolStateEvent(ToolStateEvent(6, "equip"));
    for (int i = 0; i < 4; ++i) s.frame();
    EXPECT_FALSE(tool->getImplementation());
    EXPECT_EQ(s.lua.instanceCount(), 0u);
    EXPECT_TRUE(s.toolLines().empty());
}

TEST(ScriptTool, RenderablesAScriptNamesStayInItsOwnContent)
{
    ScriptToolSession s;
    const auto tool = s.replica(5, kScriptToolUuid);
    auto behaviour = std::dynamic_pointer_cast<LuaTool>(s.tools.bindImplementation(tool));
    ASSERT_TRUE(behaviour);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool taken;
    };
    // A list is taken or refused as a whole: "/tmp/b.rend" has the good path beside it refused
    // too. The seventeen entries are one acceptable path repeated, so only their number can be the
    // reason. The accepted files do not exist in the temporary folder, so acceptance depends on
    // the path alone.
    const std::vector<Case> cases = {
        {"its own content", {"$GAME_DATA/Character/probe.rend", "$GAME_DATA/Character/probe_fp.rend"}, true},
        {"another content", {"$CONTENT_1234/probe.rend"}, false},
        {"out of its folder", {"$GAME_DATA/../../etc/passwd"}, false},
        {"an absolute path", {"/etc/passwd"}, false},
        {"one bad path among good ones", {"$GAME_DATA/a.rend", "/tmp/b.rend"}, false},
        {"seventeen renderables", std::vector<std::string>(17, "$GAME_DATA/a.rend"), false},
    };
    for (const Case& c : cases) {
        // Cleared per case, so a "Tool 5 " line found below belongs to this case.
        s.console.clear();
        EXPECT_EQ(behaviour->setTpRenderables(c.paths), c.taken) << c.name;
        EXPECT_EQ(behaviour->setFpRenderables(c.paths), c.taken) << c.name;
        EXPECT_EQ(s.console.contains("Tool 5 "), !c.taken) << c.name;
    }
}

TEST(ScriptTool, TheGamesPelletLauncherEquipsWithoutAScriptError)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DirectoryManager directories;
    // Here $GAME_DATA is the game's own data folder, which is why the test builds its managers
    // itself instead of using ScriptToolSession.
    directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");
    MessageManager messages;
    LuaManager lua;
    lua.initialize(false);
    ToolManager tools;
    tools.loadToolDatabase();
    auto tool = std::make_shared<Tool>(9, uuidFromString("7ab834f0-f608-4ab6-b99b-fff54d4b8e9b"));
    tool->setSelf(tool);
    tools.addTool(tool);
    tools.onToolStateEvent(ToolStateEvent(9, "equip"));
    for (int i = 0; i < 4; ++i) {
        tools.synchronizedUpdate(0.016f);
        lua.update(0.016f);
        lua.clientUpdate(0.016f);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<LuaTool>(tool->getImplementation()));
    // This line proves that the script ran. Without it, the missing "Lua Error" below could also
    // mean that nothing was executed.
    EXPECT_TRUE(console.contains("PelletLauncher equipped"));
    EXPECT_FALSE(console.contains("Lua Error"));
}
