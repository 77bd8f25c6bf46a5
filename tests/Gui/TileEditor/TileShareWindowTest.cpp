// The tile share pop-up over the store stand-in's workshop: only the user's own tiles, the check of
// unpublished dependencies, the item's creation and the upload's steps; and another user's shared
// tile opened once the content it needs is there.
#include <filesystem>
#include <fstream>

#include <json/json.h>

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorWindowsTestSupport.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Gui/TileEditor/TileLoadWindow.h"
#include "game/Gui/TileEditor/TileShareWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace tilebuilder;

class TileShareWindowTest : public tileguitest::TileEditorWindowsTest {
protected:
    // Builds the store first, since the workshop manager works on a pointer to it, and the content
    // registry before the manager. A failure in the base class stops the set-up early.
    void SetUp() override
    {
        TileEditorWindowsTest::SetUp();
        if (HasFatalFailure()) return;
        platform::store::LocalWorkshopSettings settings;
        settings.root = m_storeRoot.path();
        settings.userId = kUser;
        settings.userName = "Bob";
        // A small amount per pump spreads an upload over many pumps, so tests can watch its steps.
        settings.bytesPerPump = 64;
        m_store = std::make_unique<platform::store::LocalWorkshop>(settings);
        ASSERT_TRUE(m_store->init());
        m_registry = std::make_unique<UserGeneratedContentManager>();
        m_workshop = std::make_unique<SteamWorkshopManager>(m_store.get());
        m_workshop->initialize();
    }
    void TearDown() override
    {
        // The manager goes before the registry and the stores, as it holds a plain pointer to
        // m_store. The base class then takes down the editor and the GUI.
        m_workshop.reset();
        m_registry.reset();
        m_ann.reset();
        m_store.reset();
        TileEditorWindowsTest::TearDown();
    }

    // Makes a tile of one cell and saves it through the window. The file is then searched for,
    // because it lies in a folder of its own whose name the test does not know; an empty path
    // means that the save failed.
    fs::path saveTile(const std::string& name)
    {
        newTile(1);
        click(widget("SaveAs"));
        widget("SaveAsText")->castType<MyGUI::EditBox>()->setOnlyText(name);
        click(widget("SaveOkButton"));
        for (const auto& entry : fs::recursive_directory_iterator(g_tilesFolder))
            if (entry.path().filename() == name + ".tile") return entry.path();
        return {};
    }
    // Rewrites the description next to the tile file, replacing the whole dependency list by one
    // entry. Only the tile's folder matters; the file name in the path is not used. A fileId of 0
    // stands for content that has not been published.
    void setDependencies(const fs::path& tile, const std::string& localId, std::uint64_t fileId)
    {
        const fs::path path = tile.parent_path() / "description.json";
        Json::Value description;
        std::ifstream(path) >> description;
        Json::Value entry;
        entry["localId"] = localId;
        entry["fileId"] = Json::UInt64(fileId);
        description["dependencies"] = Json::Value(Json::arrayValue);
        description["dependencies"].append(entry);
        std::ofstream(path, std::ios::trunc) << description;
    }
    TileShareWindow& window() { return m_gui->shareWindow(); }
    // The index is a place in the share window's list, which is filled when the window opens, so
    // the tile must be saved before this call.
    void share(std::size_t index)
    {
        click(widget("Share"));
        selectItem(window().list(), index);
        click(widget("ShareButton"));
    }
    // One round lets the manager act and then delivers the store's results. Creation and upload
    // answer through such callbacks, so nothing moves on until a test pumps.
    void pump(int times)
    {
        for (int i = 0; i < times; ++i) {
            m_workshop->update();
            m_store->runCallbacks();
        }
    }
    // Another user of the same store publishes a folder as a new item: its file id.
    static std::uint64_t publish(platform::store::LocalWorkshop& user, const fs::path& folder, const std::string& title)
    {
        std::uint64_t id = 0;
        user.createItem(user.appId(), [&](const platform::store::WorkshopCreateResult& result) { id = result.fileId; });
        // Delivers the creation result, which fills id; the lines below need it.
        user.runCallbacks();
        Json::Value description;
        std::ifstream(folder / "description.json") >> description;
        // The new id is written into the description before the upload, so subscribers receive a
        // description that already names its item.
        description["fileId"] = Json::UInt64(id);
        std::ofstream(folder / "description.json", std::ios::trunc) << description;
        const auto handle = user.startItemUpdate(user.appId(), id);
        user.setItemTitle(handle, title);
        user.setItemContent(handle, folder.string());
        bool done = false;
        user.submitItemUpdate(handle, "", [&](const platform::store::WorkshopSubmitResult&) { done = true; });
        // Bounded, so an upload that does not end makes the function give 0 instead of hanging the
        // test.
        for (int i = 0; i < 100 && !done; ++i) user.runCallbacks();
        return done ? id : 0;
    }
    // Ann, another user of the store, publishes a block mod "Rails" and a tile "Hills" that uses
    // it: the tile's file id.
    std::uint64_t annSharesHillsUsingRails(ContentId& mod)
    {
        platform::store::LocalWorkshopSettings settings;
        settings.root = m_storeRoot.path();
        settings.userId = kUser + 1;
        settings.userName = "Ann";
        settings.bytesPerPump = 64;
        m_ann = std::make_unique<platform::store::LocalWorkshop>(settings);
        // Both stores use the same root folder but different user ids; this is how an item
        // published by one user can be found by the other.
        if (!m_ann->init()) return 0;
        const fs::path rails = fs::path(m_user / "ann") / "Rails";
        mod.localId = Uuid::generateRandom();
        fs::create_directories(rails / "Scripts");
        std::ofstream(rails / "description.json")
            << R"({"type":"Blocks and Parts","name":"Rails","localId":")" + mod.localId.toString() + R"("})";
        std::ofstream(rails / "Scripts" / "rails.lua") << "-- rails";
        // The mod is published first because the tile's dependency entry needs its file id.
        mod.fileId = publish(*m_ann, rails, "Rails");
        // The tile is made in Bob's editor and saved to his folder, as there is just one editor.
        const fs::path made = saveTile("Hills");
        if (mod.fileId == 0 || made.empty()) return 0;
        const fs::path tile = fs::path(m_user / "ann") / "Hills";
        // Moves the tile's whole folder out of Bob's tiles. Left there, it would show up in his
        // open window as a tile of his own, next to the subscribed one.
        fs::rename(made.parent_path(), tile);
        setDependencies(tile / "Hills.tile", mod.localId.toString(), mod.fileId);
        return publish(*m_ann, tile, "Hills");
    }
    // Bob, on a 2 x 2 tile of his own, subscribes to the tile, finds it in his open window and
    // presses Open.
    TileLoadWindow& openSubscribedTile(std::uint64_t tileFile)
    {
        // The size tells the tiles apart later: Bob's is 2 cells wide, the shared one 1, so the
        // editor's width shows which of them is open.
        newTile(2);
        m_store->subscribeItem(tileFile);
        // Subscribing only starts the download; frames run until the registry knows the tile, 200
        // at most.
        for (int i = 0; i < 200 && m_registry->getTiles().empty(); ++i) frames(1);
        EXPECT_EQ(m_registry->getTiles().size(), 1u) << testing::PrintToString(m_popUps.lastMessage());
        click(widget("Open"));
        TileLoadWindow& open = m_gui->loadWindow();
        EXPECT_EQ(open.list()->getItemCount(), 1u);
        // Guarded because a failed EXPECT does not stop the function, and entry 0 may then not
        // exist.
        if (open.list()->getItemCount() > 0) EXPECT_EQ(open.list()->getItemNameAt(0), "Hills.tile");
        selectItem(open.list(), 0);
        click(widget("LoadButton"));
        return open;
    }
    // Frames of the game with the registry's news handed out.
    void frames(int times)
    {
        for (int i = 0; i < times; ++i) {
            pump(1);
            m_registry->dispatchContentAdded();
            m_registry->dispatchContentRemoved();
        }
    }

    // The store keeps its items outside the user's folder, as the game's does.
    testsupport::TempFolder m_storeRoot;
    std::unique_ptr<platform::store::LocalWorkshop> m_store;
    std::unique_ptr<platform::store::LocalWorkshop> m_ann;
    std::unique_ptr<UserGeneratedContentManager> m_registry;
    std::unique_ptr<SteamWorkshopManager> m_workshop;
};

TEST_F(TileShareWindowTest, ListsOnlyTheTilesThisUserMade)
{
    saveTile("Mine");
    tiletest::Tile other;
    other.newTile(1, 1);
    // The maker is read from the tile itself: this one lies in Bob's own tile folder like the
    // other and is still left out of the list.
    other.files.creatorId = kUser + 1;
    fs::create_directories(fs::path(g_tilesFolder) / "other");
    ASSERT_TRUE(other.save("Theirs.tile", (fs::path(g_tilesFolder) / "other").string()));
    click(widget("Share"));
    ASSERT_EQ(window().list()->getItemCount(), 1u);
    EXPECT_EQ(window().list()->getItemNameAt(0), "Mine.tile");
}

TEST_F(TileShareWindowTest, AnUnpublishedDependencyIsNamedAndNothingIsUploaded)
{
    const fs::path tile = saveTile("Hills");
    const Uuid mod = Uuid::generateRandom();
    // The file id 0 makes the dependency unpublished. Its name is not known either, so the message
    // has to fall back on the uuid.
    setDependencies(tile, mod.toString(), 0);
    share(0);
    ASSERT_EQ(m_popUps.messages.size(), 1u);
    EXPECT_EQ(m_popUps.messages[0].title, "WARNING");
    EXPECT_EQ(m_popUps.messages[0].text, "This tile uses assets from " + mod.toString() +
                                             " which has not been uploaded.\nPlease upload " + mod.toString() +
                                             " before sharing this tile with the community");
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
    // Gives a wrongly started upload time to show itself before the checks that no progress box
    // and no item came of it.
    pump(10);
    EXPECT_TRUE(m_popUps.progressTitles.empty());
    EXPECT_EQ(m_workshop->getUpdateFileId(), 0u);
}

TEST_F(TileShareWindowTest, ANewItemIsCreatedThenUploadedStepByStep)
{
    const fs::path tile = saveTile("Hills");
    share(0);
    EXPECT_TRUE(m_popUps.progressTitles.empty()) << "the upload waits for the item";
    // The item's creation is answered in a later pump, and the progress box opens only after that.
    // The loop stops at the first poll it gets.
    for (int i = 0; i < 20 && !m_popUps.progress; ++i) pump(1);
    ASSERT_TRUE(m_popUps.progress) << testing::PrintToString(m_popUps.lastMessage());
    EXPECT_EQ(m_popUps.progressTitles, std::vector<std::string>{"Uploading"});
    std::set<std::string> steps;
    bool open = true;
    // Plays the part of the progress box: each round asks the poll for total, done and text, then
    // pumps the store once. The poll returns false when the update has ended, and the limit of 400
    // keeps a stuck upload from hanging the test.
    for (int i = 0; i < 400 && open; ++i) {
        unsigned total = 1, done = 0;
        std::string text;
        open = m_popUps.progress(total, done, text);
        if (open) {
            steps.insert(text);
            // Checked while the box is open only; the values that come with the closing call are
            // not looked at.
            EXPECT_LE(done, total);
        }
        pump(1);
    }
    EXPECT_FALSE(open) << "the progress box closes when the update is over";
    // A handle of 0 means that no upload is running, so the window is free for the next one.
    EXPECT_EQ(window().uploadHandle(), 0u);
    EXPECT_TRUE(steps.count("Uploading content")) << testing::PrintToString(steps);
    auto content = m_registry->getContentOfPath(tile.string());
    ASSERT_TRUE(content);
    // The file id has reached the content's description, which is what lets a later share find the
    // same item.
    EXPECT_NE(content->getDescriptionUInt64("fileId"), 0u);
    EXPECT_NE(m_workshop->getWorkshopItem(content), nullptr);

    // A second share goes to the same item at once; while it runs the workshop is busy.
    m_popUps.progress = nullptr;
    // No pump is needed this time: the item exists, so the update starts within the call and the
    // handle is set on return. The second call meets that running update and must be turned down.
    window().upload(content, tile.string());
    EXPECT_NE(window().uploadHandle(), 0u);
    window().upload(content, tile.string());
    EXPECT_NE(m_popUps.lastMessage().find("busy"), std::string::npos) << m_popUps.lastMessage();
}

TEST_F(TileShareWindowTest, AnUnreadableTileOrAMissingItemStopsTheUpload)
{
    const fs::path tile = saveTile("Hills");
    click(widget("Share"));
    // Loaded and registered by hand, so the content is known to the registry but has not gone
    // through the creation of a workshop item.
    auto content = m_registry->loadContentFolder(tile.parent_path().string());
    ASSERT_TRUE(content);
    m_registry->addContent(content);
    const fs::path broken = tile.parent_path() / "Broken.tile";
    // Four bytes are too few for a tile, so reading it must fail before anything is sent.
    std::ofstream(broken, std::ios::binary) << "TILE";
    window().upload(content, broken.string());
    EXPECT_NE(m_popUps.lastMessage().find("cannot be read"), std::string::npos) << m_popUps.lastMessage();
    EXPECT_TRUE(m_popUps.progressTitles.empty());

    // Now the tile file is good and the item is what is lacking, so the second check is reached
    // and gives a different message.
    window().upload(content, tile.string());
    EXPECT_NE(m_popUps.lastMessage().find("missing"), std::string::npos) << m_popUps.lastMessage();
    EXPECT_TRUE(m_popUps.progressTitles.empty());
}

TEST_F(TileShareWindowTest, AnotherUsersTileOpensOnlyOnceTheModItNeedsIsInstalled)
{
    ContentId mod;
    const std::uint64_t tileFile = annSharesHillsUsingRails(mod);
    ASSERT_NE(tileFile, 0u);
    TileLoadWindow& open = openSubscribedTile(tileFile);
    // Each list entry carries the tile's path as a string; isUserTile judges by that path and not
    // by the name shown.
    EXPECT_FALSE(open.isUserTile(*open.list()->getItemDataAt<std::string>(0))) << "another user's tile is never deleted";

    // Opening it waits for the mod: Bob is asked first, and the tile opens once it is there.
    frames(20);
    EXPECT_EQ(m_editor->fileManager().width, 2) << "the tile waits for the mod it needs";
    ASSERT_EQ(m_popUps.questions.size(), 1u) << testing::PrintToString(m_popUps.lastMessage());
    EXPECT_NE(m_popUps.questions[0].text.find("Rails"), std::string::npos) << m_popUps.questions[0].text;
    m_popUps.yes();
    // Installing the mod takes many frames at 64 bytes per pump. Leaving width 2 is the sign that
    // the waiting tile has opened, and the limit ends the loop if it does not.
    for (int i = 0; i < 400 && m_editor->fileManager().width == 2; ++i) frames(1);
    EXPECT_EQ(m_editor->fileManager().width, 1) << testing::PrintToString(m_popUps.lastMessage());
    // The tile is opened in place from the folder the store installed it to. Its empty file name
    // is what keeps a later save from writing into that folder.
    EXPECT_TRUE(fs::equivalent(m_editor->fileManager().directory, m_store->getItemInstallInfo(tileFile)));
    EXPECT_TRUE(m_editor->fileManager().fileName.empty()) << "saving it makes a tile of Bob's own";
    EXPECT_NE(m_registry->getContent(mod), nullptr);
}

TEST_F(TileShareWindowTest, ATileWhoseModCannotBeHadStaysClosedAndTheMessageSaysWhy)
{
    ContentId mod;
    const std::uint64_t tileFile = annSharesHillsUsingRails(mod);
    ASSERT_NE(tileFile, 0u);
    // Only the mod's item is deleted; the tile's item stays, so Bob can still subscribe to the
    // tile and learns of the gap when he opens it.
    ASSERT_TRUE(m_ann->deleteItem(mod.fileId));
    openSubscribedTile(tileFile);
    for (int i = 0; i < 100 && m_popUps.messages.empty(); ++i) frames(1);
    ASSERT_FALSE(m_popUps.messages.empty());
    EXPECT_NE(m_popUps.lastMessage().find("Unable to find steam file id " + std::to_string(mod.fileId)), std::string::npos)
        << m_popUps.lastMessage();
    // More frames after the message, so that a tile opening late or a late question would be
    // caught by the checks below.
    frames(20);
    EXPECT_EQ(m_editor->fileManager().width, 2) << "the open tile stays";
    // There is nothing to offer for installation, so no question may come up.
    EXPECT_TRUE(m_popUps.questions.empty());
}

// A progress bar takes 32-bit counts, while sizes in bytes can be larger. Both numbers must shrink
// by the same factor, so that their ratio, the share shown, stays the same.
TEST(TileShareProgress, ByteCountsOfFourGibibytesAndMoreKeepTheirShare)
{
    const struct {
        std::uint64_t done, total;
    } cases[] = {{10, 100}, {5ull << 30, 6ull << 30}, {(1ull << 40) - 1, 1ull << 40}, {0, 0}};
    for (const auto& c : cases) {
        unsigned done = 0, total = 0;
        TileShareWindow::scaleByteCounts(c.done, c.total, done, total);
        // A total of 0 comes back as 0, and the round ends here because the ratio below would
        // divide by zero.
        if (c.total == 0) {
            EXPECT_EQ(total, 0u);
            continue;
        }
        EXPECT_NEAR(double(done) / double(total), double(c.done) / double(c.total), 1e-6) << c.total;
        // Halving just until the total fits leaves it in the upper half of the 32-bit range, at
        // 2^31 or above. The 2^40 case lands exactly on that bound.
        if (c.total > 0xFFFFFFFFull) EXPECT_GE(total, 1u << 31) << "no more precision lost than needed";
    }
}

}  // namespace
