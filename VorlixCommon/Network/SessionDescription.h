#pragma once
// What the server tells a joining client about its session (message 138), and the checksums both
// sides compute over the data folders so that a client with other game data cannot join.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"

// Key of a script data or generic data entry.
struct DataKey {
    std::uint32_t id = 0;
    std::uint16_t world = 0;
    std::uint8_t channel = 0;
    friend bool operator==(const DataKey&, const DataKey&) = default;
};

struct SessionContentId {
    Uuid localId;
    std::uint64_t fileId = 0;
    friend bool operator==(const SessionContentId&, const SessionContentId&) = default;
};

// Folder (with its path variable) -> CRC-32, in insertion order; setting a key again replaces its
// value in place.
class ChecksumMap {
public:
    void set(const std::string& folder, std::uint32_t crc);
    std::size_t size() const { return m_entries.size(); }
    const std::string& keyAt(std::size_t index) const { return m_entries[index].first; }
    std::uint32_t valueAt(std::size_t index) const { return m_entries[index].second; }
    void clear() { m_entries.clear(); }

private:
    std::vector<std::pair<std::string, std::uint32_t>> m_entries;
};

struct SessionDescription {
    // The newest save version a client can join.
    static constexpr std::uint32_t kNewestSaveVersion = 22;
    static constexpr std::uint32_t kGameModeError = 17;

    std::uint32_t saveVersion = 0;
    std::uint32_t gameMode = kGameModeError;
    std::uint32_t seed = 0;
    std::vector<SessionContentId> content;
    std::vector<DataKey> scriptDataKeys;
    std::vector<DataKey> genericDataKeys;
    ChecksumMap checksums;  // never travels; each side computes its own
    bool devMode = false;

    void serialize(BitStream& out) const;
    // Throws VersionMismatchException (nothing else read) for a save version above the newest.
    // False when the stream ends inside the description or a count exceeds what it holds; the
    // description is then incomplete and must not be used. The developer flag is read only when
    // a bit is left.
    [[nodiscard]] bool deserialize(BitStream& in);

    // The data folders of a content entry: a block mod gives "<key>/Scripts" and
    // "<key>/Objects/Database", an asset mod "<key>/Database", anything else none.
    using ContentFolders = std::function<std::vector<std::string>(const SessionContentId&)>;
    // Fills the checksum map: "$GAME_DATA/Scripts", "$GAME_DATA/Objects/Database",
    // "$GAME_DATA/Terrain/Database", then each content entry's folders; a folder that does not
    // exist gets no entry. False (after the error line) when a folder could not be read.
    bool computeChecksums(const ContentFolders& contentFolders = nullptr);
};
