#pragma once
// Rewrites the stored blobs of a save file of an older version into the layouts of the current
// one. It works on record streams only (the length-prefixed records that the loads of Database
// return) and never touches a file.
//
// A step for files below version N turns the layout of version N-1 into that of N; the steps of
// a record run in increasing order. Joints run before controllers: two values moved from joints
// into the controllers that belong to them, and the joint steps leave them in two maps.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"

class DatabaseBlobUpgrader {
public:
    static constexpr int kStreamCount = 11;
    using Streams = std::array<BitStream, kStreamCount>;

    // Builds the legacy shape-id map for files below version 11 from the game data folder's
    // block and shape set lists. Throws MissingUuidException for an entry without a readable uuid.
    explicit DatabaseBlobUpgrader(std::int32_t version, const std::string& gameDataFolder = {});

    // Object records of every kind, by NetObjType; returns the version reached.
    std::int32_t upgradeObjects(std::int32_t version, Streams& in, Streams& out);
    // Player rows of files below 19 into GenericData records of channel 4 (version-19 layout).
    std::int32_t upgradePlayers(std::int32_t version, BitStream& in, BitStream& out);
    static std::int32_t upgradeScriptData(std::int32_t version, BitStream& in, BitStream& out);
    static std::int32_t upgradeGenericData(std::int32_t version, BitStream& in, BitStream& out);

    // Payload steps; the stream holds exactly one payload and is replaced by its new form.
    void upgradeJoint(std::int32_t version, std::uint8_t typeId, BitStream& payload);
    void upgradeController(std::int32_t version, std::uint8_t typeId, BitStream& payload);

    const std::map<std::int32_t, Uuid>& legacyShapeIds() const { return m_legacyShapeIds; }

private:
    struct RotationalEntry {
        std::uint32_t t = 0;
        std::uint64_t q1 = 0;
        std::uint64_t q2 = 0;
    };

    void loadLegacyShapeIds(const std::string& gameDataFolder);
    void upgradeRecords(std::int32_t version, std::uint8_t type, BitStream& in, BitStream& out);
    void upgradeBody(std::int32_t version, std::uint8_t typeId, BitStream& payload);
    void upgradeChildShape(std::int32_t version, BitStream& payload);
    void upgradeContainer(std::int32_t version, BitStream& payload);
    Uuid legacyUuid(std::int32_t legacyId, const char* what) const;

    std::int32_t m_version;
    std::map<std::int32_t, Uuid> m_legacyShapeIds;
    std::map<std::uint32_t, std::uint8_t> m_springStiffnessMap;
    std::map<std::uint32_t, RotationalEntry> m_rotationalJointMap;
};
