/*
 * Takes a GameInstance through its life: start-up step by step, turning frame times into ticks,
 * sharing a frame with the physics of the world, and clean-up. What happened is read from two
 * records, the entries of SessionJournal and the console lines, which tests clear after start-up
 * when only later events matter. A frame calls advanceTicks, then synchronizedUpdate, which arms
 * the two barriers for the parties known at that moment, then the chores that step the world, and
 * last synchronize. Managers are also reached through global pointers, so a session has to be gone
 * or cleaned up before the next one is checked.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <future>
#include <list>
#include <thread>

#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "game/Application/StandInServices.h"
#include "support/FakeContentServices.h"
#include "game/Gui/ChatGui.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/InventorySearch.h"
#include "game/Gui/ItemToolTip.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Session/GameInstance.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "game/Session/StandInManagers.h"
#include "game/Settings/GameSettings.h"
#include "AppTestSupport.h"
#include "SessionTestSupport.h"

namespace {

using namespace sessiontest;

// Picks the journal entries that start with the prefix, in their order, and cuts the prefix off:
// "create ToolManager" with "create " gives "ToolManager". An empty prefix returns each entry
// whole.
std::vector<std::string> journalEntries(const std::string& prefix)
{
    std::vector<std::string> selected;
    for (const std::string& entry : SessionJournal::entries()) {
        // rfind with start position 0 can match at the very beginning only, so a prefix found
        // further inside an entry does not count.
        if (entry.rfind(prefix, 0) == 0) selected.push_back(entry.substr(prefix.size()));
    }
    return selected;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The journal is shared by the whole process; entries of an earlier test would otherwise
        // show up in the compared lists.
        SessionJournal::clear();
        SessionJournal::setEnabled(true);
        // Start-up waits for the player of this user, and the id appears in the expected line
        // "Created player 1 (for user 42)".
        g_localUserId = 42;
        // The shape database and the physics materials read the repository's game data.
        m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    }
    void TearDown() override
    {
        // Recording stops before the entries are dropped, so the journal is off and empty for
        // tests that do not use this fixture.
        SessionJournal::setEnabled(false);
        SessionJournal::clear();
    }

    // Lends the addresses of fixture members. A session is a local of the test body and is
    // destroyed before them, so the pointers stay valid for its whole life.
    SessionServices services() { return {&m_audio, &m_content, &m_workshop, kTestContactPool}; }

    DirectoryManager m_directories;
    testsupport::RecordingConsole m_console;
    // A silent device lets collision sounds be set up without any sound hardware.
    GameAudioManager m_audio{std::make_unique<platform::audio::SilentAudioDevice>()};
    testsupport::FakeContentManager m_content;
    testsupport::FakeWorkshopManager m_workshop;
};

TEST_F(SessionTest, StartUpCreatesManagersInOrderWithItsProgressAndLogLines)
{
    // The first flag makes the session a server and the second says that its world is new.
    GameInstance session(true, true, hostedGame(), services());

    // Pairs each step with the progress values runUntilDone gathers from it. A step that reports
    // in other portions, or once more or less, fails here, so a change to the work inside a step
    // usually needs new numbers.
    const std::vector<std::pair<Step, std::vector<float>>> steps = {
        {&GameInstance::initLuaManager, {1.0f}},
        {&GameInstance::initCoreManagers, {0.1f, 0.2f, 0.8f, 1.0f}},
        {&GameInstance::initEffects, {0.5f, 0.75f, 0.9f, 1.0f}},
        {&GameInstance::checkRequiredContent, {}},
        {&GameInstance::initPlayerManager, {1.0f}},
        {&GameInstance::loadShapeSets, {0.5f}},
        {&GameInstance::initProjectiles, {1.0f}},
        {&GameInstance::initGui, {0.9f, 1.0f}},
        {&GameInstance::waitForInitData, {}},
        // The block texture arrays, one tiling class a call (the game's blocks use all five):
        // 0.5 + 0.2 x (0.2, 0.4, 0.6, 0.8); the last class ends the arrays' part of the step.
        {&GameInstance::initClientWorld, {0.1f, 0.15f, 0.42f, 0.5f, 0.54f, 0.58f, 0.62f, 0.66f, 0.95f}},
        {&GameInstance::initLocalPlayer, {0.5f, 0.5f}},
    };
    // Runs in the order of the table, which is also the order the journal and console lists below
    // expect.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step step = steps[i].first;
        // This step cannot simply be repeated until it is done: it goes on only once the player of
        // the local user exists, and the test has to add that player itself.
        if (step == &GameInstance::initLocalPlayer) {
            // No record of the local player yet: the step waits.
            LoadStepResult waiting;
            session.initLocalPlayer(waiting);
            // The second call shows that waiting repeats without harm and without moving the
            // progress beyond 0.5.
            session.initLocalPlayer(waiting);
            EXPECT_FLOAT_EQ(waiting.progress, 0.5f);
            {
                // The host's server enters the local user's player at its join.
                testsupport::ServerScope server;
                session.playerManager()->addPlayer(g_localUserId);
            }
            // With the player entered, the same step finishes with a single report of 1.0.
            EXPECT_EQ(runUntilDone(session, step), std::vector<float>{1.0f});
            continue;
        }
        EXPECT_EQ(runUntilDone(session, step), steps[i].second) << "step " << i;
    }
    LoadStepResult serverId;
    session.setServerId(serverId, 77);
    EXPECT_FLOAT_EQ(serverId.progress, 1.0f);
    // The first id stays: a second call with 78 still counts as done, but the message manager
    // keeps 77.
    session.setServerId(serverId, 78);
    EXPECT_EQ(serverId.status, LoadStepResult::Done);
    EXPECT_EQ(session.messageManager()->getServerId(), 77u);

    // The whole list is compared, so a manager added to start-up has to be entered here at its
    // place. MyPlayer comes last because the local player step runs last.
    EXPECT_EQ(journalEntries("create "),
              (std::vector<std::string>{"UniqueIdProvider", "UuidNetworkMap", "TransformManager",
                                        "MessageManager", "ShapeManager", "ContainerManager2", "ToolManager",
                                        "GameObjectManager", "HarvestableManager", "WorldManager", "ScriptDataManager",
                                        "RequestManager", "BlobDataUuidManager", "GenericDataManager",
                                        "AreaTriggerManager", "ParticleSystemManager", "EffectManager",
                                        "PhysicsMaterialManager", "PlayerManager", "ProjectileManager", "GuiManager",
                                        "ChatCommands", "ClientWorld", "Client2ServerEvents",
                                        "InventoryItemDescriptions", "ClientUnitManager", "MyPlayer"}));
    // The real script manager is made first; it is no journalled stand-in.
    EXPECT_NE(g_vorlixLuaManager, nullptr);

    // Only lines with the Terrain flag are taken, so output under other flags does not disturb the
    // list. Text and order must both match exactly.
    EXPECT_EQ(m_console.texts(LogFlag::Terrain),
              (std::vector<std::string>{"Initializing LuaManager as server...", "LuaManager initialized",
                                        "Initializing UniqueIdProvider...", "Initializing MessageManager...",
                                        "Initializing ShapeManager...", "Initializing ContainerManager...",
                                        "Initializing ToolManager...", "Initializing GameObjectManager...",
                                        "Initializing HarvestableManager...", "Initializing WorldManager...",
                                        "Initializing ScriptDataManager...", "Initializing RequestManager...",
                                        "Initializing BlobDataUuidManger...", "Initializing GenericDataManager...",
                                        "Initializing AreaTriggerManager...", "Initializing ParticleSystemManager...",
                                        "ParticleSystemManager initialized", "Initializing EffectManager...",
                                        "EffectManager initialized", "Initializing CollisionAudio...",
                                        "CollisionAudio initialized", "Initializing PlayerManager...",
                                        "Loaded creative blocks and parts...", "Initializing ProjectileSystem...",
                                        "ProjectileSystem initialized", "Initializing GuiManager...",
                                        "GuiManager initialized", "Creating 1x1 block texture arrays...",
                                        "Creating 2x2 block texture arrays...", "Creating 4x4 block texture arrays...",
                                        "Creating 8x8 block texture arrays...", "Creating 16x16 block texture arrays...",
                                        "Creating new flat terrain...",
                                        "Initializing world 0", "Added world 0 to HarvestableManager",
                                        "Loading collision for 'berry_bush'", "Loading collision for 'stone_pile'",
                                        "Added world 0 to CreationManager", "Added world 0 to AreaTriggerManager",
                                        "Terrain created",
                                        "Created player 1 (for user 42)"}));
    // The line that reports a finished manager has a different colour from the one that announces
    // the start.
    EXPECT_EQ(m_console.colourOf("LuaManager initialized"), 10);
    EXPECT_EQ(m_console.colourOf("Initializing ShapeManager..."), 7);
    EXPECT_TRUE(m_audio.hasCollisionAudio());
    // The real services behind the steps: the shape database holds the game's blocks, the session
    // world exists and the client world shows it.
    ASSERT_NE(session.shapeManager(), nullptr);
    EXPECT_TRUE(session.shapeManager()->areShapeSetsLoaded());
    EXPECT_GT(session.shapeManager()->getBlockCount(), 0u);
    // Code that goes through the global pointer must reach the very manager the session holds.
    EXPECT_EQ(g_vorlixShapeManager, session.shapeManager());
    ASSERT_NE(session.worldManager()->getSessionWorld(), nullptr);
    // On a host the world being shown and the world being simulated are one object.
    EXPECT_EQ(session.worldManager()->getCurrentWorld(), session.worldManager()->getSessionWorld());
    EXPECT_NE(g_vorlixUniqueIdProvider, nullptr);
    EXPECT_NE(g_vorlixUuidNetworkMap, nullptr);
}

TEST_F(SessionTest, CleanUpReleasesInItsOrderWithItsLogLines)
{
    {
        GameInstance session(true, false, hostedGame(), services());
        startHostedSession(session);
        // Drops what start-up wrote, so the lists below hold clean-up alone.
        m_console.clear();
        SessionJournal::clear();

        // Game objects go first, while the managers they belong to still exist; cleanup then
        // releases the managers. The first two expected log lines, about game objects and world 0,
        // come before any manager line.
        session.cleanupGameObjects();
        session.cleanup();
        // The workshop is released once by the whole clean-up, although it consists of two calls.
        EXPECT_EQ(m_workshop.m_uReleases, 1u);
        EXPECT_FALSE(m_audio.hasCollisionAudio());
        // Holds the same 27 names that start-up creates, each once, but not in reverse order:
        // MessageManager is created fourth and yet goes third from last, while ShapeManager goes
        // before TransformManager, UuidNetworkMap and UniqueIdProvider.
        EXPECT_EQ(journalEntries("release "),
                  (std::vector<std::string>{"ChatCommands", "HarvestableManager", "ProjectileManager",
                                            "GameObjectManager", "ToolManager", "ContainerManager2",
                                            "PhysicsMaterialManager", "ParticleSystemManager", "MyPlayer",
                                            "ClientWorld", "PlayerManager", "WorldManager", "Client2ServerEvents",
                                            "ShapeManager", "TransformManager", "UuidNetworkMap", "UniqueIdProvider",
                                            "ClientUnitManager", "InventoryItemDescriptions",
                                            "ScriptDataManager", "RequestManager", "BlobDataUuidManager",
                                            "GenericDataManager", "GuiManager", "MessageManager", "EffectManager",
                                            "AreaTriggerManager"}));
        // The script manager is the real one, not a journalled stand-in: it is gone with the rest.
        EXPECT_EQ(g_vorlixLuaManager, nullptr);
        // Emptied while the session still exists, so that a release made by its destructor would
        // be the only kind left to find after the scope.
        SessionJournal::clear();
    }
    // Nothing is left for the destructor to release.
    EXPECT_TRUE(journalEntries("release ").empty());
    // The globals must be null again, or later code would follow a pointer to a released manager.
    EXPECT_EQ(g_vorlixShapeManager, nullptr);
    EXPECT_EQ(g_vorlixWorldManager, nullptr);
    EXPECT_EQ(g_vorlixUniqueIdProvider, nullptr);
    EXPECT_EQ(g_vorlixUuidNetworkMap, nullptr);
    // Shorter than the release list, since some managers, ChatCommands for one, go without a line.
    // The last text starts with a space, which the comparison counts.
    EXPECT_EQ(m_console.texts(LogFlag::Terrain),
              (std::vector<std::string>{"Cleaning up game objects", "Unloaded game objects for world: 0",
                                        "Cleaning up ToolManager",
                                        "Cleaning up CollisionAudio", "Cleaning up ParticleSystemManager",
                                        "Cleaning up MyPlayer", "Cleaning up ClientWorld", "Cleaning up PlayerManager",
                                        "Cleaning up WorldManager", "Removed world 0 from AreaTriggerManager",
                                        "Cleaning up ShapeManager", "Cleaning up UnitManager",
                                        "Cleaning up LuaManager and Interfaces", "Cleaning up ScriptDataManager",
                                        "Cleaning up RequestManager", "Cleaning up BlobDataUuidManager",
                                        "Cleaning up GenericDataManager", "Cleaning up GuiManager",
                                        "Cleaning up MessageManager", "Cleaning up EffectManager",
                                        " Cleaning up AreaTriggerManager"}));
}

// The game's own description files and icon set name every item a session's databases hold, and
// the inventory search and the item tool tip read the descriptions.
TEST_F(SessionTest, EveryItemOfTheGameDataHasATitleAndAnIconTheSearchAndToolTipsUse)
{
    GameInstance session(true, false, hostedGame(), services());
    startHostedSession(session);
    ASSERT_NE(g_vorlixInventoryItemDescriptions, nullptr);
    ASSERT_NE(g_vorlixToolManager, nullptr);
    // Collects shapes, harvestables and tools into one list, which the description, icon and
    // search checks below all walk.
    std::vector<Uuid> items = session.shapeManager()->getShapeUuids();
    const std::vector<Uuid> harvestables = session.shapeManager()->getHarvestableUuids();
    const std::vector<Uuid> tools = g_vorlixToolManager->getToolUuids();
    // An empty tool list would let the loops pass without looking at a single tool.
    ASSERT_FALSE(tools.empty());
    items.insert(items.end(), harvestables.begin(), harvestables.end());
    items.insert(items.end(), tools.begin(), tools.end());
    // A second set of descriptions beside that of the session. The path keeps #{LANGUAGE} open, so
    // the same path serves any language.
    InventoryItemDescriptions german("German");
    german.loadFile("$GAME_DATA/Gui/Language/#{LANGUAGE}/InventoryItemDescriptions.json", "");
    for (const Uuid& item : items) {
        for (const InventoryItemDescriptions* descriptions : {g_vorlixInventoryItemDescriptions, &german}) {
            // Held in a variable because the iterator below points into the snapshot and is used
            // for as long as the checks run.
            const auto table = descriptions->snapshot();
            const auto entry = table->find(item);
            ASSERT_NE(entry, table->end()) << item.toString();
            EXPECT_FALSE(entry->second.title.empty()) << item.toString();
            EXPECT_FALSE(entry->second.description.empty()) << item.toString();
            EXPECT_FALSE(entry->second.keywords.empty()) << item.toString();
        }
    }
    EXPECT_EQ(m_console.count("Could not find"), 0) << m_console.dump();
    const std::string icons = readTextFile("$GAME_DATA/Gui/ItemIconResources.xml");
    // The icon file is searched as plain text, so an entry counts only when its tag is written
    // exactly like this, spacing included.
    for (const Uuid& item : items)
        EXPECT_NE(icons.find("<Index name=\"" + item.toString() + "\">"), std::string::npos) << item.toString();

    const Uuid gate = uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417");
    const Uuid chest = uuidFromString("a229317b-7e6f-4424-8d61-767e86ee174c");
    const Uuid paint = uuidFromString("c60b9627-fc2b-4319-97c5-05921cb976c6");
    // Runs a search text over all items as the inventory search would: split into words, then
    // matched item by item. The result keeps the order of items, and comparing it with a list of
    // one demands that nothing else matches.
    const auto found = [&](const std::string& text, const InventoryItemDescriptions& descriptions) {
        std::vector<std::string> words;
        splitWords(text, words);
        std::vector<Uuid> result;
        for (const Uuid& item : items)
            if (InventorySearchTask::matches(words, ItemData{item, -1, 1}, *descriptions.snapshot())) result.push_back(item);
        return result;
    };
    EXPECT_EQ(found("nor", *g_vorlixInventoryItemDescriptions), std::vector<Uuid>{gate}) << "a keyword";
    EXPECT_EQ(found("STORAGE", *g_vorlixInventoryItemDescriptions), std::vector<Uuid>{chest}) << "any case";
    EXPECT_EQ(found("paint tool", *g_vorlixInventoryItemDescriptions), std::vector<Uuid>{paint}) << "title words";
    // The German word finds the chest through the German descriptions, which shows that the search
    // depends on the set passed in and not on the global one.
    EXPECT_EQ(found("truhe", german), std::vector<Uuid>{chest});
    EXPECT_TRUE(found("xylophone", *g_vorlixInventoryItemDescriptions).empty());

    const ItemToolTip::Services toolTip = ItemToolTip::gameServices([] { return false; });
    EXPECT_EQ(toolTip.title(gate), "Logic Gate");
    // The title of the gate is only "Logic Gate"; "Nor" stands in its description.
    EXPECT_NE(toolTip.description(gate).find("Nor"), std::string::npos);
    // A random id belongs to no item, so the tool tip falls back to its text tag for an unknown
    // block.
    EXPECT_EQ(toolTip.title(Uuid::generateRandom()), "#{TOOL_TIP_IE_BLOCK_NOT_FOUND}");
}

TEST_F(SessionTest, CleanUpAfterAHalfDoneStartReleasesOnlyWhatExists)
{
    GameInstance session(false, false, GameInfo{}, services());
    LoadStepResult result;
    session.initLuaManager(result);
    // One call only, where the full start-up needs four to finish this step. The managers made by
    // that first call are the five released below.
    session.initCoreManagers(result);
    m_console.clear();
    SessionJournal::clear();
    session.cleanup();
    // The five keep the relative order they have in a full clean-up; managers that were never made
    // leave no entry.
    EXPECT_EQ(journalEntries("release "), (std::vector<std::string>{"ShapeManager", "TransformManager", "UuidNetworkMap",
                                                                    "UniqueIdProvider", "MessageManager"}));
    // Released even though this session never got as far as checking its content.
    EXPECT_EQ(m_workshop.m_uReleases, 1u);
    EXPECT_EQ(m_console.texts(LogFlag::Terrain), (std::vector<std::string>{"Cleaning up ShapeManager", "Cleaning up LuaManager and Interfaces",
                                                           "Cleaning up MessageManager"}));
}

TEST_F(SessionTest, ContentProblemsFailTheirSteps)
{
    GameInfo info = hostedGame();
    info.m_vecContent.push_back(ContentId{7, Uuid::generateRandom()});
    GameInstance session(true, false, info, services());
    LoadStepResult result;
    // An answer of 1 means the workshop is still busy: its share of 0.4 becomes the progress of
    // the step.
    m_workshop.m_iCheckResult = 1;
    m_workshop.m_fPercent = 0.4f;
    session.checkRequiredContent(result);
    EXPECT_EQ(result.status, LoadStepResult::InProgress);
    EXPECT_FLOAT_EQ(result.progress, 0.4f);
    // Each failure names its reason for the log and the loading screen's pop-up; where the
    // workshop or the content showed a pop-up of its own, the step says so.
    for (int answer : {2, 3}) {
        // 2 and 3 both end the step as failed, and the same result object goes from running to
        // failed without being reset.
        m_workshop.m_iCheckResult = answer;
        session.checkRequiredContent(result);
        EXPECT_EQ(result.status, LoadStepResult::Failed) << answer;
        EXPECT_FALSE(result.reason.empty()) << answer;
        EXPECT_TRUE(result.shown) << answer;
    }

    m_content.m_bFailLoads = true;
    const struct {
        int answer;
        const char* reason;
        bool shown;
    } loads[] = {
        {1, "two of the game's mods, or a mod and the game, define the same item", true},
        {2, "a mod of this game is not installed", false},
        {3, "a mod of this game could not be loaded", false},
    };
    for (const auto& load : loads) {
        m_content.m_iFailAnswer = load.answer;
        // Starts each round from a running result, so the reason and the shown flag of the round
        // before cannot pass for this one. The flag goes from true in the first case to false in
        // the next.
        result = LoadStepResult::inProgress(0.0f);
        // None of the earlier steps has run, so the failed content load has to end this step
        // before it needs their managers.
        session.initClientWorld(result);
        EXPECT_EQ(result.status, LoadStepResult::Failed) << load.answer;
        EXPECT_EQ(result.reason, load.reason);
        EXPECT_EQ(result.shown, load.shown) << load.answer;
    }
}

TEST_F(SessionTest, ConstructorChecksServerFlagAgainstGameMode)
{
    std::vector<std::string> asserts;
    auto previous = assertHook;
    // The lambda writes to a local of this test, so the old hook must be back before the test can
    // return, including through a failing ASSERT.
    assertHook = [&](const char* expression, const char*, int) { asserts.push_back(expression); };
    { GameInstance client(false, false, GameInfo{}); }
    { GameInstance server(true, false, hostedGame()); }
    EXPECT_TRUE(asserts.empty());
    { GameInstance wrong(true, false, GameInfo{}); }
    // The third session had the server flag set while a default GameInfo has the game mode Error,
    // so the condition read true == false and tripped once.
    assertHook = previous;
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0], std::string("m_bIsServer == ( m_gameInfo.m_eGameMode != EGameMode::Error )"));
}

// The numbers fit a tick of 0.025 s: time left over is carried to the next frame, at most two
// ticks run in one frame, and further whole ticks are dropped and counted.
TEST(SessionTicks, FrameTimesTurnIntoAtMostTwoTicks)
{
    {
        GameInstance session(false, false, GameInfo{});
        std::vector<std::uint32_t> ticks;
        // Eight frames of 0.01 s hold 3.2 ticks, so three run and the rest is carried. The fifth
        // frame brings the carried time to about 0.025 without a tick, and the sixth then gives
        // it.
        for (int i = 0; i < 8; ++i) ticks.push_back(session.advanceTicks(0.01f));
        EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0, 0, 1, 0, 0, 1, 0, 1}));
        EXPECT_EQ(g_uCurrentTick, 3u);
        // Counts the last frame only, unlike g_uCurrentTick, which holds the total of 3.
        EXPECT_EQ(g_uTicksThisFrame, 1u);
    }
    {
        GameInstance session(false, false, GameInfo{});
        EXPECT_EQ(session.advanceTicks(0.2f), 2u);
        // 0.2 s is eight ticks on paper, but two run, five are dropped and the rest ends just
        // below a whole tick. Rounding in float decides this, hence the narrow range below in
        // place of an exact value.
        EXPECT_EQ(session.droppedTicks(), 5u);
        EXPECT_LT(session.tickAccumulator(), 0.025f);
        EXPECT_GT(session.tickAccumulator(), 0.024f);
        EXPECT_EQ(g_fTickRemainder, session.tickAccumulator());
    }
    {
        GameInstance session(false, false, GameInfo{});
        // Three ticks of time per frame: two run and one is dropped, with almost nothing carried
        // over.
        const float clamp = 0.075f;
        for (int frame = 1; frame <= 3; ++frame) {
            EXPECT_EQ(session.advanceTicks(clamp), 2u);
            // The dropped ticks add up over the session: 1, 2, 3.
            EXPECT_EQ(session.droppedTicks(), static_cast<std::uint32_t>(frame));
            EXPECT_LT(session.tickAccumulator(), 1e-6f);
        }
        EXPECT_EQ(g_uLastTickCount, 2u);
        EXPECT_EQ(g_uPreviousTickCount, 2u);
    }
    // A new session starts from zero.
    GameInstance fresh(false, false, GameInfo{});
    // The counters are global and still held the values of the previous session until the
    // constructor reset them.
    EXPECT_EQ(g_uCurrentTick, 0u);
    EXPECT_EQ(g_uTicksThisFrame, 0u);
}

TEST_F(SessionTest, FramesWithoutTicksRunNoTickWork)
{
    GameInstance session(true, false, hostedGame(), services());
    startHostedSession(session);
    SessionJournal::clear();
    // 0.01 s is less than one tick, so the frame runs with a tick count of 0.
    session.advanceTicks(0.01f);
    session.synchronizedUpdate(0.01f);
    session.synchronize(0.01f);
    for (const std::string& entry : SessionJournal::entries()) EXPECT_EQ(entry.find("onGameTick"), std::string::npos) << entry;

    SessionJournal::clear();
    // Together with the time carried from before this makes 0.03 s, enough for one tick, so each
    // onGameTick appears once.
    session.advanceTicks(0.02f);
    session.synchronizedUpdate(0.02f);
    // All tick work comes before the first synchronizedUpdate, which therefore sees the state
    // after the tick.
    EXPECT_EQ(journalEntries(""),
              (std::vector<std::string>{"MyPlayer::onGameTick", "RequestManager::onGameTick",
                                        "GameObjectManager::onGameTick",
                                        "ProjectileManager::onGameTick", "ContainerManager2::onGameTick",
                                        "PlayerManager::onGameTick", "ClientWorld::onGameTick", "ToolManager::onGameTick",
                                        "ClientUnitManager::onGameTick", "GameObjectManager::synchronizedUpdate",
                                        "MyPlayer::synchronizedUpdate", "ToolManager::synchronizedUpdate",
                                        "GuiManager::synchronizedUpdate"}));
}

// Pins the calling thread to the core it is running on and gives back its earlier set of cores at
// the end of the scope. Threads started meanwhile inherit the pinning on Linux, so an object of
// this class has to be created before the threads it should affect.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof(m_saved), &m_saved); }

private:
    cpu_set_t m_saved;
};

// Counts the simulation step's calls into an interactable part of the session's registry.
class CountingController : public ControllerBase {
public:
    explicit CountingController(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    void evaluate() override { ++evaluations; }
    void commit() override { ++commits; }
    void onPhysicsTick() override { ++physicsTicks; }

    // Atomic because the simulation may count on another thread than the one on which the test
    // reads.
    std::atomic<std::uint32_t> evaluations{0};
    std::atomic<std::uint32_t> commits{0};
    std::atomic<std::uint32_t> physicsTicks{0};
};

// Counts the ticks a world's physics task stepped, through the world's tick callback.
std::shared_ptr<std::atomic<std::uint32_t>> countWorldTicks(World& world)
{
    // Shared with the callback, so the counter lives as long as the world keeps the callback, even
    // after the test has let go of its own pointer.
    auto ticks = std::make_shared<std::atomic<std::uint32_t>>(0);
    WorldCallbacks callbacks = world.getCallbacks();
    // Calls the earlier postTick first and then counts, so whatever the session had hooked to the
    // tick keeps working.
    callbacks.postTick = [ticks, postTick = callbacks.postTick](std::uint32_t tick) {
        if (postTick) postTick(tick);
        ++*ticks;
    };
    world.setCallbacks(callbacks);
    return ticks;
}

TEST_F(SessionTest, TwoTickFramesPassBothBarriersWithTheWorldOnOneCore)
{
    // Comes first so that the worker threads of the task manager are born on the same core. A
    // thread waiting at a barrier then shares that core with the one it waits for, which would
    // expose a wait that never lets go of it.
    OneCore oneCore;
    GameSettings settings;  // "Particles" absent: particles stay enabled
    TaskManager tasks;
    GameInstance session(true, false, hostedGame(), services());
    startHostedSession(session);
    // Attached after start-up, so only ticks of the frames below are counted.
    auto worldTicks = countWorldTicks(*session.worldManager()->getSessionWorld());
    // Switched off by hand, so that the check after the loop proves the frames switched the
    // particles back on from the setting.
    session.effectManager()->setParticlesEnabled(false);
    auto controller = std::make_shared<CountingController>(5);
    ASSERT_TRUE(session.gameObjectManager()->addController(controller));

    for (int frame = 0; frame < 5; ++frame) {
        // 0.05 s is two ticks, the most a frame can run.
        ASSERT_EQ(session.advanceTicks(0.05f), 2u);
        EXPECT_EQ(g_physicsTickState.ticksThisFrame, 2u);
        EXPECT_EQ(g_physicsTickState.tickNumber, session.tickCount());
        session.synchronizedUpdate(0.05f);
        // Two parties: the session and its one world. With any other number a barrier would open
        // too early or not at all.
        EXPECT_EQ(g_tickDoneBarrier.getThreshold(), 2u);
        EXPECT_EQ(g_tickResumeBarrier.getThreshold(), 2u);
        // Has to follow synchronizedUpdate, because the world step in here meets the session at
        // the barriers armed there.
        runFrameChores(tasks, session, 0.05f);
        session.synchronize(0.05f);
    }
    // Five frames of two ticks: the world stepped every one of them.
    EXPECT_EQ(worldTicks->load(), 10u);
    // Every tick evaluates the registry's interactable parts; each tick's result is committed
    // once: the first between the barriers, the second when the registry synchronizes.
    EXPECT_EQ(controller->evaluations.load(), 10u);
    // Equal to the number of evaluations, so no result was committed twice or skipped.
    EXPECT_EQ(controller->commits.load(), 10u);
    // The world step runs the controllers' physics work once per tick.
    EXPECT_EQ(controller->physicsTicks.load(), 10u);
    // Taken out while the manager still exists, before the clean-up below.
    session.gameObjectManager()->removeController(controller);
    EXPECT_TRUE(session.effectManager()->areParticlesEnabled());
    // Set to something other than 0 once the simulation has run on a thread.
    EXPECT_NE(g_simulationThreadHash, 0u);
    session.cleanupGameObjects();
    session.cleanup();
}

TEST_F(SessionTest, AWorldCreatedAfterArmingWaitsForTheNextFrame)
{
    // Only the first two steps run, which gives a world manager but no world yet.
    TaskManager tasks;
    GameInstance session(true, true, hostedGame(), services());
    runUntilDone(session, &GameInstance::initLuaManager);
    runUntilDone(session, &GameInstance::initCoreManagers);
    ASSERT_EQ(session.worldManager()->getSessionWorld(), nullptr);

    // Two-tick frame with no world yet: the session passes the barriers alone.
    ASSERT_EQ(session.advanceTicks(0.05f), 2u);
    session.synchronizedUpdate(0.05f);
    // With no world the session is the only party, so it passes at once and does not wait for a
    // step nobody would run.
    EXPECT_EQ(g_tickDoneBarrier.getThreshold(), 1u);
    // The first world appears after the barriers were armed: it is not a party of this frame.
    runUntilDone(session, &GameInstance::initClientWorld);
    // The world now exists, but the threshold armed for this frame is still 1.
    World* world = session.worldManager()->getSessionWorld();
    ASSERT_NE(world, nullptr);
    auto worldTicks = countWorldTicks(*world);
    runFrameChores(tasks, session, 0.05f);
    // Had the world stepped here, it would have come to a barrier that did not count it.
    EXPECT_EQ(worldTicks->load(), 0u);

    ASSERT_EQ(session.advanceTicks(0.05f), 2u);
    session.synchronizedUpdate(0.05f);
    // Arming in the new frame finds the world, so the threshold rises to 2 and both ticks are
    // stepped.
    EXPECT_EQ(g_tickDoneBarrier.getThreshold(), 2u);
    runFrameChores(tasks, session, 0.05f);
    EXPECT_EQ(worldTicks->load(), 2u);
}

TEST_F(SessionTest, ParticlesSettingOtherThanOneDisablesParticles)
{
    GameSettings settings;
    // Stored before the session exists; 0 is a value other than 1, and so it turns the particles
    // off.
    settings.setInt("Particles", 0);
    GameInstance session(true, false, hostedGame(), services());
    startHostedSession(session);
    session.advanceTicks(0.01f);
    // The frame is what applies the setting, as the two-tick test also shows, so the state is
    // checked after it.
    session.execute(0.01f);
    EXPECT_FALSE(session.effectManager()->areParticlesEnabled());
}

TEST_F(SessionTest, WelcomeWindowOnlyForANewWorld)
{
    for (bool newWorld : {true, false}) {
        GameInstance session(true, newWorld, hostedGame(), services());
        startHostedSession(session);
        session.showWelcomeMessage();
        GuiManager* gui = session.guiManager();
        ASSERT_NE(gui, nullptr);
        // Only the window depends on the flag; the chat greeting below is expected in both rounds.
        EXPECT_EQ(gui->isWelcomeRequested(), newWorld);
        // The whole log is compared, so the greeting must appear once and nothing may stand before
        // it.
        EXPECT_EQ(gui->chat().log(), "#7eddde#{CHAT_WELCOME_MESSAGE_LINE1}\n#{CHAT_WELCOME_MESSAGE_LINE2}");
        EXPECT_TRUE(session.rendererGameModeFlag());
        // The second round starts a session of its own, and the managers sit behind global
        // pointers, so the first has to be released here.
        session.cleanup();
    }
}

}  // namespace
