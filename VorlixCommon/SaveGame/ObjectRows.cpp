// Objects to rows and rows back to objects.
#include <algorithm>
#include <map>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"

namespace {

// Bits of the index fields a stored record of a type carries after its head: the world and the
// bounds of bodies and harvestables, the owners of shapes, joints and controllers.
std::size_t indexFieldBits(std::uint8_t type)
{
    switch (type) {
    case 0:
    case 5: return 16 + 4 * 32;
    case 1: return 32;
    case 2: return 2 * 32;
    case 3: return 32 + 8;
    default: return 0;
    }
}

Area readArea(BitStream& stream)
{
    // The bounds block is one reversed 16-byte unit: maxY travels first.
    float values[4] = {};
    (void)stream.readCompound(values, 4);
    return Area{values[0], values[1], values[2], values[3]};
}

}  // namespace

// Per type: object id -> bits its creation data took, and the object made.
struct CreatedObjects {
    struct Entry {
        std::size_t creationBits = 0;
        std::shared_ptr<NetObj> object;
    };
    std::array<std::map<std::int32_t, Entry>, kSaveStreamCount> maps;
    std::vector<std::shared_ptr<NetObj>> inOrder;
};

// ---- Writing records ---------------------------------------------------------------------------------

bool DatabaseManager::writeStoreRecord(NetObjUpdateKind kind, const NetObj& object, BitStream& stream)
{
    if (kind != NetObjUpdateKind::Create && kind != NetObjUpdateKind::Update) return false;
    const std::size_t start = stream.getWriteOffset();
    stream.write(std::uint16_t(0));
    stream.write(static_cast<std::uint8_t>(object.getNetObjType()));
    stream.write(static_cast<std::uint8_t>(object.getTypeId()));
    stream.write(static_cast<std::uint8_t>(DbStore));
    stream.write(static_cast<std::uint32_t>(object.getId()));
    if (m_pObjectAccess != nullptr) m_pObjectAccess->writeTypeHeader(object, stream);
    object.writeCreationData(stream, true);
    object.writeUpdateState(stream, true, true);
    const std::uint32_t length = finishRecord(stream, start);
    if (length > 0xFFFF) {
        // A 16-bit length cannot frame it; written anyway it would corrupt every record after it.
        LOG_ERROR("Object ", object.getId(), " of type ", static_cast<int>(object.getNetObjType()), " needs ", length,
                  " bytes, more than a record holds; it is not saved");
        stream.setWriteOffset(start);
        return false;
    }
    return true;
}

void DatabaseManager::writeRemoveRecord(const NetObj& object, BitStream& stream)
{
    const std::size_t start = stream.getWriteOffset();
    stream.write(std::uint16_t(0));
    stream.write(static_cast<std::uint8_t>(object.getNetObjType()));
    stream.write(static_cast<std::uint8_t>(object.getTypeId()));
    stream.write(static_cast<std::uint8_t>(DbRemove));
    stream.write(static_cast<std::uint32_t>(object.getId()));
    finishRecord(stream, start);
}

// ---- Applying records ------------------------------------------------------------------------------

// Runs inside the caller's transaction.
void DatabaseManager::writeObjectRows(const std::uint8_t* data, std::size_t size)
{
    BitStream stream(data, size);
    writeObjectRows(stream);
}

void DatabaseManager::writeObjectRows(BitStream& stream)
{
    stream.resetReadPointer();
    const std::uint8_t* data = stream.getData();
    ObjectRecordHead head;
    while (readObjectRecordHead(stream, head)) {
        const std::uint8_t* row = data + head.start / 8;
        const std::size_t rowBytes = head.length - 2u;
        const auto id = static_cast<std::int32_t>(head.id);
        const std::size_t end = head.start + rowBytes * 8;
        if (head.operation == DbStore && stream.getReadOffset() + indexFieldBits(head.type) > end) {
            // Read on, its index fields would come from the records after it.
            LOG_ERROR("The save record of object ", id, " (type ", static_cast<int>(head.type), ") is ", rowBytes,
                      " bytes, too short for its index fields; it is not saved");
            stream.setReadOffset(end);
            continue;
        }
        if (head.operation == DbStore) {
            std::uint16_t worldId = 0;
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            std::uint8_t hostType = 0;
            Area bounds;
            switch (head.type) {
            case 0:
                (void)stream.read(worldId);
                bounds = readArea(stream);
                m_database->saveRigidBody(id, worldId, bounds, row, rowBytes);
                break;
            case 1:
                (void)stream.read(a);
                m_database->saveChildShape(id, static_cast<std::int32_t>(a), row, rowBytes);
                break;
            case 2:
                (void)(stream.read(a) && stream.read(b));
                m_database->saveJoint(id, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), row, rowBytes);
                break;
            case 3:
                (void)(stream.read(a) && stream.read(hostType));
                m_database->saveController(id, static_cast<std::int32_t>(a), hostType, row, rowBytes);
                break;
            case 5:
                (void)stream.read(worldId);
                bounds = readArea(stream);
                m_database->saveHarvestable(id, worldId, bounds, row, rowBytes);
                break;
            case 4:
                m_database->saveContainer(id, row, rowBytes);
                break;
            case 8:
                m_database->saveTool(id, row, rowBytes);
                break;
            default:
                VORLIX_ASSERT(0 && "Invalid database type");
                break;
            }
        } else {
            switch (head.type) {
            case 0: m_database->deleteRigidBody(id); break;
            case 1: m_database->deleteChildShape(id); break;
            case 2: m_database->deleteJoint(id); break;
            case 3: m_database->deleteController(id); break;
            case 5: m_database->deleteHarvestable(id); break;
            case 4: m_database->deleteContainer(id); break;
            // A tool belongs to its player for good and is never taken out of the file: a hotbar
            // slot may name it at any later load.
            default: VORLIX_ASSERT(0 && "Invalid database type"); break;
            }
        }
        stream.setReadOffset(end);
    }
}

// ---- Selecting an area ------------------------------------------------------------------------------

namespace {

// Drops every id of `known` and of `taken` from ids (order not kept), then adds the rest to taken.
void removeKnownIds(std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& known,
                    std::vector<std::int32_t>& taken)
{
    for (std::size_t i = 0; i < ids.size();) {
        const bool skip = std::find(known.begin(), known.end(), ids[i]) != known.end() ||
                          std::find(taken.begin(), taken.end(), ids[i]) != taken.end();
        if (skip) {
            ids[i] = ids.back();
            ids.pop_back();
        } else {
            ++i;
        }
    }
    taken.insert(taken.end(), ids.begin(), ids.end());
}

}  // namespace

void DatabaseManager::loadAreaBodies(const LoadAreaRequest& request, LoadAreaResult& result,
                                     std::vector<std::int32_t>& taken)
{
    std::vector<std::int32_t> ids;
    m_database->findRigidBodiesInArea(ids, static_cast<std::uint16_t>(request.m_worldId), request.m_area);
    removeKnownIds(ids, m_loadedBodyIds, taken);
    if (ids.empty()) return;
    m_database->loadRigidBodies(ids, result.m_streams[0]);
    loadBodyChildren(ids, result.m_streams);
    result.m_counts[0] = static_cast<std::uint32_t>(ids.size());
}

void DatabaseManager::loadAreaHarvestables(const LoadAreaRequest& request, LoadAreaResult& result,
                                           std::vector<std::int32_t>& taken)
{
    std::vector<std::int32_t> ids;
    m_database->findHarvestablesInArea(ids, static_cast<std::uint16_t>(request.m_worldId), request.m_area);
    removeKnownIds(ids, m_loadedHarvestableIds, taken);
    if (ids.empty()) return;
    m_database->loadHarvestables(ids, result.m_streams[5]);
    result.m_counts[5] = static_cast<std::uint32_t>(ids.size());
}

void DatabaseManager::loadBodyChildren(const std::vector<std::int32_t>& bodyIds, SaveStreams& streams)
{
    std::vector<std::int32_t> shapeIds;
    m_database->loadChildShapes(bodyIds, shapeIds, streams[1]);
    std::vector<std::int32_t> jointIds;
    m_database->loadJoints(shapeIds, jointIds, streams[2]);
    std::vector<HostKey> hosts;
    hosts.reserve(shapeIds.size() + jointIds.size());
    for (std::int32_t id : shapeIds) hosts.push_back({1, id});
    for (std::int32_t id : jointIds) hosts.push_back({2, id});
    m_database->loadControllersByHost(hosts, streams[3]);
}

// ---- Making objects -----------------------------------------------------------------------------------

void DatabaseManager::createObjects(SaveStreams& streams)
{
    if (m_pObjectAccess == nullptr) return;
    CreatedObjects created;
    for (const auto& [type, kind] : m_loadPasses) {
        BitStream& stream = streams[type];
        stream.resetReadPointer();
        readObjectRecords(static_cast<NetObjUpdateKind>(kind), static_cast<NetObjType>(type), stream, created);
    }
    for (const auto& object : created.inOrder) m_pObjectAccess->postLoad(*object);
}

void DatabaseManager::readObjectRecords(NetObjUpdateKind kind, NetObjType type, BitStream& stream,
                                        CreatedObjects& created)
{
    auto& map = created.maps[static_cast<int>(type)];
    ObjectRecordHead head;
    while (readObjectRecordHead(stream, head)) {
        const std::size_t end = head.start + (head.length - 2u) * 8u;
        const auto id = static_cast<std::int32_t>(head.id);
        VORLIX_ASSERT(head.operation == DbStore);
        const std::size_t headerBytes = objectRecordHeaderBytes(head.type);
        // A record of another type, or too short for its index fields, is skipped by its length.
        if (head.type != static_cast<std::uint8_t>(type) || head.length < 9 + headerBytes ||
            !stream.ignoreBytes(headerBytes)) {
            LOG_ERROR("Skipped a malformed save record of type ", static_cast<int>(head.type), ", id ", id);
            stream.setReadOffset(end);
            continue;
        }
        // The object reads only its own record: a copy ending where the record ends.
        const std::size_t payloadStart = stream.getReadOffset();
        BitStream record(stream.getData() + payloadStart / 8, (end - payloadStart) / 8);
        try {
            if (kind == NetObjUpdateKind::Create) {
                std::shared_ptr<NetObj> object =
                    m_pObjectAccess->createObject(type, static_cast<NetObjTypeId>(head.typeId), id, record);
                VORLIX_ASSERT(object);
                if (object && map.count(id) == 0) {
                    map[id] = {record.getReadOffset(), object};
                    created.inOrder.push_back(object);
                }
            } else {
                auto it = map.find(id);
                if (it != map.end() && record.ignoreBits(it->second.creationBits))
                    m_pObjectAccess->readUpdateState(*it->second.object, record);
            }
        } catch (const VorlixException& error) {
            LOG_ERROR("Could not load object ", id, " of type ", static_cast<int>(type), ": ", error.what());
        }
        stream.setReadOffset(end);
    }
}

// ---- Blob rows -----------------------------------------------------------------------------------------

namespace {

template <typename Blob, typename Store>
void loadBlobRecords(BitStream& stream, Store&& store)
{
    std::uint32_t length = 0;
    while (stream.read(length)) {
        const std::size_t start = stream.getReadOffset();
        if (length < 4 || stream.getNumberOfUnreadBits() / 8 < length - 4u) break;
        const std::size_t end = start + (length - 4u) * 8u;
        BitStream row(stream.getData() + start / 8, length - 4u);
        auto blob = std::make_shared<Blob>();
        if (blob->read(row))
            store(blob);
        else
            LOG_ERROR("Skipped a malformed blob row of ", length - 4u, " bytes");
        stream.setReadOffset(end);
    }
}

}  // namespace

void DatabaseManager::loadScriptBlobs(bool initial)
{
    BitStream stream;
    m_database->loadScriptData(stream, BlobFlags::Initial, initial ? BlobFlags::Initial : 0);
    if (m_pScriptStore == nullptr) return;
    loadBlobRecords<BlobData>(stream, [this](const std::shared_ptr<BlobData>& blob) { m_pScriptStore->storeBlob(true, blob); });
}

void DatabaseManager::loadGenericBlobs(bool initial)
{
    BitStream stream;
    m_database->loadGenericData(stream, BlobFlags::Initial, initial ? BlobFlags::Initial : 0);
    if (m_pGenericStore == nullptr) return;
    loadBlobRecords<BlobData>(stream, [this](const std::shared_ptr<BlobData>& blob) { m_pGenericStore->storeBlob(true, blob); });
}

void DatabaseManager::loadUuidBlobs()
{
    BitStream stream;
    m_database->loadAllGenericDataUuid(stream);
    if (m_pUuidStore == nullptr) return;
    loadBlobRecords<BlobDataUuid>(stream, [this](const std::shared_ptr<BlobDataUuid>& blob) { m_pUuidStore->storeData(blob); });
}
