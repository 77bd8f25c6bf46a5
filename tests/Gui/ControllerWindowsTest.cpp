// The settings windows of interactable parts: the conversions between their controls and their
// parts' values, and the windows themselves in a running GUI over the game's layouts, driven by
// clicks and keys as a player drives them.
#include <gtest/gtest.h>

#include <MyGUI.h>

#include <cmath>
#include <sstream>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Gui/StackPanel.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "game/Gui/GenericScrollbarBase.h"
#include "game/Gui/HudGui.h"
#include "game/Gui/LightControllerGui.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include <json/reader.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Gui/HornControllerGui.h"
#include "game/Gui/ToneControllerGui.h"
#include "game/Gui/LogicControllerGui.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "game/Gui/ParticlePreviewGui.h"
#include "game/Gui/SensorControllerGui.h"
#include "game/Gui/SequenceControllerGui.h"
#include "game/Gui/TimerControllerGui.h"
#include "game/Settings/GameSettings.h"

namespace {

// The bytes of a part's client state.
template <typename T>
std::vector<std::uint8_t> clientStateOf(const T& controller)
{
    // The part writes what it would send to the host, so after a click this shows the requested
    // value even though no answer has come.
    BitStream out;
    controller.writeClientState(out);
    const auto* bytes = static_cast<const std::uint8_t*>(out.getData());
    // The braces choose the vector's iterator-range constructor, since pointers do not convert to
    // bytes. The bytes are copied out before the stream goes out of scope.
    return {bytes, bytes + out.getNumberOfBytesUsed()};
}

// A value becomes the part's current one as the host's answer makes it.
template <typename T>
void setCurrent(T& controller, std::initializer_list<std::uint8_t> state)
{
    // The part's own reader consumes these raw bytes, so their order must match its format: {2, 1}
    // is 2 seconds and 1 tick for a timer, {50} is 50 percent for a light.
    BitStream in;
    for (const std::uint8_t byte : state) in.write(byte);
    in.resetReadPointer();
    controller.readClientState(in);
}

// A second has 40 ticks, so a tick is 25 ms: 2 s and 1 tick read "02." and "025", in total 2 x 40
// + 1 = 81 ticks. Seconds are padded to two digits and milliseconds to three.
TEST(TimerWindowLabels, SecondsMillisecondsAndTicks)
{
    const struct {
        std::uint32_t seconds, ticks;
        const char *s, *ms, *total;
    } cases[] = {
        {0, 0, "00.", "000", "0"},
        {2, 1, "02.", "025", "81"},
        {9, 39, "09.", "975", "399"},
        {10, 4, "10.", "100", "404"},
        // 40 ticks are the next whole second.
        {59, 40, "60.", "000", "2400"},
    };
    // In the last case 59 x 40 + 40 = 2400 ticks, which carries into "60." and "000" instead of
    // showing 1000 milliseconds.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s " + std::to_string(c.ticks) + " ticks");
        const TimerControllerGui::Labels labels = TimerControllerGui::labelsFor(c.seconds, c.ticks);
        EXPECT_EQ(labels.seconds, c.s);
        // labelsFor leaves the suffixes as language tags, so this test needs neither a running GUI
        // nor a loaded language.
        EXPECT_EQ(labels.milliseconds, std::string(c.ms) + "#{CONTROLLER_TIMER_SUFFIX_SECONDS}");
        EXPECT_EQ(labels.ticks, std::string(c.total) + " #{CONTROLLER_TIMER_SUFFIX_TICKS}");
    }
}

TEST(OneSliderConversions, PositionsAndFractionsForwardAndInverted)
{
    const struct {
        const char* what;
        float fraction;
        std::uint32_t steps;
        bool inverted;
        std::size_t position;
    } toPosition[] = {
        {"luminance 50 of 20 steps rounds half up", 0.5f, 20, false, 10},
        {"luminance 0", 0.0f, 20, false, 0},
        {"luminance 100", 1.0f, 20, false, 19},
        {"an engine of 5 gears in gear 4 starts at the top", 1.0f, 5, true, 0},
        {"in gear 0 at the end", 0.0f, 5, true, 4},
        {"a single step", 0.7f, 1, false, 0},
    };
    for (const auto& c : toPosition) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GenericScrollbarBase::positionForFraction(c.fraction, c.steps, c.inverted), c.position);
    }
    // Position 7 of the light asks for (int)(7/19 x 100 + 0.5) = 37 percent; position 1 of the
    // engine for gear 3.
    EXPECT_FLOAT_EQ(GenericScrollbarBase::fractionForPosition(7, 20, false) * 100.0f + 0.5f, 7.0f / 19.0f * 100.0f + 0.5f);
    EXPECT_EQ(static_cast<int>(GenericScrollbarBase::fractionForPosition(7, 20, false) * 100.0f + 0.5f), 37);
    // Inverted position 1 of 5 counts as 4 - 1 = 3 of 4, a fraction of 0.75; 0.75 x 4 + 0.5 = 3.5,
    // which floors to gear 3.
    EXPECT_EQ(std::floor(GenericScrollbarBase::fractionForPosition(1, 5, true) * 4.0f + 0.5f), 3.0f);
    EXPECT_EQ(GenericScrollbarBase::fractionForPosition(0, 1, false), 0.0f) << "one step divides by nothing";
}

// The windows in a GUI of 1280 x 720 over the game's own layouts.
class ControllerWindowsTest : public guitest::StartedGuiTest {
protected:
    ControllerWindowsTest() : StartedGuiTest(1280, 720) {}

    void SetUp() override
    {
        // A fatal failure in the base set-up ends this one here, and GoogleTest then skips the
        // test body, so no window is built over a GUI that did not start.
        ASSERT_NO_FATAL_FAILURE(StartedGuiTest::SetUp());
        m_frame = computeGuiFrame(m_width, m_height);
        // Only two keys mean anything to the windows here: E is the use key that closes them and A
        // the strafe key that steps a slider down. The second argument is ignored.
        m_services.keyAction = [](std::uint32_t key, std::uint32_t) { return key == 'E' ? EAction::Use : key == 'A' ? EAction::StrafeLeft : EAction::None; };
        // Windows report their opening and closing through this service, and m_guiOpen keeps the
        // last report for the timer test.
        m_services.setPlayerGuiOpen = [this](bool open) { m_guiOpen = open; };
    }

    void TearDown() override
    {
        // The windows are let go before the base class tears down the GUI in which their widgets
        // were built.
        m_windows.clear();
        StartedGuiTest::TearDown();
    }

    // Services a test needs, such as mouseButtonHeld, are set in m_services before this call,
    // since the window is constructed from them here. The returned reference stays valid until
    // TearDown, as m_windows shares ownership.
    template <typename Window>
    Window& make()
    {
        auto window = std::make_shared<Window>(m_services);
        window->initialize(m_frame);
        m_windows.push_back(window);
        return *window;
    }

    static void click(MyGUI::Widget* widget) { guitest::click(widget); }

    GuiFrame m_frame;
    SettingsWindowServices m_services;
    bool m_guiOpen = false;
    // The base type lets one test hold windows of different kinds, as the tone test does with its
    // plain and its drum window.
    std::vector<std::shared_ptr<ControllerGuiBase>> m_windows;
};

TEST_F(ControllerWindowsTest, TheGateWindowShowsItsModeAndAClickAsksForAnother)
{
    auto& window = make<LogicControllerGui>();
    ASSERT_NE(window.root(), nullptr);
    auto gate = std::make_shared<LogicController>(1);
    setCurrent(*gate, {4});
    // The dirty flag is the part's request to the host. It is cleared after the state is set so
    // that a flag seen later can only come from the window.
    gate->clearClientStateDirty();
    ASSERT_TRUE(window.tryOpen(gate));
    ASSERT_TRUE(window.isVisible());
    // Exactly one button may be selected, the one whose index in kModes equals the part's mode 4.
    for (std::size_t mode = 0; mode < LogicControllerGui::kModes.size(); ++mode) {
        auto* button = window.root()->findWidget(LogicControllerGui::kModes[mode].button)->castType<MyGUI::Button>();
        EXPECT_EQ(button->getStateSelected(), mode == 4) << LogicControllerGui::kModes[mode].button;
    }
    EXPECT_EQ(window.root()->findWidget("Description")->castType<MyGUI::EditBox>()->getCaption(),
              MyGUI::LanguageManager::getInstance().replaceTags("#{CONTROLLER_LOGIC_DESCRIPTION_NOR}"));
    // A row is the two inputs and the result. NOR is true only when both inputs are false, hence
    // "FFT" followed by two rows ending in F.
    EXPECT_EQ(window.shownTruthTable(), (std::array<std::string, 3>{"FFT", "TFF", "TTF"}));
    EXPECT_FALSE(gate->isClientStateDirty()) << "opening asks for nothing";

    // "Xor" is asked for at once; the mode already shown is asked for again.
    click(window.root()->findWidget("Xor"));
    EXPECT_TRUE(gate->isClientStateDirty());
    EXPECT_EQ(clientStateOf(*gate), std::vector<std::uint8_t>{2});
    // The button changes at the click, without waiting for the host to answer with the new mode.
    EXPECT_TRUE(window.root()->findWidget("Xor")->castType<MyGUI::Button>()->getStateSelected());
    gate->clearClientStateDirty();
    click(window.root()->findWidget("Xor"));
    EXPECT_TRUE(gate->isClientStateDirty());

    // The use key closes the window; its release is not the window's.
    EXPECT_FALSE(window.onKeyEvent(KeyEvent{1, 'E', 0}));
    // The event's first field is 0 for a press and 1 for a release, and the result tells whether
    // the window took the event.
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'E', 0}));
    EXPECT_FALSE(window.isVisible());
    gate->clearClientStateDirty();
    // Closing hides the window without destroying its widgets, so the button can still be found
    // and clicked; with no open part behind it the click must not reach the gate.
    click(window.root()->findWidget("Or"));
    EXPECT_FALSE(gate->isClientStateDirty()) << "a click on a closed window asks for nothing";
}

TEST_F(ControllerWindowsTest, TheTimerCommitsItsSlidersOnClosingChangedOrNot)
{
    auto& window = make<TimerControllerGui>();
    ASSERT_NE(window.root(), nullptr);
    auto timer = std::make_shared<TimerController>(1);
    setCurrent(*timer, {2, 1});
    timer->clearClientStateDirty();
    ASSERT_TRUE(window.tryOpen(timer));
    EXPECT_TRUE(m_guiOpen);
    // The sliders run backwards from their largest values, 59 seconds and 40 ticks: 2 seconds sits
    // at 59 - 2 = 57 and 1 tick at 40 - 1 = 39.
    auto* seconds = window.root()->findWidget("Seconds")->castType<MyGUI::ScrollBar>();
    auto* ticks = window.root()->findWidget("Ticks")->castType<MyGUI::ScrollBar>();
    EXPECT_EQ(seconds->getScrollPosition(), 57u) << "the sliders start at their largest value";
    EXPECT_EQ(ticks->getScrollPosition(), 39u);
    EXPECT_EQ(window.root()->findWidget("SecondsDisplay")->castType<MyGUI::TextBox>()->getCaption(), "02.");

    ASSERT_TRUE(window.close());
    EXPECT_FALSE(m_guiOpen);
    EXPECT_TRUE(timer->isClientStateDirty()) << "closing sends the delay unchanged";
    EXPECT_EQ(clientStateOf(*timer), (std::vector<std::uint8_t>{2, 1}));

    ASSERT_TRUE(window.tryOpen(timer));
    // setSliderValues takes seconds and ticks, not scroll positions. The labels are refreshed by
    // an explicit call, as no frame runs between the two.
    window.setSliderValues(59, 40);
    window.updateLabels();
    // Only the number and the space are compared, because the rest of the caption is the
    // translated suffix.
    EXPECT_EQ(window.root()->findWidget("TickDisplay")->castType<MyGUI::TextBox>()->getCaption().asUTF8().substr(0, 5), "2400 ");
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'E', 0}));
    // The carry into the next second exists in the labels alone: the part is sent 59 and 40 as
    // set, not 60 and 0.
    EXPECT_EQ(clientStateOf(*timer), (std::vector<std::uint8_t>{59, 40}));
}

TEST_F(ControllerWindowsTest, ASliderWindowKeepsItsPartsValueThroughAResize)
{
    auto& window = make<LightControllerGui>();
    ASSERT_NE(window.slider(), nullptr);
    auto light = std::make_shared<SpotLightController>(1);
    setCurrent(*light, {50});
    light->clearClientStateDirty();
    ASSERT_TRUE(window.tryOpen(light));
    // 50 percent of 20 steps is 0.5 x 19 = 9.5, rounded to position 10.
    EXPECT_EQ(window.sliderPosition(), 10u);

    // A key step applies at once; at position 0 it does nothing.
    window.setSliderPosition(3);
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'A', 0}));
    EXPECT_EQ(window.sliderPosition(), 2u);
    // One step down from 3 is position 2, and 2 / 19 x 100 + 0.5 = 11.03 is cut to 11 percent. It
    // is in the part's state while the window is still open.
    EXPECT_EQ(clientStateOf(*light), std::vector<std::uint8_t>{11});

    // The rebuilt window reads the part again instead of sending the layout's slider start.
    setCurrent(*light, {50});
    window.reload(computeGuiFrame(1024, 576));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOpenFor(light));
    EXPECT_EQ(window.sliderPosition(), 10u);
    ASSERT_TRUE(window.close());
    // Closing sends the slider's value, not the one the part had: 50 opens at position 10, and 10
    // / 19 x 100 + 0.5 = 53.13 is cut to 53.
    EXPECT_EQ(clientStateOf(*light), std::vector<std::uint8_t>{53}) << "position 10 of 19 is 53 percent";
}

TEST_F(ControllerWindowsTest, TheSensorAsksForDragsOnceReleasedAndTogglesFromItsCurrentValues)
{
    // The service captures this variable by reference, so the test lets go of the mouse simply by
    // setting it to false.
    bool mouseHeld = true;
    m_services.mouseButtonHeld = [&] { return mouseHeld; };
    auto& window = make<SensorControllerGui>();
    ASSERT_NE(window.slider(), nullptr);
    auto sensor = std::make_shared<SensorController>(1);
    // Plays the host's answer: sets the sensor's current values and clears the dirty flag, so that
    // later requests come from the window. The write order must match what readClientState reads.
    const auto current = [&](std::uint8_t range, bool buttonMode, bool colorMode, std::uint32_t colour) {
        BitStream in;
        // The range fills the top byte of a 32-bit word and the colour the lower 24 bits; range 10
        // without a colour is 0x0A000000. The mask keeps a colour's upper byte from spilling into
        // the range.
        in.write(std::uint32_t(range) << 24 | (colour & 0xFFFFFFu));
        in.write(buttonMode);
        in.write(false);
        in.write(colorMode);
        in.resetReadPointer();
        sensor->readClientState(in);
        sensor->clearClientStateDirty();
    };
    // Ranges count from 1 and positions from 0, so range r opens at position r - 1.
    const struct {
        std::uint8_t range;
        std::size_t position;
    } opened[] = {{1, 0}, {20, 19}, {10, 9}};
    for (const auto& c : opened) {
        current(c.range, false, false, 0);
        ASSERT_TRUE(window.tryOpen(sensor));
        EXPECT_EQ(window.sliderPosition(), c.position) << "range " << int(c.range);
        window.close();
    }

    current(1, false, false, 0);
    ASSERT_TRUE(window.tryOpen(sensor));
    // Position 9 stands for range 10 while the host's range is still 1; update() compares the two
    // and asks only once the mouse button is up.
    window.setSliderPosition(9);
    window.update();
    EXPECT_FALSE(sensor->isClientStateDirty()) << "nothing while the mouse button is held";
    mouseHeld = false;
    // Clearing the flag inside the loop shows that the second update asks anew, instead of leaving
    // the first request's flag standing.
    for (int i = 0; i < 2; ++i) {
        sensor->clearClientStateDirty();
        window.update();
        EXPECT_TRUE(sensor->isClientStateDirty()) << "asked for until the host's range arrives";
        EXPECT_EQ(sensor->getPendingSettings().range, 10);
    }
    // Once the host's range equals the slider's, update() has nothing left to ask for.
    current(10, false, false, 0);
    window.update();
    EXPECT_FALSE(sensor->isClientStateDirty());

    // Either arrow of the mode asks for button mode on a sensor in switch mode.
    window.toggleMode();
    EXPECT_TRUE(sensor->getPendingSettings().buttonMode);
    // The label shows the requested mode at once, although the host's value is still switch mode.
    EXPECT_EQ(window.root()->findWidget("Mode")->findWidget("Value")->castType<MyGUI::TextBox>()->getCaption(),
              MyGUI::LanguageManager::getInstance().replaceTags("#{CONTROLLER_SENSOR_MODE_BUTTON}"));
    window.toggleMode();
    EXPECT_TRUE(sensor->getPendingSettings().buttonMode) << "the host's value is negated, not the last request";

    // Colour mode on a sensor without a colour opens the picker; one press of the use key closes
    // the picker and the window, and the picked colour, being new, is asked for.
    window.toggleColorMode();
    EXPECT_TRUE(window.picker().isVisible());
    EXPECT_TRUE(window.root()->findWidget("SelectedColor")->getVisible());
    window.picker().selectColour(ColorPickerGui::kPalette[18]);
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'E', 0}));
    EXPECT_FALSE(window.picker().isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(sensor->getPendingSettings().color, ColorPickerGui::kPalette[18]);

    // Picking the sensor's own colour asks for nothing; the window's button closes the picker
    // first.
    current(10, false, true, ColorPickerGui::kPalette[18]);
    ASSERT_TRUE(window.tryOpen(sensor));
    window.showPicker();
    // close() returns false when it closed only the picker and leaves the window open; the second
    // call closes the window. The use key above did both in one press.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(sensor->isClientStateDirty());
    EXPECT_TRUE(window.close());
}

// A preview sound that keeps what the window asked of it.
class RecordedSound : public AudioEventInterface {
public:
    explicit RecordedSound(std::string name) : m_name(std::move(name)) {}
    void start() override { calls.push_back("start"); }
    void stop(bool fade) override { calls.push_back(fade ? "stop fading" : "stop"); }
    // Calls with empty bodies leave no entry, so the exact list compared in the tone test holds
    // only the calls that matter to it.
    void requestStop(bool) override {}
    bool isPlaying() const override { return false; }
    void release(bool) override { calls.push_back("release"); }
    void syncTimeline() override {}
    // Volume is kept in whole percent, and rounding stops a float just below 0.8 from reading as
    // 79.
    void setVolume(float volume) override { calls.push_back("volume " + std::to_string(int(std::lround(volume * 100)))); }
    void setParameterSmoothing(const std::string&, std::int32_t) override {}
    // std::to_string prints six decimals and four characters are kept, so 0.5 becomes "0.50".
    void setParameter(const std::string& name, float value) override { calls.push_back(name + " " + std::to_string(value).substr(0, 4)); }
    void set3DAttributes(const Vec3f&, const Vec3f&, const Vec3f&, const Vec3f&) override {}
    const std::string& getName() const override { return m_name; }
    std::string m_name;
    std::vector<std::string> calls;
};

TEST_F(ControllerWindowsTest, TheHornIsAskedAndHeardOnceTheDragIsLetGo)
{
    bool mouseHeld = true;
    std::vector<std::shared_ptr<RecordedSound>> sounds;
    m_services.mouseButtonHeld = [&] { return mouseHeld; };
    m_services.createSound = [&](const std::string& name) {
        sounds.push_back(std::make_shared<RecordedSound>(name));
        // The test and the window share the sound, so its calls can still be read after the window
        // has let go of it.
        return sounds.back();
    };
    auto& window = make<HornControllerGui>();
    auto horn = std::make_shared<HornController>(1);
    ASSERT_TRUE(window.tryOpen(horn));
    // 0.5 x (11 - 1) = 5, the middle of positions 0 to 10.
    EXPECT_EQ(window.sliderPosition(), 5u) << "the default pitch 0.5 of 11 steps";
    window.setSliderPosition(8);
    window.update();
    EXPECT_FALSE(horn->isClientStateDirty()) << "nothing while the button is held";
    mouseHeld = false;
    window.update();
    EXPECT_TRUE(horn->isClientStateDirty());
    horn->clearClientStateDirty();
    window.update();
    EXPECT_FALSE(horn->isClientStateDirty()) << "the same position again asks for nothing";
    // Without a sound of its own the horn has no preview; closing with the use key sends nothing.
    EXPECT_TRUE(sounds.empty());
    // The slider moves but no update() runs before the key closes the window, so the new pitch is
    // dropped. The timer and the light, in contrast, commit their sliders when closing.
    window.setSliderPosition(2);
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'E', 0}));
    EXPECT_FALSE(horn->isClientStateDirty());
}

TEST_F(ControllerWindowsTest, ATonesLayoutPicksItsWindowAndItsSoundsArePreviewedAsNotes)
{
    bool mouseHeld = false;
    std::vector<std::shared_ptr<RecordedSound>> sounds;
    m_services.mouseButtonHeld = [&] { return mouseHeld; };
    m_services.createSound = [&](const std::string& name) {
        sounds.push_back(std::make_shared<RecordedSound>(name));
        return sounds.back();
    };
    auto& plain = make<ToneControllerGui>();
    auto& drum = make<DrumToneControllerGui>();
    // The tone's own sounds carry their event names.
    controllerCreateAudioEventHook = [](const std::string& name) { return std::make_shared<RecordedSound>(name); };
    // Builds a tone with two sounds from JSON text. An empty layout name leaves the guiLayout key
    // out altogether, which gives a tone without a window.
    const auto toneWith = [](const char* layout) {
        auto tone = std::make_shared<ToneController>(1);
        Json::Value definition;
        std::string errors;
        std::istringstream text(std::string(R"({"audio": [{"event": "Tone A"}, {"event": "Tone B"}])") +
                                (layout[0] != 0 ? std::string(R"(, "guiLayout": ")") + layout + "\"" : std::string()) + "}");
        // EXPECT is used because the ASSERT macros return without a value, which a lambda that
        // returns the tone does not allow.
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &definition, &errors)) << errors;
        EXPECT_TRUE(tone->loadDefinition(definition));
        return tone;
    };
    auto drumTone = toneWith("ToneGui_Drum.layout");
    // Each window accepts only tones that name its own layout; a tone that names none is refused
    // by both.
    EXPECT_FALSE(plain.tryOpen(drumTone));
    EXPECT_FALSE(plain.tryOpen(toneWith("")));
    EXPECT_FALSE(drum.tryOpen(toneWith("")));
    ASSERT_TRUE(drum.tryOpen(drumTone));
    drum.close();

    auto tone = toneWith("ToneGui.layout");
    resetAudioHooks();
    ASSERT_TRUE(plain.tryOpen(tone));
    ASSERT_NE(plain.volumeSlider(), nullptr);
    // The volume is asked for on each update until the host's value is the slider's.
    plain.volumeSlider()->setScrollPosition(80);
    plain.update();
    EXPECT_TRUE(tone->isClientStateDirty());
    // The first byte of the state is the index of the chosen sound, so a volume request carries
    // the current sound along unchanged.
    EXPECT_EQ(clientStateOf(*tone)[0], 0) << "the sound stays";
    // The sound already chosen asks for nothing; the other one is asked for, pitch and volume in
    // the same state, and heard as a released note.
    tone->clearClientStateDirty();
    plain.onModeClick(0);
    EXPECT_FALSE(tone->isClientStateDirty());
    plain.onModeClick(1);
    EXPECT_TRUE(tone->isClientStateDirty());
    const std::vector<std::uint8_t> state = clientStateOf(*tone);
    // Six bytes: the sound's index first and the volume last. The size is asserted before
    // indexing, so a shorter state ends the test instead of being read past its end.
    ASSERT_EQ(state.size(), 6u);
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(state[5], 80);
    // One preview in all: neither the volume change nor the click on the sound already chosen
    // created any.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->getName(), "Tone B");
    // Pitch and volume are set before the start, so the note does not begin with other values. The
    // fading stop follows at once because the mouse button is not held.
    EXPECT_EQ(sounds[0]->calls, (std::vector<std::string>{"pitch 0.50", "volume 80", "start", "stop fading"}));
    plain.close();
    EXPECT_EQ(sounds[0]->calls.back(), "release") << "closing lets go of the preview";
}

TEST_F(ControllerWindowsTest, TheSequenceSendsItsEditedRowsOnlyOnClosing)
{
    // Shift stays up for the whole test, so the drag below moves in coarse steps.
    bool shift = false;
    m_services.shiftHeld = [&] { return shift; };
    auto& window = make<SequenceControllerGui>();
    ASSERT_NE(window.root(), nullptr);
    auto sequence = std::make_shared<SequenceController>(1);
    auto piston = std::make_shared<PistonController>(2);
    sequence->setSelf(sequence);
    piston->setSelf(piston);

    // No connection: the note shows, and closing still sends the mode and the time.
    ASSERT_TRUE(window.tryOpen(sequence));
    EXPECT_TRUE(window.root()->findWidget("NoConnections")->getVisible());
    // Both slider positions in this test fit half-second steps counted from the far end: (10 - 8)
    // / 2 = 1 second here and (10 - 3) / 2 = 3.5 seconds for position 3 below.
    EXPECT_EQ(window.frameTimeSlider()->getScrollPosition(), 8u) << "one second a frame";
    window.onLoopClick();
    ASSERT_TRUE(window.close());
    EXPECT_TRUE(sequence->isClientStateDirty());
    EXPECT_EQ(sequence->getEditBuffer().playMode, 2);
    EXPECT_FLOAT_EQ(sequence->getEditBuffer().timePerFrame, 1.0f);

    ASSERT_TRUE(sequence->connectController(piston));
    // The first close left the sequence dirty, so the flag is cleared before the test can claim
    // that editing rows sends nothing.
    sequence->clearClientStateDirty();
    ASSERT_TRUE(window.tryOpen(sequence));
    EXPECT_FALSE(window.root()->findWidget("NoConnections")->getVisible());
    ASSERT_EQ(window.rows().size(), 1u);
    // A coarse drag of two steps on frame 3 follows the mouse in the later frames, and is kept at
    // the release; nothing is sent before the window closes.
    window.pressCell(0, 3, 100);
    window.releaseDrag(170);
    EXPECT_EQ(window.rows()[0].frames, (std::vector<std::int32_t>{0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(window.cellText(0, 3), "2");
    EXPECT_FALSE(sequence->isClientStateDirty());
    window.frameTimeSlider()->setScrollPosition(3);
    EXPECT_TRUE(window.onKeyEvent(KeyEvent{0, 'E', 0}));
    EXPECT_TRUE(sequence->isClientStateDirty());
    EXPECT_FLOAT_EQ(sequence->getEditBuffer().timePerFrame, 3.5f);
    // The edited rows are keyed by controller id, and 2 is the piston's. The count is asserted
    // first because at() throws on a missing key.
    ASSERT_EQ(sequence->getEditBuffer().controllerFrames.count(2), 1u);
    EXPECT_EQ(sequence->getEditBuffer().controllerFrames.at(2)[10], 2);
}

TEST_F(ControllerWindowsTest, TheWheelScrollsTheSequencesRowsAndTheScrollBarFollows)
{
    auto& window = make<SequenceControllerGui>();
    ASSERT_NE(window.root(), nullptr);
    auto sequence = std::make_shared<SequenceController>(1);
    sequence->setSelf(sequence);
    std::vector<std::shared_ptr<PistonController>> pistons;
    // Ids 2 to 13 make twelve pistons, and id 1 is the sequence itself. The vector keeps them
    // alive for the whole test.
    for (std::int32_t id = 2; id < 14; ++id) {
        pistons.push_back(std::make_shared<PistonController>(id));
        pistons.back()->setSelf(pistons.back());
        ASSERT_TRUE(sequence->connectController(pistons.back()));
    }
    ASSERT_TRUE(window.tryOpen(sequence));
    ASSERT_EQ(window.rows().size(), 12u);
    ASSERT_TRUE(window.jointScroll()->getVisible()) << "twelve rows reach past the list";
    // MyGUI scroll positions run from 0 to range - 1, which is why the end of the list is checked
    // as range - 1 below.
    const std::size_t range = window.jointScroll()->getScrollRange();

    // Down two turns: the list moves two rows and the bar follows at the next frame.
    window.scrollRows(-1);
    window.scrollRows(-1);
    const int scrolled = window.rowsList()->getViewOffset().top;
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(window.jointScroll()->getScrollPosition(), 0u) << "the bar moves in the frame's pre-render";
    window.preRender(0.0f);
    // One unit of the bar equals one pixel of the list's offset, so the two numbers can be
    // compared directly.
    EXPECT_EQ(window.jointScroll()->getScrollPosition(), static_cast<std::size_t>(scrolled));
    // Far past the end it stops at the last row; up again it stops at the top.
    for (int i = 0; i < 40; ++i) window.scrollRows(-1);
    window.preRender(0.0f);
    EXPECT_EQ(window.jointScroll()->getScrollPosition(), range - 1);
    for (int i = 0; i < 40; ++i) window.scrollRows(1);
    window.preRender(0.0f);
    EXPECT_EQ(window.jointScroll()->getScrollPosition(), 0u);
    EXPECT_EQ(window.rowsList()->getViewOffset().top, 0);
    // And the other way: the bar moved by the mouse scrolls the list.
    window.jointScroll()->eventScrollChangePosition(window.jointScroll(), 130);
    EXPECT_EQ(window.rowsList()->getViewOffset().top, 130);
    EXPECT_TRUE(window.close());
}

TEST_F(ControllerWindowsTest, TheParticleListMarksThePartsSystemAndAcceptsAnother)
{
    std::vector<ParticlePreviewGui::Entry> entries = {{"Smoke", "$GAME_DATA/Particles/Smoke.json"},
                                                      {"preview", "$GAME_DATA/Particles/preview.json"},
                                                      {"Sparks", "$GAME_DATA/Particles/Sparks.json"}};
    // make() passes only the services, so this window is built here and handed to m_windows for
    // TearDown. The list comes through a callback that captures `entries` by reference, so a
    // change shows at the next tryOpen().
    auto window = std::make_shared<ParticlePreviewGui>(m_services, [&] { return entries; });
    window->initialize(m_frame);
    m_windows.push_back(window);
    ASSERT_NE(window->list(), nullptr);
    auto preview = std::make_shared<ParticlePreviewController>(1);
    // The part is asked for its effect by name, and the window finds the matching row from it,
    // here index 1.
    preview->requestEffect("preview");
    preview->clearClientStateDirty();
    ASSERT_TRUE(window->tryOpen(preview));
    ASSERT_EQ(window->list()->getItemCount(), 3u);
    EXPECT_EQ(window->list()->getItemNameAt(0), "Smoke - $GAME_DATA/Particles/Smoke.json");
    EXPECT_EQ(window->list()->getIndexSelected(), 1u) << "the part's own system is marked";

    window->onListAccept(1);
    EXPECT_FALSE(preview->isClientStateDirty()) << "the system already asked for";
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(window->tryOpen(preview));
    // The list changed since it was shown: an index it no longer has asks for nothing.
    window->onListAccept(7);
    EXPECT_FALSE(preview->isClientStateDirty());
    ASSERT_TRUE(window->tryOpen(preview));
    window->onListAccept(2);
    EXPECT_TRUE(preview->isClientStateDirty());
    EXPECT_EQ(preview->getRequestedEffectName(), "Sparks");

    // An empty list still opens and closes normally, only without rows.
    entries.clear();
    ASSERT_TRUE(window->tryOpen(preview));
    EXPECT_EQ(window->list()->getItemCount(), 0u);
    EXPECT_TRUE(window->close());
}

TEST_F(ControllerWindowsTest, TheHudShowsThePromptsIconAndLineAndTheRing)
{
    InteractionTarget target;
    target.hit = true;
    target.hitType = 4;
    target.hasController = target.controllerInteractable = true;
    target.controllerType = ControllerType_Logic;
    HudGui::Services services;
    // The lambda copies the local `target` at each call, so the test changes what the player looks
    // at by editing that variable between frames.
    services.gatherTarget = [&](InteractionTarget& t) {
        t = target;
        return true;
    };
    // Every action is bound to "E" here, which is where the "[E]" in the prompt comes from.
    services.bindingOf = [](EAction) { return std::string("E"); };
    HudGui hud(services);
    hud.initialize(m_frame);
    ASSERT_NE(hud.interactionRoot(), nullptr);
    ASSERT_NE(hud.alert(), nullptr);
    EXPECT_FALSE(hud.interactionRoot()->getVisible()) << "hidden until the first frame is drawn";
    // One frame in the order the HUD is driven: an update on either side of synchronize(), then
    // preRender(), whose flag allows the prompt. A change made before a call shows in the widgets
    // when that call returns.
    const auto frame = [&](bool show) {
        hud.synchronizedUpdate(0.016f);
        hud.synchronize();
        hud.synchronizedUpdate(0.016f);
        hud.preRender(show);
    };
    frame(true);
    EXPECT_TRUE(hud.interactionRoot()->getVisible());
    EXPECT_TRUE(hud.interactionIcon()->getVisible());
    // The line is a paragraph of words: "Press", "[E]", "to", "use".
    auto* binding = hud.interactionRoot()->findWidget("Binding")->castType<MyGUI::HyperTextBox>();
    ASSERT_NE(binding->getStackPanel(), nullptr);
    ASSERT_EQ(binding->getStackPanel()->getChildCount(), 1u);
    MyGUI::Widget* paragraph = binding->getStackPanel()->getChildAt(0);
    std::string words;
    // castType(false) gives null for a child that is not a text box instead of throwing. The "|"
    // keeps the words apart in the failure message.
    for (std::size_t i = 0; i < paragraph->getChildCount(); ++i)
        if (auto* word = paragraph->getChildAt(i)->castType<MyGUI::TextBox>(false)) words += word->getCaption().asUTF8() + "|";
    EXPECT_NE(words.find("[E]"), std::string::npos) << words;
    EXPECT_FALSE(hud.feedback()->getVisible());

    // The ring shows while its writer writes, and goes with the first frame it does not.
    hud.m_fFeedbackNext = 0.5f;
    frame(true);
    EXPECT_TRUE(hud.feedback()->getVisible());
    frame(true);
    EXPECT_FALSE(hud.feedback()->getVisible());

    // A seated player sees no prompt; a part's alert reaches the HUD through the hook.
    target.controllerType = ControllerType_Light;
    frame(false);
    EXPECT_FALSE(hud.interactionRoot()->getVisible());
    EXPECT_FALSE(hud.interactionIcon()->getVisible());
    controllerAlertHook("#{ALERT_ENGINE_NOT_CONNECTED}", 4.0f);
    frame(true);
    EXPECT_EQ(hud.alert()->getCaption(), MyGUI::LanguageManager::getInstance().replaceTags("#{ALERT_ENGINE_NOT_CONNECTED}"));
    // The alert was raised for 4 seconds and one frame spends only 2 x 0.016 s, so it is still
    // fully opaque.
    EXPECT_FLOAT_EQ(hud.alert()->getAlpha(), 1.0f);

    // A resize keeps what the HUD shows; the end of the session lets go of the hook.
    hud.onResize(computeGuiFrame(1024, 576));
    // shownAlertText() gives the raw language tag, while the caption above holds its translation.
    EXPECT_EQ(hud.shownAlertText(), "#{ALERT_ENGINE_NOT_CONNECTED}");
    hud.destroy();
    // The hook can still be called after destroy(). A different text is sent so that the unchanged
    // one below proves it no longer reaches this HUD.
    controllerAlertHook("#{ALERT_BUTTON_NOT_CONNECTED}", 4.0f);
    hud.synchronize();
    EXPECT_EQ(hud.shownAlertText(), "#{ALERT_ENGINE_NOT_CONNECTED}");
}

}  // namespace
