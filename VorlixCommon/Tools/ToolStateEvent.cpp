/*
 * Turns tool state events into bytes and back, either as a bare record or as a payload led by a
 * valid byte.
 */
#include "VorlixCommon/Tools/ToolStateEvent.h"

#include <algorithm>

#include "VorlixCommon/Network/BitStream.h"

std::string ToolStateEvent::toString() const
{
    if (!valid) return "INVALID_EVENT";
    return "Tool: " + std::to_string(toolId) + " state=" + state;
}

void ToolStateEvent::write(BitStream& stream) const
{
    // A state of 300 bytes goes out as length 255 and its first 255 bytes, so length and data
    // agree.
    const std::size_t length = std::min(state.size(), kMaxStateBytes);
    stream.write(toolId);
    stream.write(static_cast<std::uint8_t>(length));
    stream.writeBytes(state.data(), length);
}

bool ToolStateEvent::read(BitStream& stream)
{
    std::uint32_t id = 0;
    std::uint8_t length = 0;
    if (!stream.read(id) || !stream.read(length)) return false;
    // Filled apart from the event, so a record that ends early leaves the members as they were.
    std::string text(length, '\0');
    if (length > 0 && !stream.readBytes(text.data(), length)) return false;
    toolId = id;
    state = std::move(text);
    valid = true;
    return true;
}

void ToolStateEvent::writePayload(BitStream& stream) const
{
    stream.write(static_cast<std::uint8_t>(valid ? 1 : 0));
    if (valid) write(stream);
}

bool ToolStateEvent::readPayload(BitStream& stream)
{
    std::uint8_t flag = 0;
    if (!stream.read(flag)) return false;
    // A flag of 2 counts as invalid just like 0. Bytes after it stay unread for the caller to
    // notice.
    if (flag != 1) {
        *this = ToolStateEvent();
        return true;
    }
    ToolStateEvent event;
    if (!event.read(stream)) return false;
    *this = std::move(event);
    return true;
}
