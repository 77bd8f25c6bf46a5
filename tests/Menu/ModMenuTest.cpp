// The new game's mod tiles on the running GUI: ticking, all and none, the list following the
// installed mods each time it is shown, the tiles' size and titles cut to fit.
#include <MyGUI.h>

#include "FakeContent.h"
#include "MenuScreenTest.h"
#include "game/Menu/ModMenu.h"

namespace {

class ModMenuTest : public MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"Wheels", "Engines", "A mod whose title is far too long for its tile"})
            m_content.items.push_back({ContentId{0, Uuid::generateRandom()}, 2, name, "", false, {}});
        m_content.items.push_back({ContentId{0, Uuid::generateRandom()}, 3, "A tile", "", false, {}});
        m_mods = std::make_unique<ModMenu>(&m_content);
        m_mods->initialize(m_root);
        m_mods->setVisible(true);
    }
    void TearDown() override
    {
        m_mods.reset();
        MenuScreenTest::TearDown();
    }
    void clickTile(std::size_t index) { m_mods->onModTileClicked(m_mods->tiles().at(index)->findWidget("Fade")); }
    ContentId idOf(std::size_t item) const { return m_content.items[item].id; }
    std::string titleOf(std::size_t index) const
    {
        return m_mods->tiles().at(index)->findWidget("Title")->castType<MyGUI::TextBox>()->getCaption().asUTF8();
    }

    FakeContent m_content;
    std::unique_ptr<ModMenu> m_mods;
};

TEST_F(ModMenuTest, TilesTickAndUntickAndAllOrNoneAtOnce)
{
    ASSERT_EQ(m_mods->tiles().size(), 3u) << "block mods only";
    EXPECT_TRUE(m_mods->getSelectedMods().empty());
    // 180 x 140 at the GUI scale (720 x 0.0009259259, a hair under 2/3), truncated.
    EXPECT_EQ(m_mods->tiles()[0]->getSize(), MyGUI::IntSize(119, 93));
    clickTile(1);
    EXPECT_EQ(m_mods->getSelectedMods(), (std::vector<ContentId>{idOf(1)}));
    EXPECT_FLOAT_EQ(m_mods->tiles()[1]->findWidget("Fade")->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(m_mods->tiles()[0]->findWidget("Fade")->getAlpha(), 0.5f);
    clickTile(1);
    EXPECT_TRUE(m_mods->getSelectedMods().empty());

    m_mods->onSelectAllMods(nullptr);
    clickTile(0);
    EXPECT_EQ(m_mods->getSelectedMods(), (std::vector<ContentId>{idOf(1), idOf(2)}));
    m_mods->onDeselectAllMods(nullptr);
    EXPECT_TRUE(m_mods->getSelectedMods().empty());
}

TEST_F(ModMenuTest, TheListFollowsTheInstalledModsAndTitlesFit)
{
    EXPECT_EQ(titleOf(0), "Wheels");
    const std::string cut = titleOf(2);
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(std::string("A mod whose title is far too long for its tile").rfind(cut.substr(0, cut.size() - 3), 0), 0u);

    m_mods->onSelectAllMods(nullptr);
    // A mod removed while the screen was closed goes from the list and the ticks; a new one
    // comes at the end, not ticked.
    m_content.items.erase(m_content.items.begin());
    m_content.items.push_back({ContentId{9, Uuid::generateRandom()}, 2, "New", "", true, {}});
    m_mods->setVisible(true);
    ASSERT_EQ(m_mods->tiles().size(), 3u);
    EXPECT_EQ(titleOf(2), "New");
    EXPECT_TRUE(m_mods->tiles()[2]->findWidget("SteamIcon")->getVisible());
    EXPECT_FALSE(m_mods->tiles()[0]->findWidget("SteamIcon")->getVisible());
    EXPECT_EQ(m_mods->getSelectedMods(), (std::vector<ContentId>{idOf(0), idOf(1)}));

    m_content.items.clear();
    m_mods->setVisible(true);
    EXPECT_TRUE(m_mods->tiles().empty());
    EXPECT_TRUE(m_mods->getSelectedMods().empty());
}

// Starting the new game tears the menu screen down before the mod menu goes: the tiles went with
// their panel and are not destroyed again.
TEST_F(ModMenuTest, TheMenuOutlivesItsPanel)
{
    m_mods->onSelectAllMods(nullptr);
    ASSERT_NE(m_mods->mainPanel(), nullptr);
    MyGUI::WidgetManager::getInstance().destroyWidget(m_mods->mainPanel());
    EXPECT_EQ(m_mods->mainPanel(), nullptr);
    EXPECT_TRUE(m_mods->tiles().empty());
    EXPECT_EQ(m_mods->getSelectedMods().size(), 3u) << "the ticks stay for the game to start with";
    EXPECT_NO_THROW(m_mods.reset());
}

}  // namespace
