#pragma once
// Whole-file reads, folder checksums and base64 text.
#include "VorlixCommon/Framework/FileCache.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace FileReadFlag {
enum : std::uint32_t {
    UseCache = 1,        // return the cached copy when there is one
    Store = 2,           // put a successful disk read into the cache (an existing entry stays)
    MarkForRelease = 4,  // drop the path's entry at the next FileCache::releaseMarked
};
}

// Reads the whole file (the path may start with a path variable). Never empty; data is null when
// the file could not be read (missing, not a regular file, 4 GiB or larger). Every flag is ignored
// while no cache exists.
std::shared_ptr<FileRead> readFileToMemory(const std::string& path, std::uint32_t flags = 0);

// One step of the standard CRC-32 (reflected polynomial 0xEDB88320). Start at 0xFFFFFFFF and
// complement the end value to get the usual checksum.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// Folds every regular file below the folder into crc, in byte-wise order of their paths, so the
// result depends only on the files' bytes and names. Symbolic links are not followed. Returns
// false, with what was folded so far kept, when a file cannot be read or a folder listed.
bool computeFolderChecksum(const std::string& folder, std::uint32_t& crc, std::uint32_t flags);

// Standard alphabet, no padding: n bytes give ceil(8n / 6) characters.
std::string base64Encode(const std::string& bytes);
// '=' reads as zero bits and bits that do not fill a byte are dropped: n characters give
// floor(6n / 8) bytes. Nothing when a character is outside the alphabet.
std::optional<std::string> base64Decode(const std::string& text);

// The values taken four at a time are the matrix's columns.
glm::mat4 makeMat4FromValues(float m00, float m01, float m02, float m03, float m10, float m11,
                             float m12, float m13, float m20, float m21, float m22, float m23,
                             float m30, float m31, float m32, float m33);
