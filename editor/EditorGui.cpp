#include "editor/EditorGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"
#include "VorlixCommon/Gui/Platform/GuiPlatform.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"

namespace ordwright {

namespace {

// The face the GUI fonts are rendered from, where the fonts-dejavu-core package puts it.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

MyGUI::InputManager* input() { return MyGUI::InputManager::getInstancePtr(); }

}  // namespace

EditorGui::EditorGui() = default;

EditorGui::~EditorGui() { shutdown(); }

bool EditorGui::start(int width, int height, const std::vector<std::string>& folders)
{
    if (m_bStarted)
        return true;
    m_gui = std::make_shared<MyGUI::Gui>();
    m_platform = std::make_shared<GuiPlatform>();
    if (!m_platform->initialise(g_guiLogFilePath)) {
        LOG_ERROR("The GUI platform could not start: no GUI this run");
        m_platform.reset();
        m_gui.reset();
        return false;
    }
    GuiDataManager* data = m_platform->getDataManagerPtr();
    for (const std::string& folder : folders)
        data->addResourceLocation(folder, true);
    data->addResourceLocation(kSystemFontFolder, false);
    // The library reports bad resource files in its own log; what it throws for is logged here
    // too, and the GUI goes on with what did load.
    try {
        m_gui->initialise("GuiConfig.xml");
        // The editor's own window, list and combo skins, beside the game's.
        MyGUI::ResourceManager::getInstance().load("OrdwrightSkins.xml");
    } catch (const MyGUI::Exception& error) {
        LOG_ERROR("GUI resources: ", error.what());
    }
    m_platform->getRenderManagerPtr()->setViewSize(width, height);
    m_bStarted = true;
    logHighlighted("MyGui created successfully");
    return true;
}

void EditorGui::shutdown()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_gui->shutdown();
    m_gui.reset();
    m_platform->shutdown();
    m_platform.reset();
}

void EditorGui::draw()
{
    if (m_bStarted)
        m_platform->getRenderManagerPtr()->drawOneFrame();
}

void EditorGui::resize(int width, int height)
{
    if (m_bStarted && width > 0 && height > 0)
        m_platform->getRenderManagerPtr()->setViewSize(width, height);
}

bool EditorGui::keyPress(std::uint32_t scanCode)
{
    return m_bStarted && input()->injectKeyPress(MyGUI::KeyCode(static_cast<MyGUI::KeyCode::Enum>(scanCode & 0xFF)), 0);
}

bool EditorGui::keyRelease(std::uint32_t scanCode)
{
    return m_bStarted && input()->injectKeyRelease(MyGUI::KeyCode(static_cast<MyGUI::KeyCode::Enum>(scanCode & 0xFF)));
}

bool EditorGui::text(const std::string& utf8)
{
    if (!m_bStarted)
        return false;
    bool taken = false;
    // Each character as a key without a code: the edit box with the focus inserts it.
    // The characters live in the text object, which must outlive the loop.
    const MyGUI::UString characters(utf8);
    for (const MyGUI::UString::unicode_char c : characters.asUTF32())
        taken = input()->injectKeyPress(MyGUI::KeyCode(MyGUI::KeyCode::None), c) || taken;
    if (taken)
        input()->injectKeyRelease(MyGUI::KeyCode(MyGUI::KeyCode::None));
    return taken;
}

bool EditorGui::mousePress(int x, int y, int button)
{
    return m_bStarted && input()->injectMousePress(x, y, MyGUI::MouseButton(static_cast<MyGUI::MouseButton::Enum>(button)));
}

bool EditorGui::mouseRelease(int x, int y, int button)
{
    return m_bStarted && input()->injectMouseRelease(x, y, MyGUI::MouseButton(static_cast<MyGUI::MouseButton::Enum>(button)));
}

bool EditorGui::mouseMove(int x, int y, int wheel) { return m_bStarted && input()->injectMouseMove(x, y, wheel); }

}  // namespace ordwright
