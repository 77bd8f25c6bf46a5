#pragma once
// The content fixtures written by data/tools/make_mod_fixtures.py, copied into the test's user
// folder, with a canary file beside them that hostile content tries to reach.
#include <json/value.h>

#include <functional>

#include "ContentTestSupport.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Content/UserGeneratedContentManager.h"

namespace contenttest {

inline const char* kFixtureModId = "6d6f6400-0000-4000-8000-000000000001";
inline const char* kFixtureBlock = "6d6f6400-0000-4000-8000-0000000000b1";
inline const char* kFixturePart = "6d6f6400-0000-4000-8000-0000000000a1";
inline const char* kCanaryText = "canary: never copied, never read";

inline Json::Value readJson(const fs::path& path)
{
    Json::Value root;
    std::string errors;
    parseJsonText(readFile(path), root, errors);
    return root;
}

inline void editJson(const fs::path& path, const std::function<void(Json::Value&)>& edit)
{
    Json::Value root = readJson(path);
    edit(root);
    writeFile(path, root.toStyledString());
}

class ModFixtures : public UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        m_canary = fs::path(m_root / "Canary") / "canary.png";
        writeFile(m_canary, kCanaryText);
        // The one game texture the asset fixture borrows.
        writeFile(expandEnginePath("$GAME_DATA/Objects/Textures/Blocks/blk_bricks_nor.png"), "texture");
    }
    // The fixture copied to the user's folder of its kind; its path.
    fs::path install(const std::string& fixture, const std::string& kindFolder, const std::string& name = "")
    {
        const fs::path target = fs::path(kindFolder) / (name.empty() ? fixture : name);
        fs::create_directories(target.parent_path());
        fs::copy(fs::path(VORLIX_TEST_FIXTURES) / "content" / fixture, target, fs::copy_options::recursive);
        return target;
    }
    // No file below the user and cache folders holds the canary's bytes.
    bool canaryCopied() const
    {
        for (const fs::path root : {fs::path(m_root / "data"), fs::path(m_root / "cache")}) {
            for (const auto& [name, bytes] : treeOf(root)) {
                if (bytes == kCanaryText) return true;
            }
        }
        return false;
    }

    fs::path m_canary;
    UserGeneratedContentManager m_registry;
};

}  // namespace contenttest
