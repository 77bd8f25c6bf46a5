#include "VorlixCommon/Scripting/LuaCallBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "VorlixCommon/Framework/Assert.h"

namespace {

constexpr std::size_t kAlignment = 64;

std::uint8_t* allocateAligned(std::uint32_t size)
{
    void* memory = std::aligned_alloc(kAlignment, (size + kAlignment - 1) / kAlignment * kAlignment);
    if (!memory)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(memory);
}

// The header is written field by field, so its size and layout do not depend on the compiler's
// padding of LuaCallRecord.
void writeHeader(std::uint8_t* out, const LuaCallRecord& record)
{
    std::memcpy(out, &record.callbackHash, 8);
    std::memcpy(out + 8, record.env.data(), Uuid::kSize);
    std::memcpy(out + 24, &record.scriptRef, 4);
    std::memcpy(out + 28, &record.payloadSize, 4);
    out[32] = record.scriptTypeID;
    out[33] = record.isServer;
}

void readHeader(const std::uint8_t* in, LuaCallRecord& record)
{
    std::memcpy(&record.callbackHash, in, 8);
    std::array<std::uint8_t, Uuid::kSize> env{};
    std::memcpy(env.data(), in + 8, Uuid::kSize);
    record.env = Uuid(env);
    std::memcpy(&record.scriptRef, in + 24, 4);
    std::memcpy(&record.payloadSize, in + 28, 4);
    record.scriptTypeID = in[32];
    record.isServer = in[33];
}

}  // namespace

LuaCallBuffer::LuaCallBuffer() : m_capacity(kInitialCapacity), m_data(allocateAligned(kInitialCapacity)) {}

LuaCallBuffer::~LuaCallBuffer()
{
    std::free(m_data);
}

std::uint8_t* LuaCallBuffer::push(const LuaCallRecord& record, const void* payload)
{
    const std::uint64_t needed = std::uint64_t(m_used) + kHeaderSize + record.payloadSize;
    std::uint64_t capacity = m_capacity;
    while (needed >= capacity) {
        capacity *= 2;
        if (capacity >= kLargeCapacity)
            ::assertFailed("m_bufferSize < (((8) * 1024) * 1024)", "LuaCallBuffer", __LINE__);
    }
    if (capacity > 0xFFFFFFFFull)
        throw std::bad_alloc();
    if (capacity != m_capacity) {
        std::uint8_t* grown = allocateAligned(std::uint32_t(capacity));
        std::memcpy(grown, m_data, m_used);
        std::free(m_data);
        m_data = grown;
        m_capacity = std::uint32_t(capacity);
    }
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

bool LuaCallBuffer::pop(LuaCallRecord& out)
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
