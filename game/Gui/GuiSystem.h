#pragma once
// The GUI library over our GL platform: start-up, the interface language, one draw per frame
// and shutdown. Everything here runs on the main thread with the renderer's device started.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DirectoryManager;
class GameSettings;
class GuiPlatform;
namespace MyGUI {
class Gui;
class Widget;
}  // namespace MyGUI

class GuiSystem {
public:
    struct Services {
        GameSettings* settings = nullptr;
        // Null uses g_vorlixDirectoryManager.
        DirectoryManager* directories = nullptr;
        // The store platform's language for the game ("english", ...), or an empty text when no
        // platform is running. Unset asks the process's store platform, when there is one.
        std::function<std::string()> storeLanguage;
        // The font loader's share: the font cache once after start-up, then the fonts of each
        // language applied. Unset does nothing; the fonts of GuiConfig.xml stay in use.
        std::function<void()> generateFontCache;
        std::function<void(const std::string& language)> loadLanguageFonts;
        // Called with the widget that gains the key focus (null when none has it).
        std::function<void(MyGUI::Widget* widget)> keyFocusChanged;
    };

    explicit GuiSystem(Services services);
    ~GuiSystem();
    GuiSystem(const GuiSystem&) = delete;
    GuiSystem& operator=(const GuiSystem&) = delete;

    // Brings the GUI up with the view size of the window's client area. False only when the
    // platform cannot start (no renderer device); then no GUI exists and nothing is drawn.
    bool startGui(std::int32_t width, std::int32_t height);
    // Chooses the interface language (setting, else the store platform's language through
    // languages.json, else "English"), stores it as the "Language" setting when it changed it,
    // and loads the tags: English first, the chosen language over it.
    void applyLanguage();
    // The language the last applyLanguage chose.
    const std::string& getLanguage() const { return m_language; }

    // Draws every layer over the content of the renderer's back buffer.
    void draw();
    void resize(std::int32_t width, std::int32_t height);
    void shutdown();

    MyGUI::Gui* getGui() const { return m_gui.get(); }
    GuiPlatform* getPlatform() const { return m_platform.get(); }

private:
    void onKeyFocusChanged(MyGUI::Widget* widget);
    std::string expand(const std::string& path) const;

    Services m_services;
    std::shared_ptr<MyGUI::Gui> m_gui;
    std::shared_ptr<GuiPlatform> m_platform;
    std::string m_language;
    bool m_bStarted = false;
};

// The GUI while it exists; null before startGui and after shutdown.
extern GuiSystem* g_vorlixGuiSystem;

// The application's one GUI, kept here for the whole run: startApplicationGui makes it and runs
// startGui (while one runs, a second call does nothing; one that failed to start is not kept);
// destroyApplicationGui shuts it down and frees it, with the renderer device still alive.
bool startApplicationGui(GuiSystem::Services services, std::int32_t width, std::int32_t height);
void destroyApplicationGui();
