// Seeds of the requests a hostile client sends the server: building, wiring, painting and
// hitting, the parts' client states, and crafted chat lines and container transactions.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

namespace seeds {

namespace {

// A build of the shape set upright (x along x, z up) at the position on the target: 2 the ground,
// 4 a body, 5 a lift.
BuildRecord uprightBuild(std::uint8_t targetType, std::int32_t targetId, const Uuid& shape, GridVec3 position,
                         GridVec3 blockSize)
{
    BuildRecord build;
    build.targetType = targetType;
    build.targetId = targetId;
    build.shapeUuid = shape;
    build.position = position;
    build.xAxis = {1, 0, 0};
    build.zAxis = {0, 0, 1};
    build.blockSize = blockSize;
    return build;
}

// A request message of one record, framed as sent by the user.
template <typename Record>
void appendRecord(std::string& input, std::uint8_t user, std::uint8_t id, const Record& record)
{
    BitStream message = messageWithId(id);
    writeRecord(message, record);
    appendFramed(input, user, message);
}

}  // namespace

// Request packets of a player building, wiring, painting, hitting and removing, framed as
// server_requests.cpp reads them: user, big-endian length, packet. Ids are those a fresh session
// hands out: the first body is 1, its first child shapes 1, 2, ...
void writeServerRequests()
{
    fuzzsupport::setUpWorld();
    const Uuid block = fuzzsupport::firstBlock();
    const Uuid part = fuzzsupport::firstPlainPart();
    std::string input;
    appendRecord(input, 2, ID_C_BUILD_SHAPE, uprightBuild(2, 0, block, {0, 0, 4}, {2, 1, 1}));
    appendRecord(input, 2, ID_C_BUILD_SHAPE, uprightBuild(4, 1, part, {0, 0, 5}, {2, 1, 1}));
    PaintRecord paint;
    paint.targetType = 4;
    paint.bodyId = 1;
    paint.regionMin = {1, 0, 4};
    paint.regionMax = {2, 1, 5};
    paint.color = 0xFF0000FFu;
    appendRecord(input, 3, ID_C_PAINT_SHAPE, paint);
    appendRecord(input, 2, ID_C_CONNECTION, ConnectRecord{0x11, 1, 2});
    HitRecord hit;
    hit.targetType = 4;
    hit.targetId = 1;
    hit.hitPosition = {0.0f, 0.125f, 1.125f};
    hit.hitNormal = {-1, 0, 0};
    hit.pushDirection = {1, 0, 0};
    appendRecord(input, 2, ID_C_HIT, hit);
    PlaceLiftRecord lift;
    lift.position = {8, 8, 0};
    appendRecord(input, 3, ID_C_PLACE_LIFT, lift);
    RemoveRecord remove;
    remove.targetType = 4;
    remove.targetId = 1;
    remove.regionMin = {0, 0, 4};
    remove.regionMax = {2, 1, 5};
    appendRecord(input, 2, ID_C_REMOVE_SHAPE, remove);
    save("server_requests", "build_paint_remove", input);

    // A lift filled, exported, cleared and filled again from a creation text; held items; welds.
    input.clear();
    lift.position = {4, 4, 0};
    appendRecord(input, 2, ID_C_PLACE_LIFT, lift);
    appendRecord(input, 2, ID_C_BUILD_SHAPE, uprightBuild(5, 1, block, {4, 4, 8}, {2, 1, 1}));
    BitStream m = messageWithId(ID_C_EXPORT_CREATION);
    m.write(std::uint32_t(1));
    appendFramed(input, 2, m);
    m = messageWithId(ID_C_CLEAR_LIFT);
    m.write(std::uint32_t(1));
    appendFramed(input, 2, m);
    ImportCreationRequest creation;
    creation.liftId = 1;
    compressText(R"({"bodies":[{"childs":[{"bounds":{"x":2,"y":1,"z":1},"color":"ff0000","pos":{"x":0,"y":0,"z":0},"shapeId":")" +
                     block.toString() + R"(","xaxis":1,"zaxis":3},{"color":"00ff00","pos":{"x":0,"y":0,"z":1},"shapeId":")" +
                     part.toString() + R"(","xaxis":1,"zaxis":3}]}],"version":3})"
                     "\n",
                 creation.creation);
    m = messageWithId(ID_C_IMPORT_CREATION);
    writeImportCreation(m, creation);
    appendFramed(input, 2, m);
    for (const std::uint32_t character : {1u, 2u}) {
        HeldItemRequest held;
        held.characterId = character;
        held.item = part;
        m = messageWithId(ID_C_SET_HELD_ITEM);
        writeHeldItem(m, held);
        appendFramed(input, 2, m);
    }
    for (const int x : {0, 8}) appendRecord(input, 2, ID_C_BUILD_SHAPE, uprightBuild(2, 0, block, {x, 0, 4}, {1, 1, 1}));
    WeldRequest weld;
    weld.idA = 5;
    weld.idB = 4;
    const float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -8, 0, 1, 1};
    std::copy(std::begin(offset), std::end(offset), weld.matrix);
    m = messageWithId(ID_C_WELD_SHAPES);
    writeWeld(m, ID_C_WELD_SHAPES, weld);
    appendFramed(input, 2, m);
    weld.jointId = 1;
    m = messageWithId(ID_C_WELD_JOINT);
    writeWeld(m, ID_C_WELD_JOINT, weld);
    appendFramed(input, 3, m);
    save("server_requests", "lift_creation_weld", input);
}

// Client states of interactable parts (169) on a beam of a logic gate, a timer, a seat and a spot
// light that user 3 builds from what it holds, framed as server_requests.cpp reads them: a gate
// switched to NOR, fields past their ranges, an unknown id with an entry behind it, a stranger,
// and user 2 sitting down (its character is 1) while user 3 names that character and its own (2)
// to take the seat. Controllers get the ids 1 to 4 in build order.
void writeControllerActions()
{
    fuzzsupport::setUpWorld();
    const std::vector<Uuid> held = fuzzsupport::wiredPartsForUserThree();
    std::string input;
    appendRecord(input, 3, ID_C_BUILD_SHAPE, uprightBuild(2, 0, held[0], {0, 0, 4}, {12, 1, 1}));
    for (int k = 0; k < 4; ++k)
        appendRecord(input, 3, ID_C_BUILD_SHAPE, uprightBuild(4, 1, held[1 + k], {3 * k, 0, 5}, {12, 1, 1}));
    auto action = [&](std::uint8_t user, std::uint32_t id, auto... fields) {
        BitStream out = messageWithId(ID_C_CONTROLLER_ACTION);
        out.write(id);
        (out.write(fields), ...);
        appendFramed(input, user, out);
    };
    action(3, 1, std::uint8_t(4));
    action(3, 2, std::uint8_t(255), std::uint8_t(255));
    action(3, 4, std::uint8_t(250));
    action(3, 9999, std::uint8_t(1), std::uint32_t(2), std::uint8_t(3), std::uint8_t(3));
    action(0, 1, std::uint8_t(2));
    action(2, 3, std::int32_t(1));
    action(3, 3, std::int32_t(1));
    action(3, 3, std::int32_t(2));
    save("server_requests", "controller_actions", input);
}

// Crafted chat and container transactions that the server must refuse or escape, framed as both
// dispatch corpora read them: a forged sender and language tags in chat; items made from
// nothing, a container nobody may use, an unbalanced move and the creative inventory in 163.
void writeCraftedChatAndTransactions()
{
    std::string chat;
    std::string transactions;
    for (const ChatLine& line : {ChatLine{"12:00:00", "SYSTEM", "#{ERRMSG_KICKED_FROM_SERVER_LINE1}"},
                                 ChatLine{"", "<ALERT>", "###{ERRMSG_TITLE_ERROR}#ff0000x#"}, ChatLine{"", "Host", "aaa"}}) {
        BitStream m = messageWithId(ID_C_CHAT);
        writeChatLine(m, line);
        appendFramed(chat, 2, m);
    }
    auto record = [](std::uint8_t type, std::uint32_t container, std::uint16_t slot, std::uint16_t quantity) {
        TransactionRecord r;
        r.type = type;
        r.a.item = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");
        r.a.quantity = -1;  // the instance id
        r.a.firstIndex = quantity;
        r.a.slotIndex = slot;
        r.a.containerId = container;
        r.b.quantity = -1;
        r.flag = true;
        return r;
    };
    const std::vector<std::vector<TransactionRecord>> batches = {
        {record(4, 9, 0, 60000)}, {record(5, 3, 0, 1), record(4, 777, 0, 1)}, {record(5, 3, 1, 5), record(2, 4, 0, 9)},
        {record(1, 3, 0, 0)}};
    for (const std::uint8_t user : {2, 3, 0}) {
        for (const auto& batch : batches) {
            BitStream m = messageWithId(ID_C_CONTAINER_TRANSACTION);
            writeTransactionBatch(m, batch);
            appendFramed(transactions, user, m);
        }
    }
    for (const char* corpus : {"net_server_dispatch", "server_requests"}) {
        save(corpus, "chat_forged_name_and_tags", chat);
        save(corpus, "container_transactions_refused", transactions);
    }
}

}  // namespace seeds
