// Writes the binary seed inputs of the fuzz corpora with the system's own writers, so that each
// seed is a record the readers really meet: fuzz_write_seeds <fuzz/corpus folder>. The text
// seeds (JSON files, tag files, command lines) are kept as files beside them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>

#include <btBulletDynamicsCommon.h>

#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/renderer/TaggedValue.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/SaveGame/BlobCompression.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"
#include "VorlixCommon/SaveGame/SaveGameInfo.h"
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"
#include "VorlixCommon/Resources/FontCacheFile.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Input/KeyBindings.h"
#include "game/Settings/GameSettings.h"
#include "game/Session/Managers/ToolManager.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "support/FuzzSupport.h"
#include "support/SeedWriting.h"

namespace fs = std::filesystem;

namespace seeds {

// Folder that receives the corpora. main sets it before the first writer runs; while it is empty,
// save would resolve its paths against the current directory.
fs::path g_root;

// Writes one seed to <root>/<corpus>/<name>, then prints its name and size, so a run leaves a list
// of what it wrote. The byte count comes from the string, so zero bytes inside a seed count and
// are kept.
void save(const std::string& corpus, const std::string& name, const std::string& bytes)
{
    // Makes a new corpus folder on first use and does nothing when it exists, so a new corpus
    // needs no setup beyond its name.
    fs::create_directories(g_root / corpus);
    // Binary mode keeps bytes such as 0x0A from being translated on Windows. Truncation makes a
    // second run replace a longer seed instead of leaving its tail behind.
    std::ofstream out(g_root / corpus / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s/%s: %zu bytes\n", corpus.c_str(), name.c_str(), bytes.size());
}

// Copies the used part of the stream into a string. The explicit length matters: a construction
// from the pointer alone would stop at the first zero byte.
std::string bytesOf(const BitStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), stream.getNumberOfBytesUsed());
}

// Appends one message as lead byte, big-endian u16 length and bytes, so several messages can stand
// in one input. A message of 300 bytes gets the length bytes 0x01 0x2C. The lead is not counted in
// the length, and a message must stay within 65,535 bytes for the two length bytes to describe it.
void appendFramed(std::string& input, std::uint8_t lead, const BitStream& message)
{
    const std::string bytes = bytesOf(message);
    input += static_cast<char>(lead);
    input += static_cast<char>(bytes.size() >> 8);
    input += static_cast<char>(bytes.size() & 0xFF);
    input += bytes;
}

// Starts a message with its id byte. The caller goes on writing the fields into the returned
// stream, so the id always comes before them.
BitStream messageWithId(std::uint8_t id)
{
    BitStream out;
    out.write(id);
    return out;
}

}  // namespace seeds

using seeds::appendFramed;
using seeds::bytesOf;
using seeds::messageWithId;
using seeds::save;

namespace {

// The body-records input: per record the operation, the id with the save-form bit, the length
// and the record's bytes (see body_records.cpp).
class RecordScript {
public:
    // Appends one operation. The id starts at 1 and is stored less one in the low seven bits, with
    // the save form in the top bit: id 2 in save form becomes 0x81, in network form 0x01. That
    // leaves room for ids 1 to 128, and the single length byte for records of up to 255 bytes.
    void add(std::uint8_t op, std::uint8_t id, bool toDatabase, const BitStream& record)
    {
        const std::string bytes = bytesOf(record);
        m_bytes.push_back(static_cast<char>(op));
        m_bytes.push_back(static_cast<char>((id - 1) | (toDatabase ? 0x80 : 0)));
        m_bytes.push_back(static_cast<char>(bytes.size()));
        m_bytes += bytes;
    }
    // Operation 7 needs no record, but it keeps the common layout with an empty one, so it comes
    // out as the three bytes 7, 0, 0.
    void frame() { add(7, 1, false, BitStream()); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Builds the same small scene twice, once in network form and once in save form. The operations of
// a script run 0, 1, then 2 and 4 for the block, 2 and 4 for the part, 3, 3, 7, 5, 7, 6, 7: bodies
// are created before the shapes attached to them, and updates follow the creation of what they
// update.
void writeBodyRecords()
{
    fuzzsupport::setUpFolders();
    UuidNetworkMap uuids;
    ShapeManager shapes;
    shapes.loadShapeSets();
    // Takes the first loaded uuid for a block and the last for a part. This relies on the order in
    // which the shape sets are listed, and the list must not be empty. The shape sets therefore
    // have to be loaded first.
    const Uuid blockUuid = shapes.getShapeUuids().front();
    const Uuid partUuid = shapes.getShapeUuids().back();

    for (bool toDatabase : {false, true}) {
        RecordScript script;
        // Half a radian about the z axis, so the static body's record holds a rotation other than
        // identity. The dynamic body below covers the identity case.
        const btTransform raised(btQuaternion(btVector3(0, 0, 1), 0.5f), btVector3(1, 2, 5));
        auto fixed = std::make_shared<StaticBody>(1, 0, raised);
        fixed->setSelf(fixed);
        auto moving = std::make_shared<DynamicBody>(2, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 9)));
        moving->setSelf(moving);

        // One stream serves for the records of this pass. It is reset before each new record,
        // since otherwise the earlier bytes would be repeated in front of the next one.
        BitStream record;
        fixed->writeCreationData(record, toDatabase);
        script.add(0, 1, toDatabase, record);
        record.reset();
        moving->writeCreationData(record, toDatabase);
        script.add(1, 2, toDatabase, record);

        auto block = std::make_shared<ChildShape>(Vec3i(0, 0, 0), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                  shapes.createBlockShape(blockUuid, 0, Vec3i(2, 1, 3)), 1);
        auto part = std::make_shared<ChildShape>(Vec3i(2, 0, 0), Vec3i(0, 0, -1), Vec3i(0, 1, 0),
                                                 shapes.createPartShape(partUuid), 2);
        // The shapes are attached before their creation data is written, the block to the static
        // body and the part to the dynamic one, so both kinds of parent occur in the records.
        block->onAttached(fixed, 0, 0);
        part->onAttached(moving, 0, 0);
        for (const auto& [shape, id] : {std::pair{block, 1}, std::pair{part, 2}}) {
            record.reset();
            shape->writeCreationData(record, toDatabase);
            script.add(2, static_cast<std::uint8_t>(id), toDatabase, record);
            record.reset();
            shape->writeUpdateState(record, toDatabase, true);
            script.add(4, static_cast<std::uint8_t>(id), toDatabase, record);
        }
        record.reset();
        fixed->writeUpdateState(record, toDatabase, true);
        script.add(3, 1, toDatabase, record);
        record.reset();
        moving->writeUpdateState(record, toDatabase, true);
        script.add(3, 2, toDatabase, record);
        script.frame();
        record.reset();
        // The motion puts the dynamic body at height 8, one below the 9 it was created with, so
        // applying it changes the position.
        writeBodyMotion(record, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 8)), btVector3(0, 0, -1),
                        btVector3(0, 0.5f, 0));
        record.write(std::uint8_t(0x81));
        // Passes false in both passes: the motion record has no save form here, so the save seed
        // also holds one operation without the top bit.
        script.add(5, 2, false, record);
        script.frame();
        record.reset();
        // The stream has just been reset, so operation 6 carries an id and a length of zero and no
        // record bytes.
        script.add(6, 1, toDatabase, record);
        script.frame();
        save("body_records", toDatabase ? "saved_creation" : "network_creation", script.bytes());
        // Detaching waits until the script is saved, because the records above describe attached
        // shapes. It ends the links before the bodies and shapes of this pass are released.
        block->onDetached();
        part->onDetached();
    }
}

// The replication-records input: per message the selector (0: 165, 1: 166), the length
// (u16, big-endian) and the message after its id byte (see replication_records.cpp).
void addMessage(std::string& input, bool tickStates, const BitStream& message)
{
    appendFramed(input, tickStates ? 1 : 0, message);
}

// The objects arriving at a client in one update message, then the tick state (ticks 100 and 90)
// of one of them.
void addArrivalAndTickState(std::string& input, std::initializer_list<std::shared_ptr<NetObj>> objects,
                            const NetObj& ticking)
{
    NetObjUser user(5);
    for (const std::shared_ptr<NetObj>& object : objects) {
        object->markChanged();
        user.onNetObjChanged(object);
    }
    BitStream updates;
    user.writeUpdates(updates);
    addMessage(input, false, updates);
    BitStream tickStates;
    // The two ticks head the message once. Records of ticking objects follow them, here a single
    // one.
    tickStates.write(std::uint32_t(100));
    tickStates.write(std::uint32_t(90));
    ReplicationRecords::writeTickStateRecord(tickStates, ticking);
    addMessage(input, true, tickStates);
}

// Writes a short session as three messages: two bodies with a shape on each arrive, the dynamic
// body gets a tick state, and the part is destroyed.
void writeReplicationRecords()
{
    fuzzsupport::setUpFolders();
    UuidNetworkMap uuids;
    ShapeManager shapes;
    shapes.loadShapeSets();
    std::string input;
    {
        // Declared ahead of the objects, so it is destroyed after them when the block ends. The
        // input string lives outside the block and is saved once the scene is gone.
        NetObjManager server;
        auto fixed = std::make_shared<StaticBody>(1, 0, btTransform(btQuaternion::getIdentity(), btVector3(1, 2, 5)));
        fixed->setSelf(fixed);
        auto moving = std::make_shared<DynamicBody>(2, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 9)));
        moving->setSelf(moving);
        // The shapes take ids 3 and 4, following the bodies' 1 and 2, so the four objects in the
        // shared update message have distinct ids.
        auto block = std::make_shared<ChildShape>(Vec3i(0, 0, 0), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                  shapes.createBlockShape(shapes.getShapeUuids().front(), 0, Vec3i(2, 1, 3)), 3);
        block->setSelf(block);
        auto part = std::make_shared<ChildShape>(Vec3i(2, 0, 0), Vec3i(0, 0, -1), Vec3i(0, 1, 0),
                                                 shapes.createPartShape(shapes.getShapeUuids().back()), 4);
        part->setSelf(part);
        block->onAttached(fixed, 0, 0);
        part->onAttached(moving, 0, 0);
        addArrivalAndTickState(input, {fixed, moving, block, part}, *moving);
        BitStream removal;
        // The part alone is destroyed. The bodies and the block stay, so the seed ends with a
        // scene that is only partly removed.
        ReplicationRecords::writeUpdateRecord(removal, *part, NetObjUpdateKind::Destroy, false);
        addMessage(input, false, removal);
        block->onDetached();
        part->onDetached();
    }
    save("replication_records", "build_move_remove", input);
}

// A joint, a character, a lift and a container arriving, the character's tick state, and all
// four leaving again.
void writeReplicatedKinds()
{
    fuzzsupport::setUpFolders();
    UuidNetworkMap uuids;
    ShapeManager shapes;
    shapes.loadShapeSets();
    std::string input;
    {
        NetObjManager server;
        // The uuid is a fixed text rather than a generated one, which keeps this field the same
        // from run to run.
        auto joint = std::make_shared<RotationalJoint>(11, uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb"), 0xFF3366FFu);
        joint->setSelf(joint);
        auto character = std::make_shared<Character>(12, 0, 0x1100001000000007ull, btVector3(1.5f, -2.0f, 4.0f));
        character->setSelf(character);
        auto lift = std::make_shared<Lift>(13, 0, 0x1100001000000007ull);
        lift->setSelf(lift);
        // The lift's position here and the container's size below are set before the arrival is
        // written, so that the update message is made from objects that already have them.
        lift->setPosition(Vec3i(4, -8, 2));
        auto container = std::make_shared<Container2>(14);
        container->setSelf(container);
        container->setSize(4, 20);
        // Converts the four pointers to the base type once, for both the arrival and the removal.
        // The list's own copies keep the objects alive until the block ends.
        const std::initializer_list<std::shared_ptr<NetObj>> objects = {joint, character, lift, container};
        addArrivalAndTickState(input, objects, *character);
        // The four destroy records go into one stream and are framed once, so the reader has to go
        // through several records in a single message.
        BitStream removal;
        for (const std::shared_ptr<NetObj>& object : objects)
            ReplicationRecords::writeUpdateRecord(removal, *object, NetObjUpdateKind::Destroy, false);
        addMessage(input, false, removal);
    }
    save("replication_records", "kinds_arrive_and_leave", input);
}

// Writes the fields by hand, so their widths and order here have to follow the reader's. After the
// two script strings comes the u32 2, followed by two pairs of u32 and u8, (10, 1) and (20, 2).
// The last u32 is 0 and nothing follows it.
void writeWorldData()
{
    BitStream out;
    out.write(std::uint8_t(1));  // flat terrain
    out.write(std::uint32_t(7));
    out.writeString16("$GAME_DATA/Terrain");
    out.writeString16("terrain.lua");
    out.write(std::uint32_t(2));
    out.write(std::uint32_t(10));
    out.write(std::uint8_t(1));
    out.write(std::uint32_t(20));
    out.write(std::uint8_t(2));
    out.write(std::uint32_t(0));
    save("world_data", "flat_with_script", bytesOf(out));
}

void writeBitStream()
{
    // Read ops, then a packet holding one of each kind of field.
    BitStream out;
    out.write(true);
    out.write(std::uint8_t(200));
    out.write(std::int16_t(-2));
    out.write(std::uint32_t(123456));
    out.write(std::int64_t(-9));
    out.write(1.5f);
    out.write(2.25);
    // A fixed identifier rather than a drawn one, so that every run writes the same seed.
    out.write(uuidFromString("e5b8f559-1cc6-425c-a184-4dd7b92172fd"));
    out.writeString16("text");
    out.writeBytes32(std::vector<std::uint8_t>{1, 2, 3});
    // The script is the byte 16 followed by the sixteen operations 0 to 15, so the packet starts
    // at byte offset 17 of the seed. A further operation needs both the leading number and the
    // loop limit raised.
    std::string ops;
    ops.push_back(16);
    for (char op = 0; op < 16; ++op) ops.push_back(op);
    save("bit_stream", "each_field", ops + bytesOf(out));
}

// One value of each tag, and a text at the record's limit.
void writeTaggedValues()
{
    BitStream out;
    for (std::uint8_t tag = 1; tag <= 9; ++tag) {
        TaggedValue value;
        value.tag = tag;
        // Gives the payload bytes different values, so a swapped or shifted byte shows: for tag 3
        // they begin 3, 20, 37. The cast keeps the low eight bits when the sum passes 255.
        for (std::size_t i = 0; i < value.payload.size(); ++i) value.payload[i] = static_cast<std::uint8_t>(i * 17 + tag);
        // Tag 8 is the text value, so real text is set over the number pattern before the value is
        // written.
        if (tag == 8) (void)value.setText("Explosion");
        writeTaggedValue(value, out);
    }
    save("tagged_values", "each_tag", bytesOf(out));
    // A separate stream, so the longest text becomes a seed of its own and can be reached without
    // reading nine other values first. Its fourteen characters count the space.
    BitStream longest;
    TaggedValue text;
    (void)text.setText("fourteen bytes");
    writeTaggedValue(text, longest);
    save("tagged_values", "longest_text", bytesOf(longest));
}

// The per-user files as the game writes them.
void writeUserFiles()
{
    fuzzsupport::setUpFolders();
    {
        GameSettings settings;
        settings.setDefaults(GameSettings::All);
        // The language is set after the defaults, which would otherwise overwrite it. The settings
        // are then marked as changed before they are saved.
        settings.setString("Language", "English");
        settings.setChanged(true);
        if (settings.save()) save("settings", "defaults", readTextFile(g_settingsFilePath));
    }
    {
        KeyBindings bindings;
        bindings.setDefaults();
        if (bindings.save()) save("key_bindings", "defaults", readTextFile(g_keyBindingsFilePath));
    }
    if (saveCharacterJson("{\"version\":1,\"gender\":\"female\",\"items\":[{\"uuid\":\"3c5f3c7e-7a2b-4f0a-9d1e-2b7c4f6a8e10\"}]}\n"))
        save("character_file", "version_one", readTextFile(g_characterFilePath));
}

}  // namespace

// Save rows: a store record of each kind and a remove record as the database task frames them
// (creation data a u32-counted byte array, update state a u32), then serialised blobs and a mods
// blob.
void writeSaveRows()
{
    BitStream records;
    // Number of zero bytes written as header for each record type, looked up by the type itself.
    // Type 1 gets 4 and type 4 none. Types 6 and 7 are not in the loop, but their entries must
    // stay so that type 8 finds its own.
    const std::uint8_t headerBytes[] = {18, 4, 8, 5, 0, 18, 0, 0, 0};
    for (std::uint8_t type : {0, 1, 2, 3, 4, 5, 8}) {
        // Remembers where the record begins. The zero u16 written there keeps the place at the
        // front, and finishRecord gets this offset once the rest is written. For type 1 the record
        // is 23 bytes long at that point: 9 up to the id, 4 of header, 4 of count, 2 of creation
        // data and 4 of update state.
        const std::size_t start = records.getWriteOffset();
        records.write(std::uint16_t(0));
        records.write(type);
        records.write(std::uint8_t(type == 0 ? 2 : 31));
        records.write(std::uint8_t(DbStore));
        // Ids are the type plus one, so they differ between the stored records and none of them is
        // zero.
        records.write(std::uint32_t(type + 1));
        for (std::uint8_t i = 0; i < headerBytes[type]; ++i) records.write(std::uint8_t(0));
        // The byte count of the creation data, which is the u16 on the next line. The two have to
        // change together, or the update state would be read from the wrong place.
        records.write(std::uint32_t(2));
        records.write(std::uint16_t(0xBEEF));
        records.write(std::uint32_t(7));
        finishRecord(records, start);
    }
    // A remove record ends after the id: it has no header bytes, creation data or update state,
    // and so has 9 bytes when finishRecord is called.
    const std::size_t start = records.getWriteOffset();
    records.write(std::uint16_t(0));
    records.write(std::uint8_t(8));
    records.write(std::uint8_t(0));
    records.write(std::uint8_t(DbRemove));
    records.write(std::uint32_t(1));
    finishRecord(records, start);
    save("save_rows", "records", bytesOf(records));

    BitStream blobs;
    const std::uint8_t payload[] = {0x10, 'a', 'b'};
    BlobData(BlobDataKey{5, 0xFFFF, 41}, 3, payload, sizeof(payload)).write(blobs);
    // Uses only the first payload byte, which gives a one-byte blob directly behind one of three
    // bytes.
    BlobData(BlobDataKey{6, 0, 1}, 7, payload, 1).write(blobs);
    save("save_rows", "blobs", bytesOf(blobs));
    BitStream uuidBlobs;
    BlobDataUuid(Uuid(), 2, payload, sizeof(payload)).write(uuidBlobs);
    save("save_rows", "uuid_blobs", bytesOf(uuidBlobs));
    BitStream mods;
    writeModsBlob({{77, Uuid()}, {0, Uuid()}}, mods);
    save("save_rows", "mods", bytesOf(mods));
}

// Client script data messages (142 past its id): a call of a server method with a number, a
// call of a client method (refused), and a blob cut short.
void writeScriptDataMessages()
{
    // Builds the compressed body of one call: u32 name length, the name without a terminator, a
    // byte 1 and, if asked for, a serialised Lua number. For server_press that is 4 + 12 + 1 = 17
    // bytes before the number.
    const auto packet = [](const std::string& name, bool withValue) {
        BitStream bytes;
        bytes.write(static_cast<std::uint32_t>(name.size()));
        bytes.writeBytes(name.data(), static_cast<std::uint32_t>(name.size()));
        bytes.write(std::uint8_t(1));
        if (withValue) {
            LuaVM vm;
            lua_pushnumber(vm.state(), 2.5);
            LuaObjectSerializer::Serialize(vm.state(), bytes, 1);
        }
        // Compression writes into a fixed buffer of 256 bytes, ample for these short calls, which
        // is then shrunk to the length returned. A result of zero or less gives an empty vector,
        // so no leftover buffer bytes get into the blob.
        std::vector<std::uint8_t> compressed(256);
        const std::int32_t length = blobcompression::compress(bytes.getData(), std::uint32_t(bytes.getNumberOfBytesUsed()),
                                                              compressed.data(), std::uint32_t(compressed.size()));
        compressed.resize(length > 0 ? std::size_t(length) : 0);
        return compressed;
    };
    BitStream message;
    const auto press = packet("server_press", true);
    BlobData(BlobDataKey{9, 0, 121}, 0, press.data(), std::uint32_t(press.size())).write(message);
    // The second blob follows the first in the same stream with nothing between them, so a reader
    // finds its start only by reading the first one to its exact end.
    const auto show = packet("client_show", false);
    BlobData(BlobDataKey{9, 0, 121}, 0, show.data(), std::uint32_t(show.size())).write(message);
    save("script_data_messages", "calls", bytesOf(message));
    std::string cut = bytesOf(message);
    // Takes three bytes off the end, which falls in the second blob. The first call stays whole,
    // so the reader handles a good blob before it meets the short one.
    cut.resize(cut.size() - 3);
    save("script_data_messages", "cut", cut);
}

// Fire records as channel 3 delivers them (see projectile_records.cpp): per blob the world id,
// the origin user, the length and the bytes; one record for each of two worlds, then a cut one.
void writeProjectileRecords()
{
    ProjectileNetRecord record;
    record.definitionIndex = 1;
    record.ownerKind = 1;
    record.ownerId = 40;
    record.position = btVector3(0.0f, 0.0f, 10.0f);
    record.velocity = btVector3(10.0f, 0.0f, 0.0f);
    record.visualStart = btVector3(0.0f, 1.0f, 10.0f);
    record.tick = 1;
    const auto bytes = record.toBytes();
    const std::string image(bytes.begin(), bytes.end());
    std::string input;
    // The explicit size_t around the 10 is needed: the three tuples must have the same type for
    // the list to be deduced, and image.size() already gives size_t. The last entry announces 10
    // bytes and carries 10, so the framing holds and only the record inside is too short.
    for (const auto& [worldId, origin, size] : {std::tuple{0, 6, image.size()}, std::tuple{1, 5, image.size()},
                                               std::tuple{0, 6, std::size_t{10}}}) {
        input += static_cast<char>(worldId);
        input += static_cast<char>(origin);
        // The length takes a single byte, so the image of a record may not exceed 255 bytes.
        input += static_cast<char>(size);
        input += image.substr(0, size);
    }
    save("projectile_records", "two_worlds", input);
}

// Font caches as the loader writes them: one small font on one texture, twins sharing a texture,
// and a cache without fonts.
void writeFontCaches()
{
    fontcache::FontCache cache;
    fontcache::Texture texture;
    texture.format = 2;
    texture.width = 4;
    texture.height = 2;
    // The pixel count follows width times height times format: 4 x 2 x 2 = 16 here, and 4 x 2 x 4
    // = 32 for the second texture below. A change to one of these values needs a matching count.
    texture.pixels.assign(16, 0x7F);
    cache.textures.push_back(texture);
    fontcache::Font font;
    font.name = "DejaVuSans.18";
    font.defaultHeight = 18;
    font.glyphs.push_back({65, 0, 0, 2, 2, 0.0f, 14.0f, 11.0f});
    font.glyphs.push_back({66, 2, 0, 2, 2, 1.0f, 14.0f, 0.0f});
    cache.fonts.push_back(font);
    // Encodes a cache and saves it only if that succeeds, so a cache the encoder refuses leaves no
    // seed file.
    const auto write = [](const std::string& name, const fontcache::FontCache& value) {
        std::string file;
        std::string error;
        if (fontcache::encode(value, file, error)) save("font_cache", name, file);
    };
    write("one_font", cache);
    // The cache holds a copy of the first font, so renaming this one leaves that entry as it was.
    // The second font thus has the same glyphs under another name.
    font.name = "Twin";
    cache.fonts.push_back(font);
    texture.format = 4;
    texture.pixels.assign(32, 0x20);
    cache.textures.push_back(texture);
    // Points the second font at the texture just added, index 1, so the seed has two fonts with
    // identical glyphs that refer to different textures.
    cache.fonts.back().textureIndex = 1;
    write("twins", cache);
    // Only the fonts are dropped. Both textures remain, so this seed has textures that no font
    // uses.
    cache.fonts.clear();
    write("no_fonts", cache);
}

// Creation texts as a player's import brings them: a creation of the game's shapes written by
// our blueprint writer, and the pile of 2,000 one-block bodies in one cell that once held the
// host up for most of a minute.
void writeCreationImports()
{
    // Sets up the world first, since the block and part lookups and the global shape manager used
    // below depend on it.
    fuzzsupport::setUpWorld();
    const Uuid block = fuzzsupport::firstBlock();
    const Uuid part = fuzzsupport::firstPlainPart();
    {
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        const auto body = registry.createStaticBody(btTransform::getIdentity(), 0);
        registry.attachShapeToBody(
            registry.createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                      g_vorlixShapeManager->createBlockShape(block, 0xFF3366CCu, {3, 2, 1})),
            body, true);
        registry.attachShapeToBody(registry.createChildShape({1, 0, 1}, {0, 0, 1}, {1, 0, 0},
                                                             g_vorlixShapeManager->createPartShape(part, 0xFF00FF00u)),
                                   body, true);
        // The set holds just the body, and its shapes are reached through it. The text is written
        // before the registry is cleaned up, while the body and its shapes still exist.
        blueprint::BodySet bodies{body};
        save("creation_import", "written_creation.json",
             blueprint::writeBlueprintJson(bodies, blueprint::kWriteBodyTypes, g_vorlixShapeManager));
        registry.cleanUp();
    }
    {
        // The creation messages: [user][kind][message after its id]. An import of the written
        // creation onto user 2's own lift, an export of it, and an export of user 3's lift by
        // user 2.
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        const auto body = registry.createStaticBody(btTransform::getIdentity(), 0);
        registry.attachShapeToBody(
            registry.createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                      g_vorlixShapeManager->createBlockShape(block, 0xFF3366CCu, {3, 2, 1})),
            body, true);
        blueprint::BodySet bodies{body};
        CompressedText text;
        // The creation text is compressed here, since the message carries it in that form, unlike
        // the plain JSON seed above.
        compressText(blueprint::writeBlueprintJson(bodies, 0, g_vorlixShapeManager), text);
        // Puts the user and the kind, 0 for import and 1 for export, in front of the payload. No
        // length is needed because an input holds one message, which runs to its end.
        const auto message = [](std::uint8_t user, std::uint8_t kind, const BitStream& payload) {
            std::string bytes{char(user), char(kind)};
            return bytes + std::string(reinterpret_cast<const char*>(payload.getData()), payload.getNumberOfBytesUsed());
        };
        BitStream import;
        writeImportCreation(import, {1, text});
        save("creation_messages", "import_own_lift", message(2, 0, import));
        BitStream ownExport;
        ownExport.write(std::uint32_t(1));
        save("creation_messages", "export_own_lift", message(2, 1, ownExport));
        BitStream otherExport;
        // The payload names lift 2 while the sender stays user 2, whose own lift is 1 in the two
        // messages before. Only this number makes the request concern someone else's lift.
        otherExport.write(std::uint32_t(2));
        save("creation_messages", "export_other_lift", message(2, 1, otherExport));
        registry.cleanUp();
    }
    // The text is put together by hand, as 2,000 identical bodies differ in nothing. The comma
    // goes in front of each body but the first, which keeps the JSON valid, and no body states a
    // position.
    std::string pile = R"({"bodies":[)";
    for (int i = 0; i < 2000; ++i)
        pile += std::string(i ? "," : "") + R"({"childs":[{"bounds":{"x":1,"y":1,"z":1},"shapeId":")" +
                block.toString() + R"("}]})";
    // The line break is a separate ordinary literal, because an escape inside a raw string would
    // be written out as a backslash and an n.
    save("creation_import", "overlapping_pile.json", pile + R"(],"version":3})" "\n");
}

// Tool messages framed as tool_state.cpp reads them, with the tool ids its fresh session hands
// out: each player's own paint colour, another player's, events for the sender's own tool and a
// stranger's, and an event cut short.
void writeToolState()
{
    fuzzsupport::setUpFolders();
    UniqueIdProvider ids;
    NetObjManager replication;
    MessageManager messages;
    ToolManager tools;
    tools.loadToolDatabase();
    // Tools are created for player 2 and then player 3, after the database is loaded. The order
    // decides which ids the tools get, and the seed is only useful if the reader's session hands
    // out the same ones.
    tools.createPlayerTools(2);
    tools.createPlayerTools(3);
    std::uint32_t paint2 = 0, paint3 = 0;
    // Picks the tool that has network data. If a player had several, the last would count; with
    // none the id stays 0.
    for (const auto& tool : tools.getPlayerTools(2))
        if (tool->getNetworkData()) paint2 = std::uint32_t(tool->getId());
    for (const auto& tool : tools.getPlayerTools(3))
        if (tool->getNetworkData()) paint3 = std::uint32_t(tool->getId());
    std::string input;
    // Frames one colour message: the id byte, the tool and the colour, with the sending user as
    // lead byte. Sender and tool are separate arguments, so a message can name a tool of another
    // player.
    auto colour = [&](std::uint8_t user, std::uint32_t tool, std::uint32_t value) {
        BitStream message = messageWithId(ID_C_TOOL_STATE);
        message.write(tool);
        message.write(value);
        appendFramed(input, user, message);
    };
    // Packs a list of events into one broadcast message, each as receiver byte, u32 bit count and
    // payload bits. The cut is taken from both the count and the bits, so the framing stays
    // consistent and only the event inside ends early. It must not exceed the payload's bit count,
    // as the unsigned subtraction would wrap.
    auto events = [&](std::uint8_t user, const std::vector<ToolStateEvent>& list, std::size_t cut) {
        BitStream message = messageWithId(ID_C_BROADCAST_FROM_CLIENT);
        for (const ToolStateEvent& event : list) {
            BitStream payload;
            event.writePayload(payload);
            message.write(std::uint8_t(MessageManager::Receiver_ToolManager));
            message.write(std::uint32_t(payload.getNumberOfBitsUsed() - cut));
            message.writeRawBits(payload.getData(), payload.getNumberOfBitsUsed() - cut);
        }
        appendFramed(input, user, message);
    };
    colour(2, paint2, 0xFF0000FFu);
    colour(3, paint3, 0xFF00FF00u);
    // User 2 names player 3's tool here, which is the case of a sender using a tool that is not
    // its own.
    colour(2, paint3, 0xFFFF0000u);
    events(2, {ToolStateEvent(paint2, "equip"), ToolStateEvent(paint3, "use")}, 0);
    // Leaves out the last 16 bits of the payload, two bytes, while the count states the shortened
    // size.
    events(3, {ToolStateEvent(paint3, "unequip")}, 16);
    save("tool_state", "own_and_foreign_tools", input);
    tools.cleanUp();
}

// Takes the corpus folder as its only argument and returns 2 with a usage line for any other
// count. The writers run one after another, and each saves its own seeds.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
        return 2;
    }
    seeds::g_root = argv[1];
    writeBitStream();
    writeWorldData();
    writeBodyRecords();
    writeReplicationRecords();
    writeReplicatedKinds();
    writeUserFiles();
    writeSaveRows();
    writeProjectileRecords();
    writeScriptDataMessages();
    writeFontCaches();
    seeds::writeServerRequests();
    seeds::writeCraftedChatAndTransactions();
    seeds::writeControllerActions();
    writeCreationImports();
    writeTaggedValues();
    writeToolState();
    seeds::writeLegacyScriptValues();
    return 0;
}
