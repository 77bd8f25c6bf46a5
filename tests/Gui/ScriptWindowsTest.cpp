// Windows that client scripts load from layouts, through the script GUI queue and the GUI
// manager's registries over a running GUI: script calls are answered at once and carried out at
// the next frame, widget events queue the bound methods in order, and a window's end releases its
// widgets children first and leaves both registries empty.
#include <gtest/gtest.h>

#include <MyGUI.h>

#include <string>
#include <vector>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/ScriptGuiQueue.h"
#include "game/Settings/GameSettings.h"

namespace {

// The fixture's keyAction maps this code to EAction::Use and every other code, Escape's included,
// to EAction::None.
constexpr std::uint32_t kScriptWindowUseKey = 69;
constexpr std::uint32_t kScriptWindowEscapeKey = 27;

// Press lies directly in Panel while Label lies one level deeper, inside Inner. The tests need
// both depths to tell a search below one widget from a search of the whole window, and to see in
// which order parents and children end.
constexpr const char* kScriptWindowLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<MyGUI type="Layout" version="3.2.0">
    <Widget type="Widget" skin="PanelSkin" position="40 40 400 240" name="Panel">
        <Widget type="Button" skin="Button" position="20 20 160 40" name="Press">
            <Property key="Caption" value="Press me"/>
        </Widget>
        <Widget type="Widget" skin="PanelEmpty" position="20 80 300 100" name="Inner">
            <Widget type="TextBox" skin="TextBox" position="0 0 300 30" name="Label">
                <Property key="Caption" value="Label"/>
            </Widget>
        </Widget>
    </Widget>
</MyGUI>
)";

// Runs a GuiManager over a started 1280 by 720 GUI with layouts written to a temporary data
// folder. Script methods are not executed but noted in m_ran, so a test compares names and order.
class ScriptWindowsTest : public guitest::StartedGuiTest {
protected:
    ScriptWindowsTest() : StartedGuiTest(1280, 720) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        // A failed ASSERT in the base SetUp() leaves only that function, so the failure has to be
        // asked for here before anything is built on a GUI that did not start.
        if (HasFatalFailure()) return;
        m_data.writeFile("Gui/Layouts/ScriptWindow.layout", kScriptWindowLayout);
        m_data.writeFile("Gui/Layouts/Empty.layout", "<MyGUI type=\"Layout\"/>");
        // Lies one folder above the layout folder: a real file that a script can reach only when
        // its content folder is given as Gui.
        m_data.writeFile("Gui/Secret.layout", kScriptWindowLayout);

        GuiManager::Services services;
        services.keyAction = [](std::uint32_t key, std::uint32_t) {
            return key == kScriptWindowUseKey ? EAction::Use : EAction::None;
        };
        services.viewSize = [](std::int32_t& w, std::int32_t& h) {
            w = 1280;
            h = 720;
        };
        services.scriptLayoutFolders = {m_data.gameData() + "/Gui/Layouts"};
        // A method bound as "client_onPress" with script reference 7 is noted as
        // "client_onPress@7".
        services.runScriptCallback = [this](const std::string& callback, std::int32_t scriptRef) {
            m_ran.push_back(callback + "@" + std::to_string(scriptRef));
        };
        m_manager = std::make_unique<GuiManager>(GuiManager::Windows{}, std::move(services));
        m_manager->initialize();
    }
    // The manager goes before the GUI it works on, which the base class takes down last. It can be
    // null already, when SetUp() stopped early or a test has released it itself.
    void TearDown() override
    {
        if (m_manager) m_manager->cleanUp();
        m_manager.reset();
        resetControllerGuiHooks();
        StartedGuiTest::TearDown();
    }

    ScriptGuiQueue& scripts() { return m_manager->scriptGui(); }
    // One call builds a loaded window and runs the methods that earlier clicks queued. After
    // destroyWidget() the tests take two before they look at callbacks and registries.
    void frame()
    {
        m_manager->synchronizedUpdate(0.016f);
        m_manager->preRender(0.016f);
        m_manager->synchronize();
    }
    // Clicks the middle of the widget: a 160 by 40 button with its corner at 60, 60 is hit at 140,
    // 80. The move comes first because MyGUI sends a press to the widget under the pointer, and
    // the click itself is raised on release.
    void click(MyGUI::Widget* widget)
    {
        const MyGUI::IntCoord rect = widget->getAbsoluteCoord();
        GuiInputSink sink = makeGuiInputSink();
        const int x = rect.left + rect.width / 2;
        const int y = rect.top + rect.height / 2;
        sink.mouseMove(x, y, 0);
        sink.mousePress(x, y, 0);
        sink.mouseRelease(x, y, 0);
    }
    // Returns whether the press was taken; the answer to the release is dropped. The release is
    // sent so that the key does not stay down for the next call.
    bool key(std::uint32_t code)
    {
        KeyEvent press{0u, code, 0u};
        const bool taken = m_manager->onKeyEvent(&press);
        KeyEvent release{1u, code, 0u};
        m_manager->onKeyEvent(&release);
        return taken;
    }

    std::unique_ptr<GuiManager> m_manager;
    std::vector<std::string> m_ran;
};

TEST_F(ScriptWindowsTest, LayoutNamesOutsideTheLayoutFoldersAreRefused)
{
    // Each of these loads answers 0 at once, without a frame. Empty.layout is a file that exists
    // but holds no widget. The load after the loop gets id 1, so refused names use up no id.
    for (const char* name : {"../Secret.layout", "Layouts/ScriptWindow.layout", "/tmp/ScriptWindow.layout",
                             "..", "", "Missing.layout", "Empty.layout"})
        EXPECT_EQ(scripts().loadWindow(name, false, ""), 0u) << name;
    // A content's own folder is searched first; another folder's files stay out of reach.
    EXPECT_EQ(scripts().loadWindow("Secret.layout", false, m_data.gameData() + "/Gui"), 1u);
    frame();
    EXPECT_EQ(m_manager->luaGuis().size(), 1u);
}

TEST_F(ScriptWindowsTest, AClickRunsTheBoundMethodAndACaptionSetByTheScriptIsShown)
{
    // The id is handed out before any MyGUI widget exists; the script works with ids alone, and
    // the frame later ties them to real widgets.
    const std::uint32_t root = scripts().loadWindow("ScriptWindow.layout", false, "");
    ASSERT_NE(root, 0u);
    // Before the frame has built anything the script can already find and bind.
    const std::uint32_t button = scripts().findWidget(root, "Press");
    ASSERT_NE(button, 0u);
    EXPECT_EQ(scripts().findWidget(root, "Press"), button) << "a widget found twice is one widget";
    EXPECT_EQ(scripts().findWidget(root, "Nothing"), 0u);
    EXPECT_EQ(scripts().getTypeName(button), "Button");
    EXPECT_TRUE(scripts().bind(button, ScriptWidgetEvent::Click, 7, "client_onPress"));
    // A second binding on the same event is added to the first and does not replace it; both run,
    // in the order they were bound.
    EXPECT_TRUE(scripts().bind(button, ScriptWidgetEvent::Click, 7, "client_onPressAgain"));
    EXPECT_FALSE(scripts().bind(button, ScriptWidgetEvent::SliderChange, 7, "client_onSlide")) << "no scroll bar";
    scripts().setVisible(root, true);
    EXPECT_TRUE(m_manager->luaGuis().empty()) << "nothing is built off the main thread";
    frame();

    ASSERT_EQ(m_manager->luaGuis().size(), 1u);
    EXPECT_TRUE(m_manager->luaGuis()[0]->isVisible());
    EXPECT_TRUE(m_manager->isWindowOpen()) << "a shown script window holds the pointer";
    // The id the script received before the frame now leads to the real widget, here the button
    // named Press.
    MyGUI::Widget* pressWidget = m_manager->findLuaWidget(button)->widget();
    ASSERT_NE(pressWidget, nullptr);
    EXPECT_EQ(pressWidget->getName(), "Press");
    click(pressWidget);
    EXPECT_TRUE(m_ran.empty()) << "methods run in the script phase, not in the click";
    frame();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"client_onPress@7", "client_onPressAgain@7"}));

    // The new caption lives in two places for a while: the queue answers with it at once, while
    // the MyGUI widget takes it over in the next frame.
    EXPECT_TRUE(scripts().setCaption(button, "Pressed"));
    std::string caption;
    ASSERT_TRUE(scripts().getCaption(button, caption));
    EXPECT_EQ(caption, "Pressed") << "the script reads back what it set at once";
    frame();
    // A MyGUI button is derived from TextBox, so the cast holds for Press.
    EXPECT_EQ(pressWidget->castType<MyGUI::TextBox>()->getCaption().asUTF8(), "Pressed");
    EXPECT_FALSE(scripts().getCaption(root, caption)) << "a plain widget has no caption";
    EXPECT_FALSE(scripts().setCaption(root, "x"));
}

// The callbacks are bound from the root downwards, so an order that followed the bindings would
// name the root first; the expected one names it last.
TEST_F(ScriptWindowsTest, DestroyingAWindowReleasesItsWidgetsChildrenFirstAndEmptiesBothRegistries)
{
    const std::uint32_t root = scripts().loadWindow("ScriptWindow.layout", false, "");
    const std::uint32_t inner = scripts().findWidget(root, "Inner");
    const std::uint32_t label = scripts().findWidget(inner, "Label");
    EXPECT_EQ(scripts().findWidget(inner, "Press"), 0u) << "only below the widget asked";
    const std::uint32_t press = scripts().findWidget(root, "Press");
    scripts().bind(root, ScriptWidgetEvent::Destroy, 1, "root");
    scripts().bind(inner, ScriptWidgetEvent::Destroy, 1, "inner");
    scripts().bind(label, ScriptWidgetEvent::Destroy, 1, "label");
    scripts().bind(press, ScriptWidgetEvent::Destroy, 1, "press");
    frame();
    // The root and the three widgets looked up below it.
    ASSERT_EQ(m_manager->luaWidgetCount(), 4u);

    // A child goes alone: its window stays.
    scripts().destroyWidget(label);
    EXPECT_FALSE(scripts().exists(label)) << "gone for the script at once";
    frame();
    frame();
    EXPECT_EQ(m_ran, std::vector<std::string>{"label@1"});
    EXPECT_EQ(m_manager->luaGuis().size(), 1u);
    EXPECT_EQ(m_manager->luaWidgetCount(), 3u);
    // Looked for in the window itself: the session's own windows have rows named "Label" too.
    EXPECT_EQ(m_manager->luaGuis().front()->root()->findWidget("Label"), nullptr);

    // Removes label's entry, so the next comparison sees just what the end of the window adds.
    m_ran.clear();
    scripts().destroyWidget(root);
    EXPECT_FALSE(scripts().exists(root));
    EXPECT_FALSE(scripts().exists(press)) << "the whole window is gone for the script";
    frame();
    frame();
    // Label is absent because it ended before, with its window still open; a widget's Destroy
    // callback runs once.
    EXPECT_EQ(m_ran, (std::vector<std::string>{"press@1", "inner@1", "root@1"}));
    EXPECT_TRUE(m_manager->luaGuis().empty());
    EXPECT_EQ(m_manager->luaWidgetCount(), 0u);
    // The false keeps MyGUI from throwing when the name is not found, so the null result can be
    // compared.
    EXPECT_EQ(MyGUI::Gui::getInstance().findWidgetT("Panel", false), nullptr);

    // Ids keep growing across windows.
    const std::uint32_t next = scripts().loadWindow("ScriptWindow.layout", false, "");
    // Press had the highest id given out so far. Since the new window starts above it, an id that
    // a script still holds from the old window cannot name a widget of the new one.
    EXPECT_GT(next, press);
    EXPECT_GT(scripts().findWidget(next, "Press"), next);
}

// The windows are handled one after the other in load order: the first gets its resize and its
// destroy before the second gets its resize. Scripts have to load their windows again afterwards.
TEST_F(ScriptWindowsTest, AResizeEndsEveryWindowEachAfterItsResizeCallbacks)
{
    const std::uint32_t first = scripts().loadWindow("ScriptWindow.layout", false, "");
    const std::uint32_t second = scripts().loadWindow("ScriptWindow.layout", false, "");
    scripts().bind(first, ScriptWidgetEvent::Resize, 1, "resize1");
    scripts().bind(first, ScriptWidgetEvent::Destroy, 1, "destroy1");
    scripts().bind(second, ScriptWidgetEvent::Resize, 2, "resize2");
    scripts().bind(second, ScriptWidgetEvent::Destroy, 2, "destroy2");
    // Builds both windows first, so that the resize meets windows that exist.
    frame();
    m_manager->onResize(1024, 600);
    frame();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"resize1@1", "destroy1@1", "resize2@2", "destroy2@2"}));
    EXPECT_TRUE(m_manager->luaGuis().empty());
    EXPECT_EQ(m_manager->luaWidgetCount(), 0u);
    EXPECT_FALSE(scripts().exists(first));
    EXPECT_FALSE(scripts().exists(second));
}

TEST_F(ScriptWindowsTest, ClosingFiresTheVisibleWidgetsCloseCallbacks)
{
    const std::uint32_t plain = scripts().loadWindow("ScriptWindow.layout", false, "");
    // The second argument, true, is what lets the Use key close this window; the plain one is
    // loaded with false and stays open.
    const std::uint32_t onUse = scripts().loadWindow("ScriptWindow.layout", true, "");
    const std::uint32_t shown = scripts().findWidget(onUse, "Press");
    const std::uint32_t hidden = scripts().findWidget(onUse, "Label");
    scripts().bind(shown, ScriptWidgetEvent::Close, 3, "shown");
    scripts().bind(hidden, ScriptWidgetEvent::Close, 3, "hidden");
    // Hides one widget inside a window that is itself shown. Its Close callback must then stay
    // silent, which is why "hidden" is missing from m_ran below.
    scripts().setVisible(hidden, false);
    scripts().setVisible(plain, true);
    scripts().setVisible(onUse, true);
    frame();

    // Escape alone leaves script windows open; Use closes the close-on-use one and is taken.
    key(kScriptWindowEscapeKey);
    frame();
    EXPECT_TRUE(scripts().isVisible(plain));
    EXPECT_TRUE(scripts().isVisible(onUse));
    EXPECT_TRUE(key(kScriptWindowUseKey));
    frame();
    EXPECT_EQ(m_ran, std::vector<std::string>{"shown@3"});
    EXPECT_FALSE(scripts().isVisible(onUse));
    EXPECT_TRUE(scripts().isVisible(plain));
    EXPECT_TRUE(m_manager->isWindowOpen());
    // The last shown script window goes, and with it the reason to hold the pointer.
    scripts().setVisible(plain, false);
    frame();
    EXPECT_FALSE(m_manager->isWindowOpen());
}

TEST_F(ScriptWindowsTest, CleanUpReleasesWindowsWithoutCallbacks)
{
    const std::uint32_t root = scripts().loadWindow("ScriptWindow.layout", false, "");
    scripts().bind(root, ScriptWidgetEvent::Destroy, 1, "destroy");
    frame();
    int asserts = 0;
    auto previous = assertHook;
    // Counts asserts raised while cleanUp() releases a window that is still open. The hook refers
    // to a local variable, so the previous one is put back straight after the call.
    assertHook = [&](const char*, const char*, int) { ++asserts; };
    m_manager->cleanUp();
    assertHook = previous;
    EXPECT_EQ(asserts, 0);
    EXPECT_TRUE(m_manager->luaGuis().empty());
    EXPECT_EQ(m_manager->luaWidgetCount(), 0u);
    EXPECT_EQ(g_vorlixScriptGui, nullptr);
    // Destroys the manager before m_ran is checked, so that a callback run by the destructor would
    // be seen too. TearDown() copes with the empty pointer.
    m_manager.reset();
    EXPECT_TRUE(m_ran.empty());
}

}  // namespace
