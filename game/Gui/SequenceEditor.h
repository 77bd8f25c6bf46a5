#pragma once
// The sequence window's editing, apart from its widgets: one row per connection (a bearing's
// rotation step per frame, or a piston's setting per frame), the drag that changes a frame, the
// time per frame on its slider and the loop switch. The window draws the rows and hands the
// edit to the sequence on closing.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Interactables/SequenceController.h"

namespace sequenceedit {

// Mouse pixels per step of a drag.
inline constexpr std::int32_t kDragStepDistance = 33;
// The frame-time slider's positions: 0 is 5 seconds a frame, 8 one second.
inline constexpr std::size_t kFrameTimePositions = 9;

struct Row {
    enum Kind : std::int32_t { Bearing = 0, Controller = 1 };
    std::vector<std::int32_t> frames = std::vector<std::int32_t>(kSequenceFrameCount, 0);
    std::int32_t id = -1;
    std::int32_t kind = Bearing;
};

// The sequence's connections in its order: bearings then pistons by their index, a connection
// the sequence has no entry for yet after them in connection order. Every connection has its own
// row of 11 frames.
std::vector<Row> rowsOf(const SequenceController& sequence);

// Steps of a drag of dx pixels (toward zero: 32 pixels are none).
std::int32_t dragSteps(std::int32_t dx);
// The value a frame shows while dragged dx pixels from its start value: a bearing's step moves 15
// degrees a step (1 when fine) within a turn either way, a piston's setting 1 within 0 to 15.
std::int32_t draggedValue(const Row& row, std::int32_t startValue, std::int32_t dx, bool fine);
// Ends a drag of the frame: a piston's drag without fine moves every later frame too.
void applyDrag(Row& row, std::size_t frame, std::int32_t dx, bool fine);

float timePerFrameForPosition(std::size_t position);
std::size_t positionForTimePerFrame(float seconds);
// The loop switch: play mode 2 from 0, else 0.
std::uint8_t toggledLoop(std::uint8_t playMode);
// "01" ... "09", "10" ...
std::string rowNumber(std::size_t index);
// How far down the rows list is scrolled after a wheel turn (rel > 0 up): one row per turn,
// between the top and the last row's bottom (content: how far the rows reach past the view).
std::int32_t wheelScrolled(std::int32_t scrolled, std::int32_t rel, std::int32_t rowHeight, std::int32_t content);

// What closing sends: the rows' frames under their ids.
SequenceEditBuffer editOf(const std::vector<Row>& rows, std::uint8_t playMode, std::size_t frameTimePosition);

}  // namespace sequenceedit
