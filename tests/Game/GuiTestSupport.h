#pragma once
// Shared by the GUI tests: a game-data folder of our own (a copy of the repo's GUI data that a
// test may change), "$GAME_DATA" pointing at it, and a headless GL context for the platform.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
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

inline std::unique_ptr<platform::gpu::GpuContext> makeContext(int width, int height)
{
    std::string error;
    auto gpu = platform::gpu::createHeadlessContext(width, height, {}, &error);
    EXPECT_TRUE(gpu) << error;
    return gpu;
}

}  // namespace guitest
