// A block mod's item icons: its image set is registered under the mod's folder name with the
// texture copied into the mod's icon cache folder, and a second load replaces the resource.
#include <gtest/gtest.h>

#include <MyGUI.h>

#include <filesystem>
#include <fstream>

#include "Game/GuiTestSupport.h"
#include "game/Content/UserGeneratedContentBlockMod.h"

namespace fs = std::filesystem;

// Works on a temporary copy of the fixture mod, so a test may rewrite its files. The copy's folder
// is called IconMod, which keeps the folder name apart from the fixture's own name, FixtureMod.
class ModIconResource : public guitest::StartedGuiTest {
protected:
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        // The icon folder is a global shared by the whole test program, so its value is kept here
        // and put back in TearDown.
        m_savedIcons = g_workshopIconsFolder;
        g_workshopIconsFolder = (fs::path(m_folder.path()) / "WorkshopIcons").string();
        fs::create_directories(g_workshopIconsFolder);
        m_mod = (fs::path(m_folder.path()) / "IconMod").string();
        fs::copy(fs::path(VORLIX_TEST_FIXTURES) / "content" / "FixtureMod", m_mod, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        g_workshopIconsFolder = m_savedIcons;
        StartedGuiTest::TearDown();
    }

    testsupport::TempFolder m_folder;
    std::string m_savedIcons;
    std::string m_mod;
};

TEST_F(ModIconResource, TheIconSetIsNamedAfterTheFolderAndReplacedOnTheNextLoad)
{
    UserGeneratedContentBlockMod mod(m_mod);
    ASSERT_TRUE(mod.readDescription(m_mod + "/description.json"));
    ASSERT_TRUE(mod.addDirectoryKey());
    mod.hasRequiredFiles();
    ASSERT_TRUE(mod.load());
    ASSERT_TRUE(mod.addToSession());

    EXPECT_EQ(mod.getIconResourceName(), "IconMod");
    EXPECT_EQ(mod.getIconGroupName(), "FixtureIconGroup");
    EXPECT_TRUE(fs::is_regular_file(g_workshopIconsFolder + "/IconMod/IconMod.png"));
    auto* set = dynamic_cast<MyGUI::ResourceImageSet*>(MyGUI::ResourceManager::getInstance().getByName("IconMod", false));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getIndexInfo("FixtureIconGroup", "6d6f6400-0000-4000-8000-0000000000a1").texture, "IconMod.png");
    EXPECT_EQ(set->getIndexInfo("FixtureIconGroup", "6d6f6400-0000-4000-8000-0000000000a1").frames.at(0).left, 64);

    // The next session's load reads the file again; the old set must not stay in its place.
    std::string xml;
    {
        // The inner scope closes the file for reading before it is truncated and written below.
        std::ifstream in(m_mod + "/Gui/FixtureIcons.xml");
        xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The icon's frame moves from left 64, top 0 to left 0, top 64. A set left over from the first
    // load would still report top 0 and fail the last check. If the text were not found, replace
    // would throw.
    xml.replace(xml.find("64 0"), 4, "0 64");
    // The temporary stream is closed at the end of this statement, so the new text is on disk
    // before addToSession reads it.
    std::ofstream(m_mod + "/Gui/FixtureIcons.xml", std::ios::trunc) << xml;
    ASSERT_TRUE(mod.addToSession());
    // The set is looked up by name again, because the pointer from the first load belongs to the
    // replaced resource.
    auto* again = dynamic_cast<MyGUI::ResourceImageSet*>(MyGUI::ResourceManager::getInstance().getByName("IconMod", false));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getIndexInfo("FixtureIconGroup", "6d6f6400-0000-4000-8000-0000000000a1").frames.at(0).top, 64);
    mod.removeDirectoryKey();
}
