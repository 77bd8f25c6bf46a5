// Builds a plate of single blocks 100 wide, cuts a row out of it and separates the two halves,
// then places every block again the way the server attaches built blocks (merging into
// neighbours) and prints the time of each step: the median of seven runs after a warm-up run.
// The plate re-merges into a single block.
//
//   bench_bodies [blocks]      (default: 5,000, 10,000 and 20,000 blocks)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <list>
#include <memory>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "platform/memory/HeapPolicy.h"
#include "PlainBlock.h"
#include "Timing.h"

namespace {

constexpr int kWidth = 100;
constexpr int kRuns = 7;

using bench::Clock;
using bench::millisecondsSince;

std::shared_ptr<StaticBody> makeBody(std::int32_t id)
{
    auto body = std::make_shared<StaticBody>(id, 1, btTransform::getIdentity());
    body->setSelf(body);
    body->markChanged();
    return body;
}

void empty(RigidBody& body)
{
    while (body.getShapeCount() > 0) body.removeShape(body.getShapes().back());
}

struct PlateTimes {
    double build = 0, split = 0, merge = 0;
    int splitPasses = 0, plateLeft = 0, halfLeft = 0, mergedLeft = 0;
    std::size_t mergedAway = 0;
};

PlateTimes runPlate(ShapeManager& shapes, const ShapeEntry& entry, int height)
{
    PlateTimes times;
    std::vector<std::shared_ptr<ChildShape>> blocks;
    blocks.reserve(std::size_t(kWidth) * std::size_t(height));
    std::int32_t nextId = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            auto child = std::make_shared<ChildShape>(Vec3i(x, y, 0), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                      shapes.createBlockShape(entry.m_uuid, 0, Vec3i(1, 1, 1)), nextId++);
            child->setSelf(child);
            blocks.push_back(child);
        }
    }

    auto plate = makeBody(1);
    auto start = Clock::now();
    for (const auto& block : blocks) plate->addShape(block);
    times.build = millisecondsSince(start);

    // The cut column is known before the clock starts, as the server knows the block it removes.
    std::vector<std::shared_ptr<ChildShape>> column;
    for (const auto& block : blocks)
        if (block->getPosition().x == kWidth / 2) column.push_back(block);
    start = Clock::now();
    for (const auto& block : column) plate->removeShape(block);
    auto half = makeBody(2);
    std::list<std::shared_ptr<ChildShape>> removed;
    while (plate->detachLastShapeGroup(removed)) {
        for (const auto& shape : removed) half->addShape(shape);
        removed.clear();
        ++times.splitPasses;
    }
    times.split = millisecondsSince(start);
    times.plateLeft = plate->getShapeCount();
    times.halfLeft = half->getShapeCount();

    empty(*plate);
    empty(*half);
    start = Clock::now();
    auto merged = makeBody(3);
    for (const auto& block : blocks) {
        // Fresh single blocks again, placed as the registry attaches a built block.
        auto placed = std::make_shared<ChildShape>(block->getPosition(), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                   shapes.createBlockShape(entry.m_uuid, 0, Vec3i(1, 1, 1)), nextId++);
        placed->setSelf(placed);
        removed.clear();
        merged->mergeAdjacentBlocks(removed, placed);
        times.mergedAway += removed.size();
        merged->addShape(placed);
    }
    times.merge = millisecondsSince(start);
    times.mergedLeft = merged->getShapeCount();

    empty(*merged);
    for (const auto& block : blocks) block->onDetached();
    return times;
}

using bench::median;

}  // namespace

int main(int argc, char** argv)
{
    // As the game does at its start (see the heap policy).
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    // The body code runs on the server only; the manager's existence is the server test.
    NetObjManager server;

    const auto folder = std::filesystem::temp_directory_path() / ("bench-bodies-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ShapeManager shapes(folder.string());
    const ShapeEntry entry = bench::addPlainBlock(shapes);

    std::vector<int> sizes{5000, 10000, 20000};
    if (argc > 1) sizes = {std::max(kWidth, std::atoi(argv[1]) / kWidth * kWidth)};
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("plate %d blocks wide; median of %d runs after a warm-up run\n", kWidth, kRuns);
    std::printf("%8s %10s %10s %10s %8s %12s %8s\n", "blocks", "build ms", "split ms", "merge ms", "passes", "halves", "merged");
    runPlate(shapes, entry, sizes.front() / kWidth);
    std::vector<std::pair<int, PlateTimes>> medians;
    for (int blocks : sizes) {
        std::vector<double> build, split, merge;
        PlateTimes last;
        for (int r = 0; r < kRuns; ++r) {
            last = runPlate(shapes, entry, blocks / kWidth);
            build.push_back(last.build);
            split.push_back(last.split);
            merge.push_back(last.merge);
        }
        std::printf("%8d %10.1f %10.1f %10.1f %8d %5d + %-5d %8d\n", blocks, median(build), median(split), median(merge),
                    last.splitPasses, last.plateLeft, last.halfLeft, last.mergedLeft);
        PlateTimes middle;
        middle.build = median(build);
        middle.split = median(split);
        middle.merge = median(merge);
        medians.emplace_back(blocks, middle);
    }
    // Twice the blocks should cost about twice the time: each size against the one half its size.
    bool header = false;
    for (const auto& [blocks, times] : medians) {
        for (const auto& [half, halfTimes] : medians) {
            if (half * 2 != blocks) continue;
            if (!header) std::printf("%8s %10s %10s %10s   (time at twice the blocks / time at the half)\n", "blocks", "build x", "split x", "merge x");
            header = true;
            std::printf("%8d %10.2f %10.2f %10.2f\n", blocks, times.build / halfTimes.build, times.split / halfTimes.split,
                        times.merge / halfTimes.merge);
        }
    }

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
