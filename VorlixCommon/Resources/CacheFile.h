#pragma once
// The container shared by the texture (.tco) and mesh (.mco) caches. All integers u32 little-endian:
//   0  CRC-32 of the whole source file
//   4  lenA, the size of block A (the cache key: how block B was made)
//   8  lenB, the size of block B (the payload)
//   12 block A, then block B; nothing follows.
// Caches may come inside downloaded content folders, so a reader trusts none of these numbers:
// the file size must equal 12 + lenA + lenB exactly, and the caller checks the payload against the
// key before using it. A cache that fails any test is rebuilt from its source.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CacheFile {

constexpr std::size_t kHeaderSize = 12;

// CRC-32 of the whole file; 0 when it is empty or unreadable.
std::uint32_t computeFileCrc(const std::string& path);

// The payload of a cache image held in memory, or nothing when the image's size, key or CRC does
// not match. A source CRC of 0xFFFFFFFF never matches.
std::optional<std::vector<std::uint8_t>> parse(const std::uint8_t* bytes, std::size_t size,
                                               const std::vector<std::uint8_t>& expectedKey,
                                               std::uint32_t sourceCrc);
std::vector<std::uint8_t> build(std::uint32_t sourceCrc, const std::vector<std::uint8_t>& key,
                                const std::uint8_t* payload, std::size_t payloadSize);

// Reads the cache at cachePath for the source file at sourcePath (both already expanded).
std::optional<std::vector<std::uint8_t>> read(const std::string& cachePath, const std::string& sourcePath,
                                              const std::vector<std::uint8_t>& expectedKey);
// Writes through a temporary file that is renamed over the cache, so a reader never sees a torn
// file. False when the source is missing or the folder cannot be written.
bool write(const std::string& cachePath, const std::string& sourcePath, const std::vector<std::uint8_t>& key,
           const std::uint8_t* payload, std::size_t payloadSize);

// The content folder that owns a path: the longest folder of the list that is a whole-component
// prefix of it ("/x/abc" owns "/x/abc/t.png" but not "/x/abcd/t.png"). Empty when none does.
std::string findOwningFolder(const std::string& path, const std::vector<std::string>& folders);

// The folder, with its trailing '/', that the `kind` cache ("Textures", "Mesh") of an expanded
// source path goes in: "<owner>/Cache/<kind>/" when a content folder of the list owns the path,
// made here when missing (a content folder comes without one); else the engine cache's
// "<kind>/", which the directory manager makes at startup. A folder that cannot be made only
// costs the cache: the write that fails there is reported by its writer.
std::string folderFor(const std::string& path, const std::vector<std::string>& contentFolders, const std::string& kind);

}  // namespace CacheFile
