// Imports a creation of single blocks (a plate 100 blocks wide, one body) from its packed text as
// the server does for a player's lift, against the raw libraries doing the reading alone: LZ4
// unpacking the same text and jsoncpp parsing it. Prints, per size, the median of seven runs
// after a warm-up run: the raw reading, the import task's share (unpack, parse, size checks) and
// the whole import (with making the bodies, shapes and their links on the main thread).
//
//   bench_creation_import [blocks]      (default: 1,000 and 10,000 blocks)
#include <lz4.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>
#include <unistd.h>

#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "platform/memory/HeapPolicy.h"
#include "PlainBlock.h"
#include "Timing.h"

namespace {

constexpr int kWidth = 100;
constexpr int kRuns = 7;

using bench::Clock;
using bench::millisecondsSince;
using bench::median;

// The text the exporter writes for the plate: compact, keys in order, one line feed.
std::string plateText(const Uuid& block, int blocks)
{
    std::string text = R"({"bodies":[{"childs":[)";
    for (int i = 0; i < blocks; ++i) {
        if (i) text += ',';
        text += R"({"bounds":{"x":1,"y":1,"z":1},"color":"3366cc","pos":{"x":)" + std::to_string(i % kWidth) +
                R"(,"y":)" + std::to_string(i / kWidth) + R"(,"z":0},"shapeId":")" + block.toString() +
                R"(","xaxis":1,"zaxis":3})";
    }
    return text + R"(]}],"version":3})" "\n";
}

struct Times {
    double raw = 0, task = 0, import = 0;
};

Times runOnce(ShapeManager& shapes, const CompressedText& packed)
{
    Times times;
    auto start = Clock::now();
    {
        std::string text(packed.uncompressedSize, '\0');
        const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.compressed.data()), text.data(),
                                            int(packed.compressed.size()), int(text.size()));
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (got != int(text.size()) || !reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            std::abort();
    }
    times.raw = millisecondsSince(start);

    start = Clock::now();
    {
        Json::Value root;
        if (CreationImporter::decodeAndParse(packed, root) != CreationImport::ResultCode::OK) std::abort();
    }
    times.task = millisecondsSince(start);

    UniqueIdProvider ids;
    GOMBase registry;
    start = Clock::now();
    Json::Value root;
    CreationImport import;
    if (CreationImporter::decodeAndParse(packed, root) != CreationImport::ResultCode::OK) std::abort();
    CreationImporter importer(registry, shapes, 0, CreationImporter::kAllStatic);
    importer.importDocument(import, root, btTransform::getIdentity());
    times.import = millisecondsSince(start);
    if (import.resultCode != CreationImport::ResultCode::OK) std::abort();
    import.discardObjects(registry);
    registry.cleanUp();
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    // Objects are made by the server only; the manager's existence is the server test.
    NetObjManager server;

    const auto folder = std::filesystem::temp_directory_path() / ("bench-creation-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ShapeManager shapes(folder.string());
    const ShapeEntry entry = bench::addPlainBlock(shapes);

    std::vector<int> sizes{1000, 10000};
    if (argc > 1) sizes = {std::max(1, std::atoi(argv[1]))};
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("creation of single blocks in one body; median of %d runs after a warm-up run\n", kRuns);
    std::printf("%8s %10s %12s %10s %10s %10s %10s\n", "blocks", "text KiB", "packed KiB", "raw ms", "task ms",
                "import ms", "import x");
    for (int blocks : sizes) {
        CompressedText packed;
        if (!compressText(plateText(entry.m_uuid, blocks), packed)) {
            std::printf("%8d  text larger than one message\n", blocks);
            continue;
        }
        runOnce(shapes, packed);
        std::vector<double> raw, task, import;
        for (int run = 0; run < kRuns; ++run) {
            const Times t = runOnce(shapes, packed);
            raw.push_back(t.raw);
            task.push_back(t.task);
            import.push_back(t.import);
        }
        std::printf("%8d %10.1f %12.1f %10.2f %10.2f %10.2f %10.1f\n", blocks, packed.uncompressedSize / 1024.0,
                    packed.compressed.size() / 1024.0, median(raw), median(task), median(import),
                    median(import) / median(raw));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
