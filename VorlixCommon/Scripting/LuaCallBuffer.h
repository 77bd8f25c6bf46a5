#pragma once
// The queue of script calls the game makes during a frame. Records lie end to end in one
// 64-byte-aligned byte buffer: a header, then payloadSize bytes of payload. The buffer is
// reused every frame and only ever grows.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Framework/Uuid.h"

struct LuaCallRecord {
    std::uint64_t callbackHash = 0;
    // Filled from the instance by the flush before a call; queued records leave it unset.
    Uuid env;
    // -2 marks a creation; a pop past the end yields -1.
    std::int32_t scriptRef = -1;
    std::uint32_t payloadSize = 0;
    // 0: system callback or call by name; else the type whose callback list holds the callback.
    std::uint8_t scriptTypeID = 0;
    // Calls by name only: runs as a server callback.
    std::uint8_t isServer = 0;
    // Not stored in the buffer: where the record's payload lies after a push or pop.
    const std::uint8_t* payload = nullptr;
};

class LuaCallBuffer {
public:
    static constexpr std::uint32_t kInitialCapacity = 1u << 20;
    // Growth to this size or beyond is reported (and goes on).
    static constexpr std::uint32_t kLargeCapacity = 8u << 20;

    LuaCallBuffer();
    ~LuaCallBuffer();
    LuaCallBuffer(const LuaCallBuffer&) = delete;
    LuaCallBuffer& operator=(const LuaCallBuffer&) = delete;

    // Copies header and payload in; returns the payload copy, or the header when there is none.
    // The record's own payload pointer is ignored: payload names the bytes to copy.
    std::uint8_t* push(const LuaCallRecord& record, const void* payload);
    // False (and an empty record with scriptRef -1) when everything has been read.
    bool pop(LuaCallRecord& out);
    // Empties the buffer after a flush; the capacity stays.
    void clear()
    {
        m_used = 0;
        m_readPos = 0;
    }

    std::uint32_t capacity() const { return m_capacity; }
    std::uint32_t used() const { return m_used; }
    bool empty() const { return m_readPos >= m_used; }

    // Bytes one header takes in the buffer.
    static constexpr std::uint32_t kHeaderSize = 8 + 16 + 4 + 4 + 1 + 1;

private:
    std::uint32_t m_capacity = 0;
    std::uint32_t m_used = 0;
    std::uint32_t m_readPos = 0;
    std::uint8_t* m_data = nullptr;
};
