// The workshop manager over the store stand-in: another user's item that a game needs is asked
// for, downloaded with a progress pop-up, registered and released; the user's own content is
// created and uploaded as an item the other user can have.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Services/PopUpManager.h"

using namespace contenttest;
using namespace platform::store;

namespace {

// Runs the workshop manager against two local stores that share one folder, one for Ann (user 11)
// and one for Bob (user 12), whose store the manager uses. Ann's side publishes items or looks at
// Bob's; Bob's side is stepped by hand, so nothing arrives until runCallbacks() is called. Most
// waiting goes through frame(), which runs the check, the manager, the store, the pop-ups and the
// registry's dispatches in turn. Pop-ups are recorded, and a test answers a question by calling
// its stored onYes or onNo.
class Workshop : public UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        ASSERT_TRUE(m_ann.init());
        ASSERT_TRUE(m_store.init());
    }

    // The small amount per pump spreads transfers over many frames: at 300 bytes, the 2000 byte
    // script of annPublishesMod alone takes seven pumps. That gives the progress box positions to
    // report.
    static LocalWorkshopSettings settings(const std::string& root, WorkshopUserId id, const char* name)
    {
        LocalWorkshopSettings result;
        result.root = root;
        result.userId = id;
        result.userName = name;
        result.bytesPerPump = 300;
        return result;
    }

    // Ann (user 11) publishes a block mod; its description carries the file id.
    ContentId annPublishesMod(const std::string& name)
    {
        PublishedFileId id = 0;
        m_ann.createItem(m_ann.appId(), [&](const WorkshopCreateResult& result) { id = result.fileId; });
        // The create callback fills in id during this pump. It has to come before the description
        // is written, because the file id goes into that text.
        m_ann.runCallbacks();
        const Uuid local = Uuid::generateRandom();
        const std::string folder = m_root / ("ann/" + name);
        writeFile(folder + "/description.json", R"({"type":"Blocks and Parts","name":")" + name + R"(","localId":")" +
                                                    local.toString() + R"(","fileId":)" + std::to_string(id) + "}");
        writeFile(folder + "/Scripts/big.lua", std::string(2000, '-'));
        const UpdateHandle handle = m_ann.startItemUpdate(m_ann.appId(), id);
        m_ann.setItemTitle(handle, name);
        m_ann.setItemContent(handle, folder);
        bool done = false;
        m_ann.submitItemUpdate(handle, "", [&](const WorkshopSubmitResult&) { done = true; });
        // The upper limit turns an upload that never finishes into a failing test instead of a
        // hang.
        for (int pump = 0; pump < 50 && !done; ++pump) m_ann.runCallbacks();
        return {id, local};
    }

    // One frame of the game: the check, the manager's update, the store's pump, the pop-ups.
    int frame(std::vector<ContentId>& items, float& progress)
    {
        // The check runs first, so its status reflects the frames before; what the store delivers
        // below is seen by the next frame's check. The tests expect 1 while it waits, 0 when
        // everything is ready, 2 for an item without a file id and 3 when it gives up.
        const int status = m_manager.checkRequiredItems(items, progress);
        m_manager.update();
        m_store.runCallbacks();
        m_popUps.update();
        m_registry.dispatchContentAdded();
        m_registry.dispatchContentRemoved();
        return status;
    }

    // Steps frames until the status is no longer 1, and returns 1 if the frames run out first.
    // Tests use that with a small count to reach the question, and with a count of 1 to run a
    // single full frame.
    int runUntilDone(std::vector<ContentId>& items, int frames = 200)
    {
        float progress = 0.0f;
        int status = 1;
        for (int i = 0; i < frames && status == 1; ++i) status = frame(items, progress);
        return status;
    }

    LocalWorkshop m_ann{settings(m_root / "ws", 11, "Ann")};
    LocalWorkshop m_store{settings(m_root / "ws", 12, "Bob")};
    UserGeneratedContentManager m_registry;
    // Holds the address of m_store, so it is declared after it and destroyed before it.
    SteamWorkshopManager m_manager{&m_store};
};

}  // namespace

TEST_F(Workshop, ARequiredItemIsAskedForDownloadedRegisteredAndReleased)
{
    const ContentId mod = annPublishesMod("Rails");
    m_registry.initialize();
    m_manager.initialize();
    m_manager.refreshSubscribedItems();

    std::vector<ContentId> items{mod};
    // Starts at 1 so that the 0 expected below proves the check wrote it.
    float progress = 1.0f;
    // Five frames without an answer must keep the check waiting and still raise only one question.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame(items, progress), 1);
    EXPECT_FLOAT_EQ(progress, 0.0f);
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    // The item is little more than 2000 bytes, about 0.002 MB, which shows as 0.0.
    EXPECT_NE(m_popUps.questions[0].text.find("Rails (0.0 MB)"), std::string::npos) << m_popUps.questions[0].text;
    EXPECT_EQ(m_store.getItemState(mod.fileId), 0u) << "nothing is downloaded before the player answers";
    EXPECT_TRUE(m_popUps.progress.empty());

    m_popUps.questions[0].onYes();
    EXPECT_EQ(runUntilDone(items), 0) << testing::PrintToString(m_popUps.messages);
    ASSERT_EQ(m_popUps.progress.size(), 1u);
    EXPECT_EQ(m_popUps.progress[0].title, "#{STEAM_WORKSHOP_DOWNLOADING}");
    EXPECT_EQ(m_popUps.progress[0].text, "Rails");
    EXPECT_GE(m_popUps.positions.size(), 3u) << "the bar moves over several frames";
    EXPECT_FALSE(m_popUps.progress[0].open);
    auto content = m_registry.getContent(mod);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->isInUserFolder());
    EXPECT_EQ(m_manager.getSessionItems(), std::set<std::uint64_t>{mod.fileId});
    EXPECT_EQ(m_manager.getWorkshopItem(content)->m_creatorName, "Ann");
    EXPECT_FALSE(m_manager.isItemOwnedByLocalUser(m_manager.getWorkshopItem(content)));
    EXPECT_EQ(m_registry.loadContent(items), 0);

    // Content is unloaded first, then the session's hold on the item is released, and the dispatch
    // comes last; only after all three is the registry expected to have lost the mod.
    m_registry.unloadContent(items);
    m_manager.releaseSessionItems();
    m_registry.dispatchContentRemoved();
    EXPECT_EQ(m_registry.getContent(mod), nullptr);
    EXPECT_TRUE(m_manager.getSessionItems().empty());
    EXPECT_TRUE(std::filesystem::exists(m_store.getItemInstallInfo(mod.fileId) + "/Scripts/big.lua"))
        << "a workshop item's folder is the store's, never deleted";
    EXPECT_TRUE(m_popUps.messages.empty()) << testing::PrintToString(m_popUps.messages);
}

TEST_F(Workshop, DeclinedFailedAndTooManyItemsEndTheCheckWithAMessage)
{
    const ContentId mod = annPublishesMod("Rails");
    m_registry.initialize();
    m_manager.initialize();

    std::vector<ContentId> items{mod};
    EXPECT_EQ(runUntilDone(items, 5), 1);
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    m_popUps.questions[0].onNo();
    EXPECT_EQ(runUntilDone(items), 3);
    EXPECT_EQ(m_popUps.messages,
              std::vector<std::string>{"ERROR_MESSAGE|Not downloaded: Unable to find steam file id " + std::to_string(mod.fileId)});
    // Ends the declined attempt. The same item is then asked for again, which is why the second
    // question has index 1.
    m_manager.releaseSessionItems();

    // A details query that fails does not leave the check waiting for ever.
    m_popUps.messages.clear();
    EXPECT_EQ(runUntilDone(items, 5), 1);
    ASSERT_EQ(m_popUps.questions.size(), 2u);
    // Set after the question is up, so the query that produced its text has already succeeded and
    // the failure hits the one that follows the answer. The message then lacks the "Not
    // downloaded: " start that a refusal gives.
    m_store.failNextQueries(1, WorkshopResult::Fail);
    m_popUps.questions[1].onYes();
    EXPECT_EQ(runUntilDone(items), 3);
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"ERROR_MESSAGE|Unable to find steam file id " + std::to_string(mod.fileId)});

    // All entries are copies of one id, so the limit counts list entries, duplicates included. The
    // first call already returns 3, with no frame in between.
    std::vector<ContentId> many(SteamWorkshopManager::kMaxRequiredItems + 1, ContentId{1, Uuid::generateRandom()});
    float progress = 0.0f;
    EXPECT_EQ(m_manager.checkRequiredItems(many, progress), 3);

    std::vector<ContentId> unpublished{{0, Uuid::generateRandom()}};
    EXPECT_EQ(m_manager.checkRequiredItems(unpublished, progress), 2);
    EXPECT_EQ(m_popUps.messages.back(), "ERROR_MESSAGE|One of the required items haven't been published by its creator. Local id: " +
                                            unpublished[0].localId.toString());
    // An empty list is ready at once and reports full progress, so a caller need not treat it
    // apart.
    std::vector<ContentId> none;
    EXPECT_EQ(m_manager.checkRequiredItems(none, progress), 0);
    EXPECT_FLOAT_EQ(progress, 1.0f);
}

TEST_F(Workshop, OwnContentIsCreatedWithItsFileIdThenUploadedForOthers)
{
    m_registry.initialize();
    m_manager.initialize();
    auto blueprint = m_registry.createLocalBlueprint();
    ASSERT_TRUE(blueprint->setDescriptionString("name", "Crane #{ALERT}").ok());
    ASSERT_TRUE(blueprint->setDescriptionString("description", "Lifts things").ok());
    writeFile(blueprint->getFolder() + "/blueprint.json", "{\"bodies\":[]}");
    m_registry.addContent(blueprint);

    std::string descriptionAtUpload;
    std::uint64_t handle = 0;
    // The description is read before publishItem is called, which proves the file id is on disk
    // before the upload starts and so travels with the content.
    ASSERT_TRUE(m_manager.createItem(blueprint, [&] {
        descriptionAtUpload = readFile(blueprint->getFolder() + "/description.json");
        handle = m_manager.publishItem("", blueprint);
    }));
    EXPECT_FALSE(m_manager.createItem(blueprint, [] {})) << "one creation at a time";
    ASSERT_EQ(m_popUps.messages.size(), 1u);
    // getUpdateFileId() is 0 before an upload and again after it. This loop waits for it to start
    // and the later one for it to end; the checks between them rely on the upload still running.
    for (int i = 0; i < 20 && m_manager.getUpdateFileId() == 0; ++i) m_store.runCallbacks();
    const std::uint64_t id = contentIdOf(*blueprint).fileId;
    ASSERT_NE(id, 0u);
    EXPECT_NE(descriptionAtUpload.find("\"fileId\" : " + std::to_string(id)), std::string::npos) << descriptionAtUpload;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(m_manager.publishItem("", blueprint), 0u) << "one upload at a time";
    EXPECT_TRUE(m_manager.isItemOwnedByLocalUser(m_manager.getWorkshopItem(blueprint)));
    for (int i = 0; i < 50 && m_manager.getUpdateFileId() != 0; ++i) m_store.runCallbacks();
    EXPECT_EQ(m_store.overlayPages().back(), "https://community.vorlix.invalid/sharedfiles/filedetails/?id=" + std::to_string(id));

    WorkshopItemDetails seen;
    m_ann.queryItemDetails({id}, [&](const WorkshopQueryResult& result) { seen = result.items.at(0); });
    m_ann.runCallbacks();
    EXPECT_EQ(seen.title, "Crane #{ALERT}");
    EXPECT_EQ(seen.description, "Lifts things");
    EXPECT_EQ(seen.tags, std::vector<std::string>{"Blueprint"});
    EXPECT_EQ(m_ann.getPersonaName(seen.owner), "Bob");
    EXPECT_EQ(seen.keyValueTags, (std::vector<std::pair<std::string, std::string>>{{"creator_name", "Bob"}}));
    // Subscribing alone installs nothing; Ann's store has to be pumped until it reports a folder.
    m_ann.subscribeItem(id);
    for (int i = 0; i < 50 && m_ann.getItemInstallInfo(id).empty(); ++i) m_ann.runCallbacks();
    EXPECT_NE(readFile(m_ann.getItemInstallInfo(id) + "/description.json").find("\"fileId\" : " + std::to_string(id)), std::string::npos);
    // The title is stored as typed and changed only for display: "#{" becomes "##{".
    EXPECT_EQ(popUpPlainText(seen.title), "Crane ##{ALERT}") << "a store title cannot raise a language tag";

    // The store no longer has the user's own item: it becomes unpublished again.
    ASSERT_TRUE(m_store.deleteItem(id));
    // The deletion is noticed through a details request. Its answer comes with a pump, and the
    // manager then gets a few updates to act on it.
    m_manager.requestItemDetails(id);
    m_store.runCallbacks();
    for (int i = 0; i < 5; ++i) {
        m_manager.update();
        m_store.runCallbacks();
    }
    EXPECT_EQ(contentIdOf(*blueprint).fileId, 0u);
    EXPECT_EQ(m_manager.getWorkshopItem(blueprint), nullptr);
}

TEST_F(Workshop, BrowsePagesCarryTheirTagEncoded)
{
    m_manager.openWorkshopBrowsePage("Blocks and Parts&x=1");
    // The space becomes %20, & becomes %26 and = becomes %3D, so the text stays one tag value and
    // "x=1" cannot turn into a parameter of its own.
    EXPECT_EQ(m_store.overlayPages().back(),
              "https://community.vorlix.invalid/workshop/browse/?appid=7100&requiredtags[]=Blocks%20and%20Parts%26x%3D1");
    EXPECT_EQ(SteamWorkshopManager::getFailureReasonText(15), "#{STEAM_WORKSHOP_FAILED_REASON_ACCESS_DENIED}");
    // A code without its own text falls back to a general one with the number appended, negative
    // numbers included.
    EXPECT_EQ(SteamWorkshopManager::getFailureReasonText(-4), "#{STEAM_WORKSHOP_FAILED_REASON_ERROR_CODE}: -4");
}

TEST_F(Workshop, ASubscribedItemIsRegisteredForTheScreensAndGoesWhenUnsubscribed)
{
    PublishedFileId id = 0;
    m_ann.createItem(m_ann.appId(), [&](const WorkshopCreateResult& result) { id = result.fileId; });
    m_ann.runCallbacks();
    const std::string folder = m_root / "ann/crane";
    writeFile(folder + "/description.json", R"({"type":"Blueprint","name":"Crane","localId":")" + Uuid::generateRandom().toString() +
                                                R"(","fileId":)" + std::to_string(id) + "}");
    writeFile(folder + "/blueprint.json", "{}");
    const UpdateHandle handle = m_ann.startItemUpdate(m_ann.appId(), id);
    m_ann.setItemTitle(handle, "Crane");
    m_ann.setItemContent(handle, folder);
    m_ann.submitItemUpdate(handle, "", nullptr);
    // The submit has no callback to wait for, so a fixed number of pumps carries the small upload
    // through.
    for (int pump = 0; pump < 20; ++pump) m_ann.runCallbacks();

    m_registry.initialize();
    m_manager.initialize();
    std::vector<std::string> shown;
    m_registry.addContentAddedListener(EContentKind::Blueprint, [&](const UserGeneratedContentManager::ContentList& added) {
        for (const auto& item : added) shown.push_back(item->getName());
    });
    m_store.subscribeItem(id);
    std::vector<ContentId> none;
    // With nothing required, the status is 0 after one frame, so the outer loop does the repeating
    // until the listener hears of the item.
    for (int i = 0; i < 30 && shown.empty(); ++i) runUntilDone(none, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Crane"});
    ASSERT_EQ(m_registry.getBlueprints().size(), 1u);
    auto crane = m_registry.getBlueprints().at(0);
    EXPECT_TRUE(m_manager.isWorkshopContent(crane));
    EXPECT_TRUE(m_manager.getSessionItems().empty()) << "a subscription keeps it beyond a session";
    EXPECT_TRUE(m_popUps.questions.empty()) << "what the player subscribed to is not asked for";

    m_store.unsubscribeItem(id);
    // Nothing reports the removal here, so a few full frames give the manager time to see it and
    // the registry time to dispatch it.
    for (int i = 0; i < 3; ++i) runUntilDone(none, 1);
    EXPECT_TRUE(m_registry.getBlueprints().empty());
    EXPECT_EQ(m_manager.getWorkshopItem(crane), nullptr);
}

// A screen's subscription listener hears of a session's item the user subscribes to until it
// removes itself.
TEST_F(Workshop, ARemovedSubscriptionListenerIsNotCalled)
{
    const ContentId mod = annPublishesMod("Rails");
    m_registry.initialize();
    m_manager.initialize();
    std::vector<std::string> heard;
    const auto kept = m_manager.addSubscriptionListener([&](SteamWorkshopManager::WorkshopItem* item) {
        heard.push_back("kept " + item->m_content->getName());
    });
    const auto removed = m_manager.addSubscriptionListener([&](SteamWorkshopManager::WorkshopItem*) { heard.push_back("removed"); });
    EXPECT_NE(kept, removed);
    m_manager.removeSubscriptionListener(removed);
    // Removing the same handle twice must do nothing the second time; the kept listener is still
    // expected to hear the event.
    m_manager.removeSubscriptionListener(removed);

    // Requests the item directly instead of through checkRequiredItems, so no question has to be
    // answered. It first counts as a session item.
    ASSERT_TRUE(m_manager.requestItem(mod.fileId));
    std::vector<ContentId> none;
    for (int i = 0; i < 100 && m_manager.getSessionItems().empty(); ++i) runUntilDone(none, 1);
    ASSERT_EQ(m_manager.getSessionItems(), std::set<std::uint64_t>{mod.fileId});
    m_store.subscribeItem(mod.fileId);
    for (int i = 0; i < 3; ++i) runUntilDone(none, 1);
    // Subscribing moves the item out of the session set, and over three frames the listener hears
    // of it exactly once.
    EXPECT_EQ(heard, std::vector<std::string>{"kept Rails"});
    EXPECT_TRUE(m_manager.getSessionItems().empty());
}

TEST_F(Workshop, AnInstalledItemTheRegistryRefusesEndsTheCheck)
{
    PublishedFileId id = 0;
    m_ann.createItem(m_ann.appId(), [&](const WorkshopCreateResult& result) { id = result.fileId; });
    m_ann.runCallbacks();
    const std::string folder = m_root / "ann/hostile";
    // The local id is no uuid, so the store can deliver the item but the registry will not accept
    // its description.
    writeFile(folder + "/description.json", R"({"type":"Blocks and Parts","name":"Hostile","localId":"../../x","fileId":)" +
                                                std::to_string(id) + "}");
    const UpdateHandle handle = m_ann.startItemUpdate(m_ann.appId(), id);
    m_ann.setItemTitle(handle, "Hostile");
    m_ann.setItemContent(handle, folder);
    m_ann.submitItemUpdate(handle, "", nullptr);
    for (int pump = 0; pump < 20; ++pump) m_ann.runCallbacks();
    m_registry.initialize();
    m_manager.initialize();

    // The item has no valid local id to name, so a random one stands beside the real file id.
    std::vector<ContentId> items{{id, Uuid::generateRandom()}};
    EXPECT_EQ(runUntilDone(items, 5), 1);
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    m_popUps.questions[0].onYes();
    // The download itself works; the refusal comes when the content is registered. The check must
    // end with 3 and not stay at 1 until the 200 frames run out.
    EXPECT_EQ(runUntilDone(items), 3);
    EXPECT_TRUE(m_console.contains("invalid description (\"localId\" is not a uuid)")) << m_console.dump();
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"ERROR_MESSAGE|Unable to find steam file id " + std::to_string(id)});
    EXPECT_TRUE(m_registry.getBlockMods().empty());
}
