// The inventory search: which items a text matches, that only the current text's result is ever
// shown, and that a long result fills the grid over several slices.
#include "game/Gui/InventorySearch.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const Uuid kWoodBlock = uuidFromString("51000000-0000-4000-8000-000000000001");
const Uuid kTools = uuidFromString("51000000-0000-4000-8000-000000000002");
const Uuid kWoodOnly = uuidFromString("51000000-0000-4000-8000-000000000003");
const Uuid kUnknown = uuidFromString("51000000-0000-4000-8000-000000000004");
const Uuid kNoWords = uuidFromString("51000000-0000-4000-8000-000000000005");

std::shared_ptr<const ItemDescriptionMap> descriptions()
{
    auto map = std::make_shared<ItemDescriptionMap>();
    (*map)[kWoodBlock] = {"Wood Block", "", {}};
    (*map)[kTools] = {"Saw", "", {"woodworking", "block"}};
    (*map)[kWoodOnly] = {"Wood", "", {"timber"}};
    (*map)[kNoWords] = {"", "", {}};
    return map;
}

std::vector<Uuid> matching(const std::string& text)
{
    std::vector<std::string> words;
    splitWords(text, words);
    std::vector<Uuid> found;
    for (const Uuid& uuid : {kWoodBlock, kTools, kWoodOnly, kUnknown, kNoWords})
        if (InventorySearchTask::matches(words, ItemData{uuid, -1, 1}, *descriptions())) found.push_back(uuid);
    return found;
}

TEST(InventorySearchTest, EveryWordMustBeInSomeKeywordOrTitleWord)
{
    const struct {
        const char* text;
        std::vector<Uuid> found;
    } cases[] = {
        {"wood blo", {kWoodBlock, kTools}},
        {"WOOD", {kWoodBlock, kTools, kWoodOnly}},
        {"timber wood", {kWoodOnly}},
        // Two spaces give an empty word, found in any word; an item without words has none.
        {"saw  ", {kTools}},
        {"wood  block", {kWoodBlock, kTools}},
        {"", {kWoodBlock, kTools, kWoodOnly, kUnknown, kNoWords}},
        // An item the descriptions do not know is searched by the untranslated not-found tag.
        {"not_found", {kUnknown}},
    };
    for (const auto& c : cases) EXPECT_EQ(matching(c.text), c.found) << '"' << c.text << '"';
}

TEST(InventorySearchTest, OnlyTheCurrentTextsResultIsShown)
{
    const std::vector<ItemData> items = {{kWoodBlock, -1, 3}, {kTools, -1, 1}, {kWoodOnly, -1, 2}};
    InventorySearch search;
    search.start("saw", items, descriptions());
    search.waitForJobs();
    // Finished but not yet taken when the text changes: it never reaches the grid.
    search.start("wood", items, descriptions());
    search.waitForJobs();
    ASSERT_TRUE(search.poll());
    std::vector<Uuid> shown;
    search.feed([&](const ItemData& item, bool) { shown.push_back(item.uuid); });
    EXPECT_EQ(shown, (std::vector<Uuid>{kWoodBlock, kTools, kWoodOnly}));
    EXPECT_EQ(search.pendingCount(), 0u);

    // Cleared after it finished: nothing arrives, and nothing waits.
    search.start("wood", items, descriptions());
    search.waitForJobs();
    search.clear();
    EXPECT_FALSE(search.poll());
    EXPECT_FALSE(search.hasWaitingResults());
}

TEST(InventorySearchTest, ALongResultFillsTheGridOverSeveralSlicesWithOneLayoutEach)
{
    std::vector<ItemData> items(300, ItemData{kWoodBlock, -1, 1});
    InventorySearch search;
    search.start("wood", items, descriptions());
    search.waitForJobs();
    ASSERT_TRUE(search.poll());
    int added = 0;
    int slices = 0;
    while (search.hasWaitingResults()) {
        ++slices;
        int inSlice = 0;
        bool lastHadLayout = false;
        search.feed([&](const ItemData&, bool updateLayout) {
            // Each cell costs 0.1 ms of grid work.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ++inSlice;
            lastHadLayout = updateLayout;
        });
        EXPECT_GE(inSlice, 1);
        EXPECT_TRUE(lastHadLayout) << "slice " << slices << " ended without a layout update";
        added += inSlice;
    }
    EXPECT_EQ(added, 300);
    EXPECT_GT(slices, 1);
}

}  // namespace
