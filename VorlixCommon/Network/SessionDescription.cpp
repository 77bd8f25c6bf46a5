/*
 * Turns a session description into bits and back, and fills its checksum map from the data folders
 * on disk. serialize and deserialize must handle the same fields in the same order, since nothing
 * in the stream names a field. The checksums stay out of both and come from computeChecksums,
 * which needs content filled first if the content entries' folders are to count.
 */
#include "VorlixCommon/Network/SessionDescription.h"

#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Framework/FileUtils.h"

void ChecksumMap::set(const std::string& folder, std::uint32_t crc)
{
    // A linear search keeps a replaced folder at its index, so keyAt and valueAt positions hold
    // when a folder is set twice.
    for (auto& entry : m_entries) {
        if (entry.first == folder) {
            entry.second = crc;
            return;
        }
    }
    m_entries.emplace_back(folder, crc);
}

namespace {

constexpr std::size_t kContentBits = 24 * 8;
constexpr std::size_t kKeyBits = (4 + 2 + 1) * 8;

void writeKeys(BitStream& out, const std::vector<DataKey>& keys)
{
    out.write(std::uint32_t(keys.size()));
    for (const DataKey& key : keys) {
        out.write(key.id);
        out.write(key.world);
        out.write(key.channel);
    }
}

bool readKeys(BitStream& in, std::vector<DataKey>& keys)
{
    std::uint32_t count = 0;
    // The count comes from the stream, so it is checked against the bits left before the loop
    // runs: a count of 3 needs 3 * 56 = 168 bits, and with 160 left the read fails with no key
    // added.
    if (!in.read(count) || std::size_t(count) * kKeyBits > in.getNumberOfUnreadBits())
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        DataKey key;
        if (!in.read(key.id) || !in.read(key.world) || !in.read(key.channel))
            return false;
        keys.push_back(key);
    }
    return true;
}

}  // namespace

void SessionDescription::serialize(BitStream& out) const
{
    out.write(saveVersion);
    out.write(gameMode);
    out.write(seed);
    out.write(std::uint32_t(content.size()));
    for (const SessionContentId& entry : content) {
        // The 24-byte entry (local id, then the file id little-endian) goes as an 8-byte and a
        // 16-byte value, each reversed.
        std::uint8_t tail[16];
        std::memcpy(tail, entry.localId.data() + 8, 8);
        // Lowest byte first whatever the host's byte order: a fileId of 0x0102 gives tail[8] =
        // 0x02, tail[9] = 0x01 and zeros after.
        for (int i = 0; i < 8; ++i)
            tail[8 + i] = std::uint8_t(entry.fileId >> (8 * i));
        out.writeReversed(entry.localId.data(), 8);
        out.writeReversed(tail, 16);
    }
    writeKeys(out, scriptDataKeys);
    writeKeys(out, genericDataKeys);
    out.write(devMode);
}

bool SessionDescription::deserialize(BitStream& in)
{
    if (!in.read(saveVersion))
        return false;
    if (saveVersion > kNewestSaveVersion)
        throw VersionMismatchException("");
    std::uint32_t count = 0;
    if (!in.read(gameMode) || !in.read(seed) || !in.read(count))
        return false;
    if (std::size_t(count) * kContentBits > in.getNumberOfUnreadBits())
        return false;
    // Entries are appended here and in readKeys, so the description must start with empty lists.
    for (std::uint32_t i = 0; i < count; ++i) {
        SessionContentId entry;
        std::uint8_t tail[16];
        if (!in.readReversed(entry.localId.data(), 8) || !in.readReversed(tail, 16))
            return false;
        std::memcpy(entry.localId.data() + 8, tail, 8);
        for (int b = 0; b < 8; ++b)
            entry.fileId |= std::uint64_t(tail[8 + b]) << (8 * b);
        content.push_back(entry);
    }
    if (!readKeys(in, scriptDataKeys) || !readKeys(in, genericDataKeys))
        return false;
    // A stream that ends after the keys is still complete; devMode then keeps the value it had.
    if (in.getNumberOfUnreadBits() > 0)
        (void)in.read(devMode);
    return true;
}

bool SessionDescription::computeChecksums(const ContentFolders& contentFolders)
{
    std::vector<std::string> folders = {"$GAME_DATA/Scripts", "$GAME_DATA/Objects/Database",
                                        "$GAME_DATA/Terrain/Database"};
    if (contentFolders) {
        for (const SessionContentId& entry : content) {
            for (std::string& folder : contentFolders(entry))
                folders.push_back(std::move(folder));
        }
    }
    for (const std::string& folder : folders) {
        const std::string path = expandEnginePath(folder);
        std::error_code error;
        // The error_code overload does not throw; a path that cannot be queried counts as no
        // directory and is skipped.
        if (!std::filesystem::is_directory(path, error))
            continue;
        std::uint32_t crc = 0xFFFFFFFFu;
        if (!computeFolderChecksum(path, crc, 0)) {
            LOG_ERROR("Failed to calculate crc for directory ", folder);
            return false;
        }
        // The key is the unexpanded folder name, so it does not depend on where the data is
        // installed. Folders set before a later failure stay in the map.
        checksums.set(folder, ~crc);
    }
    return true;
}
