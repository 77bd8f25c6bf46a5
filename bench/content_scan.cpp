// Cost of the content registry's start-up scan: 100 and 1,000 blueprint folders (description.json
// and blueprint.json each) found, read, checked and registered under their folder keys, against a
// plain directory walk that reads and parses the same description files and looks for the two
// files a blueprint folder may hold beside it (blueprint.json and icon.png), as the registry
// does. Medians of nine runs after a warm-up.
//
//   bench_content_scan [folders]   (default: 100 and 1,000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json/reader.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "Timing.h"

namespace fs = std::filesystem;

namespace {

// Only `run` is timed; `after` puts things back for the next run.
template <typename Run, typename After>
double medianMilliseconds(Run run, After after)
{
    std::vector<double> runs;
    for (int i = 0; i < 11; ++i) {
        const auto start = bench::Clock::now();
        run();
        const double milliseconds = bench::millisecondsSince(start);
        after();
        if (i >= 2) runs.push_back(milliseconds);
    }
    return bench::median(runs);
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {100, 1000};
    if (argc > 1) sizes = {std::max(1, std::atoi(argv[1]))};
    std::string pattern = (fs::temp_directory_path() / "vorlix-content-scan-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;

    std::printf("%-8s %10s %12s %14s %8s\n", "folders", "registered", "registry_ms", "plain_walk_ms", "ratio");
    for (const int count : sizes) {
        fs::remove_all(root);
        DirectoryManager::Environment environment;
        environment.roamingFolder = (root / "data").string();
        environment.localFolder = (root / "cache").string();
        environment.gameFolder = (root / "game").string();
        environment.screenshotsFolder = (root / "game/Screenshots").string();
        environment.platformUserId = 1;
        DirectoryManager directories(environment);
        if (directories.initialize() != 0) return 1;
        for (int i = 0; i < count; ++i) {
            const Uuid id = Uuid::generateRandom();
            const fs::path folder = fs::path(g_blueprintsFolder) / id.toString();
            writeFile(folder / "description.json", "{\n   \"description\" : \"A creation\",\n   \"localId\" : \"" + id.toString() +
                                                       "\",\n   \"name\" : \"Creation " + std::to_string(i) +
                                                       "\",\n   \"type\" : \"Blueprint\",\n   \"version\" : 0\n}\n");
            writeFile(folder / "blueprint.json", "{\"bodies\":[]}");
        }

        std::size_t registered = 0;
        std::unique_ptr<UserGeneratedContentManager> registry;
        const double scanned = medianMilliseconds(
            [&] {
                registry = std::make_unique<UserGeneratedContentManager>();
                registry->initialize();
            },
            [&] {
                registered = registry->getBlueprints().size();
                // Releases the folder keys; the name cache it writes is the program's end, not its start.
                registry->shutdown();
                registry.reset();
            });

        std::size_t parsed = 0, icons = 0;
        const double plain = medianMilliseconds([&] {
            parsed = icons = 0;
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            for (const fs::directory_entry& entry : fs::directory_iterator(g_blueprintsFolder)) {
                if (!entry.is_directory()) continue;
                const std::string text = readTextFile((entry.path() / "description.json").string());
                Json::Value root;
                std::string errors;
                if (reader->parse(text.data(), text.data() + text.size(), &root, &errors) &&
                    fs::exists(entry.path() / "blueprint.json")) {
                    ++parsed;
                    icons += fs::exists(entry.path() / "icon.png") ? 1 : 0;
                }
            }
        }, [] {});
        if (parsed != registered || icons != 0)
            std::printf("the registry holds %zu, the walk read %zu with %zu icons\n", registered, parsed, icons);
        std::printf("%-8d %10zu %12.3f %14.3f %8.2f\n", count, registered, scanned, plain, scanned / plain);
    }
    fs::remove_all(root);
    return 0;
}
