/*
 * Rewrites the rows of an older save, held in bit streams as records with their length in front,
 * into later layouts. Within a record the steps run from the oldest version upwards, each leaving
 * the payload in the layout the next step reads, so their order is fixed. Object and player rows
 * carry 16-bit lengths, keyed blobs 32-bit ones. Player rows of versions below 19 come out as
 * channel-4 generic blobs in the version-19 layout, which upgradeGenericData then has to bring up
 * to date. Shapes and player rows of versions below 11 depend on the table of numeric shape ids
 * that the constructor fills.
 */
#include "VorlixCommon/SaveGame/DatabaseBlobUpgrader.h"

#include <fstream>
#include <sstream>

#include <json/json.h>
#include <LinearMath/btMatrix3x3.h>

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Framework/QuaternionMath.h"
#include "VorlixCommon/SaveGame/BlobCompression.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"
#include "VorlixCommon/SaveGame/UpgradeStreams.h"

using namespace upgrade;

namespace {

// 4,194,304 bytes, the size of each buffer that blobs are compressed or decompressed into. It is
// also the capacity handed to both calls, so it bounds the plain and the compressed size of one
// player blob.
constexpr std::uint32_t kScratch = 4u * 1024u * 1024u;

// Gives false alike for a file that cannot be opened, is empty or does not parse. The parser's
// message is dropped, and callers treat all three as the file not being there.
bool readJson(const std::string& path, Json::Value& root)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty()) return false;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(text.str());
    return Json::parseFromStream(builder, stream, &root, &errors);
}

// Turns a missing, non-string or malformed uuid into one exception that names the file. isObject()
// is asked first because looking up a member by name is an error on a value that is not an object.
Uuid uuidOf(const Json::Value& entry, const std::string& file)
{
    try {
        if (!entry.isObject() || !entry["uuid"].isString()) throw BadUuidCast();
        return uuidFromString(entry["uuid"].asString());
    } catch (const std::exception&) {
        throw MissingUuidException("Missing UUID for shape in " + file);
    }
}

// The length of a block's child-shape record, which tells blocks from parts in files below 21.
std::uint32_t blockRecordLength(std::int32_t version)
{
    // The lengths are the 9-byte head, the 4-byte body id column and the payload that
    // upgradeChildShape reads. For a block below version 8 the payload is 96 bytes, giving 109.
    // Later payloads are 50, 48, 52 and 48 bytes, giving 63, 61, 65 and 61. A change to one of
    // those layouts has to be matched here.
    if (version < 8) return 109;
    if (version < 10) return 63;
    if (version < 11) return 61;
    if (version < 20) return 65;
    return 61;
}

// Reads a record's u32 length framing; false at the end. A length the stream cannot hold ends the
// walk with a line: the bytes after it are not taken as a record. The bound is compared in bytes,
// since a length near 2^32 times 8 no longer fits 32 bits.
bool beginRecord32(BitStream& in, std::uint32_t& size, std::size_t& start)
{
    start = in.getReadOffset();
    if (!in.read(size)) return false;
    const std::size_t unreadBytes = in.getNumberOfUnreadBits() / 8;
    // The length counts its own 4 bytes, so a size of 20 needs 16 more in the stream. The test for
    // less than 4 comes first, since the unsigned subtraction would otherwise wrap.
    if (size < 4 || unreadBytes < size - 4u) {
        LOG_ERROR("Refused a stored blob record of ", size, " bytes with ", unreadBytes, " bytes left in its stream");
        in.setReadOffset(start);
        return false;
    }
    return true;
}

// Fills in the 32-bit length once the record's size is known. The caller must have written a
// 4-byte placeholder at start, on a byte boundary. The write position goes back to the end
// afterwards, so that the next record is appended and does not overwrite this one.
void finishRecord32(BitStream& out, std::size_t start)
{
    out.alignWriteToByteBoundary();
    const std::size_t end = out.getWriteOffset();
    out.setWriteOffset(start);
    out.write(static_cast<std::uint32_t>((end - start) / 8));
    out.setWriteOffset(end);
}

}  // namespace

DatabaseBlobUpgrader::DatabaseBlobUpgrader(std::int32_t version, const std::string& gameDataFolder) : m_version(version)
{
    // From version 11 on, shapes carry uuids and the JSON files are not needed. For older saves
    // the work is done here, so a shape entry with a bad uuid makes the constructor throw.
    if (version < 11) loadLegacyShapeIds(gameDataFolder.empty() ? g_gameDataFolder : gameDataFolder);
}

// Builds the table from number to uuid out of the tools, the block list and the part sets. A file
// that cannot be read adds nothing and raises no error here. The gap shows later, when legacyUuid
// is asked for one of its shapes.
void DatabaseBlobUpgrader::loadLegacyShapeIds(const std::string& gameDataFolder)
{
    // The position in this array is part of the stored format: the first tool is 20000 and the
    // last 20005. Reordering the array would give old numbers the wrong tool.
    const Uuid* tools[] = {&connectToolUuid, &sledgehammerUuid, &liftUuid, &paintToolUuid, &weldToolUuid, &handbookUuid};
    for (std::int32_t i = 0; i < 6; ++i) m_legacyShapeIds.emplace(20000 + i, *tools[i]);

    Json::Value blocks;
    if (readJson(gameDataFolder + "/Objects/Database/basicmaterials.json", blocks)) {
        for (const Json::Value& entry : blocks["blockList"]) {
            std::int32_t key = -1;
            // Block numbers in the JSON count from one and the stored block ids from zero, so
            // legacyId 4 is filed under 3. A non-null legacyId wins over id. With neither, or with
            // a value of 0, the key stays negative and the entry is not added.
            if (entry.isMember("legacyId") && !entry["legacyId"].isNull())
                key = entry["legacyId"].asInt() - 1;
            else if (entry.isMember("id"))
                key = entry["id"].asInt() - 1;
            // The uuid is read before the key is tested, so a bad one stops the load even when the
            // entry has no usable number.
            const Uuid uuid = uuidOf(entry, "Objects/Database/basicmaterials.json");
            if (key >= 0) m_legacyShapeIds.emplace(key, uuid);
        }
    }
    Json::Value sets;
    if (!readJson(gameDataFolder + "/Objects/Database/shapesets.json", sets)) return;
    for (const Json::Value& path : sets["shapeSetList"]) {
        if (!path.isString()) continue;
        Json::Value set;
        // An unreadable set is passed over, and the sets after it are still loaded.
        if (!readJson(expandEnginePath(path.asString()), set)) continue;
        for (const Json::Value& entry : set["partList"]) {
            std::int32_t key = -1;
            // Part numbers are filed as they stand, without the subtraction used for blocks:
            // legacyId 5 has key 5.
            if (entry.isMember("legacyId"))
                key = entry["legacyId"].asInt();
            else if (entry.isMember("id"))
                key = entry["id"].asInt();
            const Uuid uuid = uuidOf(entry, path.asString());
            if (key >= 0) m_legacyShapeIds.emplace(key, uuid);
        }
    }
}

Uuid DatabaseBlobUpgrader::legacyUuid(std::int32_t legacyId, const char* what) const
{
    // A number that is not in the table ends the upgrade with an exception, since a shape cannot
    // be stored without its uuid. The what argument only names the kind of object in the message.
    const auto it = m_legacyShapeIds.find(legacyId);
    if (it == m_legacyShapeIds.end())
        throw UpgradeFailedException(std::string("Failed to upgrade ") + what + ". Missing UUID for Shape ID " +
                                     std::to_string(legacyId));
    return it->second;
}

// ---- Object records ---------------------------------------------------------------------------------

std::int32_t DatabaseBlobUpgrader::upgradeObjects(std::int32_t version, Streams& in, Streams& out)
{
    // Streams are indexed by the record's type number. The input is rewound before the walk and
    // the output after it, so the caller can read the result from its start. Types 6 and 7 are not
    // in the list, and their streams are left untouched.
    for (std::uint8_t type : {0, 1, 2, 3, 4, 5, 8}) {
        in[type].resetReadPointer();
        upgradeRecords(version, type, in[type], out[type]);
        out[type].resetReadPointer();
    }
    return 22;
}

// Splits each record into its head, the columns stored beside the blob (index) and the blob itself
// (payload). It upgrades the payload in place, then writes the three back under a new length.
// Records that cannot be carried over are logged and skipped, and the walk goes on with the next
// one.
void DatabaseBlobUpgrader::upgradeRecords(std::int32_t version, std::uint8_t type, BitStream& in, BitStream& out)
{
    ObjectRecordHead head;
    while (readObjectRecordHead(in, head)) {
        // head.start lies just after the 16-bit length, which counts itself, hence the 2 taken
        // off. A 65-byte record with start at bit 16 ends at 16 + 63 * 8 = 520, which is 65 * 8.
        const std::size_t end = head.start + (head.length - 2u) * 8u;
        VORLIX_ASSERT(head.operation == 1);
        std::uint8_t typeId = head.typeId;
        // Below version 21 the type id of a child shape is worked out from the record's length: 31
        // for a block, 32 for a part. In a version-19 save a block takes 65 bytes and a part 54.
        // The length has to be the stored one, so this comes before the payload is changed.
        if (type == 1 && version < 21) typeId = head.length == blockRecordLength(version) ? 31 : 32;
        if (type == 4 && version < 14) {
            // No layout of these is known: every one of them is left out, never read as a later one.
            LOG_ERROR("Container ", head.id, " of a version-", version, " save cannot be upgraded and is left out");
            in.setReadOffset(end);
            continue;
        }

        BitStream index;
        std::size_t indexBytes = 0;
        switch (type) {
        case 0:
            // From version 19 on, the columns are a 16-bit world id and four floats, 18 bytes.
            // Older records have none, so world 0 and bounds from -704 to 704 on both axes are
            // supplied. indexBytes then stays 0, because nothing was taken from the input.
            if (version >= 19) {
                copyBytes(in, index, 18);
                indexBytes = 18;
            } else {
                index.write(std::uint16_t(0));
                const float area[4] = {-704, 704, -704, 704};
                index.writeCompound(area, 4);
            }
            break;
        case 1:
            copyBytes(in, index, 4);
            indexBytes = 4;
            break;
        case 2:
            copyBytes(in, index, 8);
            indexBytes = 8;
            break;
        case 3:
            // The five bytes are the host's id and its type. Older controllers other than 23 and
            // 25 carry no host, so they get their own id with host type 1, again without consuming
            // input.
            if (version >= 12 || typeId == 23 || typeId == 25) {
                copyBytes(in, index, 5);
                indexBytes = 5;
            } else {
                index.write(head.id);
                index.write(std::uint8_t(1));
            }
            break;
        case 5:
            copyBytes(in, index, 18);
            indexBytes = 18;
            break;
        default:
            break;
        }
        const std::size_t consumed = 9 + indexBytes;
        // The 9 bytes are length 2, type 1, type id 1, operation 1 and id 4. A type-0 record of
        // version 19 therefore needs at least 27. On a shorter one the column copy above may
        // already have read into the next record, so the position is set back to this record's
        // end. Without the test, the subtraction below would wrap.
        if (head.length < consumed) {
            LOG_ERROR("Save record ", head.id, " of type ", int(type), " is shorter than its head; left out");
            in.setReadOffset(end);
            continue;
        }
        BitStream payload;
        copyBytes(in, payload, head.length - consumed);
        payload.resetReadPointer();
        switch (type) {
        case 0: upgradeBody(version, typeId, payload); break;
        case 1: upgradeChildShape(version, payload); break;
        case 2: upgradeJoint(version, typeId, payload); break;
        case 3: upgradeController(version, typeId, payload); break;
        case 4: upgradeContainer(version, payload); break;
        case 8:
            if (version < 20) {
                BitStream next;
                (void)take<std::uint32_t>(payload);
                copyRest(payload, next);
                replace(payload, next);
            }
            break;
        default: break;
        }
        VORLIX_ASSERT(in.getReadOffset() == end);
        in.setReadOffset(end);

        VORLIX_ASSERT(out.getWriteOffset() % 8 == 0);
        const std::size_t start = out.getWriteOffset();
        // A placeholder for the length, which finishRecord fills in once the upgraded payload is
        // written. The new length can differ from the stored one in either direction.
        out.write(std::uint16_t(0));
        out.write(type);
        out.write(typeId);
        out.write(head.operation);
        out.write(head.id);
        index.resetReadPointer();
        copyRest(index, out);
        payload.resetReadPointer();
        copyRest(payload, out);
        // The length field has 16 bits, so 65535 bytes is the longest record it can state. Moving
        // the write position back to start drops the long one, and the next record takes its
        // place.
        if (finishRecord(out, start) > 0xFFFF) {
            LOG_ERROR("Upgraded record ", head.id, " of type ", int(type), " is too long; left out");
            out.setWriteOffset(start);
        }
    }
}

// A dynamic body below version 10 passes through all four steps and ends as world 2, rotation 16,
// position 12 and velocities 24 bytes, 54 in all. A body of type 1 from below version 19 ends at
// 34: world, rotation, position and 4 bytes copied as stored.
void DatabaseBlobUpgrader::upgradeBody(std::int32_t version, std::uint8_t typeId, BitStream& payload)
{
    const bool dynamic = typeId == 2;
    const auto rotationOf = [](const float m[16], float q[4]) {
        // Rows of the stored matrix are the body's axes; elements 12 to 14 its position.
        const btMatrix3x3 basis(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
        // btMatrix3x3 takes its numbers row by row. Passing m[0], m[4], m[8] first therefore turns
        // the stored rows into columns, the form in which Bullet keeps a body's axes.
        const btQuaternion rotation = quatFromBasis(basis);
        q[0] = float(rotation.x());
        q[1] = float(rotation.y());
        q[2] = float(rotation.z());
        q[3] = float(rotation.w());
    };
    if (dynamic && version < 10) {
        BitStream next;
        const auto leading = take<std::uint32_t>(payload);
        // Two 4x4 matrices are stored one after the other. The first is read only to get past it;
        // rotation and position come from the second.
        float unused[16], m[16], q[4];
        (void)payload.readCompound(unused, 16);
        (void)payload.readCompound(m, 16);
        rotationOf(m, q);
        next.write(leading);
        next.writeCompound(q, 4);
        next.write(m[12]);
        next.write(m[13]);
        next.write(m[14]);
        next.write(std::uint8_t(0));
        replace(payload, next);
    }
    if (version < 19) {
        BitStream next;
        // The world id goes in behind the leading number, which is kept for now because the
        // version-20 step below expects it first and removes it.
        const auto leading = take<std::uint32_t>(payload);
        next.write(leading);
        next.write(std::uint16_t(0));
        if (dynamic) {
            copyBytes(payload, next, 16 + 12 + 1);
        } else if (typeId == 1) {
            float m[16], q[4];
            (void)payload.readCompound(m, 16);
            rotationOf(m, q);
            next.writeCompound(q, 4);
            next.write(m[12]);
            next.write(m[13]);
            next.write(m[14]);
            copyBytes(payload, next, 4);
        } else {
            LOG_ERROR("Upgrade unimplemented body type! (", int(typeId), ")");
        }
        replace(payload, next);
    }
    if (version < 20) {
        BitStream next;
        (void)take<std::uint32_t>(payload);
        copyRest(payload, next);
        replace(payload, next);
    }
    if (version < 21 && dynamic) {
        BitStream next;
        const auto world = take<std::uint16_t>(payload);
        float q[4] = {0, 0, 0, 1};
        (void)payload.readCompound(q, 4);
        next.write(world);
        for (float value : q) next.write(value);
        copyBytes(payload, next, 12);
        (void)take<std::uint8_t>(payload);
        // The velocities: a loaded body starts at rest.
        for (int i = 0; i < 6; ++i) next.write(0.0f);
        replace(payload, next);
    }
}

// Brings a block or part from its stored layout to the current one; a part id of 0 marks a block
// in the layouts below version 11. Those carry numeric shape ids, which become a uuid in the
// version-11 step. That step can throw through legacyUuid.
void DatabaseBlobUpgrader::upgradeChildShape(std::int32_t version, BitStream& payload)
{
    if (version < 8) {
        BitStream next;
        const auto leading = take<std::uint32_t>(payload);
        (void)takeVec3(payload);
        const Vec3Unit axis1 = takeVec3(payload);
        const Vec3Unit axis2 = takeVec3(payload);
        const auto partId = take<std::uint32_t>(payload);
        const auto colour = take<std::uint32_t>(payload);
        const auto c = take<std::uint32_t>(payload);
        const bool block = partId == 0;
        std::uint32_t blockId = 0;
        if (block) {
            (void)takeVec3(payload);
            blockId = take<std::uint32_t>(payload);
        }
        const auto bodyId = take<std::uint32_t>(payload);
        const Vec3Unit position = takeVec3(payload);
        next.write(leading);
        // Each axis vector shrinks to a one-byte code. The next step reads the codes back as
        // signed bytes, so negative codes survive the unsigned write.
        next.write(static_cast<std::uint8_t>(axisCode(axis1)));
        next.write(static_cast<std::uint8_t>(axisCode(axis2)));
        next.write(partId);
        next.write(c);
        if (block) next.write(blockId);
        next.write(bodyId);
        put(next, position);
        next.write(colour);
        if (block) put(next, takeVec3(payload));
        replace(payload, next);
    }
    if (version < 10) {
        BitStream next;
        const auto leading = take<std::uint32_t>(payload);
        const auto a = static_cast<std::int8_t>(take<std::uint8_t>(payload));
        const auto b = static_cast<std::int8_t>(take<std::uint8_t>(payload));
        const auto partId = take<std::uint32_t>(payload);
        const auto c = take<std::uint32_t>(payload);
        const bool block = partId == 0;
        next.write(leading);
        next.write(partId);
        next.write(c);
        if (block) next.write(take<std::uint32_t>(payload));
        next.write(take<std::uint32_t>(payload));  // body id
        put(next, takeVec3(payload));
        next.write(take<std::uint32_t>(payload));  // colour
        // Blocks end in a second vector, and their two axis codes are dropped. Parts have no such
        // vector and get the two codes folded into a single rotation byte.
        if (block)
            put(next, takeVec3(payload));
        else
            next.write(rotationByte(a, b));
        replace(payload, next);
    }
    if (version < 11) {
        BitStream next;
        const auto leading = take<std::uint32_t>(payload);
        const auto partId = take<std::uint32_t>(payload);
        (void)take<std::uint32_t>(payload);  // C
        const bool block = partId == 0;
        // A block's part id is always 0, so its number is in the extra field that only blocks
        // have. A block number of 3 finds the JSON entry whose legacyId is 4.
        const std::uint32_t legacy = block ? take<std::uint32_t>(payload) : partId;
        const Uuid uuid = legacyUuid(static_cast<std::int32_t>(legacy), "Shape");
        next.write(leading);
        next.write(uuid);
        copyRest(payload, next);
        replace(payload, next);
    }
    if (version < 20) {
        BitStream next;
        (void)take<std::uint32_t>(payload);
        copyRest(payload, next);
        replace(payload, next);
    }
}

// Expects version 14 or later, since upgradeRecords leaves out older containers before calling
// this. An item grows from 20 to 24 bytes in the first step and ends at 22 in the last.
void DatabaseBlobUpgrader::upgradeContainer(std::int32_t version, BitStream& payload)
{
    if (version < 19) {
        BitStream next;
        const auto leading = take<std::uint32_t>(payload);
        (void)take<std::uint8_t>(payload);
        (void)take<std::uint64_t>(payload);
        const auto count = take<std::uint32_t>(payload);
        next.write(leading);
        next.write(static_cast<std::uint16_t>(count));
        // One stored item is 16 + 4 bytes, or 160 bits. The second condition ends the loop after
        // the last whole item when the count promises more than the payload holds.
        for (std::uint32_t i = 0; i < count && payload.getNumberOfUnreadBits() >= 160; ++i) {
            copyBytes(payload, next, 16);
            next.write(0xFFFFFFFFu);
            next.write(take<std::uint32_t>(payload));
        }
        replace(payload, next);
    }
    if (version < 20) {
        BitStream next;
        (void)take<std::uint32_t>(payload);
        const auto count = take<std::uint16_t>(payload);
        next.write(count);
        // Older containers have no limit of their own. 65535 is the largest value that survives
        // the narrowing to 16 bits in the version-21 step below.
        next.write(std::uint32_t(65535));
        copyRest(payload, next);
        replace(payload, next);
    }
    if (version < 21) {
        BitStream next;
        const auto count = take<std::uint16_t>(payload);
        const auto limit = take<std::uint32_t>(payload);
        next.write(count);
        next.write(static_cast<std::uint16_t>(limit));
        // An item is now 24 bytes, or 192 bits: 20 are copied and the last four become a 16-bit
        // number.
        for (std::uint16_t i = 0; i < count && payload.getNumberOfUnreadBits() >= 192; ++i) {
            copyBytes(payload, next, 20);
            next.write(static_cast<std::uint16_t>(take<std::uint32_t>(payload)));
        }
        replace(payload, next);
    }
}

// ---- Players ---------------------------------------------------------------------------------------

std::int32_t DatabaseBlobUpgrader::upgradePlayers(std::int32_t version, BitStream& in, BitStream& out)
{
    // Nothing is read or converted from version 19 on; the output is only rewound. The returned 19
    // is the layout of the blob records written below, not the current version.
    if (version >= 19) {
        out.resetReadPointer();
        return 19;
    }
    // Works in two passes. The first brings each row to the version-14 layout and gathers the rows
    // in upgraded; the second turns them into compressed blobs. The input is read from its current
    // position, so the caller must have rewound it.
    BitStream upgraded;
    std::uint16_t length = 0;
    while (in.read(length)) {
        const std::size_t offset = in.getReadOffset();
        VORLIX_ASSERT(offset % 8 == 0);
        // A length below 2 would wrap in the subtraction. A row that does not fit in the stream
        // ends the pass, and the rows before it are kept.
        if (length < 2 || in.getNumberOfUnreadBits() < (length - 2u) * 8u) break;
        BitStream payload;
        copyBytes(in, payload, length - 2u);
        payload.resetReadPointer();
        if (version < 11) {
            // One 64-byte unit, its whole image reversed: read it back into memory order.
            std::uint8_t image[64] = {};
            (void)payload.readReversed(image, sizeof(image));
            RecordImage<64> record;
            record.putBytes(0, image, sizeof(image));
            BitStream next;
            // Offsets in the 64-byte image: a 64-bit number at 0, two vectors of three 32-bit
            // numbers at 8 and 20, two 32-bit numbers at 32 and 36, and ten 16-bit shape numbers
            // from 40 to 59. Bytes 60 to 63 are not read.
            next.write(record.get<std::uint64_t>(0));
            for (int v = 0; v < 2; ++v) {
                Vec3Unit unit;
                for (int c = 0; c < 3; ++c) unit.v[c] = record.get<std::int32_t>(8 + 12 * v + 4 * c);
                put(next, unit);
            }
            next.write(record.get<std::uint32_t>(32));
            next.write(record.get<std::uint32_t>(36));
            for (int i = 0; i < 10; ++i) {
                const auto legacy = record.get<std::uint16_t>(40 + 2 * i);
                // An unknown number gives a default Uuid here, where legacyUuid would throw, so it
                // does not stop the upgrade of a player.
                const auto it = m_legacyShapeIds.find(legacy);
                next.write(it == m_legacyShapeIds.end() ? Uuid() : it->second);
            }
            replace(payload, next);
        }
        if (version < 14) {
            BitStream next;
            next.write(take<std::uint64_t>(payload));
            put(next, takeVec3(payload));
            put(next, takeVec3(payload));
            next.write(take<std::uint32_t>(payload));
            next.write(take<std::uint32_t>(payload));
            next.write(0xFFFFFFFFu);
            next.write(0xFFFFFFFFu);
            replace(payload, next);
        }
        const std::size_t start = upgraded.getWriteOffset();
        upgraded.write(std::uint16_t(0));
        copyRest(payload, upgraded);
        finishRecord(upgraded, start);
        in.setReadOffset(offset + (length - 2u) * 8u);
    }

    upgraded.resetReadPointer();
    std::uint32_t player = 0;
    // The length is read but not used to step: the walk moves by the fields it takes. They must
    // add up to the 48 bytes of a row: 8, two vectors of 12, and four numbers of 4.
    while (upgraded.read(length)) {
        // Players are numbered from 1 in row order, and that number becomes the id of the generic
        // blob.
        ++player;
        const auto p = take<std::uint64_t>(upgraded);
        const Vec3Unit a = takeVec3(upgraded);
        const Vec3Unit b = takeVec3(upgraded);
        const auto d = take<std::uint32_t>(upgraded);
        const auto e = take<std::uint32_t>(upgraded);
        (void)take<std::uint32_t>(upgraded);  // F is not carried over
        const auto g = take<std::uint32_t>(upgraded);
        BitStream blob;
        // The order must match what upgradeGenericData takes from a channel-4 blob: 8 + 4 + 4 + 4
        // + 2 bytes, two vectors of 12 and two numbers of 4, together 54.
        blob.write(p);
        blob.write(0x7FFFFFFFu);
        blob.write(std::uint32_t(0));
        blob.write(g);
        blob.write(std::uint16_t(0));
        put(blob, a);
        put(blob, b);
        blob.write(d);
        blob.write(e);
        std::vector<std::uint8_t> compressed(kScratch);
        const std::int32_t size = blobcompression::compress(blob.getData(), std::uint32_t(blob.getNumberOfBytesUsed()),
                                                            compressed.data(), kScratch);
        VORLIX_ASSERT(size > 0);
        const std::size_t start = out.getWriteOffset();
        out.write(std::uint32_t(0));
        out.write(player);
        out.write(std::uint16_t(0xFFFF));
        // Channel 4 is what makes upgradeGenericData unpack this record and rearrange its blob.
        out.write(std::uint8_t(4));
        out.write(std::uint8_t(3));
        out.write(std::uint32_t(1));
        // A negative result is written as 0; cast directly it would become a huge unsigned size.
        out.write(static_cast<std::uint32_t>(size > 0 ? size : 0));
        if (size > 0) out.writeBytes(compressed.data(), std::size_t(size));
        finishRecord32(out, start);
    }
    out.resetReadPointer();
    return 19;
}

// ---- Keyed blobs ---------------------------------------------------------------------------------------

namespace {

// Version 21 dropped the uncompressed size X in front of the blob's own size.
void dropUncompressedSize(BitStream& payload, std::size_t recordBits)
{
    // Expects a payload without its 32-bit length but with the 16-bit world field in place. The
    // head shrinks from 16 bytes to 12, so a record with a 100-byte blob goes from 120 bytes to
    // 116, length included.
    BitStream next;
    next.write(take<std::uint32_t>(payload));
    next.write(take<std::uint16_t>(payload));
    next.write(take<std::uint8_t>(payload));
    next.write(take<std::uint8_t>(payload));
    (void)take<std::uint32_t>(payload);
    const auto size = take<std::uint32_t>(payload);
    VORLIX_ASSERT(std::size_t(size) * 8 == payload.getNumberOfUnreadBits());
    (void)recordBits;
    next.write(size);
    copyRest(payload, next);
    replace(payload, next);
}

// Hands each record to step without its length, then writes whatever step left in the payload
// under a new one. Reading starts at the input's current position, and the output is rewound at
// the end. With a step that changes nothing, as for version 21 and later, the records are copied
// as they are.
template <typename Step>
void walkRecords32(BitStream& in, BitStream& out, Step&& step)
{
    std::uint32_t size = 0;
    std::size_t start = 0;
    while (beginRecord32(in, size, start)) {
        // Here start is the position of the length field itself, unlike in the object records, so
        // the full size is added: a 20-byte record at bit 0 ends at bit 160.
        const std::size_t end = start + std::size_t(size) * 8u;
        BitStream payload;
        copyBytes(in, payload, size - 4u);
        payload.resetReadPointer();
        step(payload);
        in.setReadOffset(end);
        const std::size_t outStart = out.getWriteOffset();
        out.write(std::uint32_t(0));
        payload.resetReadPointer();
        copyRest(payload, out);
        finishRecord32(out, outStart);
    }
    out.resetReadPointer();
}

}  // namespace

std::int32_t DatabaseBlobUpgrader::upgradeScriptData(std::int32_t version, BitStream& in, BitStream& out)
{
    walkRecords32(in, out, [version](BitStream& payload) {
        // Script rows below version 19 have no world, so 0 goes in behind the id. This has to come
        // first, because dropUncompressedSize reads the world as part of the head.
        if (version < 19) {
            BitStream next;
            next.write(take<std::uint32_t>(payload));
            next.write(std::uint16_t(0));
            copyRest(payload, next);
            replace(payload, next);
        }
        if (version < 21) dropUncompressedSize(payload, 0);
    });
    return 22;
}

std::int32_t DatabaseBlobUpgrader::upgradeGenericData(std::int32_t version, BitStream& in, BitStream& out)
{
    walkRecords32(in, out, [version](BitStream& payload) {
        if (version < 20) {
            // The head is read to learn the channel. For a record that is not rewritten the
            // position is put back here, since dropUncompressedSize reads the head again from its
            // start.
            const std::size_t begin = payload.getReadOffset();
            const auto id = take<std::uint32_t>(payload);
            const auto world = take<std::uint16_t>(payload);
            const auto channel = take<std::uint8_t>(payload);
            const auto flags = take<std::uint8_t>(payload);
            const auto x = take<std::uint32_t>(payload);
            const auto size = take<std::uint32_t>(payload);
            VORLIX_ASSERT(std::size_t(size) * 8 == payload.getNumberOfUnreadBits());
            // The product is formed in 64 bits: a size of 536870912 times 8 is 2^32 and would come
            // out as 0 in 32 bits, passing the test.
            if (channel == 4 && size * 8ull <= payload.getNumberOfUnreadBits()) {
                std::vector<std::uint8_t> compressed(size);
                (void)payload.readBytes(compressed.data(), size);
                std::vector<std::uint8_t> plain(kScratch);
                const std::int32_t original = blobcompression::decompress(compressed.data(), size, plain.data(), kScratch);
                VORLIX_ASSERT(original > 0);
                BitStream player(plain.data(), original > 0 ? std::size_t(original) : 0);
                const auto p = take<std::uint64_t>(player);
                const auto q = take<std::uint32_t>(player);
                const auto r = take<std::uint32_t>(player);
                const auto s = take<std::uint32_t>(player);
                const auto t = take<std::uint16_t>(player);
                const Vec3Unit a = takeVec3(player);
                const Vec3Unit b = takeVec3(player);
                const auto d = take<std::uint32_t>(player);
                const auto e = take<std::uint32_t>(player);
                BitStream rewritten;
                // The same values in the order of version 20, with one more number at the end, so
                // the plain blob grows from 54 to 58 bytes. Its size changes with that, which is
                // why it is compressed again.
                rewritten.write(q);
                rewritten.write(t);
                put(rewritten, a);
                put(rewritten, b);
                rewritten.write(d);
                rewritten.write(e);
                rewritten.write(p);
                rewritten.write(r);
                rewritten.write(s);
                rewritten.write(0xFFFFFFFFu);
                std::vector<std::uint8_t> again(kScratch);
                const std::int32_t newSize = blobcompression::compress(
                    rewritten.getData(), std::uint32_t(rewritten.getNumberOfBytesUsed()), again.data(), kScratch);
                VORLIX_ASSERT(newSize > 0);
                BitStream next;
                next.write(id);
                next.write(world);
                next.write(channel);
                next.write(flags);
                // x goes back in so that the record keeps its 16-byte head. dropUncompressedSize,
                // which runs next for these versions too, expects it there and removes it.
                next.write(x);
                next.write(static_cast<std::uint32_t>(newSize > 0 ? newSize : 0));
                if (newSize > 0) next.writeBytes(again.data(), std::size_t(newSize));
                replace(payload, next);
            } else {
                payload.setReadOffset(begin);
            }
        }
        if (version < 21) dropUncompressedSize(payload, 0);
    });
    return 22;
}
