/*
 * Checks the table that gives each registered id a slot holding its matrix. Slots 0 to 4 are fixed
 * and ids take slots from 5 up; a removed id's slot joins a queue that is used, oldest first,
 * before any new slot. The scripted cases run adds and removes in order against one manager, and
 * the tests after them cover a full table, unknown ids, clearing, the stored matrix layout and the
 * single global instance. Most tests also read the recorded console, because failures are reported
 * there.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/TransformManager.h"
#include "support/TestSupport.h"

using testsupport::AssertMode;
using testsupport::RecordingConsole;

namespace {

glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

// One registration script step: add (true) or remove (false) an id; the slot an add must get.
struct Step {
    bool add;
    std::uint32_t id;
    // Not read for a removal, so those steps carry 0.
    std::uint32_t expectedSlot;
};

struct SlotCase {
    const char* name;
    std::vector<Step> steps;
};

class TransformSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(TransformSlots, HandsOutSlotsInOrder)
{
    // Declared before the manager so that it is destroyed after it.
    RecordingConsole log;
    TransformManager manager;
    for (const Step& step : GetParam().steps) {
        if (step.add) {
            EXPECT_EQ(manager.addTransform(step.id, at(1, 2, 3)), step.expectedSlot) << "id " << step.id;
            // The slot handed back and the slot looked up later must agree, also when the id was
            // registered already.
            EXPECT_EQ(manager.getSlot(step.id), step.expectedSlot);
        } else {
            manager.removeTransform(step.id);
        }
    }
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

// In the last row id 7 is added twice and gets slot 5 both times, then id 8 gets 6. Removing 7
// frees slot 5 for id 9, and id 10 gets 7, which shows that the repeated add used up no slot.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformSlots,
    ::testing::Values(
        SlotCase{"FirstFiveFromSlotFive", {{true, 10, 5}, {true, 11, 6}, {true, 12, 7}, {true, 13, 8}, {true, 14, 9}}},
        SlotCase{"FreedSlotsReusedOldestFirst", {{true, 1, 5}, {true, 2, 6}, {false, 1, 0}, {false, 2, 0}, {true, 3, 5}, {true, 4, 6}}},
        SlotCase{"FreedSlotsBeforeNewOnes", {{true, 1, 5}, {true, 2, 6}, {false, 2, 0}, {true, 3, 6}, {true, 4, 7}}},
        SlotCase{"DuplicateIdKeepsItsSlot", {{true, 7, 5}, {true, 7, 5}, {true, 8, 6}, {false, 7, 0}, {true, 9, 5}, {true, 10, 7}}}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

TEST(TransformManager, ExhaustedTableGivesNoSlotRatherThanAShared)
{
    RecordingConsole log;
    TransformManager manager;
    // 1,024 bodies, each with a slot of its own beside the fixed slots 0-4.
    for (std::uint32_t id = 0; id < 1024; ++id)
        ASSERT_EQ(manager.addTransform(id, at(float(id), 0, 0)), 5 + id);
    EXPECT_EQ(log.errorCount(), 0);
    // Column 3, row 0 is the x translation, so the last slot, 1028, holds the matrix of id 1023.
    EXPECT_EQ(manager.slotMatrix(5 + 1023)[3][0], 1023.0f);
    EXPECT_EQ(manager.addTransform(5000, at(9, 9, 9)), TransformManager::kInvalidSlot);
    EXPECT_TRUE(log.contains("ERROR: Out of Transform indices!"));
    // The body that got no slot is not registered, and no other body's matrix changed.
    EXPECT_EQ(manager.getSlot(5000), TransformManager::kInvalidSlot);
    // A fixed slot still holds the identity, so the refused matrix was not written there.
    EXPECT_EQ(manager.slotMatrix(1), glm::mat4(1.0f));
    // Once a slot is freed the next registration gets it.
    manager.removeTransform(17);
    // Id 17 had slot 5 + 17 = 22.
    EXPECT_EQ(manager.addTransform(5001, at(0, 0, 0)), 22u);
}

TEST(TransformManager, UnknownIdsAreReportedAndChangeNothing)
{
    RecordingConsole log;
    TransformManager manager;
    manager.addTransform(1, at(0, 0, 0));
    manager.removeTransform(99);
    EXPECT_TRUE(log.contains("Destroy custom transform: No transform at id 99 found.")) << log.dump();
    EXPECT_EQ(manager.getSlot(98), TransformManager::kInvalidSlot);
    EXPECT_TRUE(log.contains("Get transform idx: No transform at id 98 found."));
    // Slot 6 is the next new one, so removing the unknown id 99 put nothing in the queue of freed
    // slots.
    EXPECT_EQ(manager.addTransform(2, at(0, 0, 0)), 6u);
}

TEST(TransformManager, ClearStartsAgainAtSlotFive)
{
    RecordingConsole log;
    TransformManager manager;
    manager.addTransform(1, at(0, 0, 0));
    manager.addTransform(2, at(0, 0, 0));
    manager.removeTransform(2);
    manager.clear();
    // Slot 6 was waiting in the queue when the table was cleared; had the queue survived, this id
    // would get 6 instead of 5.
    EXPECT_EQ(manager.addTransform(3, at(0, 0, 0)), 5u);
    EXPECT_EQ(manager.addTransform(4, at(0, 0, 0)), 6u);
}

TEST(TransformManager, StoresOnlyTheRigidPart)
{
    RecordingConsole log;
    TransformManager manager;
    const glm::mat4 rotated = glm::rotate(at(4, -5, 6), 0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    // The scale is applied along the body's own axes, so it only stretches the first three
    // columns, to lengths 2, 3 and 0.5. Bringing them back to length 1 gives the rotated matrix
    // again.
    const glm::mat4 scaled = glm::scale(rotated, glm::vec3(2.0f, 3.0f, 0.5f));
    const std::uint32_t slot = manager.addTransform(1, scaled);
    const glm::mat4& stored = manager.slotMatrix(slot);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(stored[column][row], rotated[column][row], 1e-5f) << column << "," << row;
    }
    // Column-major table: the translation of slot n sits at floats 16 n + 12 .. 14.
    EXPECT_FLOAT_EQ(manager.data()[16 * slot + 12], 4.0f);
    // For slot 5 this is float 94, the z translation.
    EXPECT_FLOAT_EQ(manager.data()[16 * slot + 14], 6.0f);
}

TEST(TransformManager, OneSingletonAtATime)
{
    // Asserts are recorded, so the test can go on after the second manager is refused.
    RecordingConsole log(AssertMode::Record);
    auto first = std::make_unique<TransformManager>();
    EXPECT_EQ(g_vorlixTransformManager, first.get());
    {
        TransformManager second;
        EXPECT_EQ(log.asserts.size(), 1u);
        EXPECT_EQ(g_vorlixTransformManager, first.get());
    }
    // The refused second one does not clear the first's registration when it goes.
    EXPECT_EQ(g_vorlixTransformManager, first.get());
    first.reset();
    EXPECT_EQ(g_vorlixTransformManager, nullptr);
}

}  // namespace
