#pragma once
// The GUI library's platform over the renderer's device: render manager, data manager and the
// library's log, created together and torn down in reverse.
//
// Usage (with the renderer's device started on this thread):
//
//   GuiPlatform platform;
//   platform.initialise(g_guiLogFilePath);
//   platform.getDataManagerPtr()->addResourceLocation(dataFolder + "/Gui", true);
//   MyGUI::Gui gui; gui.initialise("GuiConfig.xml");
//   ... each frame: platform.getRenderManagerPtr()->drawOneFrame();
//   gui.shutdown(); platform.shutdown();
#include <memory>
#include <string>

class GuiDataManager;
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
class GuiRenderManager;
namespace MyGUI {
class LogManager;
}

class GuiPlatform {
public:
    // The image loader reads and writes texture files; null uses FreeImage.
    explicit GuiPlatform(std::unique_ptr<GuiImageLoader> imageLoader = nullptr);
    ~GuiPlatform();
    GuiPlatform(const GuiPlatform&) = delete;
    GuiPlatform& operator=(const GuiPlatform&) = delete;

    // The library's log goes to logPath when it is not empty. False when the render manager
    // cannot start (no started device); the platform is then not initialised.
    bool initialise(const std::string& logPath);
    void shutdown();
    bool isInitialised() const { return m_bInitialised; }

    GuiRenderManager* getRenderManagerPtr() const { return m_renderManager.get(); }
    GuiDataManager* getDataManagerPtr() const { return m_dataManager.get(); }

private:
    std::unique_ptr<GuiImageLoader> m_imageLoader;
    std::unique_ptr<MyGUI::LogManager> m_logManager;
    std::unique_ptr<GuiRenderManager> m_renderManager;
    std::unique_ptr<GuiDataManager> m_dataManager;
    bool m_bInitialised = false;
};
