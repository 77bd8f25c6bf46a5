/*
 * Exercises how PendingDependencies drains its queue: what update() hands to the content manager,
 * what stays queued and what is dropped. One parameterised test varies the workshop's answer over
 * a single update, while the other passes a null workshop and follows one object through repeated
 * add and update calls to unloadAll. Both read the outcome from a content manager that records its
 * load calls.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/WorldBuilder/PendingDependencies.h"
#include "support/FakeContentServices.h"

namespace {

using worldbuilder::PendingDependencies;

// Only the last uuid byte varies, so ids sharing a fileId differ by local alone.
ContentId id(std::uint64_t fileId, std::uint8_t local)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[15] = local;
    return {fileId, Uuid(bytes)};
}

// Keeps every load it is asked for.
struct RecordingContent : testsupport::FakeContentManager {
    int loadContent(const std::vector<ContentId>& content) override
    {
        // One entry per call, so loads.size() counts batches rather than ids.
        loads.push_back(content);
        return testsupport::FakeContentManager::loadContent(content);
    }
    std::vector<std::vector<ContentId>> loads;
};

struct CheckCase {
    const char* name;
    int checkResult;
    bool loaded;
    bool stillPending;
};

class PendingDependenciesCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PendingDependenciesCheck, TheWorkshopsAnswerDecides)
{
    const CheckCase& c = GetParam();
    PendingDependencies pending;
    // The two ids share one outcome: answer 0 loads both, hence the expected size of 2, even
    // though one has file id 0.
    pending.add({id(7, 1), id(0, 2)});
    testsupport::FakeWorkshopManager workshop;
    workshop.m_iCheckResult = c.checkResult;
    RecordingContent content;
    pending.update(&workshop, &content, {});
    EXPECT_EQ(!content.loads.empty(), c.loaded);
    EXPECT_EQ(!pending.pending().empty(), c.stillPending);
    EXPECT_EQ(pending.loaded().size(), c.loaded ? 2u : 0u);
}

// Answers 2 and 3 expect neither flag: the ids leave the queue without being loaded.
INSTANTIATE_TEST_SUITE_P(Answers, PendingDependenciesCheck,
                         ::testing::Values(CheckCase{"AllThere", 0, true, false}, CheckCase{"StillDownloading", 1, false, true},
                                           CheckCase{"Unpublished", 2, false, false}, CheckCase{"Unavailable", 3, false, false}),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(PendingDependencies, EachItemIsLoadedOnceAndUnloadedWithTheRest)
{
    PendingDependencies pending;
    // Repeats within and across calls are one entry; the list is in content id order.
    pending.add({id(7, 1), id(0, 2), id(7, 1)});
    pending.add({id(0, 2), id(0, 3)});
    EXPECT_EQ(pending.pending(), (std::vector<ContentId>{id(0, 2), id(0, 3), id(7, 1)}));

    RecordingContent content;
    // What the session already holds is not loaded again; nor is what an earlier frame loaded.
    pending.update(nullptr, &content, {id(0, 3)});
    pending.add({id(7, 1), id(0, 4)});
    pending.update(nullptr, &content, {id(0, 3)});
    // ASSERT stops the test here on a mismatch, since indexing loads below would otherwise run out
    // of range.
    ASSERT_EQ(content.loads.size(), 2u);
    EXPECT_EQ(content.loads[0], (std::vector<ContentId>{id(0, 2), id(7, 1)}));
    EXPECT_EQ(content.loads[1], (std::vector<ContentId>{id(0, 4)}));

    pending.unloadAll(&content);
    EXPECT_TRUE(pending.loaded().empty());
}

}  // namespace
