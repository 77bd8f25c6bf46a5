// The new game's mod tiles over the real content registry and the workshop on a store stand-in:
// mods that come and go while the panel is open, and a workshop mod's store icon.
#include <MyGUI.h>

#include <filesystem>
#include <fstream>

#include "../Game/GuiTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Menu/ModMenu.h"
#include "support/StoreUsers.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::store;

// Runs the mod panel against a real content registry and a workshop manager, with two store users
// sharing one folder: Ann publishes mods and Bob is the player whose panel is watched. Mods arrive
// either as folders written to disk and loaded by the registry or as workshop items Bob subscribes
// to. Neither way changes the open panel at once; the tests run frames, whose dispatch calls pass
// additions and removals on, and then compare tile titles and ticked mods.
void writeModFolder(const fs::path& folder, const std::string& name, const Uuid& localId, std::uint64_t fileId = 0)
{
    fs::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // anything reads it. The name goes into the JSON unescaped and must hold no quotes or
    // backslashes. A fileId of 0 is used for local mods.
    std::ofstream(folder / "description.json") << R"({"type":"Blocks and Parts","name":")" << name << R"(","localId":")"
                                               << localId.toString() << R"(","fileId":)" << fileId << "}";
}

class ModMenuWorkshop : public guitest::StartedGuiTest {
protected:
    ModMenuWorkshop() : StartedGuiTest(1280, 720) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_directories = testsupport::userDirectories(m_temp.path(), 12);
        ASSERT_EQ(m_directories->initialize(), 0);
        m_bob = std::make_unique<LocalWorkshop>(testsupport::storeUser(m_temp / "ws", 12, "Bob"));
        m_ann = std::make_unique<LocalWorkshop>(testsupport::storeUser(m_temp / "ws", 11, "Ann"));
        ASSERT_TRUE(m_ann->init());
        ASSERT_TRUE(m_bob->init());
        // Written before the registry is initialised, so this mod is already in the list when the
        // panel is first shown and needs no frame.
        writeModFolder(fs::path(g_modsFolder) / "engines", "Engines", Uuid::generateRandom());
        m_registry.initialize();
        m_workshop = std::make_unique<SteamWorkshopManager>(m_bob.get());
        m_workshop->initialize();
        m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 1280, 720),
                                                                      MyGUI::Align::Default, "Back");
        // The panel gets plain pointers to the registry and the workshop manager; the fixture owns
        // both and must keep them alive longer than the panel.
        m_mods = std::make_unique<ModMenu>(nullptr, &m_registry, m_workshop.get());
        m_mods->initialize(m_root);
        m_mods->setVisible(true);
    }
    void TearDown() override
    {
        // The panel goes first because it points at the workshop manager, which in turn points at
        // Bob's store. The GUI is shut down last.
        m_mods.reset();
        // SetUp can return early, so the manager may not exist.
        if (m_workshop) m_workshop->shutdown();
        m_workshop.reset();
        m_directories.reset();
        StartedGuiTest::TearDown();
    }
    // One game frame: the workshop's update, the store's pump and the registry's dispatch.
    void frame()
    {
        // The dispatches come last, so content registered earlier in the frame can reach the panel
        // in that same frame.
        m_workshop->update();
        m_bob->runCallbacks();
        m_registry.dispatchContentAdded();
        m_registry.dispatchContentRemoved();
    }
    PublishedFileId annPublishesMod(const std::string& name)
    {
        PublishedFileId id = 0;
        // The id arrives through the callback while runCallbacks pumps, and stays 0 until then.
        // The item is therefore created before the folder, whose description has to carry the id.
        m_ann->createItem(m_ann->appId(), [&](const WorkshopCreateResult& result) { id = result.fileId; });
        m_ann->runCallbacks();
        const fs::path folder = m_temp / ("ann/" + name);
        writeModFolder(folder, name, Uuid::generateRandom(), id);
        const UpdateHandle handle = m_ann->startItemUpdate(m_ann->appId(), id);
        m_ann->setItemTitle(handle, name);
        m_ann->setItemContent(handle, folder.string());
        m_ann->submitItemUpdate(handle, "", nullptr);
        // The upload is given a fixed number of pumps to finish, as no result callback is passed
        // to the submit.
        for (int pump = 0; pump < 20; ++pump) m_ann->runCallbacks();
        return id;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> shown;
        for (MyGUI::Widget* tile : m_mods->tiles())
            shown.push_back(tile->findWidget("Title")->castType<MyGUI::TextBox>()->getCaption().asUTF8());
        return shown;
    }

    // Members are destroyed in reverse order, so the temporary folder outlasts everything that
    // works inside it.
    testsupport::TempFolder m_temp;
    std::unique_ptr<DirectoryManager> m_directories;
    UserGeneratedContentManager m_registry;
    std::unique_ptr<LocalWorkshop> m_bob;
    std::unique_ptr<LocalWorkshop> m_ann;
    std::unique_ptr<SteamWorkshopManager> m_workshop;
    MyGUI::Widget* m_root = nullptr;
    std::unique_ptr<ModMenu> m_mods;
};

}  // namespace

TEST_F(ModMenuWorkshop, ModsFollowTheRegistryWhileThePanelIsOpen)
{
    ASSERT_EQ(titles(), std::vector<std::string>{"Engines"});
    m_mods->onSelectAllMods(nullptr);
    // A local mod registered while the panel is open comes at the end, not ticked.
    writeModFolder(fs::path(g_modsFolder) / "wheels", "Wheels", Uuid::generateRandom());
    // Kept so that its id can still be compared after the other mod has been removed.
    const UserGeneratedContentManager::ContentPtr added =
        m_registry.loadContentFolder((fs::path(g_modsFolder) / "wheels").string());
    ASSERT_TRUE(added);
    EXPECT_EQ(titles(), std::vector<std::string>{"Engines"}) << "shown at the registry's dispatch";
    frame();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Engines", "Wheels"}));
    // Only Engines was there when all were ticked, so the count stays 1 although two tiles are
    // shown.
    ASSERT_EQ(m_mods->getSelectedMods().size(), 1u);
    EXPECT_EQ(m_mods->getSelectedMods()[0].localId, contentIdOf(*m_registry.getBlockMods().at(0)).localId);

    // A ticked mod that goes leaves the list and the ticks.
    m_mods->onSelectAllMods(nullptr);
    // Both mods are ticked by now, so removing the first must leave exactly Wheels ticked.
    m_registry.removeContent(m_registry.getBlockMods().at(0));
    frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"Wheels"});
    EXPECT_EQ(m_mods->getSelectedMods(), std::vector<ContentId>{contentIdOf(*added)});
}

TEST_F(ModMenuWorkshop, ASubscribedModShowsItsStoreIconWhichOpensItsPage)
{
    const PublishedFileId id = annPublishesMod("Tracks");
    m_bob->subscribeItem(id);
    // Subscribing takes several frames to show. The loop stops as soon as the second tile appears,
    // and the limit of 100 turns a mod that never comes into a failed check instead of a hang.
    for (int i = 0; i < 100 && titles().size() < 2; ++i) frame();
    ASSERT_EQ(titles(), (std::vector<std::string>{"Engines", "Tracks"}));
    MyGUI::Widget* local = m_mods->tiles()[0]->findWidget("SteamIcon");
    MyGUI::Widget* store = m_mods->tiles()[1]->findWidget("SteamIcon");
    EXPECT_FALSE(local->getVisible());
    ASSERT_TRUE(store->getVisible());

    // Counted beforehand, so the checks look only at the pages these two clicks add.
    const std::size_t pagesBefore = m_bob->overlayPages().size();
    m_mods->onWorkshopIconClicked(local);
    EXPECT_EQ(m_bob->overlayPages().size(), pagesBefore) << "a local mod has no page";
    m_mods->onWorkshopIconClicked(store);
    ASSERT_EQ(m_bob->overlayPages().size(), pagesBefore + 1);
    EXPECT_EQ(m_bob->overlayPages().back(), "https://community.vorlix.invalid/sharedfiles/filedetails/?id=" + std::to_string(id));
    EXPECT_TRUE(m_mods->getSelectedMods().empty()) << "the icon does not tick the tile";

    m_mods->onModTileClicked(store);
    m_bob->unsubscribeItem(id);
    // A fixed number of frames lets the removal pass through the store and the registry to the
    // panel.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"Engines"});
    EXPECT_TRUE(m_mods->getSelectedMods().empty());
}
