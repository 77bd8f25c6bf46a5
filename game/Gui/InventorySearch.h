#pragma once
// The inventory's search: a background job per typed text finds the items of the player's
// inventory whose description keywords or title words contain every word of the text, ignoring
// case. A newer text cancels the jobs still running, and results are tagged with the text's
// generation, so that a job which finished before the text changed (or was cleared) is never
// shown. The main thread polls for the newest result and feeds it to the grid a slice at a time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "platform/tasks/TaskLayer.h"


// The pieces of the text between single spaces, as getline with ' ' cuts them: two spaces give an
// empty word, a trailing space none.
void splitWords(const std::string& text, std::vector<std::string>& words);

// One search over copies of its inputs, so that it shares nothing with the main thread.
class InventorySearchTask {
public:
    InventorySearchTask(std::string text, std::vector<ItemData> items, std::shared_ptr<const ItemDescriptionMap> descriptions);
    // The matching items in slot order; nothing when the token was cancelled (checked after each
    // item).
    std::optional<Queue<ItemData, int>> operator()(const platform::tasks::CancellationToken& token) const;
    static bool matches(const std::vector<std::string>& searchWords, const ItemData& item, const ItemDescriptionMap& descriptions);

private:
    std::string m_text;
    std::vector<ItemData> m_items;
    std::shared_ptr<const ItemDescriptionMap> m_descriptions;
};

class InventorySearch {
public:
    static constexpr double kFeedSeconds = 0.005;

    ~InventorySearch();
    // Cancels what runs and starts a search of the text; an empty text only clears.
    void start(const std::string& text, std::vector<ItemData> items, std::shared_ptr<const ItemDescriptionMap> descriptions);
    // Cancels every search; results still waiting are dropped.
    void clear();
    // Main thread, every frame: moves the newest finished result of the current text to the
    // waiting results and drops finished jobs. True when a result arrived.
    bool poll();
    // Adds waiting results to the grid for at most the budget, and always at least one; the last
    // of each slice is added with a layout update.
    void feed(const std::function<void(const ItemData& item, bool updateLayout)>& addCell, double budgetSeconds = kFeedSeconds);
    // Waits until every started job has ended, without taking their results.
    void waitForJobs() const;
    bool hasWaitingResults() const { return !m_waiting.empty(); }
    std::size_t pendingCount() const { return m_pending.size(); }
    std::uint64_t generation() const { return m_generation; }

private:
    struct Pending {
        std::uint64_t generation = 0;
        platform::tasks::CancellationSource cancel;
        platform::tasks::JobHandle job;
        std::shared_ptr<std::optional<Queue<ItemData, int>>> result;
    };
    void cancelAll();

    std::uint64_t m_generation = 0;
    std::vector<Pending> m_pending;
    Queue<ItemData, int> m_waiting;
};
