#pragma once
// Shared by the GUI tests: a game-data folder of our own (a copy of the repo's GUI data that a
// test may change), "$GAME_DATA" pointing at it, and a headless GL context for the platform.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <MyGUI.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "game/Gui/GuiSystem.h"
#include "game/Settings/GameSettings.h"
#include "platform/gpu/GpuContext.h"
#include "support/TestSupport.h"

namespace guitest {

namespace fs = std::filesystem;

class GuiDataFolder {
public:
    GuiDataFolder() : m_root(m_folder.path())
    {
        fs::create_directories(m_root / "Data");
        fs::copy(fs::path(VORLIX_DATA_DIR) / "Data" / "Gui", m_root / "Data" / "Gui", fs::copy_options::recursive);
        fs::copy(fs::path(VORLIX_DATA_DIR) / "Data" / "Shaders", m_root / "Data" / "Shaders", fs::copy_options::recursive);
        m_directories.addPathVariable("$GAME_DATA", gameData());
    }

    std::string root() const { return m_root.string(); }
    std::string gameData() const { return (m_root / "Data").string(); }
    std::string languageFolder() const { return (m_root / "Data" / "Gui" / "Language").string(); }
    DirectoryManager& directories() { return m_directories; }

    void writeFile(const std::string& relativeToGameData, const std::string& text) const
    {
        fs::path path = m_root / "Data" / relativeToGameData;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    testsupport::TempFolder m_folder;
    fs::path m_root;
    DirectoryManager m_directories;
};

// The GUI's services over the folder's data, without a store platform.
inline GuiSystem::Services guiServices(GuiDataFolder& data, GameSettings& settings)
{
    GuiSystem::Services services;
    services.settings = &settings;
    services.directories = &data.directories();
    services.storeLanguage = [] { return std::string(); };
    return services;
}

// Moves the mouse to the widget's centre and clicks the left button there.
inline void click(MyGUI::Widget* widget)
{
    ASSERT_NE(widget, nullptr);
    const MyGUI::IntCoord c = widget->getAbsoluteCoord();
    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    input.injectMouseMove(c.left + c.width / 2, c.top + c.height / 2, 0);
    input.injectMousePress(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
    input.injectMouseRelease(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
}

// A headless context with the renderer started on it: the GUI draws through its device.
class TestGpu {
public:
    std::uint32_t getFramebuffer() const { return m_context->getFramebuffer(); }
    rend::GLRenderer& renderer() { return *m_renderer; }
    // Clears the back buffer, draws the GUI over it and shows the frame in the context's
    // framebuffer.
    void showFrame(GuiSystem& gui, float red, float green, float blue)
    {
        m_renderer->bindBackBuffer();
        m_renderer->clear(red, green, blue);
        gui.draw();
        m_renderer->present();
    }

    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLRenderer> m_renderer;
};

inline std::unique_ptr<TestGpu> makeContext(int width, int height)
{
    std::string error;
    auto gpu = std::make_unique<TestGpu>();
    gpu->m_context = platform::gpu::createHeadlessContext(width, height, {}, &error);
    EXPECT_TRUE(gpu->m_context) << error;
    if (!gpu->m_context) return nullptr;
    gpu->m_renderer = std::make_unique<rend::GLRenderer>();
    EXPECT_TRUE(gpu->m_renderer->init(gpu->m_context.get(), static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height), false));
    return gpu;
}

// A fixture with the GUI started on a headless context of the given size, over a copy of the
// game's GUI data. A test that builds widgets destroys them before this TearDown runs.
class StartedGuiTest : public ::testing::Test {
protected:
    explicit StartedGuiTest(int width = 640, int height = 360) : m_width(width), m_height(height) {}
    void SetUp() override
    {
        m_gpu = makeContext(m_width, m_height);
        ASSERT_TRUE(m_gpu);
        m_gui = std::make_unique<GuiSystem>(guiServices(m_data, m_settings));
        ASSERT_TRUE(m_gui->startGui(m_width, m_height));
    }
    void TearDown() override
    {
        m_gui.reset();
        m_gpu.reset();
    }

    int m_width;
    int m_height;
    GuiDataFolder m_data;
    GameSettings m_settings;
    std::unique_ptr<TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_gui;
};

}  // namespace guitest
