/*
 * Does the arithmetic of sequence editing on plain values, without touching a widget. rowsOf()
 * copies a sequence into rows, applyDrag() changes them, and editOf() packs them up again, with
 * each list of frames brought to the fixed length on the way in and out. dragSteps() is the one
 * place where pixels become steps, so a previewed value and a stored one agree.
 */
#include "game/Gui/SequenceEditor.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sequenceedit {

namespace {

std::vector<std::int32_t> elevenFrames(std::vector<std::int32_t> frames)
{
    // A connection without an entry gets zero frames: never fewer than 11 are sent or drawn.
    frames.resize(kSequenceFrameCount, 0);
    // The resize also cuts a longer list, so the result has exactly kSequenceFrameCount entries.
    return frames;
}

}  // namespace

std::vector<Row> rowsOf(const SequenceController& sequence)
{
    // Bearings and pistons are sorted together by index: a piston at 0 comes before a bearing at
    // 2. A multimap keeps both of two equal indices, in the order they were added, where a map
    // would lose the second.
    std::multimap<std::int32_t, Row> placed;
    std::vector<Row> unplaced;
    const auto add = [&](std::int32_t index, std::vector<std::int32_t> frames, std::int32_t id, std::int32_t kind) {
        Row row;
        row.frames = elevenFrames(std::move(frames));
        row.id = id;
        row.kind = kind;
        // Connections without an index all have -1: each keeps its row instead of replacing the
        // one before.
        if (index < 0)
            unplaced.push_back(std::move(row));
        else
            placed.emplace(index, std::move(row));
    };
    for (const auto& joint : sequence.getJoints())
        if (joint) add(sequence.getJointIndex(joint), sequence.getJointFrameDeltas(joint), joint->getId(), Row::Bearing);
    for (const auto& controller : sequence.getChildren())
        if (controller)
            add(sequence.getControllerIndex(controller), sequence.getControllerFrameSettings(controller), controller->getId(),
                Row::Controller);
    std::vector<Row> rows;
    for (auto& [index, row] : placed) rows.push_back(std::move(row));
    for (Row& row : unplaced) rows.push_back(std::move(row));
    return rows;
}

std::int32_t dragSteps(std::int32_t dx) { return dx / kDragStepDistance; }

// A bearing dragged -70 pixels makes -2 steps: -30 degrees, or -2 when fine. At 350, one coarse
// step stops at 360. For a piston, fine changes nothing here; it only decides in applyDrag()
// whether later frames follow.
std::int32_t draggedValue(const Row& row, std::int32_t startValue, std::int32_t dx, bool fine)
{
    const std::int32_t d = dragSteps(dx);
    if (row.kind == Row::Bearing) return std::clamp(startValue + d * (fine ? 1 : 15), -360, 360);
    return std::clamp(startValue + d, 0, 15);
}

void applyDrag(Row& row, std::size_t frame, std::int32_t dx, bool fine)
{
    if (frame >= row.frames.size()) return;
    row.frames[frame] = draggedValue(row, row.frames[frame], dx, fine);
    if (row.kind != Row::Controller || fine) return;
    const std::int32_t d = dragSteps(dx);
    // Each later frame is limited on its own, so differences between frames can shrink at the
    // ends: 3 and 14 moved by 2 become 5 and 15.
    for (std::size_t later = frame + 1; later < row.frames.size(); ++later)
        row.frames[later] = std::clamp(row.frames[later] + d, 0, 15);
}

float timePerFrameForPosition(std::size_t position)
{
    // Each position is half a second: 0 gives 5.0, 4 gives 3.0 and 8 gives 1.0. Larger positions
    // count as 8.
    return 1.0f + 0.5f * (8.0f - float(std::min<std::size_t>(position, kFrameTimePositions - 1)));
}

std::size_t positionForTimePerFrame(float seconds)
{
    // Times between two positions go to the shorter one: 2.3 seconds is 2.6 steps, cut to 2, so
    // position 6, which reads back as 2.0. A time that is not finite counts as one second.
    const float steps = std::isfinite(seconds) ? std::trunc((seconds - 1.0f) * 2.0f) : 0.0f;
    return static_cast<std::size_t>(8 - std::clamp(static_cast<int>(steps), 0, 8));
}

std::uint8_t toggledLoop(std::uint8_t playMode) { return playMode == 0 ? 2 : 0; }

std::string rowNumber(std::size_t index)
{
    const std::size_t number = index + 1;
    return (number < 10 ? "0" : "") + std::to_string(number);
}

std::int32_t wheelScrolled(std::int32_t scrolled, std::int32_t rel, std::int32_t rowHeight, std::int32_t content)
{
    // Raising the upper limit to 0 keeps std::clamp's bounds in order when the content is smaller
    // than the view.
    if (rel == 0 || content <= 0) return std::clamp(scrolled, 0, std::max(content, 0));
    // With rows of 120 and content 260, a turn down from 100 gives 220 and the next stops at 260.
    // Only the sign of rel matters.
    return std::clamp(scrolled + (rel < 0 ? rowHeight : -rowHeight), 0, content);
}

SequenceEditBuffer editOf(const std::vector<Row>& rows, std::uint8_t playMode, std::size_t frameTimePosition)
{
    SequenceEditBuffer edit;
    edit.playMode = playMode;
    edit.timePerFrame = timePerFrameForPosition(frameTimePosition);
    for (const Row& row : rows) {
        // Bearings and pistons are stored apart, so equal ids of the two kinds don't overwrite
        // each other.
        auto& frames = row.kind == Row::Bearing ? edit.jointFrames : edit.controllerFrames;
        frames[row.id] = elevenFrames(row.frames);
    }
    return edit;
}

}  // namespace sequenceedit
