// Cost of the inventory search: 10,000 items with descriptions searched by the background job and
// fed to a grid in 5 ms slices (with a grid that costs nothing per cell), against one plain scan of
// the same words on the calling thread. Medians of nine runs after a warm-up.
//
//   bench_inventory_search [items]   (default: 1,000 and 10,000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/Gui/InventorySearch.h"
#include "Timing.h"

namespace {

// Two untimed runs, then the median of nine.
template <typename Run>
double medianMilliseconds(Run run)
{
    return bench::medianMilliseconds(2, 9, run);
}

Uuid uuidOf(int i)
{
    char text[40];
    std::snprintf(text, sizeof text, "51000000-0000-4000-8000-%012d", i);
    return uuidFromString(text);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000};
    if (argc > 1) sizes = {std::max(1, std::atoi(argv[1]))};
    const char* kinds[] = {"Wood", "Metal", "Glass", "Concrete", "Plastic"};
    const char* shapes[] = {"Block", "Pipe", "Beam", "Plate", "Corner"};
    const std::string text = "wood blo";

    std::printf("%-8s %8s %12s %10s %14s %8s\n", "items", "matches", "search_ms", "slices", "plain_scan_ms", "ratio");
    for (const int count : sizes) {
        auto descriptions = std::make_shared<ItemDescriptionMap>();
        std::vector<ItemData> items;
        for (int i = 0; i < count; ++i) {
            const Uuid uuid = uuidOf(i);
            (*descriptions)[uuid] = {std::string(kinds[i % 5]) + " " + shapes[(i / 5) % 5] + " " + std::to_string(i), "",
                                     {"building", std::string(kinds[i % 5]) + "working"}};
            items.push_back({uuid, -1, 1});
        }
        const std::shared_ptr<const ItemDescriptionMap> shared = descriptions;

        std::size_t matches = 0;
        int slices = 0;
        const double searched = medianMilliseconds([&] {
            InventorySearch search;
            search.start(text, items, shared);
            while (!search.poll()) {
            }
            matches = 0;
            slices = 0;
            while (search.hasWaitingResults()) {
                ++slices;
                search.feed([&](const ItemData&, bool) { ++matches; });
            }
        });

        // The same words, lower-cased and found in the same candidates, in one loop.
        std::size_t plainMatches = 0;
        const double plain = medianMilliseconds([&] {
            std::vector<std::string> words;
            splitWords(text, words);
            plainMatches = 0;
            for (const ItemData& item : items)
                plainMatches += InventorySearchTask::matches(words, item, *shared) ? 1 : 0;
        });
        if (plainMatches != matches) std::printf("the search found %zu, the plain scan %zu\n", matches, plainMatches);
        std::printf("%-8d %8zu %12.3f %10d %14.3f %8.2f\n", count, matches, searched, slices, plain, searched / plain);
    }
    return 0;
}
