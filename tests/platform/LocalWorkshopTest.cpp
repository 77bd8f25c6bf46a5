// The store stand-in's workshop: two users on one folder tree, answers on later pumps, downloads
// and uploads over several pumps, and the update's status steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/store/LocalWorkshop.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform::store;

namespace {

// Two LocalWorkshop objects in one process share a root folder and differ in user id and name. Ann
// publishes through the fixture's publish, and the tests then check what Bob sees of the item and
// may do to it. Answers given through a callback arrive during runCallbacks, so a test makes its
// request, pumps, and then looks at what its lambda stored in a local. Publishing has a fixed
// order: create the item, start an update on its id, fill in the handle, submit, and pump until
// the answer comes.
void writeFile(const fs::path& path, const std::string& bytes)
{
    // An output stream does not create missing folders and would fail without a word, so the
    // parent has to exist first.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LocalWorkshopSettings user(const std::string& root, WorkshopUserId id, const std::string& name)
{
    LocalWorkshopSettings settings;
    settings.root = root;
    settings.userId = id;
    settings.userName = name;
    // Small enough that test files of a few thousand bytes take several pumps, which makes the
    // steps in between visible.
    settings.bytesPerPump = 1000;
    return settings;
}

struct TwoUsers : ::testing::Test {
    // Declared before both users because their initialisers use its path; it is also destroyed
    // after them.
    testsupport::TempFolder folder;
    LocalWorkshop ann{user(folder / "ws", 11, "Ann")};
    LocalWorkshop bob{user(folder / "ws", 12, "Bob")};

    void SetUp() override
    {
        ASSERT_TRUE(ann.init());
        ASSERT_TRUE(bob.init());
    }

    // Ann creates and publishes an item of the given folder; returns its id.
    PublishedFileId publish(const std::string& content, std::vector<UpdateStatus>* steps = nullptr)
    {
        PublishedFileId id = 0;
        // The lambda writes to locals by reference, so its answer has to be pumped out before
        // publish returns.
        ann.createItem(ann.appId(), [&](const WorkshopCreateResult& result) {
            EXPECT_EQ(result.result, WorkshopResult::Ok);
            id = result.fileId;
        });
        EXPECT_EQ(id, 0u) << "answered inside the call";
        ann.runCallbacks();
        EXPECT_NE(id, 0u);
        const UpdateHandle handle = ann.startItemUpdate(ann.appId(), id);
        ann.setItemTitle(handle, "Crane");
        ann.setItemDescription(handle, "Lifts things");
        ann.setItemContent(handle, content);
        ann.setItemTags(handle, {"Blueprint"});
        ann.addItemKeyValueTag(handle, "creator_name", "Ann");
        // Zero means no answer yet and ends the wait below once it changes, so this relies on
        // result codes being non-zero.
        int result = 0;
        ann.submitItemUpdate(handle, "", [&](const WorkshopSubmitResult& answer) { result = answer.result; });
        for (int pump = 0; pump < 100 && result == 0; ++pump) {
            std::uint64_t done = 0, total = 0;
            // The status is sampled before each pump and stored only when it differs from the last
            // one, so a status that lasts four pumps is listed once. Sampling first also catches
            // the status right after submit.
            if (steps && (steps->empty() || steps->back() != ann.getItemUpdateProgress(handle, done, total)))
                steps->push_back(ann.getItemUpdateProgress(handle, done, total));
            ann.runCallbacks();
        }
        // EXPECT is used because the fatal ASSERT macros can only stand in functions returning
        // void.
        EXPECT_EQ(result, WorkshopResult::Ok);
        return id;
    }
};

}  // namespace

TEST_F(TwoUsers, PublishedItemIsQueriedSubscribedAndDownloadedByTheOtherUser)
{
    // 1500 and 2500 bytes make the 4000 that the size, the download total and the pump count below
    // are checked against.
    writeFile(folder / "blueprint/description.json", std::string(1500, 'd'));
    writeFile(folder / "blueprint/blueprint.json", std::string(2500, 'b'));
    std::vector<UpdateStatus> steps;
    const PublishedFileId id = publish(folder / "blueprint", &steps);
    EXPECT_EQ(steps, (std::vector<UpdateStatus>{UpdateStatus::PreparingConfig, UpdateStatus::PreparingContent,
                                                UpdateStatus::UploadingContent, UpdateStatus::UploadingPreview,
                                                UpdateStatus::CommittingChanges}));

    std::vector<WorkshopItemDetails> answered;
    // No item 999 exists. The query still succeeds and answers per id, in the order asked, each
    // entry with its own result.
    bob.queryItemDetails({id, 999}, [&](const WorkshopQueryResult& result) { answered = result.items; });
    EXPECT_TRUE(answered.empty());
    bob.runCallbacks();
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].result, WorkshopResult::Ok);
    EXPECT_EQ(answered[0].title, "Crane");
    EXPECT_EQ(answered[0].owner, 11u);
    EXPECT_EQ(answered[0].tags, std::vector<std::string>{"Blueprint"});
    EXPECT_EQ(answered[0].fileSize, 4000u);
    EXPECT_EQ(answered[1].result, WorkshopResult::FileNotFound);
    EXPECT_EQ(bob.getPersonaName(answered[0].owner), "Ann");

    std::vector<std::string> events;
    LocalWorkshop::Callbacks callbacks;
    callbacks.itemSubscribed = [&](std::uint32_t, PublishedFileId) { events.push_back("subscribed"); };
    callbacks.itemDownloaded = [&](std::uint32_t, PublishedFileId, int result) { events.push_back("downloaded " + std::to_string(result)); };
    callbacks.itemInstalled = [&](std::uint32_t, PublishedFileId) { events.push_back("installed"); };
    // Set before subscribing, so that the first event is caught too.
    bob.setCallbacks(callbacks);
    bob.subscribeItem(id);
    EXPECT_EQ(bob.getItemState(id), ItemState::Subscribed | ItemState::DownloadPending);
    int pumps = 0;
    std::uint64_t lastDone = 0;
    // The third event stops the loop before pumps is raised again, so pumps then equals the number
    // of runCallbacks calls.
    while (events.size() < 3 && pumps++ < 50) {
        bob.runCallbacks();
        std::uint64_t done = 0, total = 0;
        if (bob.getItemDownloadInfo(id, done, total)) {
            EXPECT_EQ(total, 4000u);
            EXPECT_GE(done, lastDone);
            lastDone = done;
        }
    }
    EXPECT_GE(pumps, 4) << "4000 bytes at 1000 a pump";
    EXPECT_EQ(events, (std::vector<std::string>{"subscribed", "downloaded 1", "installed"}));
    EXPECT_EQ(bob.getItemState(id), ItemState::Subscribed | ItemState::Installed);
    EXPECT_EQ(readFile(bob.getItemInstallInfo(id) + "/blueprint.json"), std::string(2500, 'b'));
    EXPECT_EQ(ann.getItemInstallInfo(id), "") << "installed copies are per user";

    // Ann's next update makes Bob's copy out of date.
    const UpdateHandle handle = ann.startItemUpdate(ann.appId(), id);
    ann.setItemTitle(handle, "Crane 2");
    // Without a callback nothing signals the end, so a fixed number of pumps follows.
    ann.submitItemUpdate(handle, "", nullptr);
    for (int pump = 0; pump < 10; ++pump) ann.runCallbacks();
    EXPECT_EQ(bob.getItemState(id), ItemState::Subscribed | ItemState::Installed | ItemState::NeedsUpdate);
}

TEST_F(TwoUsers, OnlyTheOwnerUpdatesAndLinksAreNotUploaded)
{
    writeFile(folder / "mod/description.json", "{}");
    writeFile(folder / "secret/key", "private");
    fs::create_directory_symlink(folder / "secret", folder / "mod/linked");
    // The targets exist and one link is to a folder, the other to a file, so a copy that followed
    // either would bring real content along.
    fs::create_symlink(folder / "secret/key", folder / "mod/key");
    const PublishedFileId id = publish(folder / "mod");
    EXPECT_TRUE(fs::exists(folder / ("ws/items/" + std::to_string(id) + "/content/description.json")));
    // symlink_status looks at the entry itself, so a link copied as a link would be found even if
    // its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ("ws/items/" + std::to_string(id) + "/content/key"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ("ws/items/" + std::to_string(id) + "/content/linked"))));

    const UpdateHandle handle = bob.startItemUpdate(bob.appId(), id);
    // Bob does get a handle for Ann's item; the refusal comes only with the answer to submit.
    ASSERT_NE(handle, 0u);
    bob.setItemTitle(handle, "Mine now");
    int result = 0;
    bob.submitItemUpdate(handle, "", [&](const WorkshopSubmitResult& answer) { result = answer.result; });
    for (int pump = 0; pump < 10 && result == 0; ++pump) bob.runCallbacks();
    EXPECT_EQ(result, WorkshopResult::AccessDenied);
    EXPECT_FALSE(bob.deleteItem(id));
}

TEST_F(TwoUsers, FailedQueriesAndDownloadsOfMissingItemsAreReported)
{
    bob.failNextQueries(1, WorkshopResult::Fail);
    int result = 0;
    bob.queryItemDetails({5}, [&](const WorkshopQueryResult& answer) { result = answer.result; });
    bob.runCallbacks();
    EXPECT_EQ(result, WorkshopResult::Fail);

    int downloaded = 0;
    LocalWorkshop::Callbacks callbacks;
    callbacks.itemDownloaded = [&](std::uint32_t, PublishedFileId, int code) { downloaded = code; };
    bob.setCallbacks(callbacks);
    // True means only that the request was taken. That the item is missing is told later, through
    // itemDownloaded.
    EXPECT_TRUE(bob.downloadItem(424242, false));
    for (int pump = 0; pump < 3; ++pump) bob.runCallbacks();
    EXPECT_EQ(downloaded, WorkshopResult::FileNotFound);
    EXPECT_EQ(bob.getItemState(424242), 0u);
}
