#pragma once
// The queue of script calls the game makes during a frame. Records lie end to end in one
// 64-byte-aligned byte buffer: a header, then payloadSize bytes of payload. The buffer is
// reused every frame and only ever grows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    std::uint8_t* push(const LuaCallRecord& record, const void* payload)
    {
        // Every callback of a frame passes here: the common case, room left, is the inline one.
        if (std::uint64_t(m_used) + kHeaderSize + record.payloadSize >= m_capacity)
            grow(record.payloadSize);
        std::uint8_t* header = m_data + m_used;
        writeHeader(header, record);
        m_used += kHeaderSize;
        if (record.payloadSize == 0)
            return header;
        std::uint8_t* copy = m_data + m_used;
        std::memcpy(copy, payload, record.payloadSize);
        m_used += record.payloadSize;
        return copy;
    }
    // False (and an empty record with scriptRef -1) when everything has been read.
    bool pop(LuaCallRecord& out)
    {
        if (m_readPos >= m_used) {
            out = LuaCallRecord{};
            return false;
        }
        readHeader(m_data + m_readPos, out);
        m_readPos += kHeaderSize;
        out.payload = out.payloadSize > 0 ? m_data + m_readPos : nullptr;
        m_readPos += out.payloadSize;
        return true;
    }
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
    // Doubles the capacity until a record with that payload fits after what the buffer holds.
    void grow(std::uint32_t payloadSize);
    // The header is written field by field, so its size and layout do not depend on the
    // compiler's padding of LuaCallRecord.
    static void writeHeader(std::uint8_t* out, const LuaCallRecord& record)
    {
        std::memcpy(out, &record.callbackHash, 8);
        std::memcpy(out + 8, record.env.data(), Uuid::kSize);
        std::memcpy(out + 24, &record.scriptRef, 4);
        std::memcpy(out + 28, &record.payloadSize, 4);
        out[32] = record.scriptTypeID;
        out[33] = record.isServer;
    }
    static void readHeader(const std::uint8_t* in, LuaCallRecord& record)
    {
        std::memcpy(&record.callbackHash, in, 8);
        std::array<std::uint8_t, Uuid::kSize> env;
        std::memcpy(env.data(), in + 8, Uuid::kSize);
        record.env = Uuid(env);
        std::memcpy(&record.scriptRef, in + 24, 4);
        std::memcpy(&record.payloadSize, in + 28, 4);
        record.scriptTypeID = in[32];
        record.isServer = in[33];
    }

    std::uint32_t m_capacity = 0;
    std::uint32_t m_used = 0;
    std::uint32_t m_readPos = 0;
    std::uint8_t* m_data = nullptr;
};
