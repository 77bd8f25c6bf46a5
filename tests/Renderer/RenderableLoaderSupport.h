#pragma once
// A started renderer with a resource manager over a game-data folder of the test's own, the
// folders of two mods beside it, and small meshes written as OBJ text: a mesh of n sub-meshes
// (materials m0, m1, ...) whose sub-mesh i holds triangles[i] triangles.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Renderer/DeviceTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"

namespace rendertest {

inline std::string objText(const std::vector<int>& triangles, float size = 1.0f)
{
    std::ostringstream obj;
    obj << "mtllib parts.mtl\n";
    int vertex = 0;
    for (std::size_t m = 0; m < triangles.size(); ++m) {
        obj << "usemtl m" << m << "\n";
        for (int t = 0; t < triangles[m]; ++t) {
            // Sub-mesh m lies at x = m .. m + size, so every sub-mesh has bounds of its own.
            const float x = static_cast<float>(m);
            const float z = 0.1f * static_cast<float>(t);
            obj << "v " << x << " 0 " << z << "\n"
                << "v " << x + size << " 0 " << z << "\n"
                << "v " << x << " " << size << " " << z << "\n";
            obj << "f " << vertex + 1 << " " << vertex + 2 << " " << vertex + 3 << "\n";
            vertex += 3;
        }
    }
    return obj.str();
}

// Distinct colours, so that the import keeps the materials apart.
inline std::string mtlText(int count)
{
    std::ostringstream mtl;
    for (int m = 0; m < count; ++m)
        mtl << "newmtl m" << m << "\nKd " << (m + 1) * 0.1 << " 0.5 0.5\n";
    return mtl.str();
}

class ResourceFolderFixture : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_root = std::filesystem::path(m_data.shaderPath("x")).parent_path().parent_path().parent_path().parent_path();
        ASSERT_TRUE(g_vorlixDirectoryManager->addPathVariable("$SURVIVAL_DATA", (m_root / "Survival").string()));
        ASSERT_TRUE(g_vorlixDirectoryManager->addPathVariable("$MOD_7", (m_root / "Mods" / "7").string()));
        ASSERT_TRUE(g_vorlixDirectoryManager->addPathVariable("$MOD_8", (m_root / "Mods" / "8").string()));
        // The cache folders the directory manager makes at start: without them every load
        // compresses its texture again.
        for (const char* cache : {"Mesh", "Textures"})
            std::filesystem::create_directories(std::filesystem::path(g_cacheFolder) / cache);
        m_manager = std::make_unique<ResourceManager>(2);
        m_manager->setTaskManager(nullptr);
    }

    void TearDown() override
    {
        m_manager.reset();
        RendererFixture::TearDown();
    }

    // relative below the test root: "Data/..." is "$GAME_DATA/...", "Mods/7/..." is "$MOD_7/...".
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    void writeMesh(const std::string& relative, const std::vector<int>& triangles, float size = 1.0f) const
    {
        write(relative, objText(triangles, size));
        write((std::filesystem::path(relative).parent_path() / "parts.mtl").string(),
              mtlText(static_cast<int>(triangles.size())));
    }

    std::filesystem::path m_root;
    std::unique_ptr<ResourceManager> m_manager;
};

}  // namespace rendertest
