/*
 * Packs request and result structs into fixed-size byte images and unpacks them again. Each
 * writeRecord puts fields at set offsets in a RecordImage of the record's kSize and sends it as
 * one block; the matching readRecord hands readImage a lambda that takes the same fields from the
 * same offsets. The offsets are the wire format, so a change to one has to be made in both
 * functions. Small helpers cover vectors and the region block that remove and paint records have
 * in common.
 */
#include "VorlixCommon/Network/RequestRecords.h"

// g++ 12 folds the identical accessors of records of different sizes into one and then reports
// the larger record's bounds against the smaller one; every offset here is checked by put/get.
#pragma GCC diagnostic ignored "-Warray-bounds"

namespace {

// Takes 12 bytes from offset, so the next field can start at offset + 12 at the earliest.
template <std::size_t N>
void putVec(RecordImage<N>& image, std::size_t offset, const GridVec3& v)
{
    image.template put<std::int32_t>(offset, v.x);
    image.template put<std::int32_t>(offset + 4, v.y);
    image.template put<std::int32_t>(offset + 8, v.z);
}
template <std::size_t N>
GridVec3 getVec(const RecordImage<N>& image, std::size_t offset)
{
    return {image.template get<std::int32_t>(offset), image.template get<std::int32_t>(offset + 4),
            image.template get<std::int32_t>(offset + 8)};
}
// Same 12-byte layout as putVec, but with floats: a vector written by one and read by the other
// would give meaningless numbers.
template <std::size_t N>
void putVecF(RecordImage<N>& image, std::size_t offset, const Vec3f& v)
{
    image.template put<float>(offset, v.x);
    image.template put<float>(offset + 4, v.y);
    image.template put<float>(offset + 8, v.z);
}
template <std::size_t N>
Vec3f getVecF(const RecordImage<N>& image, std::size_t offset)
{
    return {image.template get<float>(offset), image.template get<float>(offset + 4),
            image.template get<float>(offset + 8)};
}

// Remove and paint records share their first 36 bytes.
template <std::size_t N, typename R>
void putRegion(RecordImage<N>& image, std::int32_t first, const R& r)
{
    // The leading id comes as its own argument because the records name it differently, targetId
    // in one and bodyId in the other; the remaining fields are reached by the names both share.
    image.template put<std::int32_t>(0, first);
    image.template put<std::int32_t>(4, r.childShapeId);
    image.template put<std::uint8_t>(8, r.targetType);
    // The type byte at 8 is followed by three unused bytes, so the vectors start on multiples of
    // 4: 12 to 23 and 24 to 35.
    putVec(image, 12, r.regionMin);
    putVec(image, 24, r.regionMax);
}
template <std::size_t N, typename R>
void getRegion(const RecordImage<N>& image, std::int32_t& first, R& r)
{
    first = image.template get<std::int32_t>(0);
    r.childShapeId = image.template get<std::int32_t>(4);
    r.targetType = image.template get<std::uint8_t>(8);
    r.regionMin = getVec(image, 12);
    r.regionMax = getVec(image, 24);
}

// Runs fill only after the whole image has arrived, so a payload cut short returns false and
// leaves the record untouched. The fields' values are not checked here; a true result says only
// that the bytes were there.
template <typename Record, typename Fill>
bool readImage(BitStream& in, Record& r, Fill fill)
{
    RecordImage<Record::kSize> image;
    if (!in.readRecord(image))
        return false;
    fill(image);
    return true;
}

}  // namespace

void writeRecord(BitStream& out, const BuildRecord& r)
{
    RecordImage<BuildRecord::kSize> image;
    image.put<std::int32_t>(0, r.targetId);
    image.put<std::int32_t>(4, r.hostChildShapeId);
    image.put<std::uint8_t>(8, r.targetType);
    // The uuid follows the type byte without a gap and takes bytes 9 to 24. Bytes 25 to 27 stay
    // unused, and the five vectors then run in steps of 12 from 28 to 87.
    image.putUuid(9, r.shapeUuid);
    putVec(image, 28, r.position);
    putVec(image, 40, r.xAxis);
    putVec(image, 52, r.zAxis);
    putVec(image, 64, r.jointPosition);
    putVec(image, 76, r.blockSize);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, BuildRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        // The lambda's image has a deduced type, so the compiler needs the word template before
        // get<...>; the writers name their image type and do without it.
        r.targetId = image.template get<std::int32_t>(0);
        r.hostChildShapeId = image.template get<std::int32_t>(4);
        r.targetType = image.template get<std::uint8_t>(8);
        r.shapeUuid = image.getUuid(9);
        r.position = getVec(image, 28);
        r.xAxis = getVec(image, 40);
        r.zAxis = getVec(image, 52);
        r.jointPosition = getVec(image, 64);
        r.blockSize = getVec(image, 76);
    });
}

void writeRecord(BitStream& out, const RemoveRecord& r)
{
    RecordImage<RemoveRecord::kSize> image;
    putRegion(image, r.targetId, r);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, RemoveRecord& r)
{
    return readImage(in, r, [&](const auto& image) { getRegion(image, r.targetId, r); });
}

void writeRecord(BitStream& out, const PaintRecord& r)
{
    RecordImage<PaintRecord::kSize> image;
    putRegion(image, r.bodyId, r);
    // The colour sits right behind the shared region, whose last vector ends at byte 35.
    image.put<std::uint32_t>(36, r.color);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, PaintRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        // getRegion takes the id by reference, so this fills r.bodyId together with the region
        // fields of r.
        getRegion(image, r.bodyId, r);
        r.color = image.template get<std::uint32_t>(36);
    });
}

void writeRecord(BitStream& out, const JointPaintRecord& r)
{
    RecordImage<JointPaintRecord::kSize> image;
    image.put<std::uint32_t>(0, r.jointId);
    image.put<std::uint32_t>(4, r.color);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, JointPaintRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        r.jointId = image.template get<std::uint32_t>(0);
        r.color = image.template get<std::uint32_t>(4);
    });
}

void writeRecord(BitStream& out, const PlaceLiftRecord& r)
{
    RecordImage<PlaceLiftRecord::kSize> image;
    putVec(image, 0, r.position);
    image.put<std::uint32_t>(12, r.level);
    image.put<std::uint32_t>(16, r.rotation);
    image.put<std::int32_t>(20, r.bodyId);
    // This vector holds floats, unlike the position at 0, which holds integers; it takes bytes 24
    // to 35.
    putVecF(image, 24, r.offset);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, PlaceLiftRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        r.position = getVec(image, 0);
        r.level = image.template get<std::uint32_t>(12);
        r.rotation = image.template get<std::uint32_t>(16);
        r.bodyId = image.template get<std::int32_t>(20);
        r.offset = getVecF(image, 24);
    });
}

void writeRecord(BitStream& out, const HitRecord& r)
{
    RecordImage<HitRecord::kSize> image;
    // Bytes 0 to 15 hold one of two things: for type 3 the asset's uuid, otherwise the target id
    // in the first four bytes alone. The type at 16 tells the reader which, so both sides must
    // test the same value.
    if (r.targetType == 3)
        image.putUuid(0, r.assetUuid);
    else
        image.put<std::int32_t>(0, r.targetId);
    image.put<std::uint8_t>(16, r.targetType);
    putVecF(image, 20, r.hitPosition);
    putVecF(image, 32, r.hitNormal);
    putVecF(image, 44, r.pushDirection);
    image.put<float>(56, r.impactMass);
    image.put<float>(60, r.impulseStrength);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, HitRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        // The type has to be read before the bytes at 0, although it lies behind them. Just the
        // field it selects is assigned; the other keeps the value r had before the call.
        r.targetType = image.template get<std::uint8_t>(16);
        if (r.targetType == 3)
            r.assetUuid = image.getUuid(0);
        else
            r.targetId = image.template get<std::int32_t>(0);
        r.hitPosition = getVecF(image, 20);
        r.hitNormal = getVecF(image, 32);
        r.pushDirection = getVecF(image, 44);
        r.impactMass = image.template get<float>(56);
        r.impulseStrength = image.template get<float>(60);
    });
}

void writeRecord(BitStream& out, const ConnectRecord& r)
{
    RecordImage<ConnectRecord::kSize> image;
    // One byte of flags, then a gap of three, so that the ids start at 4 and 8.
    image.put<std::uint8_t>(0, r.flags);
    image.put<std::uint32_t>(4, r.controllerId);
    image.put<std::uint32_t>(8, r.targetId);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, ConnectRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        r.flags = image.template get<std::uint8_t>(0);
        r.controllerId = image.template get<std::uint32_t>(4);
        r.targetId = image.template get<std::uint32_t>(8);
    });
}

void writeRecord(BitStream& out, const ImportResultRecord& r)
{
    RecordImage<ImportResultRecord::kSize> image;
    image.put<std::uint32_t>(0, r.bodyId);
    image.putUuid(4, r.shapeUuid);
    image.put<std::uint8_t>(20, r.result);
    // The result byte at 20 is followed by three unused bytes; the size is written one component
    // at a time from 24 and ends at byte 35.
    image.put<std::int32_t>(24, r.placementSize.x);
    image.put<std::int32_t>(28, r.placementSize.y);
    image.put<std::int32_t>(32, r.placementSize.z);
    out.writeRecord(image);
}
bool readRecord(BitStream& in, ImportResultRecord& r)
{
    return readImage(in, r, [&](const auto& image) {
        r.bodyId = image.template get<std::uint32_t>(0);
        r.shapeUuid = image.getUuid(4);
        r.result = image.template get<std::uint8_t>(20);
        r.placementSize = {image.template get<std::int32_t>(24), image.template get<std::int32_t>(28),
                           image.template get<std::int32_t>(32)};
    });
}
