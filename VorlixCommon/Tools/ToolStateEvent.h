#pragma once
// A short record that tells a tool's behaviour that something happened to the tool ("equip",
// "unequip", "use", ...). Wire form: tool id (32 bits), state length (8 bits), the state's bytes.
// As a message-manager payload (receiver type 0) it is preceded by a valid byte (1 = valid).
#include <cstdint>
#include <string>

class BitStream;

struct ToolStateEvent {
    // The state length travels in one byte.
    static constexpr std::size_t kMaxStateBytes = 255;

    ToolStateEvent() = default;
    ToolStateEvent(std::uint32_t id, std::string stateText) : valid(true), toolId(id), state(std::move(stateText)) {}

    // "Tool: <id> state=<state>", or "INVALID_EVENT".
    std::string toString() const;
    // A state longer than 255 bytes is cut to 255 (the length byte could not say more).
    void write(BitStream& stream) const;
    // False when the stream ends inside the record; the event is left unchanged then.
    [[nodiscard]] bool read(BitStream& stream);

    // The receiver-type-0 payload: the valid byte, then the record when valid.
    void writePayload(BitStream& stream) const;
    // False for a payload that ends early; an invalid event (valid byte 0) reads as true with
    // valid cleared.
    [[nodiscard]] bool readPayload(BitStream& stream);

    bool valid = false;
    std::uint32_t toolId = 0;
    std::string state;
};
