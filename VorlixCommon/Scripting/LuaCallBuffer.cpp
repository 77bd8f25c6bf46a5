/*
 * Allocates, enlarges and frees the 64-byte-aligned block behind the call queue; when push finds
 * too little room, grow moves the used bytes to a larger block, so payload pointers handed out
 * earlier no longer hold.
 */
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

}  // namespace

LuaCallBuffer::LuaCallBuffer() : m_capacity(kInitialCapacity), m_data(allocateAligned(kInitialCapacity)) {}

LuaCallBuffer::~LuaCallBuffer()
{
    std::free(m_data);
}

void LuaCallBuffer::grow(std::uint32_t payloadSize)
{
    const std::uint64_t needed = std::uint64_t(m_used) + kHeaderSize + payloadSize;
    std::uint64_t capacity = m_capacity;
    // With 1,048,000 bytes used and a payload of 1,000, needed is 1,049,034, so 1,048,576 doubles
    // once to 2,097,152.
    while (needed >= capacity) {
        capacity *= 2;
        if (capacity >= kLargeCapacity)
            ::assertFailed("m_bufferSize < (((8) * 1024) * 1024)", "LuaCallBuffer", __LINE__);
    }
    // A 64-bit capacity can reach 2^32 here without wrapping to zero.
    if (capacity > 0xFFFFFFFFull)
        throw std::bad_alloc();
    std::uint8_t* grown = allocateAligned(std::uint32_t(capacity));
    std::memcpy(grown, m_data, m_used);
    std::free(m_data);
    m_data = grown;
    m_capacity = std::uint32_t(capacity);
}
