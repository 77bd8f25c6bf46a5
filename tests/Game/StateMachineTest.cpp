/*
 * Drives the Vorlix application on a scripted platform. Frame tests run mainLoop, where pump
 * actions stand for incoming events and the sleep and yield callbacks move a fake clock on. State
 * tests swap in states that write each call into one shared log, and mostly step
 * synchronizedUpdate by hand. There a request from one state leads to the load state, which asks
 * the target for its load step and then switches to it, or falls back when the step fails.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "game/Application/FramePacing.h"
#include "game/Application/Vorlix.h"
#include "game/States/LoadState.h"
#include "game/States/MenuState.h"
#include "game/States/MapEditorState.h"
#include "game/Services/PopUpManager.h"
#include "AppTestSupport.h"

namespace {

// A state that records what the application asks of it.
class RecordingState : public GameState {
public:
    // The log is held by reference and shared by the recording states, so its entries show the
    // order of calls across states. It must outlive them.
    RecordingState(EGameState type, std::vector<std::string>& log)
        : GameState(nullptr), m_type(type), m_log(log) {}

    void preRender(float) override { note("preRender"); }
    void synchronizedUpdate(float) override
    {
        note("synchronizedUpdate");
        if (m_bQuitOnUpdate) m_bQuitRequested = true;
    }
    void synchronize(float) override { note("synchronize"); }
    LoadStepResult loadStep() override
    {
        note("loadStep");
        // With nothing queued a load succeeds at once, so tests queue only the steps that should
        // wait or fail.
        if (m_results.empty()) return LoadStepResult::done();
        auto next = m_results.front();
        // Taken off the queue before it runs, so that a step that throws is not run again at the
        // next try.
        m_results.pop_front();
        return next();
    }
    void enter() override { note("enter"); }
    void leave() override
    {
        note("leave");
        // Without this the request would still stand when the application comes back to this
        // state, and it would be sent away again.
        m_requested = GameState_None;
    }
    void resize(std::int32_t w, std::int32_t h) override { note("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    bool onKeyPress(const KeyEvent*) override
    {
        note("onKeyPress");
        return true;
    }
    Vec3f getClearColour() override { return {0.5f, 0.25f, 0.125f}; }
    EGameState getGameStateType() const override { return m_type; }
    EGameState getRequestedState() const override { return m_requested; }
    std::string unsavedWork() const override { return m_unsaved; }

    // Entries read like "Menu leave" or "Game loadStep". The expected logs are written with these
    // display names, not with the enum names.
    void note(const std::string& what) { m_log.push_back(std::string(gameStateName(m_type)) + " " + what); }

    EGameState m_requested = GameState_None;
    bool m_bQuitOnUpdate = false;
    std::string m_unsaved;
    std::deque<std::function<LoadStepResult()>> m_results;

private:
    EGameState m_type;
    std::vector<std::string>& m_log;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("vandrel-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        // Set before initialize(), so that the application works with the settings file in the
        // test folder from the start.
        g_settingsFilePath = (m_folder / "settings.json").string();
        m_app = std::make_unique<Vorlix>(&m_platform);
        StartupOptions options;
        ASSERT_EQ(m_app->initialize(options), 0);
        m_app->m_inputManager->setTarget(m_app.get());
        m_console.clear();
    }
    void TearDown() override
    {
        // The application goes first: it was given a pointer to m_platform, and its recording
        // states refer to m_log, which as the last member would otherwise be destroyed before
        // m_app.
        m_app.reset();
        g_settingsFilePath.clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Replaces the menu, play and editor slots with recording states; the load state stays real.
    void useRecordingStates()
    {
        // Slots 2 to 5 get recording states and the load state is carried over; the slot of
        // GameState_None stays null.
        std::vector<std::shared_ptr<GameState>> states(6);
        states[GameState_LoadState] = m_app->m_states[GameState_LoadState];
        for (int i = 2; i <= 5; ++i) states[i] = std::make_shared<RecordingState>(static_cast<EGameState>(i), m_log);
        m_app->setStates(states);
        // The load state has a fallback of its own beside the slots, so it must be pointed at the
        // new menu too.
        m_app->loadState()->setFallbackState(states[GameState_MenuState]);
    }
    // The cast is unchecked: it is valid only after useRecordingStates() and for slots 2 to 5, not
    // for the load state.
    RecordingState& recording(int slot) { return *static_cast<RecordingState*>(m_app->m_states[slot].get()); }

    void startIn(int slot)
    {
        // The switch itself writes entries, which are cleared so that a test's log starts with its
        // own actions.
        m_app->switchState(slot);
        m_log.clear();
    }

    testsupport::RecordingConsole m_console;
    apptest::ScriptedPlatform m_platform;
    std::filesystem::path m_folder;
    std::unique_ptr<Vorlix> m_app;
    std::vector<std::string> m_log;
};

TEST(FramePacing, CapAndClamp)
{
    struct Case {
        std::optional<float> setting;
        double cap;
    };
    // No setting, zero, a negative number and NaN all mean the standard cap of 300. Other values
    // are held between 10 and 1000, so 5000 gives 1000.
    const Case cases[] = {{std::nullopt, 300.0},
                          {0.0f, 300.0},
                          {-5.0f, 300.0},
                          {std::numeric_limits<float>::quiet_NaN(), 300.0},
                          {5000.0f, 1000.0},
                          {std::numeric_limits<float>::infinity(), 1000.0},
                          {30.0f, 30.0},
                          {10.0f, 10.0},
                          // Tiny positive caps would hold the first frame back for ages.
                          {9.5f, 10.0},
                          {0.001f, 10.0},
                          {std::numeric_limits<float>::denorm_min(), 10.0}};
    for (const Case& c : cases) EXPECT_EQ(frameRateCap(c.setting), c.cap) << (c.setting ? *c.setting : -1.0f);
    // The single-precision 0.075 widened to double.
    EXPECT_EQ(clampFrameTime(2.0), 0.07500000298023224);
    EXPECT_EQ(clampFrameTime(0.01), 0.01);
}

TEST(FramePacing, TheCapWaitSleepsInSlicesUntilJustBeforeTheFrame)
{
    struct Case {
        double remaining;
        double sleep;
    };
    // The sleep is what remains less half a millisecond, at most one slice of 10 ms: 0.0105 gives
    // 0.010 and 0.005 gives 0.0045. For 0.00055 only 0.00005 would be left, and that is not slept
    // at all.
    const Case cases[] = {{1000.0, 0.010},  {1.0 / 30.0, 0.010}, {0.0105, 0.010}, {0.005, 0.0045},
                          {0.0007, 0.0002}, {0.00055, 0.0}, {0.0005, 0.0},       {0.0001, 0.0},   {0.0, 0.0},
                          {-1.0, 0.0},      {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases) EXPECT_NEAR(frameWaitSleepSeconds(c.remaining), c.sleep, 1e-12) << c.remaining;
}

TEST_F(AppTest, FramesStartNoCloserThanTheCapAllows)
{
    apptest::FakeClock clock;
    struct Case {
        float cap;
        double minimumGap;
    };
    for (const Case& c : {Case{0.0f, 1.0 / 300.0}, Case{5000.0f, 1.0 / 1000.0}, Case{30.0f, 1.0 / 30.0},
                          Case{0.001f, 1.0 / 10.0}}) {
        m_app->m_gameSettings->setFloat("FrameRateCap", c.cap);
        std::vector<std::int64_t> frameStarts;
        m_platform.m_pumpActions.clear();
        for (int i = 0; i < 6; ++i) {
            // Each action notes when its frame began; the sixth returns false and so ends the
            // loop.
            m_platform.m_pumpActions.push_back([&](Vorlix&) {
                frameStarts.push_back(clock.m_iNow);
                return frameStarts.size() < 6;
            });
        }
        // Time moves by 0.1 ms per yield, so the wait can overshoot by a step or so, which the 0.3
        // ms of slack below allows for.
        m_platform.m_onYield = [&] { clock.advanceSeconds(0.0001); };
        // mainLoop() leaves the flag false when it ends, so each round has to set it again.
        m_app->m_bRunning = true;
        m_app->mainLoop();
        ASSERT_EQ(frameStarts.size(), 6u);
        for (std::size_t i = 1; i < frameStarts.size(); ++i) {
            double gap = (frameStarts[i] - frameStarts[i - 1]) * 1e-9;
            EXPECT_GE(gap, c.minimumGap);
            EXPECT_LT(gap, c.minimumGap + 0.0003);
        }
    }
}

TEST_F(AppTest, TheCapWaitSleepsAndYieldsOnlyInItsLastMoments)
{
    apptest::FakeClock clock;
    m_app->m_gameSettings->setFloat("FrameRateCap", 30.0f);
    int frames = 0;
    for (int i = 0; i < 4; ++i) m_platform.m_pumpActions.push_back([&](Vorlix&) { return ++frames < 4; });
    // Here sleeping moves the clock too. A wait of 33.3 ms is then three slices of 10 ms and one
    // of about 2.8 ms, with the last 0.5 ms left to yields.
    m_platform.m_onSleep = [&](double seconds) { clock.advanceSeconds(seconds); };
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.0001); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    ASSERT_EQ(frames, 4);
    // A wait of 1/30 s before each frame: four slices of sleep, then a few yields over the last
    // half millisecond (plus the one yield that ends every frame).
    EXPECT_EQ(m_platform.m_sleeps.size(), 4u * 4u);
    for (double sleep : m_platform.m_sleeps) EXPECT_LE(sleep, kFrameWaitSlice);
    EXPECT_LE(m_platform.m_uYields, 4u * 8u);
}

TEST_F(AppTest, AQuitSignalIsHeardWhileTheLoopWaitsForAFarOffFrame)
{
    apptest::FakeClock clock;
    // With a cap of 10 the wait lasts 0.1 s, about ten slices, which leaves plenty of time for the
    // quit to fall inside it.
    m_app->m_gameSettings->setFloat("FrameRateCap", 10.0f);
    std::vector<std::int64_t> pumpedAt;
    for (int i = 0; i < 2; ++i) {
        m_platform.m_pumpActions.push_back([&](Vorlix&) {
            pumpedAt.push_back(clock.m_iNow);
            return !m_platform.m_bQuitPending;
        });
    }
    // The signal arrives two slices into the wait for the second frame.
    int sleepsAfterFirstFrame = 0;
    m_platform.m_onSleep = [&](double seconds) {
        clock.advanceSeconds(seconds);
        // The size check leaves out sleeps before the first frame. A pending quit must end the
        // wait right after this slice, so no third sleep may be counted.
        if (pumpedAt.size() == 1 && ++sleepsAfterFirstFrame == 2) m_platform.m_bQuitPending = true;
    };
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.0001); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    ASSERT_EQ(pumpedAt.size(), 2u);
    EXPECT_EQ(sleepsAfterFirstFrame, 2) << "the wait went on after the quit";
    EXPECT_LT((pumpedAt[1] - pumpedAt[0]) * 1e-9, 0.1);
    EXPECT_FALSE(m_app->m_bRunning);
}

TEST_F(AppTest, AStallGivesTheClampedFrameTime)
{
    apptest::FakeClock clock;
    // The stall happens inside the first frame, so the second frame is the one that measures 2 s
    // and gets it cut to 0.075.
    m_platform.m_pumpActions.push_back([&](Vorlix&) {
        clock.advanceSeconds(2.0);
        return true;
    });
    m_platform.m_pumpActions.push_back([](Vorlix&) { return false; });
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.001); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    EXPECT_EQ(g_frameDeltaTime, static_cast<double>(0.075f));
}

TEST_F(AppTest, QuitInThePumpEndsTheFrameBeforeInputAndStates)
{
    apptest::FakeClock clock;
    useRecordingStates();
    startIn(GameState_MenuState);
    m_platform.m_pumpActions.push_back([](Vorlix& app) {
        // Queued in the same pump that quits: the record must still be waiting afterwards, which
        // proves the frame ended before input was handed out.
        app.m_inputManager->queueMouseMove(1, 1, 5, 5, 0);
        return false;
    });
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.01); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    EXPECT_EQ(m_app->m_inputManager->queuedRecords(), 1u);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_platform.m_uPresents, 0u);
}

// A quit nobody can be asked about (a signal: the pump's quit) takes the state's unsaved work
// along, and the log says which; a state with none says nothing of it.
TEST_F(AppTest, AQuitThatCannotAskLogsTheUnsavedWorkItLoses)
{
    apptest::FakeClock clock;
    useRecordingStates();
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.01); };
    for (const std::string unsaved : {"", "The tile has unsaved changes."}) {
        SCOPED_TRACE(unsaved);
        startIn(GameState_TileEditorState);
        recording(GameState_TileEditorState).m_unsaved = unsaved;
        m_console.clear();
        m_platform.m_pumpActions.push_back([](Vorlix&) { return false; });
        m_app->m_bRunning = true;
        m_app->mainLoop();
        EXPECT_FALSE(m_app->m_bRunning);
        EXPECT_EQ(m_console.contains("unsaved work is lost (The tile has unsaved changes.)"), !unsaved.empty()) << m_console.dump();
    }
}

TEST_F(AppTest, AQuitRequestStillFinishesItsFrame)
{
    apptest::FakeClock clock;
    useRecordingStates();
    startIn(GameState_MenuState);
    recording(GameState_MenuState).m_bQuitOnUpdate = true;
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.01); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    EXPECT_EQ(m_log, (std::vector<std::string>{"Menu synchronizedUpdate", "Menu preRender", "Menu synchronize"}));
    // The second pump ends the loop: the quit raised in the first frame lets that frame draw, but
    // no second update or present follows.
    EXPECT_EQ(m_platform.m_uPumps, 2u);
    EXPECT_EQ(m_platform.m_uPresents, 1u);
}

TEST_F(AppTest, AChangedLanguageSettingRelaysTheStateOnceOnTheNextFrame)
{
    apptest::FakeClock clock;
    useRecordingStates();
    startIn(GameState_MenuState);
    m_platform.m_pumpActions.push_back([](Vorlix& app) {
        // Two whole frames run from here, and the third pump quits. The new layout must come once
        // in them, not once per frame.
        app.m_gameSettings->setString("Language", "German");
        return true;
    });
    m_platform.m_pumpActions.push_back([](Vorlix&) { return true; });
    m_platform.m_pumpActions.push_back([](Vorlix&) { return false; });
    m_platform.m_onYield = [&] { clock.advanceSeconds(0.01); };
    m_app->m_bRunning = true;
    m_app->mainLoop();
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const std::string& line) { return line.rfind("Menu resize", 0) == 0; }),
              1);
}

TEST_F(AppTest, AltF4StopsTheLoopAndTheStateStillGetsTheKey)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    m_app->m_bRunning = true;
    // Handed straight to the input manager, with no loop running. SetUp made the application its
    // target, which clears the running flag and still passes the key on to the state.
    m_app->m_inputManager->onKeyPress(0x73, 0x3E, InputModifier::Alt, true, 0);
    EXPECT_FALSE(m_app->m_bRunning);
    EXPECT_EQ(m_log, std::vector<std::string>{"Menu onKeyPress"});
}

TEST_F(AppTest, ARequestGoesThroughTheLoadStateWhichThenSwitchesDirectly)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    // This size reaches the new state: a switch calls enter() and then resize() with it.
    m_app->m_iPendingWidth = 800;
    m_app->m_iPendingHeight = 600;

    recording(GameState_MenuState).m_requested = GameState_PlayState;
    // The play state has no queued step, so it reports done in this same update and the load state
    // already asks for the switch, which happens in the next one.
    m_app->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_LoadState);
    // The menu left, and the load state's first update already asked the target for its step.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Menu leave", "Game loadStep"}));
    EXPECT_TRUE(m_console.contains("Loading Game..."));
    EXPECT_EQ(m_app->loadState()->getRequestedState(), GameState_PlayState);

    m_log.clear();
    m_app->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Game enter", "Game resize 800x600", "Game synchronizedUpdate"}));
    EXPECT_TRUE(m_console.contains("Load finished"));
    EXPECT_TRUE(m_console.contains("Load State - "));
}

TEST_F(AppTest, SettingsAreSavedOnASwitchOnlyWhenChanged)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    // Clears away a file that earlier switches may have written, so finding one later means that
    // the switch just before saved it.
    std::filesystem::remove(g_settingsFilePath);
    m_app->switchState(GameState_PlayState);
    EXPECT_FALSE(std::filesystem::exists(g_settingsFilePath));
    m_app->m_gameSettings->setInt("FOV", 3);
    m_app->switchState(GameState_MenuState);
    EXPECT_TRUE(std::filesystem::exists(g_settingsFilePath));
}

TEST_F(AppTest, SwitchToTheEmptySlotOnlyLeaves)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    m_app->switchState(GameState_None);
    EXPECT_EQ(m_log, std::vector<std::string>{"Menu leave"});
    EXPECT_EQ(m_app->getCurrentState(), nullptr);
    m_app->synchronizedUpdate(0.01f);
    EXPECT_EQ(m_log.size(), 1u);
}

// Every way a load step fails: it throws, or it answers failed with its reason (having shown a
// pop-up of its own or not). Each is named once to the player and in the log.
struct LoadFaultCase {
    const char* name;
    std::function<LoadStepResult()> step;
    const char* title;
    const char* text;
    const char* logged;
};

void PrintTo(const LoadFaultCase& c, std::ostream* os) { *os << c.name; }

class LoadFaultTable : public AppTest, public ::testing::WithParamInterface<LoadFaultCase> {};

TEST_P(LoadFaultTable, ShowsThePopUpAndReturnsToThePreviousState)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    recording(GameState_PlayState).m_results.push_back([] { return GetParam().step(); });
    recording(GameState_MenuState).m_requested = GameState_PlayState;
    // One update takes the request, enters the load state and runs the failing step, so the fault
    // is already known afterwards.
    m_app->synchronizedUpdate(0.01f);
    apptest::popUps(*m_app).update();
    auto shown = apptest::popUps(*m_app).shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, GetParam().title);
    EXPECT_EQ(shown[0].text, GetParam().text);
    EXPECT_EQ(m_console.count(std::string("Load failed: ") + GetParam().logged), 1) << m_console.dump();

    // Back to the menu: its load step reports done at once.
    m_app->synchronizedUpdate(0.01f);
    m_app->synchronizedUpdate(0.01f);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
}

// The title and text are what the player sees; the last string is what follows "Load failed: " in
// the log. They can differ: a timeout has an empty text but a full log line. Lambdas that only
// throw name their return type, since it would otherwise be void and not fit the std::function.
INSTANTIATE_TEST_SUITE_P(
    LoadState, LoadFaultTable,
    ::testing::Values(
        LoadFaultCase{"Timeout", []() -> LoadStepResult { throw ConnectionTimeoutException(""); }, "CONNECTION_TIMEOUT", "",
                      "the connection timed out"},
        LoadFaultCase{"InvalidShape", []() -> LoadStepResult { throw InvalidShapeException("bad shape"); },
                      "INVALID_SHAPE_ID", "bad shape", "invalid shape: bad shape"},
        LoadFaultCase{"OtherProgramError",
                      []() -> LoadStepResult {
                          throw ModDeveloperFlagMismatch("Server started with mismatching developer mode flags.");
                      },
                      "ERROR_MESSAGE", "Server started with mismatching developer mode flags.",
                      "Server started with mismatching developer mode flags."},
        LoadFaultCase{"LibraryError", []() -> LoadStepResult { throw std::runtime_error("bad json"); }, "ERROR_MESSAGE",
                      "bad json", "bad json"},
        // A step that answers failed is named here: before, only "Load failed" was written.
        LoadFaultCase{"StepFailed", [] { return LoadStepResult::failed("a mod of this game is not installed"); },
                      "ERROR_MESSAGE", "a mod of this game is not installed", "a mod of this game is not installed"},
        // A step that showed its own pop-up (two mods with the same item) is not told twice.
        LoadFaultCase{"StepShowedItsOwn",
                      [] {
                          pushErrorPopUp("ERROR_MESSAGE", "#{UGC_ERROR_ID_CONFLICT} First #{UGC_AND_CONTENT} Second");
                          return LoadStepResult::failed("two of the game's mods define the same item", true);
                      },
                      "ERROR_MESSAGE", "#{UGC_ERROR_ID_CONFLICT} First #{UGC_AND_CONTENT} Second",
                      "two of the game's mods define the same item"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, WhenTheFallbackFailsTooTheMenuLoadsAndNoStepRunsOnNothing)
{
    useRecordingStates();
    startIn(GameState_TileEditorState);
    recording(GameState_PlayState).m_results.push_back([] { return LoadStepResult::failed("the game's step failed"); });
    recording(GameState_TileEditorState).m_results.push_back([] { return LoadStepResult::failed("the editor's step failed"); });
    std::vector<std::string> asserts;
    auto previousHook = assertHook;
    // Records asserts for the check below. The lambda refers to a local list, so the old hook is
    // put back before the list goes away.
    assertHook = [&](const char* expression, const char*, int) { asserts.push_back(expression); };

    recording(GameState_TileEditorState).m_requested = GameState_PlayState;
    for (int frame = 0; frame < 4; ++frame) m_app->synchronizedUpdate(0.01f);
    assertHook = previousHook;

    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_TRUE(asserts.empty());
    // Both failed targets get leave() although neither was entered for this load. The menu comes
    // last, when the state to return to has failed as well.
    EXPECT_EQ(m_log, (std::vector<std::string>{"TileBuilder leave", "Game loadStep", "Game leave", "TileBuilder loadStep",
                                               "TileBuilder leave", "Menu loadStep", "Menu enter", "Menu resize 1280x720",
                                               "Menu synchronizedUpdate"}));
}

TEST_F(AppTest, TheFirstLoadHoldsTheStartScreenForThreeSeconds)
{
    useRecordingStates();
    auto menu = m_app->m_states[GameState_MenuState];
    // The true marks the first load. The menu is ready at once here, so only the start screen's
    // hold keeps the load state in place.
    m_app->loadState()->setTarget(true, menu, menu);
    m_app->switchState(GameState_LoadState);
    int frames = 0;
    // The limit of 100 ends the test if the switch never comes. A step of 0.25 is exact in a
    // float, so the sum reaches 3.0 without rounding.
    while (m_app->getCurrentStateIndex() == GameState_LoadState && frames < 100) {
        m_app->synchronizedUpdate(0.25f);
        ++frames;
    }
    // 12 frames of 0.25 s reach 3.0 s; the switch happens in the frame after.
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
}

TEST_F(AppTest, ProgressFillsTheLoadingBar)
{
    useRecordingStates();
    startIn(GameState_MenuState);
    recording(GameState_PlayState).m_results.push_back([] { return LoadStepResult::inProgress(0.5f); });
    recording(GameState_MenuState).m_requested = GameState_PlayState;
    m_app->synchronizedUpdate(0.01f);
    // Progress 0.5 puts the bar at 50, and as long as the step is not done the load state asks for
    // no switch.
    EXPECT_EQ(m_app->loadState()->loadingScreen().m_uProgressPosition, 50u);
    EXPECT_EQ(m_app->loadState()->getRequestedState(), GameState_None);
}

TEST_F(AppTest, RenderClearsInTheStateColourAndSkipsTheWorldWhileLoading)
{
    useRecordingStates();
    m_app->loadState()->setTarget(true, m_app->m_states[GameState_MenuState], nullptr);
    startIn(GameState_LoadState);
    m_app->render(0.01f);
    // No world frame is asked for while loading, but the screen is still cleared and presented;
    // that present is one of the two counted below.
    EXPECT_EQ(apptest::frameRenderer(*m_app).framesRequested(), 0u);
    ASSERT_EQ(m_platform.m_clears.size(), 1u);
    EXPECT_EQ(m_platform.m_clears[0], (Vec3f{1.0f, 1.0f, 1.0f}));

    startIn(GameState_MenuState);
    m_app->m_gameSettings->setInt("VerticalSync", 1);
    m_app->render(0.01f);
    EXPECT_EQ(apptest::frameRenderer(*m_app).framesRequested(), 1u);
    EXPECT_EQ(m_platform.m_clears.back(), (Vec3f{0.5f, 0.25f, 0.125f}));
    EXPECT_TRUE(apptest::frameRenderer(*m_app).settings().VerticalSync);
    EXPECT_EQ(m_platform.m_uPresents, 2u);

    // Without this manager render() does not present, so the count stays at 2.
    m_app->m_renderStateManager.reset();
    m_app->render(0.01f);
    EXPECT_EQ(m_platform.m_uPresents, 2u);
}

TEST_F(AppTest, JoinRequestsAreHonouredOnlyFromTheLocalUserForTheSenderInTheMenu)
{
    struct Case {
        int state;
        JoinRequest request;
        bool joins;
    };
    const std::string text = "-connect_steam_id 11 -friend_steam_id 11";
    // A join needs all of these: the request comes from the local user, the sender matches the id
    // in the text, both ids are there, and the menu is the current state. Each row after the first
    // breaks one of them.
    const Case cases[] = {
        {GameState_MenuState, {11, text, true}, true},
        {GameState_MenuState, {11, text, false}, false},
        {GameState_MenuState, {12, text, true}, false},
        {GameState_MenuState, {11, "-connect_steam_id 11", true}, false},
        {GameState_TileEditorState, {11, text, true}, false},
    };
    for (const Case& c : cases) {
        // A join stores the host's id here, so without the reset the next row would still see 11.
        m_app->m_startupParams = GameStartupParams{};
        m_app->switchState(c.state);
        m_app->onGameRichPresenceJoinRequested(c.request);
        auto* menu = dynamic_cast<MenuState*>(m_app->m_states[GameState_MenuState].get());
        EXPECT_EQ(menu->getRequestedState() == GameState_PlayState, c.joins) << c.request.connectText;
        EXPECT_EQ(m_app->m_startupParams.m_hostSteamId, c.joins ? 11u : 0u);
        // The same menu object serves all rows, so it must not carry a request into the next one.
        menu->leave();
    }
}

TEST_F(AppTest, PlatformWarningsPopUpExceptTheDuplicatedUpload)
{
    m_app->onSteamApiWarning(0, "info");
    m_app->onSteamApiWarning(1, "[S_API WARN] Cloud.ClientBeginFileUpload#1(): Duplicated Request\n");
    m_app->onSteamApiWarning(2, "bad");
    // The pop-up manager has not been updated, so pop-ups are still pending. Of the three messages
    // only the last makes one, though the first is logged as well.
    auto pending = apptest::popUps(*m_app).pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].title, "ERROR_MESSAGE");
    EXPECT_EQ(pending[0].text, "bad");
    EXPECT_TRUE(m_console.contains("STEAM: info"));
    EXPECT_TRUE(m_console.contains("STEAM: bad"));
}

}  // namespace
