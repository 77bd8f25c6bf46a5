/*
 * Filters a list of items by typed text on background jobs and hands the matches back in slices.
 * Starting a search cancels earlier jobs, raises the generation and launches a job that writes
 * into a result slot shared with its pending entry. Polling moves a finished slot to the waiting
 * queue if its generation is still current, and feeding drains that queue into the caller's cells.
 * The pending list and the waiting queue have no lock, so only the thread that starts searches may
 * poll, feed or clear.
 */
#include "game/Gui/InventorySearch.h"

#include <locale>
#include <sstream>

namespace {

const std::string kNotFoundTitle = "#{TOOL_TIP_IE_BLOCK_NOT_FOUND}";

void toLower(std::string& text)
{
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    for (char& c : text) c = ctype.tolower(c);
}

}  // namespace

// Appends without clearing, which lets matches put the title's words behind the keywords already
// in the list.
void splitWords(const std::string& text, std::vector<std::string>& words)
{
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ' ');) words.push_back(word);
}

InventorySearchTask::InventorySearchTask(std::string text, std::vector<ItemData> items,
                                         std::shared_ptr<const ItemDescriptionMap> descriptions)
    : m_text(std::move(text)), m_items(std::move(items)), m_descriptions(std::move(descriptions))
{
    // The search dereferences the map for each item, so a null one becomes an empty map here.
    if (!m_descriptions) m_descriptions = std::make_shared<const ItemDescriptionMap>();
}

bool InventorySearchTask::matches(const std::vector<std::string>& searchWords, const ItemData& item,
                                  const ItemDescriptionMap& descriptions)
{
    std::vector<std::string> candidates;
    const auto entry = descriptions.find(item.uuid);
    if (entry != descriptions.end()) candidates = entry->second.keywords;
    // Keywords stay whole, but the title is cut at spaces. An item without a description is
    // searched by the placeholder tag itself, which has no space and so gives one candidate.
    splitWords(entry != descriptions.end() ? entry->second.title : kNotFoundTitle, candidates);
    for (std::string& candidate : candidates) toLower(candidate);
    std::size_t matched = 0;
    for (std::string word : searchWords) {
        toLower(word);
        // A search word counts once, at the first candidate that contains it anywhere: "wo bl"
        // finds the title "Wood Block", as "wo" is in "wood" and "bl" in "block", 2 of 2.
        for (const std::string& candidate : candidates) {
            if (candidate.find(word) != std::string::npos) {
                ++matched;
                break;
            }
        }
    }
    return matched == searchWords.size();
}

std::optional<Queue<ItemData, int>> InventorySearchTask::operator()(const platform::tasks::CancellationToken& token) const
{
    Queue<ItemData, int> result(static_cast<int>(std::max<std::size_t>(m_items.size(), 1)), 1);
    std::vector<std::string> words;
    splitWords(m_text, words);
    for (const ItemData& item : m_items) {
        if (matches(words, item, *m_descriptions)) result.push(item);
        if (token.isCanceled()) return std::nullopt;
    }
    return result;
}

InventorySearch::~InventorySearch()
{
    // The jobs hold only their own copies, but they must end before the process's pool does.
    cancelAll();
    // Cancelling first keeps this wait short, since a running search stops after the item at hand.
    waitForJobs();
}

void InventorySearch::cancelAll()
{
    // Cancelled entries stay in the list until poll finds their jobs done and erases them.
    for (Pending& pending : m_pending) pending.cancel.cancel();
}

void InventorySearch::clear()
{
    cancelAll();
    ++m_generation;
    m_waiting = Queue<ItemData, int>();
}

void InventorySearch::start(const std::string& text, std::vector<ItemData> items,
                            std::shared_ptr<const ItemDescriptionMap> descriptions)
{
    clear();
    // Returning only after clear makes an emptied search box also outdate the results of the
    // previous text.
    if (text.empty()) return;
    Pending pending;
    pending.generation = m_generation;
    pending.result = std::make_shared<std::optional<Queue<ItemData, int>>>();
    const platform::tasks::CancellationToken token = pending.cancel.token();
    pending.job = platform::tasks::startJob(
        [task = InventorySearchTask(text, std::move(items), std::move(descriptions)), result = pending.result, token] {
            *result = task(token);
        },
        {.longRunning = false, .raisePriority = false, .token = token});
    m_pending.push_back(std::move(pending));
}

void InventorySearch::waitForJobs() const
{
    for (const Pending& pending : m_pending) {
        if (!pending.job.valid()) continue;
        try {
            pending.job.wait();
        } catch (...) {
        }
    }
}

bool InventorySearch::poll()
{
    bool delivered = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!it->job.valid() || !it->job.isDone()) {
            ++it;
            continue;
        }
        bool failed = false;
        try {
            // Waiting on a finished job brings out an exception from the search; that job is then
            // erased without a result.
            it->job.wait();
        } catch (...) {
            failed = true;
        }
        // Only the current text's result is shown: an older one would bring back what the
        // player typed over or cleared.
        if (!failed && it->generation == m_generation && it->result && it->result->has_value()) {
            m_waiting = std::move(**it->result);
            delivered = true;
        }
        it = m_pending.erase(it);
    }
    return delivered;
}

void InventorySearch::feed(const std::function<void(const ItemData& item, bool updateLayout)>& addCell, double budgetSeconds)
{
    if (m_waiting.empty()) return;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (!m_waiting.empty() && elapsed() < budgetSeconds) {
        const ItemData item = m_waiting.pop();
        addCell(item, m_waiting.empty());
    }
    // The budget ran out with items left, so one more is added to close the slice with a layout
    // update. With 3 items and a budget of 0 the loop adds none, this adds the first and 2 wait
    // for the next call.
    if (!m_waiting.empty()) {
        const ItemData item = m_waiting.pop();
        addCell(item, true);
    }
}
