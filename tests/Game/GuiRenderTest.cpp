// The GUI drawn through our GL platform: layouts, text and textures, read back from the GPU.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <MyGUI.h>

#include "GuiTestSupport.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/GuiLoadingScreen.h"
#include "game/Gui/GuiPopUpManager.h"
#include "game/Gui/InGameConsole.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Services/PopUpManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "game/Gui/GuiSystem.h"
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
#include "VorlixCommon/Gui/Platform/GuiPlatform.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"
#include "VorlixCommon/Gui/Platform/GuiTexture.h"
#include "game/Settings/GameSettings.h"
#include "platform/gpu/FrameCapture.h"

namespace {

using guitest::GuiDataFolder;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

class GuiRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gpu = guitest::makeContext(kWidth, kHeight);
        ASSERT_TRUE(m_gpu);
        m_gui = std::make_unique<GuiSystem>(guitest::guiServices(m_data, m_settings));
        ASSERT_TRUE(m_gui->startGui(kWidth, kHeight));
    }

    void TearDown() override
    {
        m_gui.reset();
        m_gpu.reset();
    }

    // Clears to the given colour, draws the GUI over it and reads the frame back (row 0 on top).
    platform::gpu::Image drawFrame(float red, float green, float blue)
    {
        m_gpu->showFrame(*m_gui, red, green, blue);
        platform::gpu::Image frame;
        EXPECT_TRUE(platform::gpu::readFramebuffer(m_gpu->getFramebuffer(), kWidth, kHeight, frame));
        if (const char* keep = std::getenv("VORLIX_GUI_SCREENSHOT")) platform::gpu::savePng(frame, keep);
        return frame;
    }

    GuiDataFolder m_data;
    GameSettings m_settings;
    std::unique_ptr<guitest::TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_gui;
};

// Pixels in the rectangle whose colour is not `background` (per channel within a small tolerance).
int countOtherPixels(const platform::gpu::Image& frame, const MyGUI::IntCoord& rect, const std::uint8_t* background)
{
    int count = 0;
    for (int y = std::max(0, rect.top); y < std::min(frame.height, rect.top + rect.height); ++y) {
        for (int x = std::max(0, rect.left); x < std::min(frame.width, rect.left + rect.width); ++x) {
            const std::uint8_t* pixel = frame.pixel(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(int(pixel[channel]) - int(background[channel])) > 8) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

TEST_F(GuiRenderTest, StartScreenTextIsDrawnInItsWidgetsRectangle)
{
    MyGUI::VectorWidgetPtr roots = MyGUI::LayoutManager::getInstance().loadLayout("StartScreen.layout");
    ASSERT_EQ(roots.size(), 1u);
    auto* title = MyGUI::Gui::getInstance().findWidget<MyGUI::TextBox>("StartScreenTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getCaption().asUTF8(), "Vandrel") << "the tag is replaced by its English text";

    platform::gpu::Image frame = drawFrame(1.0f, 0.0f, 1.0f);

    // The panel covers the magenta clear colour everywhere with its own dark colour.
    const std::uint8_t* panel = frame.pixel(4, 4);
    EXPECT_LT(panel[0], 40);
    EXPECT_LT(panel[1], 40);
    EXPECT_LT(panel[2], 50);
    EXPECT_EQ(countOtherPixels(frame, MyGUI::IntCoord(0, 0, kWidth, kHeight / 3), panel), 0)
        << "nothing is drawn in the top third (a frame upside down would put the text there)";

    MyGUI::IntCoord titleRect = title->getAbsoluteCoord();
    MyGUI::IntSize textSize = title->getTextSize();
    EXPECT_GT(textSize.width, 40);
    int textPixels = countOtherPixels(frame, titleRect, panel);
    EXPECT_GT(textPixels, 100) << "the title's glyphs are drawn";
    EXPECT_LT(textPixels, titleRect.width * titleRect.height / 2) << "as glyphs, not as a filled box";

    // The text is centred: its ink lies in the middle of the rectangle, not at its left edge.
    MyGUI::IntCoord leftStrip(titleRect.left, titleRect.top, (titleRect.width - textSize.width) / 2 - 2, titleRect.height);
    EXPECT_EQ(countOtherPixels(frame, leftStrip, panel), 0);

    auto* text = MyGUI::Gui::getInstance().findWidget<MyGUI::TextBox>("StartScreenText");
    ASSERT_NE(text, nullptr);
    EXPECT_GT(countOtherPixels(frame, text->getAbsoluteCoord(), panel), 20);
}

TEST_F(GuiRenderTest, EveryLayoutOfTheGameDataLoads)
{
    for (const char* name : {"StartScreen.layout", "LoadingScreen.layout", "MessageGui.layout"}) {
        MyGUI::VectorWidgetPtr roots = MyGUI::LayoutManager::getInstance().loadLayout(name);
        EXPECT_EQ(roots.size(), 1u) << name;
        MyGUI::Gui::getInstance().destroyWidgets(roots);
    }
    auto roots = MyGUI::LayoutManager::getInstance().loadLayout("LoadingScreen.layout");
    EXPECT_NE(MyGUI::Gui::getInstance().findWidget<MyGUI::TextBox>("InfoText", false), nullptr);
    EXPECT_NE(MyGUI::Gui::getInstance().findWidget<MyGUI::ProgressBar>("LoadingBar", false), nullptr);
}

TEST_F(GuiRenderTest, ResizeMovesStretchedWidgetsWithTheView)
{
    MyGUI::LayoutManager::getInstance().loadLayout("StartScreen.layout");
    auto* root = MyGUI::Gui::getInstance().findWidgetT("StartScreen");
    ASSERT_NE(root, nullptr);
    m_gui->resize(320, 180);
    EXPECT_EQ(root->getAbsoluteCoord(), MyGUI::IntCoord(0, 0, 320, 180));
    EXPECT_EQ(MyGUI::RenderManager::getInstance().getViewSize(), MyGUI::IntSize(320, 180));
}

TEST_F(GuiRenderTest, ProgramWidgetTypesAreRegistered)
{
    for (const char* type : {"WrapPanel", "StackPanel", "ScrollViewPanel", "HyperTextBox"}) {
        EXPECT_TRUE(MyGUI::FactoryManager::getInstance().isFactoryExist("Widget", type)) << type;
        MyGUI::Widget* widget =
            MyGUI::Gui::getInstance().createWidgetT(type, "PanelSkin", MyGUI::IntCoord(0, 0, 10, 10), MyGUI::Align::Default, "Main");
        ASSERT_NE(widget, nullptr) << type;
        EXPECT_EQ(widget->getTypeName(), type);
        MyGUI::Gui::getInstance().destroyWidget(widget);
    }
}

// Pixels written through lock/unlock come back in the same byte order, whatever the format, and
// a saved texture reads back as the same image file.
TEST_F(GuiRenderTest, TexturePixelsRoundTripThroughLockSaveAndLoad)
{
    MyGUI::RenderManager& render = MyGUI::RenderManager::getInstance();
    struct Case {
        MyGUI::PixelFormat format;
        std::size_t bytes;
    };
    for (const Case& format : {Case{MyGUI::PixelFormat::L8, 1}, Case{MyGUI::PixelFormat::L8A8, 2},
                               Case{MyGUI::PixelFormat::R8G8B8, 3}, Case{MyGUI::PixelFormat::R8G8B8A8, 4}}) {
        MyGUI::ITexture* texture = render.createTexture("RoundTrip");
        texture->createManual(3, 2, MyGUI::TextureUsage::Dynamic | MyGUI::TextureUsage::Write, format.format);
        ASSERT_EQ(texture->getNumElemBytes(), format.bytes);
        std::vector<std::uint8_t> pixels(3 * 2 * format.bytes);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(10 + i * 7);
        std::memcpy(texture->lock(MyGUI::TextureUsage::Write), pixels.data(), pixels.size());
        texture->unlock();
        auto* back = static_cast<std::uint8_t*>(texture->lock(MyGUI::TextureUsage::Read));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(back, back + pixels.size()), pixels) << format.format.getValue();
        texture->unlock();
        render.destroyTexture(texture);
    }

    // Blue, green, red, alpha in memory: a saved pixel (10, 20, 200, 255) is red in the file.
    MyGUI::ITexture* texture = render.createTexture("Saved");
    texture->createManual(2, 1, MyGUI::TextureUsage::Write, MyGUI::PixelFormat::R8G8B8A8);
    const std::uint8_t bgra[8] = {10, 20, 200, 255, 200, 20, 10, 128};
    std::memcpy(texture->lock(MyGUI::TextureUsage::Write), bgra, sizeof(bgra));
    texture->unlock();
    std::string path = m_data.root() + "/saved.png";
    texture->saveToFile(path);
    GuiImage image;
    std::string error;
    ASSERT_TRUE(GuiImageLoader().loadImage(path, image, &error)) << error;
    EXPECT_EQ(image.bgra, std::vector<std::uint8_t>(bgra, bgra + 8));
    render.destroyTexture(texture);

    // A file that is not an image leaves the texture empty instead of failing the GUI.
    m_data.writeFile("Gui/Skins/Broken.png", "not an image");
    MyGUI::ITexture* broken = render.createTexture("Broken.png");
    broken->loadFromFile("Broken.png");
    EXPECT_EQ(broken->getWidth(), 0);
    render.destroyTexture(broken);
}

// What is drawn at the top of a render target lands in the texture's first (top) row, so the
// texture reads like any loaded image.
TEST_F(GuiRenderTest, RenderTargetTexturesKeepTheTopRowOnTop)
{
    MyGUI::RenderManager& render = MyGUI::RenderManager::getInstance();
    MyGUI::ITexture* texture = render.createTexture("Target");
    texture->createManual(8, 8, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8);
    MyGUI::IRenderTarget* target = texture->getRenderTarget();
    ASSERT_NE(target, nullptr);

    // A red quad over the upper half, in the normalised coordinates the GUI hands over (y up).
    MyGUI::IVertexBuffer* buffer = render.createVertexBuffer();
    buffer->setVertexCount(6);
    MyGUI::Vertex* vertices = buffer->lock();
    const std::uint32_t red = 0xFF0000FF;  // ABGR word: bytes R, G, B, A
    MyGUI::VertexQuad quad;
    quad.set(-1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, red);
    std::memcpy(vertices, quad.vertex, sizeof(quad.vertex));
    buffer->unlock();

    target->begin();
    target->doRender(buffer, nullptr, 6);
    target->end();

    auto* pixels = static_cast<std::uint8_t*>(texture->lock(MyGUI::TextureUsage::Read));
    ASSERT_NE(pixels, nullptr);
    const std::uint8_t* top = pixels;
    const std::uint8_t* bottom = pixels + 7 * 8 * 4;
    EXPECT_EQ(std::vector<int>(top, top + 4), (std::vector<int>{0, 0, 255, 255})) << "blue, green, red, alpha";
    EXPECT_EQ(std::vector<int>(bottom, bottom + 4), (std::vector<int>{0, 0, 0, 0}));
    texture->unlock();
    render.destroyVertexBuffer(buffer);
    render.destroyTexture(texture);
}

int g_clicks = 0;
void countClick(MyGUI::Widget*) { ++g_clicks; }

// Events the GUI takes are reported as taken, so the game does not see them as well.
TEST_F(GuiRenderTest, InputSinkClicksButtonsAndPassesOnWhatTheGuiDoesNotTake)
{
    MyGUI::LayoutManager::getInstance().loadLayout("MessageGui.layout");
    auto* button = MyGUI::Gui::getInstance().findWidget<MyGUI::Button>("Button");
    ASSERT_NE(button, nullptr);
    g_clicks = 0;
    button->eventMouseButtonClick += MyGUI::newDelegate(&countClick);

    GuiInputSink sink = makeGuiInputSink();
    MyGUI::IntCoord rect = button->getAbsoluteCoord();
    int x = rect.left + rect.width / 2;
    int y = rect.top + rect.height / 2;
    EXPECT_TRUE(sink.mouseMove(x, y, 0));
    EXPECT_TRUE(sink.mousePress(x, y, 0));
    EXPECT_TRUE(sink.mouseRelease(x, y, 0));
    EXPECT_EQ(g_clicks, 1);

    // Outside every widget (the message box does not reach the top left) nothing is taken.
    EXPECT_FALSE(sink.mouseMove(2, 2, 0));
    EXPECT_FALSE(sink.mousePress(2, 2, 0));
    EXPECT_FALSE(sink.mouseRelease(2, 2, 0));
    EXPECT_FALSE(sink.keyPress(0x1E, U'a')) << "no widget has the key focus";
    EXPECT_FALSE(sink.keyRelease(0x1E));
    EXPECT_EQ(g_clicks, 1);
}

TEST_F(GuiRenderTest, LoadingScreenShowsTheStartScreenFirstThenATipAndTheProgress)
{
    GuiLoadingScreen screen;
    screen.initialize();
    MyGUI::Widget* start = MyGUI::Gui::getInstance().findWidgetT("StartScreen");
    MyGUI::Widget* loading = MyGUI::Gui::getInstance().findWidgetT("LoadingScreen");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(start->getInheritedVisible());
    EXPECT_FALSE(loading->getInheritedVisible());

    screen.show(true, true);
    EXPECT_TRUE(start->getInheritedVisible());
    EXPECT_FALSE(loading->getInheritedVisible());
    EXPECT_TRUE(screen.isStartScreenVisible());

    screen.show(true, false);
    EXPECT_FALSE(start->getInheritedVisible());
    EXPECT_TRUE(loading->getInheritedVisible());
    const std::vector<std::string> tips = {"Hold the build key to place parts while you walk.",
                                           "A creation with a driver's seat can be driven by whoever sits in it.",
                                           "Lift a creation before you change it: the lift holds it still."};
    EXPECT_NE(std::find(tips.begin(), tips.end(), screen.m_text), tips.end()) << screen.m_text;

    // A tip is shown as written, even with the GUI's markup characters in it.
    screen.m_shownText = "100 #ff0000 parts #{OK}";
    screen.m_uProgressPosition = 50;
    screen.refresh();
    auto* info = MyGUI::Gui::getInstance().findWidget<MyGUI::TextBox>("InfoText");
    EXPECT_EQ(info->getCaption().asUTF8(), "100 ##ff0000 parts ##{OK}");
    auto* bar = MyGUI::Gui::getInstance().findWidget<MyGUI::ProgressBar>("LoadingBar");
    EXPECT_EQ(bar->getProgressPosition(), 50u);

    // The filled half of the bar is lighter than the empty half.
    platform::gpu::Image frame = drawFrame(0.0f, 0.0f, 0.0f);
    MyGUI::IntCoord rect = bar->getAbsoluteCoord();
    int y = rect.top + rect.height / 2;
    const std::uint8_t* filled = frame.pixel(rect.left + rect.width / 4, y);
    const std::uint8_t* empty = frame.pixel(rect.left + rect.width * 3 / 4, y);
    EXPECT_GT(int(filled[0]) + filled[1] + filled[2], int(empty[0]) + empty[1] + empty[2] + 100);

    screen.show(false, false);
    EXPECT_FALSE(start->getInheritedVisible());
    EXPECT_FALSE(loading->getInheritedVisible());
}

// Every pop-up layout has its panel and controls; a shown pop-up dims the view, sits centred on
// top, and a click on its button answers it. A rebuild (a resize) brings the same pop-up back.
TEST_F(GuiRenderTest, PopUpsShowCentredOverADimmedViewAndAnswerClicks)
{
    GuiPopUpManager popUps;
    popUps.setView(makeMyGuiPopUpView(popUps));
    int asserts = 0;
    auto previousHook = assertHook;
    assertHook = [&](const char*, const char*, int) { ++asserts; };
    popUps.initialize();
    EXPECT_EQ(asserts, 0) << "every layout has its panel";
    for (const char* name : {"MessageMainPanel", "MessageLargeMainPanel", "MessageNoTitleMainPanel", "YNMessageMainPanel",
                             "YNMessageNoTitleMainPanel", "MessageLoadingBarMainPanel", "MessageTextInputMainPanel"})
        EXPECT_NE(MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>(name, false), nullptr) << name;

    int yes = 0;
    int no = 0;
    popUps.pushYesNoMessage("CONNECTION_LOST", "", [&] { ++yes; }, [&] { ++no; });
    popUps.update();
    auto* panel = MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>("YNMessageMainPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getInheritedVisible());
    const MyGUI::IntCoord rect = panel->getAbsoluteCoord();
    EXPECT_EQ(rect.left, (kWidth - rect.width) / 2);
    EXPECT_EQ(rect.top, (kHeight - rect.height) / 2);
    auto* title = panel->findWidget("Title")->castType<MyGUI::TextBox>();
    EXPECT_EQ(title->getCaption().asUTF8(), "Connection lost") << "the error key's tag is replaced";

    platform::gpu::Image frame = drawFrame(1.0f, 1.0f, 1.0f);
    const std::uint8_t* dimmed = frame.pixel(2, 2);
    EXPECT_LT(dimmed[0], 140) << "white under the 60% black root";
    EXPECT_GT(dimmed[0], 70);
    // The buttons are drawn in their own dark colour with their captions on them.
    for (const char* name : {"Yes", "No"}) {
        const MyGUI::IntCoord button = panel->findWidget(name)->getAbsoluteCoord();
        const std::uint8_t* face = frame.pixel(button.left + 2, button.top + 2);
        EXPECT_LT(int(face[0]) + face[1] + face[2], 3 * 160) << name << " is not a white box";
        const int captionPixels = countOtherPixels(frame, button, face);
        EXPECT_GT(captionPixels, 30) << name << "'s caption is drawn";
        EXPECT_LT(captionPixels, button.width * button.height / 2) << name << "'s caption is glyphs";
    }

    // A long message breaks into lines inside its panel.
    const std::string word(20, 'w');
    popUps.pushMessage("", word + " " + word + " " + word, [] {});
    popUps.onOk();
    popUps.update();
    auto* message = MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>("MessageNoTitleMainPanel")->findWidget("Message");
    ASSERT_NE(message, nullptr);
    auto* messageText = message->castType<MyGUI::TextBox>(false);
    ASSERT_NE(messageText, nullptr);
    EXPECT_LE(messageText->getTextSize().width, message->getWidth());
    EXPECT_GE(messageText->getTextSize().height, 3 * 18) << "no two of the three words fit on one line";
    popUps.pushYesNoMessage("CONNECTION_LOST", "", [&] { ++yes; }, [&] { ++no; });
    popUps.onOk();
    popUps.update();
    yes = 0;

    // A resize rebuilds the widgets; the question and its answers stay.
    popUps.initialize();
    panel = MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>("YNMessageMainPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getInheritedVisible());

    GuiInputSink sink = makeGuiInputSink();
    const MyGUI::IntCoord noRect = panel->findWidget("No")->getAbsoluteCoord();
    const int x = noRect.left + noRect.width / 2;
    const int y = noRect.top + noRect.height / 2;
    EXPECT_TRUE(sink.mouseMove(x, y, 0));
    EXPECT_TRUE(sink.mousePress(x, y, 0));
    EXPECT_TRUE(sink.mouseRelease(x, y, 0));
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(panel->getInheritedVisible());
    EXPECT_FALSE(popUps.isShowing());
    assertHook = previousHook;
}

// A file's path is one word wider than the box: it is broken inside, so the message with its
// reason is read whole, in the short message box and in the long one alike.
TEST_F(GuiRenderTest, APathWiderThanThePopUpIsBrokenInsideIt)
{
    GuiPopUpManager popUps;
    popUps.setView(makeMyGuiPopUpView(popUps));
    popUps.initialize();
    const std::string tiles = "/User/DefaultUser/Tiles/0f3c6a2e-8d41-4b7a-9c55-1e2f3a4b5c6d/description.json";
    const struct {
        std::string text;
        const char* panel;
    } cases[] = {
        {"Could not open file '/tmp" + tiles + "' for writing. The disk is full.", "MessageMainPanel"},
        {"Could not open file '/home/designer/.local/share/Osterik/Vandrel" + tiles + "' for writing. The folder is read-only.",
         "MessageLargeMainPanel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        popUps.pushMessage("T", c.text, [] {});
        popUps.update();
        auto* panel = MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>(c.panel);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->getInheritedVisible());
        auto* message = panel->findWidget("Message")->castType<MyGUI::TextBox>();
        const MyGUI::IntCoord region = message->getTextRegion();
        EXPECT_LE(message->getTextSize().width, region.width) << "a line runs out of the box";
        EXPECT_LE(message->getTextSize().height, region.height) << "the last line is below the box";
        std::string shown = message->getCaption().asUTF8();
        EXPECT_NE(shown.find("/\n"), std::string::npos) << "broken after a '/': " << shown;
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        EXPECT_EQ(shown, c.text) << "nothing of the text is lost";
        popUps.onOk();
    }
}

// A per-user file that could not be saved is named in its pop-up as it is, whatever of the GUI's
// markup (a colour, a language tag, an escaped mark) its path holds.
TEST_F(GuiRenderTest, AFileThatCouldNotBeSavedIsNamedAsItIs)
{
    GuiPopUpManager popUps;
    popUps.setView(makeMyGuiPopUpView(popUps));
    popUps.initialize();
    const char* const paths[] = {
        "/home/c#c0ffee/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json",
        "/home/#{OK}/settings.json",
        "/home/a##b/settings.json",
    };
    for (const std::string path : paths) {
        SCOPED_TRACE(path);
        bool told = false;
        EXPECT_FALSE(tellUserFileWrite("settings", WriteResult::failure(path, "the folder is read-only"), told));
        popUps.update();
        auto* panel = MyGUI::Gui::getInstance().findWidget<MyGUI::Widget>("MessageLargeMainPanel");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->getInheritedVisible());
        auto* message = panel->findWidget("Message")->castType<MyGUI::TextBox>();
        std::string drawn = MyGUI::TextIterator::getOnlyText(message->getCaption()).asUTF8();
        drawn.erase(std::remove(drawn.begin(), drawn.end(), '\n'), drawn.end());
        EXPECT_EQ(drawn, "The settings could not be saved to '" + path +
                             "'.The folder is read-only.What you chose stays for this session and is saved with a later change.");
        popUps.onOk();
    }
}

// The tool tip sizes itself to its text when shown, follows the point, and a move never shows it.
TEST_F(GuiRenderTest, ToolTipFollowsThePointAndSizesToItsText)
{
    ToolTipGui tip;
    const GuiFrame frame = computeGuiFrame(kWidth, kHeight);
    tip.createWindow(frame);
    ASSERT_NE(tip.root(), nullptr);
    EXPECT_FALSE(tip.root()->getVisible());
    tip.show(ToolTipGui::Move, "", 10, 10);
    EXPECT_FALSE(tip.root()->getVisible());

    tip.show(ToolTipGui::Show, " #{OK} ", 100, 50);
    EXPECT_TRUE(tip.root()->getVisible());
    EXPECT_EQ(tip.root()->getPosition(), MyGUI::IntPoint(100 + int(20 * frame.scale.x), 50 + int(24 * frame.scale.y)));
    auto* text = MyGUI::Gui::getInstance().findWidget<MyGUI::TextBox>("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getCaption().asUTF8(), " OK ");
    EXPECT_EQ(tip.root()->getSize(), text->getTextSize());
    EXPECT_GT(tip.root()->getSize().width, 0);

    tip.show(ToolTipGui::Move, "ignored", 200, 60);
    EXPECT_EQ(text->getCaption().asUTF8(), " OK ");
    EXPECT_TRUE(tip.root()->getVisible());
    tip.show(ToolTipGui::Hide, "", 0, 0);
    EXPECT_FALSE(tip.root()->getVisible());
}

TEST_F(GuiRenderTest, ConsoleShowsItsNewestLinesInTheirColours)
{
    InGameConsole console(InGameConsole::Services{false, [] { return 1; }, [](int) {}});
    console.createWindow(computeGuiFrame(kWidth, kHeight));
    ASSERT_TRUE(console.isShown()) << "the setting shows it";
    for (int i = 0; i < 3; ++i) console.onLog("Saving failed. Error code: 5", 0x80000000u);
    for (int i = 0; i < 3; ++i) console.onLog("a script printed this line", 0x1000u);
    console.update(0.016f);
    const platform::gpu::Image frame = drawFrame(0.0f, 0.0f, 1.0f);
    // The text takes the top rows of the panel: red error lines, then white print lines.
    int red = 0, white = 0;
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* pixel = frame.pixel(x, y);
            if (pixel[0] > 150 && pixel[1] < 60 && pixel[2] < 60) ++red;
            if (pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150) ++white;
        }
    }
    EXPECT_GT(red, 200) << "the error lines are drawn red";
    EXPECT_GT(white, 200) << "the print lines are drawn white";
}

}  // namespace
