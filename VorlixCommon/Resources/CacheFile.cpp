/*
 * Builds, checks and stores cache images that tie a payload to the key it was made with and to the
 * CRC of its source file. write hashes the source, has build lay out the image and puts it in
 * place by a rename; read loads an image and has parse test it before the payload is handed out. A
 * mismatch or a failed read gives an empty optional, which the caller can treat as a cache miss.
 * The folder functions at the end choose where a cache file goes.
 */
#include "VorlixCommon/Resources/CacheFile.h"

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace CacheFile {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters.
std::uint32_t readU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The inverse of readU32: 0x00000102 is written as 02 01 00 00.
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A file that opens but is empty gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace

std::uint32_t computeFileCrc(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    char buffer[1 << 16];
    bool any = false;
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last block is usually short and sets the stream's fail state, but gcount still
        // reports its bytes, so they are hashed before the loop ends.
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        any = true;
        crc = crc32Update(crc, buffer, got);
    }
    if (in.bad() || !any)
        return 0;
    return ~crc;
}

std::optional<std::vector<std::uint8_t>> parse(const std::uint8_t* bytes, std::size_t size,
                                               const std::vector<std::uint8_t>& expectedKey,
                                               std::uint32_t sourceCrc)
{
    if (!bytes || size < kHeaderSize)
        return std::nullopt;
    const std::uint32_t storedCrc = readU32(bytes);
    // Held in 64 bits so that the sum below cannot wrap, even with both lengths at 0xFFFFFFFF.
    const std::uint64_t lenA = readU32(bytes + 4);
    const std::uint64_t lenB = readU32(bytes + 8);
    // Must pass before the key or payload is touched, as it proves that both lie inside the
    // buffer. A 4-byte key and a 100-byte payload need exactly 116 bytes.
    if (kHeaderSize + lenA + lenB != size || lenA != expectedKey.size())
        return std::nullopt;
    if (!std::equal(expectedKey.begin(), expectedKey.end(), bytes + kHeaderSize))
        return std::nullopt;
    if (sourceCrc == 0xFFFFFFFFu || storedCrc != sourceCrc)
        return std::nullopt;
    const std::uint8_t* payload = bytes + kHeaderSize + lenA;
    // An empty payload comes back as an empty vector, which is a hit and differs from nullopt.
    return std::vector<std::uint8_t>(payload, payload + lenB);
}

// Both sizes are narrowed to 32 bits here, so the caller must make sure they fit, as write does.
// The payload pointer is not used when its size is 0.
std::vector<std::uint8_t> build(std::uint32_t sourceCrc, const std::vector<std::uint8_t>& key,
                                const std::uint8_t* payload, std::size_t payloadSize)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + key.size() + payloadSize);
    appendU32(out, sourceCrc);
    appendU32(out, static_cast<std::uint32_t>(key.size()));
    appendU32(out, static_cast<std::uint32_t>(payloadSize));
    out.insert(out.end(), key.begin(), key.end());
    if (payloadSize)
        out.insert(out.end(), payload, payload + payloadSize);
    return out;
}

std::optional<std::vector<std::uint8_t>> read(const std::string& cachePath, const std::string& sourcePath,
                                              const std::vector<std::uint8_t>& expectedKey)
{
    const auto bytes = readWholeFile(cachePath);
    if (!bytes)
        return std::nullopt;
    // The cheap tests first: a foreign or torn file is refused before the source is read.
    if (bytes->size() < kHeaderSize)
        return std::nullopt;
    const std::uint32_t storedCrc = readU32(bytes->data());
    // Passing the image's own CRC makes the CRC test match itself, so this call checks only the
    // sizes and the key, apart from the reserved value 0xFFFFFFFF.
    if (!parse(bytes->data(), bytes->size(), expectedKey, storedCrc))
        return std::nullopt;
    // Now the real comparison, which costs a full read of the source.
    return parse(bytes->data(), bytes->size(), expectedKey, computeFileCrc(sourcePath));
}

bool write(const std::string& cachePath, const std::string& sourcePath, const std::vector<std::uint8_t>& key,
           const std::uint8_t* payload, std::size_t payloadSize)
{
    if (key.size() > 0xFFFFFFFFu || payloadSize > 0xFFFFFFFFu)
        return false;
    const std::uint32_t crc = computeFileCrc(sourcePath);
    // parse refuses this CRC, so a cache written with it could not be read back.
    if (crc == 0xFFFFFFFFu)
        return false;
    std::error_code ec;
    // A missing source hashes to 0 just as an empty one does, so the CRC alone cannot tell them
    // apart.
    if (!std::filesystem::is_regular_file(sourcePath, ec))
        return false;
    const std::vector<std::uint8_t> image = build(crc, key, payload, payloadSize);
    std::random_device random;
    // The temporary file sits beside the cache, which keeps the rename within one folder; the
    // random suffix keeps concurrent writers from sharing a file.
    const std::string temporary = cachePath + ".tmp" + std::to_string(random());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Closing flushes the buffer, so a write error that shows up only then is still caught by
        // the test below.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, cachePath, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string findOwningFolder(const std::string& path, const std::vector<std::string>& folders)
{
    std::string best;
    // Taken by value because trailing slashes are trimmed from the copy; the size test in the loop
    // keeps "/" itself intact.
    for (std::string folder : folders) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A path equal to the folder is not owned by it, and the length test also keeps the index
        // in the next check in range.
        if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
            continue;
        if (path[folder.size()] != '/' && folder != "/")
            continue;
        // For "/x/abc/t.png" and the folders "/x/" and "/x/abc", "/x" is taken first and then
        // gives way to the longer "/x/abc".
        if (folder.size() > best.size())
            best = folder;
    }
    return best;
}

// With "/x/abc" as owner and kind "Mesh" the result is "/x/abc/Cache/Mesh/".
std::string folderFor(const std::string& path, const std::vector<std::string>& contentFolders, const std::string& kind)
{
    const std::string owner = findOwningFolder(path, contentFolders);
    if (owner.empty())
        return g_cacheFolder + "/" + kind + "/";
    const std::string folder = owner + "/Cache/" + kind + "/";
    createDirectories(folder);
    return folder;
}

}  // namespace CacheFile
