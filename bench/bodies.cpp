// Builds a 100 x 100 plate of single blocks (10,000 shapes), cuts a row out of it and separates
// the two halves, then places every block again the way the server attaches built blocks (merging
// into neighbours) and prints the time of each step. The plate re-merges into a single block.
#include <chrono>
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

namespace {

constexpr int kSide = 100;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

}  // namespace

int main()
{
    // The body code runs on the server only; the manager's existence is the server test.
    NetObjManager server;

    const auto folder = std::filesystem::temp_directory_path() / ("bench-bodies-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ShapeManager shapes(folder.string());
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[15] = 1;
    ShapeEntry entry;
    entry.m_uuid = Uuid(bytes);
    entry.m_flags = ShapeFlag_Box | ShapeFlag_Block;
    entry.m_density = 500.0f;
    shapes.addShapeEntry(entry);

    std::vector<std::shared_ptr<ChildShape>> blocks;
    blocks.reserve(kSide * kSide);
    std::int32_t nextId = 1;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            auto child = std::make_shared<ChildShape>(Vec3i(x, y, 0), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                      shapes.createBlockShape(entry.m_uuid, 0, Vec3i(1, 1, 1)), nextId++);
            child->setSelf(child);
            blocks.push_back(child);
        }
    }

    auto plate = makeBody(1);
    auto start = Clock::now();
    for (const auto& block : blocks) plate->addShape(block);
    std::printf("build   %6d blocks, neighbours linked      %9.1f ms\n", plate->getShapeCount(), millisecondsSince(start));

    start = Clock::now();
    for (const auto& block : blocks) {
        if (block->getPosition().x == kSide / 2) plate->removeShape(block);
    }
    auto half = makeBody(2);
    std::list<std::shared_ptr<ChildShape>> removed;
    int passes = 0;
    while (plate->detachLastShapeGroup(removed)) {
        for (const auto& shape : removed) half->addShape(shape);
        removed.clear();
        ++passes;
    }
    std::printf("split   row cut, %d pass, bodies of %d and %d  %9.1f ms\n", passes, plate->getShapeCount(),
                half->getShapeCount(), millisecondsSince(start));

    empty(*plate);
    empty(*half);
    start = Clock::now();
    auto merged = makeBody(3);
    std::size_t mergedAway = 0;
    for (const auto& block : blocks) {
        // Fresh single blocks again, placed as the registry attaches a built block.
        auto placed = std::make_shared<ChildShape>(block->getPosition(), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                   shapes.createBlockShape(entry.m_uuid, 0, Vec3i(1, 1, 1)), nextId++);
        placed->setSelf(placed);
        removed.clear();
        merged->mergeAdjacentBlocks(removed, placed);
        mergedAway += removed.size();
        merged->addShape(placed);
    }
    std::printf("re-merge %5zu blocks merged away, %d left       %9.1f ms\n", mergedAway, merged->getShapeCount(),
                millisecondsSince(start));

    empty(*merged);
    for (const auto& block : blocks) block->onDetached();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
