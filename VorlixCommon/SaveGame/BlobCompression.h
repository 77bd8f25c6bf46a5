#pragma once
// Raw block compression of blobs into per-thread scratch buffers. A blob's uncompressed length is
// not stored, so every reader decompresses with a fixed bound.
#include <cstdint>

namespace blobcompression {

constexpr std::uint32_t kScratchBytes = 4u * 1024u * 1024u;

enum class Scratch : int {
    Local = 0,   // the store's own reads and writes
    Client = 1,  // the client-to-server path
};

// The calling thread's scratch buffer of kScratchBytes bytes.
std::uint8_t* scratch(Scratch which);

// Compressed size into out (at most limit bytes); 0 when the input does not fit.
std::int32_t compress(const void* data, std::uint32_t size, std::uint8_t* out, std::uint32_t limit);
// Uncompressed size into out; 0 or less for damaged or oversized input.
std::int32_t decompress(const void* data, std::uint32_t size, std::uint8_t* out, std::uint32_t limit);

}  // namespace blobcompression
