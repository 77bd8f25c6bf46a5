// The sequence window's editing: drags on bearing and piston frames, the frame-time slider, the
// loop switch, row numbers, and one row of 11 frames for every connection.
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "game/Gui/SequenceEditor.h"

using namespace sequenceedit;

namespace {

// Fills in what the drag functions are tested with; the other fields keep their defaults.
Row rowOf(std::int32_t kind, std::vector<std::int32_t> frames)
{
    Row row;
    row.kind = kind;
    row.frames = std::move(frames);
    return row;
}

// A drag counts whole steps of 33 pixels, cut towards zero: -32 pixels are no step, where rounding
// down would make them one. For a bearing a step is 15 degrees, or 1 with the fine flag, so -40
// with 24 steps to the left gives -400 and stops at -360. For a piston it is one setting from 0 to
// 15: 14 plus 5 steps stops at 15.
TEST(SequenceDrag, BearingStepsAndPistonSettings)
{
    const std::vector<std::int32_t> zero(11, 0);
    const struct {
        const char* what;
        std::int32_t kind;
        std::int32_t start, dx;
        bool fine;
        std::int32_t value;
    } cases[] = {
        {"32 pixels are no step", Row::Bearing, 0, 32, false, 0},
        {"33 pixels are 15 degrees", Row::Bearing, 0, 33, false, 15},
        {"with Shift 1 degree", Row::Bearing, 0, 33, true, 1},
        {"leftwards", Row::Bearing, 0, -66, false, -30},
        {"-32 pixels are no step either", Row::Bearing, 15, -32, false, 15},
        {"worth -400 degrees stops at -360", Row::Bearing, -40, -33 * 24, false, -360},
        {"worth 400 degrees stops at 360", Row::Bearing, 40, 33 * 24, false, 360},
        {"a piston setting steps by one", Row::Controller, 3, 66, false, 5},
        {"and stops at 15", Row::Controller, 14, 33 * 5, false, 15},
        {"and at 0", Row::Controller, 1, -33 * 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(draggedValue(rowOf(c.kind, zero), c.start, c.dx, c.fine), c.value);
    }

    // A piston's drag on frame 3 carries the later frames with it, each at most 15; with Shift
    // only frame 3 moves.
    Row piston = rowOf(Row::Controller, {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15});
    // 70 pixels are two steps, so frame 3 goes from 3 to 5 and each later frame gains 2; the 14
    // would become 16 and stops at 15.
    applyDrag(piston, 3, 70, false);
    EXPECT_EQ(piston.frames, (std::vector<std::int32_t>{0, 1, 2, 5, 6, 7, 8, 9, 10, 15, 15}));
    // Still two steps, 5 to 7: the fine flag does not shrink a piston's step, it leaves the later
    // frames alone.
    applyDrag(piston, 3, 70, true);
    EXPECT_EQ(piston.frames, (std::vector<std::int32_t>{0, 1, 2, 7, 6, 7, 8, 9, 10, 15, 15}));
    Row bearing = rowOf(Row::Bearing, zero);
    applyDrag(bearing, 0, 40, false);
    EXPECT_EQ(bearing.frames[0], 15);
    EXPECT_EQ(bearing.frames[1], 0) << "a bearing's drag moves its own frame only";
    // Valid frames are 0 to 10. The 400 pixels would be worth 12 steps, so a write to a wrong
    // frame would show.
    applyDrag(bearing, 11, 400, false);
    EXPECT_EQ(bearing.frames, rowOf(Row::Bearing, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).frames) << "no frame 11";
}

TEST(SequenceWindowValues, FrameTimeLoopAndRowNumbers)
{
    EXPECT_EQ(positionForTimePerFrame(5.0f), 0u);
    EXPECT_EQ(positionForTimePerFrame(1.0f), 8u);
    // Position 8 is 1.0 and each position below it adds 0.5. 2.75 lies 3.5 steps above 1.0, cut to
    // 3, and 8 - 3 is 5. Times outside 1.0 to 5.0 end at the nearest position.
    EXPECT_EQ(positionForTimePerFrame(2.75f), 5u) << "the steps are truncated";
    EXPECT_EQ(positionForTimePerFrame(0.0f), 8u);
    EXPECT_EQ(positionForTimePerFrame(99.0f), 0u);
    EXPECT_FLOAT_EQ(timePerFrameForPosition(3), 3.5f);
    EXPECT_FLOAT_EQ(timePerFrameForPosition(0), 5.0f);
    EXPECT_EQ(toggledLoop(0), 2);
    EXPECT_EQ(toggledLoop(2), 0);
    // Mode 1 counts as switched on, so toggling leads to 0, just as from 2.
    EXPECT_EQ(toggledLoop(1), 0);
    EXPECT_EQ(rowNumber(8), "09");
    EXPECT_EQ(rowNumber(9), "10");
    EXPECT_EQ(rowNumber(0), "01");
}

TEST(SequenceWindowRows, EveryConnectionHasItsOwnRowOfElevenFrames)
{
    // On a joined game a sequence's pistons have no entry until the host's state names one: all
    // of them have index -1.
    auto sequence = std::make_shared<SequenceController>(1);
    auto a = std::make_shared<PistonController>(2);
    auto b = std::make_shared<PistonController>(3);
    sequence->setSelf(sequence);
    a->setSelf(a);
    b->setSelf(b);
    ASSERT_TRUE(sequence->connectController(a));
    ASSERT_TRUE(sequence->connectController(b));
    // With the same index for both pistons, rows matched by index would fall together; the ids 2
    // and 3 keep them apart.
    ASSERT_EQ(sequence->getControllerIndex(a), -1);
    const std::vector<Row> rows = rowsOf(*sequence);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[1].id, 3);
    for (const Row& row : rows) EXPECT_EQ(row.frames, std::vector<std::int32_t>(11, 0));

    // Closing sends both rows, eleven frames each, with the slider's time.
    const SequenceEditBuffer edit = editOf(rows, 2, 3);
    EXPECT_EQ(edit.playMode, 2);
    // Slider position 3 stands for 5.0 - 3 * 0.5.
    EXPECT_FLOAT_EQ(edit.timePerFrame, 3.5f);
    ASSERT_EQ(edit.controllerFrames.size(), 2u);
    // The frames are looked up by the controller's id, not by its row.
    EXPECT_EQ(edit.controllerFrames.at(3).size(), 11u);
    EXPECT_TRUE(edit.jointFrames.empty());
    EXPECT_TRUE(editOf({}, 0, 8).controllerFrames.empty()) << "no connection still sends the mode and time";
}

}  // namespace
