#pragma once
// Shared by the renderer tests: a game-data folder of our own holding a copy of the shaders
// ("$GAME_DATA" points at it), a shader cache folder beside it, a log that records, and a
// headless GL context.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "platform/gpu/GpuContext.h"
#include "support/TestSupport.h"

namespace rendertest {

namespace fs = std::filesystem;

class ShaderDataFolder {
public:
    ShaderDataFolder() : m_root(m_folder.path())
    {
        fs::create_directories(m_root / "Data" / "Shaders");
        fs::copy(fs::path(VORLIX_DATA_DIR) / "Data" / "Shaders", m_root / "Data" / "Shaders",
                 fs::copy_options::recursive);
        fs::create_directories(m_root / "Cache" / "Shaders" / "Release");
        m_directories.addPathVariable("$GAME_DATA", (m_root / "Data").string());
        m_previousCache = g_cacheFolder;
        g_cacheFolder = (m_root / "Cache").string();
    }
    ~ShaderDataFolder() { g_cacheFolder = m_previousCache; }

    // Copies a folder of our game data (a path below "Data") beside the shaders.
    void copyGameData(const std::string& folder) const
    {
        fs::create_directories(m_root / "Data" / folder);
        fs::copy(fs::path(VORLIX_DATA_DIR) / "Data" / folder, m_root / "Data" / folder, fs::copy_options::recursive);
    }

    std::string shaderPath(const std::string& name) const { return (m_root / "Data" / "Shaders" / "glsl" / name).string(); }
    std::string cacheFolder() const { return (m_root / "Cache" / "Shaders" / "Release").string(); }

    void writeShader(const std::string& name, const std::string& text) const
    {
        std::ofstream(shaderPath(name), std::ios::binary | std::ios::trunc) << text;
    }
    void appendToShader(const std::string& name, const std::string& text) const
    {
        std::ofstream(shaderPath(name), std::ios::binary | std::ios::app) << text;
    }

private:
    testsupport::TempFolder m_folder;
    fs::path m_root;
    DirectoryManager m_directories;
    std::string m_previousCache;
};

// A headless OpenGL 4.5 context. Without one the test is skipped, except under CI (the variable
// CI set), where it fails: a green CI run has always rendered.
inline std::unique_ptr<platform::gpu::GpuContext> makeContext(int width, int height, std::string& error)
{
    return platform::gpu::createHeadlessContext(width, height, {}, &error);
}

#define REND_REQUIRE_CONTEXT(target, width, height)                                        \
    do {                                                                                  \
        std::string contextError;                                                         \
        target = ::rendertest::makeContext(width, height, contextError);                  \
        if (!target) {                                                                    \
            if (std::getenv("CI") != nullptr) FAIL() << "no GL context: " << contextError; \
            GTEST_SKIP() << "no GL context: " << contextError;                            \
        }                                                                                 \
    } while (0)

}  // namespace rendertest
