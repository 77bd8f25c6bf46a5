#pragma once
// Whole-file reads, path checks, folder checksums and base64 text.
#include "VorlixCommon/Framework/FileCache.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace FileReadFlag {
enum : std::uint32_t {
    UseCache = 1,        // return the cached copy when there is one
    Store = 2,           // put a successful disk read into the cache (an existing entry stays)
    MarkForRelease = 4,  // drop the path's entry at the next FileCache::releaseMarked
};
}

// Reads the whole file (the path may start with a path variable). Never empty; data is null when
// the file could not be read (missing, not a regular file, 4 GiB or larger, or a name holding a
// NUL, which the system would cut short). Every flag is ignored
// while no cache exists.
std::shared_ptr<FileRead> readFileToMemory(const std::string& path, std::uint32_t flags = 0);

// True when the text holds a NUL or another control character (below 0x20, or 0x7F): no path
// that comes from data may, since the system would stop reading a name at a NUL.
bool hasControlCharacter(std::string_view text);
// The path for a log line, each control character shown as \xNN, so that a NUL or a line end
// in hostile data can neither cut the line short nor forge another.
std::string printablePath(std::string_view path);

// The file's bytes unchanged (line ends included), without a leading UTF-8 byte-order mark;
// empty when the path does not name a readable regular file (a folder reads as empty too). The
// path may start with a path variable.
std::string readTextFile(const std::string& path);

// Whether anything matches the engine path or wildcard pattern (variables are expanded first).
// On a match, lastWriteTime receives the first match's modification time in 100-nanosecond units
// since 1601-01-01 UTC (the unit save-file times are compared in); it is untouched otherwise.
bool pathExistsFind(const std::string& path, std::uint64_t& lastWriteTime);

// Whether the engine path names something that can be examined; every failure reads as missing.
bool pathExists(const std::string& path);

// True when the path, with every link resolved, lies below the folder, with its links resolved
// (neither is expanded). A part of the path that does not exist yet resolves as written; reading
// it fails later. The folder itself is not below itself.
bool isPathInsideFolder(const std::string& path, const std::string& folder);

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
