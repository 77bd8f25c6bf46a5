#include "VorlixCommon/SaveGame/BlobCompression.h"

#include <lz4.h>

#include <memory>

namespace blobcompression {

std::uint8_t* scratch(Scratch which)
{
    // Made on a thread's first use and freed when it ends; a pointer handed out stays valid until
    // the next use of the same buffer on the same thread.
    thread_local std::unique_ptr<std::uint8_t[]> buffers[2];
    auto& buffer = buffers[static_cast<int>(which)];
    if (!buffer) buffer = std::make_unique<std::uint8_t[]>(kScratchBytes);
    return buffer.get();
}

std::int32_t compress(const void* data, std::uint32_t size, std::uint8_t* out, std::uint32_t limit)
{
    if (size > static_cast<std::uint32_t>(LZ4_MAX_INPUT_SIZE)) return 0;
    return LZ4_compress_default(static_cast<const char*>(data), reinterpret_cast<char*>(out), static_cast<int>(size),
                                static_cast<int>(limit));
}

std::int32_t decompress(const void* data, std::uint32_t size, std::uint8_t* out, std::uint32_t limit)
{
    if (data == nullptr || size == 0 || size > 0x7FFFFFFFu) return 0;
    return LZ4_decompress_safe(static_cast<const char*>(data), reinterpret_cast<char*>(out), static_cast<int>(size),
                               static_cast<int>(limit));
}

}  // namespace blobcompression
