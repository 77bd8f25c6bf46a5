/*
 * Puts real session objects behind the request handler and turns its outward effects into lists a
 * test can read. The constructor loads block and part definitions, fills RequestServices with
 * borrowed pointers and callbacks, builds the handler from them and joins the players. A test then
 * hands records to the handler, runs frames so that bodies and removals catch up, and compares
 * bodies, containers, log and recorded lists. Helpers and the handler's sender lookup read the
 * same map, so a player joined later is found at the next request.
 */
#pragma once
// A server session for request tests: a real world with physics, the object registry, a shape
// database of a few blocks and parts, containers, players with characters, and the request
// handling wired to them. Sounds, effects and destruction requests are recorded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ObjectModel/RegistryTestSupport.h"
#include "ObjectModel/ShapeTestSupport.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace requesttest {

// These ids are repeated as text in the constructor's JSON; change both together, or the records
// will name shapes the database lacks.
inline const Uuid kBlock = uuidFromString("51000000-0000-4000-8000-000000000001");
inline const Uuid kWeakBlock = uuidFromString("51000000-0000-4000-8000-000000000002");
inline const Uuid kOtherBlock = uuidFromString("51000000-0000-4000-8000-000000000003");
inline const Uuid kButton = uuidFromString("52000000-0000-4000-8000-000000000001");
inline const Uuid kLight = uuidFromString("52000000-0000-4000-8000-000000000002");
inline const Uuid kBearing = uuidFromString("52000000-0000-4000-8000-000000000003");
inline const Uuid kPiston = uuidFromString("52000000-0000-4000-8000-000000000004");
// Stands in neither list of the constructor, so a request naming it meets the unknown-shape path.
inline const Uuid kUnknown = uuidFromString("5f000000-0000-4000-8000-00000000000f");
// 0xFFBBGGRR of "3366cc".
constexpr std::uint32_t kBlockColour = 0xFFCC6633u;

constexpr std::uint64_t kAlice = 0xA11CEull;
constexpr std::uint64_t kBob = 0xB0Bull;
constexpr std::uint64_t kStranger = 0x5717ull;  // joined, no character
constexpr std::uint64_t kFar = 0xFA7ull;        // a character 40 units away

struct Sound {
    std::string name;
    AudioParameters parameters;
    btVector3 position;
    bool broadcast;
};

// The callbacks capture this, so the world has to stay at its address for as long as the handler
// can be called.
class RequestWorld {
public:
    explicit RequestWorld(bool inventoryMode = false)
    {
        using shapetest::json;
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(shapes.parseBlockList(
            json(R"({"blockList":[
                {"uuid":"51000000-0000-4000-8000-000000000001","tiling":1,"color":"3366cc"},
                {"uuid":"51000000-0000-4000-8000-000000000002","tiling":1,"qualityLevel":1},
                {"uuid":"51000000-0000-4000-8000-000000000003","tiling":1,"color":"00ff00"}]})"),
            0))
            << shapes.getLastError();
        EXPECT_TRUE(shapes.parsePartList(
            json(R"({"partList":[
                {"uuid":"52000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":1,"y":1,"z":1},"button":{}},
                {"uuid":"52000000-0000-4000-8000-000000000002","renderable":{},"box":{"x":1,"y":1,"z":1},"spotlight":{}},
                {"uuid":"52000000-0000-4000-8000-000000000003","renderable":{},"box":{"x":1,"y":1,"z":1},"bearing":{}},
                {"uuid":"52000000-0000-4000-8000-000000000004","renderable":{},"box":{"x":1,"y":1,"z":1},"piston":{}}]})"),
            0))
            << shapes.getLastError();
        containers.initCreativeInventory();

        RequestServices services;
        services.registry = s.registry.get();
        services.shapes = &shapes;
        services.containers = &containers;
        services.inventoryMode = inventoryMode;
        services.physicsOf = [this](std::uint16_t) { return &s.physics(); };
        // Looks up with find, because operator[] would add an entry for each unknown id. Such an
        // id gets a default RequestSender instead, and a found one is returned as a copy.
        services.senderOf = [this](std::uint64_t userId) {
            auto it = senders.find(userId);
            return it == senders.end() ? RequestSender{} : it->second;
        };
        services.playAudio = [this](const std::string& name, const AudioParameters& parameters,
                                    const btVector3& position, bool broadcast) {
            sounds.push_back({name, parameters, position, broadcast});
        };
        services.sendEffect = [this](const std::string& name, const btVector3&) { effects.push_back(name); };
        // Destruction is recorded and not carried out here: a test that expects it reads the two
        // lists, not the bodies.
        services.queueBlockDestruction = [this](const BlockDestructionRequest& r) { blockDestructions.push_back(r); };
        services.queueShapeDestruction = [this](const ShapeDestructionRequest& r) { shapeDestructions.push_back(r); };
        requests = std::make_unique<ClientCommunication>(std::move(services));

        join(kAlice, btVector3(-2, -2, 2));
        join(kBob, btVector3(-2, 2, 2));
        join(kFar, btVector3(40, 0, 2));
        // Creates the entry without join, so the character pointer and container ids keep their
        // defaults. The entry still counts towards the next playerId.
        senders[kStranger].known = true;
    }

    // A player with a character at the position, a 10-slot inventory and a hotbar.
    void join(std::uint64_t userId, const btVector3& position)
    {
        // The entry exists before its size is read below, so ids start at 1: Alice 1, Bob 2, kFar
        // 3. The stranger takes the fourth entry, and a player joined after construction gets 5.
        RequestSender& sender = senders[userId];
        sender.known = true;
        sender.playerId = static_cast<std::int32_t>(senders.size());
        sender.character = s.registry->createCharacter(s.worlds->getSessionWorld()->getWorldId(), userId, "", position);
        sender.inventoryId = containers.createContainer(10, 256)->getId();
        sender.hotbarId = containers.createContainer(10, 256)->getId();
    }
    // Meant for joined users: operator[] adds a default entry for any other id, which the
    // handler's lookup would then find.
    std::shared_ptr<Container2> inventoryOf(std::uint64_t userId) { return containers.getContainer(senders[userId].inventoryId); }
    std::int32_t itemsOf(std::uint64_t userId, const Uuid& uuid)
    {
        ItemData item;
        item.uuid = uuid;
        return inventoryOf(userId)->countItem(item);
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the items
    // missing.
    void give(std::uint64_t userId, const Uuid& uuid, std::int32_t count)
    {
        ItemData item;
        item.uuid = uuid;
        ASSERT_TRUE(containers.beginTransaction());
        containers.addItem(inventoryOf(userId), item, count, true);
        ASSERT_TRUE(containers.endTransaction());
    }

    // Adds single items until the inventory takes no more.
    void fill(std::uint64_t userId, const Uuid& uuid)
    {
        ItemData item;
        item.uuid = uuid;
        // Each item has its own transaction, so the first one that fails to end marks the full
        // inventory. The bound turns an inventory that never refuses into a failure instead of an
        // endless loop.
        for (int i = 0; i < 100000; ++i) {
            ASSERT_TRUE(containers.beginTransaction());
            containers.addItem(inventoryOf(userId), item, 1, true);
            if (!containers.endTransaction()) return;
        }
        FAIL() << "the inventory never filled";
    }

    // The tests use target type 2 with id 0 for the terrain, 4 with a body id and 5 with a lift
    // id. Position and size are in grid cells, and the axes leave the shape unrotated.
    static BuildRecord block(std::uint8_t targetType, std::int32_t targetId, const Vec3i& position,
                             const Vec3i& size = {1, 1, 1}, const Uuid& uuid = kBlock)
    {
        BuildRecord r;
        r.targetType = targetType;
        r.targetId = targetId;
        r.shapeUuid = uuid;
        r.position = {position.x, position.y, position.z};
        r.xAxis = {1, 0, 0};
        r.zAxis = {0, 0, 1};
        r.blockSize = {size.x, size.y, size.z};
        return r;
    }
    static BuildRecord part(const Uuid& uuid, std::int32_t bodyId, const Vec3i& position)
    {
        BuildRecord r = block(4, bodyId, position, {1, 1, 1}, uuid);
        r.blockSize = {0, 0, 0};  // parts ignore it
        return r;
    }

    // One frame of the session: proxies follow their bodies, removals happen.
    void frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            s.registry->synchronizedUpdate(kPhysicsTickSeconds);
            s.runFrames(1);
        }
    }

    std::vector<std::shared_ptr<RigidBody>> bodies() const { return s.liveBodies(); }
    std::vector<std::shared_ptr<ChildShape>> shapesOf(const RigidBody& body) const { return body.getShapes(); }
    // Counts cells because adjacent equal blocks may merge into one shape, which makes the number
    // of shapes unreliable. Parts count with their box: a beam of 3 with two 1x1x1 parts gives 5.
    std::int32_t cellsOf(const RigidBody& body) const
    {
        std::int32_t cells = 0;
        for (const auto& shape : body.getShapes()) {
            const Vec3i size = shape->getCellBox().size;
            cells += std::abs(size.x * size.y * size.z);
        }
        return cells;
    }
    // The one live child shape of the uuid, or empty.
    std::shared_ptr<ChildShape> findShape(const Uuid& uuid) const
    {
        // The search does not stop at a match, so with several shapes of the uuid the last one
        // visited is returned.
        std::shared_ptr<ChildShape> found;
        for (const auto& body : bodies()) {
            for (const auto& shape : body->getShapes()) {
                if (shape->getShape()->getUuid() == uuid) found = shape;
            }
        }
        return found;
    }
    int soundCount(const std::string& name) const
    {
        int n = 0;
        for (const Sound& sound : sounds) n += sound.name == name;
        return n;
    }

    // Members are destroyed in reverse order: the handler goes before the registry, shapes,
    // containers and senders it refers to. Keep it declared after them.
    registrytest::ServerSession s;
    ShapeManager shapes{shapetest::fixture("minimal")};
    ContainerManager2 containers;
    std::map<std::uint64_t, RequestSender> senders;
    std::unique_ptr<ClientCommunication> requests;
    std::vector<Sound> sounds;
    std::vector<std::string> effects;
    std::vector<BlockDestructionRequest> blockDestructions;
    std::vector<ShapeDestructionRequest> shapeDestructions;
};

}  // namespace requesttest
