// Rows of a save file as the database task reads them: one input is taken at once as a buffer of
// object records applied to the tables, as the selection stream of every object kind made into
// objects, and as a stream of serialised blobs and a mods blob.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "support/FuzzSupport.h"

namespace {

// Objects whose creation data is a u32-counted byte array, as the seed writer makes them.
class RowObject : public NetObj {
public:
    RowObject(NetObjType type, NetObjTypeId typeId, std::int32_t id) : NetObj(id), m_type(type), m_typeId(typeId) {}
    NetObjType getNetObjType() const override { return m_type; }
    NetObjTypeId getTypeId() const override { return m_typeId; }
    NetObjType m_type;
    NetObjTypeId m_typeId;
};

class RowAccess : public SaveObjectAccess {
public:
    void writeTypeHeader(const NetObj&, BitStream&) override {}
    std::shared_ptr<NetObj> createObject(NetObjType type, NetObjTypeId typeId, std::int32_t id,
                                         BitStream& stream) override
    {
        std::vector<std::uint8_t> bytes;
        if (!stream.readBytes32(bytes, 1u << 16)) return nullptr;
        return std::make_shared<RowObject>(type, typeId, id);
    }
    void readUpdateState(NetObj&, BitStream& stream) override
    {
        std::uint32_t state = 0;
        (void)stream.read(state);
    }
    void postLoad(NetObj&) override {}
    void getLoadedIds(std::vector<std::int32_t>&, std::vector<std::int32_t>&) override {}
};

struct Session {
    RowAccess access;
    DatabaseManager manager;
    Session()
    {
        manager.setObjectAccess(&access);
        manager.createDatabase();
        std::int32_t version = 0;
        manager.getDatabase()->open(":memory:", version);
    }
};

Session& session()
{
    fuzzsupport::setUpFolders();
    static Session s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& s = session();
    Database& database = *s.manager.getDatabase();
    database.execute("BEGIN TRANSACTION");
    s.manager.writeObjectRows(data, size);
    database.execute("ROLLBACK");

    SaveStreams streams;
    for (BitStream& stream : streams) stream = BitStream(data, size);
    s.manager.createObjects(streams);

    BitStream blobs(data, size);
    while (BlobData().read(blobs, 1u << 22)) {
    }
    BitStream uuidBlobs(data, size);
    while (BlobDataUuid().read(uuidBlobs, 1u << 22)) {
    }
    BitStream mods(data, size);
    std::vector<SaveContentId> list;
    (void)readModsBlob(mods, list);
    return 0;
}
