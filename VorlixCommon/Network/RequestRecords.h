#pragma once
// The fixed request records clients send as one block each. Every record knows its little-endian
// image (fields at their offsets, padding zero) and travels as that image reversed as a whole, so
// its last byte goes first after the id byte.
#include <cstdint>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"

struct GridVec3 {
    std::int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const GridVec3&, const GridVec3&) = default;
};

// Message 146.
struct BuildRecord {
    static constexpr std::size_t kSize = 88;
    std::int32_t targetId = 0;
    std::int32_t hostChildShapeId = 0;
    std::uint8_t targetType = 0;
    Uuid shapeUuid;
    GridVec3 position, xAxis, zAxis, jointPosition, blockSize;
    friend bool operator==(const BuildRecord&, const BuildRecord&) = default;
};

// Message 147.
struct RemoveRecord {
    static constexpr std::size_t kSize = 36;
    std::int32_t targetId = 0;
    std::int32_t childShapeId = 0;
    std::uint8_t targetType = 0;
    GridVec3 regionMin, regionMax;
    friend bool operator==(const RemoveRecord&, const RemoveRecord&) = default;
};

// Message 148.
struct PaintRecord {
    static constexpr std::size_t kSize = 40;
    std::int32_t bodyId = 0;
    std::int32_t childShapeId = 0;
    std::uint8_t targetType = 0;
    GridVec3 regionMin, regionMax;
    std::uint32_t color = 0;
    friend bool operator==(const PaintRecord&, const PaintRecord&) = default;
};

// Message 149.
struct JointPaintRecord {
    static constexpr std::size_t kSize = 8;
    std::uint32_t jointId = 0;
    std::uint32_t color = 0;
    friend bool operator==(const JointPaintRecord&, const JointPaintRecord&) = default;
};

// Message 151.
struct PlaceLiftRecord {
    static constexpr std::size_t kSize = 36;
    GridVec3 position;
    std::uint32_t level = 0;
    std::uint32_t rotation = 0;
    std::int32_t bodyId = 0;
    Vec3f offset;
    friend bool operator==(const PlaceLiftRecord&, const PlaceLiftRecord&) = default;
};

// Message 153. Bytes 0-15 hold a target id, or for a terrain asset (type 3) the asset's uuid.
struct HitRecord {
    static constexpr std::size_t kSize = 64;
    std::int32_t targetId = 0;
    Uuid assetUuid;
    std::uint8_t targetType = 0;
    Vec3f hitPosition, hitNormal, pushDirection;
    float impactMass = 0.0f;
    float impulseStrength = 0.0f;
    friend bool operator==(const HitRecord&, const HitRecord&) = default;
};

// Message 154.
struct ConnectRecord {
    static constexpr std::size_t kSize = 12;
    std::uint8_t flags = 0;
    std::uint32_t controllerId = 0;
    std::uint32_t targetId = 0;
    friend bool operator==(const ConnectRecord&, const ConnectRecord&) = default;
};

// Message 155 from the server.
struct ImportResultRecord {
    static constexpr std::size_t kSize = 36;
    std::uint32_t bodyId = 0;
    Uuid shapeUuid;
    std::uint8_t result = 0;
    // The lift size a creation that did not fit needs, in cells.
    GridVec3 placementSize;
    friend bool operator==(const ImportResultRecord&, const ImportResultRecord&) = default;
};

// Write appends the reversed image; read fails (record unchanged) when the stream holds fewer
// than the record's bytes.
#define VORLIX_REQUEST_RECORD_IO(Record)              \
    void writeRecord(BitStream& out, const Record& r); \
    [[nodiscard]] bool readRecord(BitStream& in, Record& r);
VORLIX_REQUEST_RECORD_IO(BuildRecord)
VORLIX_REQUEST_RECORD_IO(RemoveRecord)
VORLIX_REQUEST_RECORD_IO(PaintRecord)
VORLIX_REQUEST_RECORD_IO(JointPaintRecord)
VORLIX_REQUEST_RECORD_IO(PlaceLiftRecord)
VORLIX_REQUEST_RECORD_IO(HitRecord)
VORLIX_REQUEST_RECORD_IO(ConnectRecord)
VORLIX_REQUEST_RECORD_IO(ImportResultRecord)
#undef VORLIX_REQUEST_RECORD_IO
