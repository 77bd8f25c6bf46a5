// Writes the saves that bench_memory opens in the game program to read what a world in play
// holds: WritesBodies, one-block dynamic bodies resting on the ground a metre apart ahead of the
// spawn point (VORLIX_MEMORY_SAVE_BODIES of them, 8,000 unless it says otherwise); WritesBlocks,
// one dynamic body of 10,000 blocks, a plate of 100 by 100 lying on the ground there.
// Runs only when the bench asks for it, with the file to write in VORLIX_MEMORY_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_MemorySave.WritesBodies
#include <gtest/gtest.h>

#include <cstdlib>

#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
constexpr std::uint32_t kGrey = 0xFF808080u;

class DISABLED_MemorySave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_MemorySave, WritesBodies)
{
    const char* asked = std::getenv("VORLIX_MEMORY_SAVE_BODIES");
    const int count = asked ? std::atoi(asked) : 8000;
    ASSERT_GT(count, 0);
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_MEMORY_SAVE_PATH"));
    ASSERT_TRUE(shapeManager().isBlock(kConcrete));
    int columns = 1;
    while (columns * columns < count) ++columns;
    for (int i = 0; i < count; ++i) {
        auto body = objectManager().createDynamicBody(fromSpawnGround(float(i % columns) - columns * 0.5f, 4.0f + float(i / columns), 0.02f), 0);
        objectManager().attachShapeToBody(block(kConcrete, {0, 0, 0}, {1, 1, 1}, kGrey), body, true);
    }
    settle();
    closeSave();
}

TEST_F(DISABLED_MemorySave, WritesBlocks)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_MEMORY_SAVE_PATH"));
    ASSERT_TRUE(shapeManager().isBlock(kConcrete));
    auto plate = objectManager().createDynamicBody(fromSpawnGround(-12.5f, 4.0f, 0.02f), 0);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) objectManager().attachShapeToBody(block(kConcrete, {x, y, 0}, {1, 1, 1}, kGrey), plate, true);
    }
    settle();
    plate.reset();
    closeSave();
}

}  // namespace
