#pragma once
// The session objects the older script API reads and changes, as plain records. The older API is
// carried code that no program of ours runs inside a play session, so it works over this small
// object store of its own: a host that runs it fills the store, and scripts see only what is in it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

class LegacyProjectileSystem;

struct LegacyCharacter {
    std::int32_t id = 0;
    // The movement controller's gravity value and the number a fire path copies from it.
    float gravity = 0.0f;
    float movementValue = 0.0f;
};

struct LegacyClient {
    std::uint64_t steamId = 0;
    std::string color;
};

struct LegacyShapeData {
    Uuid shapeUuid;
    std::uint32_t color = 0xFFFFFFFFu;
    float mass = 0.0f;
};

struct LegacyChildShape {
    std::int32_t id = 0;
    std::array<std::int32_t, 3> gridPosition{};
    std::array<std::int32_t, 3> xAxis{1, 0, 0};
    std::array<std::int32_t, 3> zAxis{0, 0, 1};
    std::int32_t bodyId = -1;        // -1: no parent body
    std::int32_t controllerId = -1;  // -1: hosts no controller
    LegacyShapeData data;
    // Bumped by every change a script makes, so the host replicates and saves it.
    int changeCount = 0;
};

// Rotation (x, y, z, w) and translation of a world transform.
struct LegacyTransform {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> translation{};
};

struct LegacyBody {
    std::int32_t id = 0;
    float mass = 0.0f;
    LegacyTransform world;
    std::vector<std::int32_t> shapeIds;
    // Bodies joined to this one directly.
    std::vector<std::int32_t> jointedBodies;
};

struct LegacyController {
    std::int32_t id = 0;
    std::int32_t type = 0;  // interactable type number; 20 is the scripted controller
    bool active = false;
    float power = 0.0f;
    std::uint32_t colorNormal = 0xFFFFFFFFu;
    std::uint32_t colorHighlight = 0xFFFFFFFFu;
    std::int32_t maxParentCount = 0;
    std::int32_t maxChildCount = 0;
    std::uint32_t connectionFlagsOut = 0;
    std::uint32_t connectionFlagsIn = 0;
    std::vector<std::int32_t> parents;
    std::vector<std::int32_t> children;
    std::int32_t hostShapeId = -1;  // -1: hosted by a joint
    std::int32_t hostBodyId = -1;
    std::string interactText[2];
    int changeCount = 0;
};

struct LegacyShapeEntry {
    std::string material;
    std::uint32_t defaultColor = 0;
};

struct LegacyChatRecord {
    std::uint64_t recipient = 0;  // 0: everyone
    std::string first;
    std::string second;
};

// Connection-edit request flags: 0x1 the target is a controller, 0x2 a joint, 0x10 connect,
// 0x20 disconnect.
struct LegacyConnectionEdit {
    std::uint32_t flags = 0;
    std::int32_t source = 0;
    std::int32_t target = 0;
};

// The server's view of the connected players and the queues scripts add to.
struct LegacyClientCommunication {
    std::map<std::uint64_t, std::shared_ptr<LegacyClient>> clients;
    std::vector<LegacyChatRecord> chatQueue;
    std::vector<std::uint64_t> kickQueue;
    std::vector<LegacyConnectionEdit> connectionEdits;

    std::shared_ptr<LegacyClient> findClient(std::uint64_t steamId) const;
};

struct BlobDataKey {
    std::uint32_t id = 0;
    std::uint16_t worldId = 0;
    std::uint8_t channel = 0;
};

struct LegacyBlob {
    BlobDataKey key;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> data;
};

// A registered player: its 16-bit object id and its character's id.
struct LegacyPlayer {
    std::uint16_t objectId = 0;
    std::int32_t characterId = 0;
};

class LegacySession {
public:
    bool isServer = true;

    std::map<std::int32_t, LegacyCharacter> characters;
    std::map<std::int32_t, LegacyChildShape> shapes;
    std::map<std::int32_t, LegacyBody> bodies;
    // Physics proxies by body id; a body may have none.
    std::map<std::int32_t, LegacyTransform> bodyProxies;
    std::map<std::int32_t, LegacyController> controllers;
    std::set<std::int32_t> worlds;
    std::int32_t currentTick = 0;
    std::map<std::uint64_t, LegacyPlayer> players;

    std::map<Uuid, LegacyShapeEntry> shapeDatabase;
    std::set<Uuid> tools;

    LegacyClientCommunication clientCommunication;

    // Client side: the averaged tick offset to the server.
    std::int32_t tickOffset = 0;

    // The blob data managers: what they were handed, and the result they give (0 on success).
    int blobResult = 0;
    std::vector<LegacyBlob> sentToServer;
    std::vector<LegacyBlob> storedBlobs;

    LegacyProjectileSystem* projectiles = nullptr;

    // 1 for a registered tool, 100 for a block of the shape database, 1 otherwise.
    std::int32_t getMaxStackSize(const Uuid& uuid) const;
    // Every body connected to the start body through joints, the start body included, once each.
    void visitJointGraph(std::int32_t bodyId, const std::function<void(const LegacyBody&)>& visit) const;
    // Applies a connection-edit request at once; whether it changed anything.
    bool applyConnectionEdit(const LegacyConnectionEdit& edit);

    const LegacyChildShape* findShape(std::int32_t id) const;
    LegacyChildShape* findShape(std::int32_t id);
    const LegacyBody* findBody(std::int32_t id) const;
    LegacyController* findController(std::int32_t id);
    LegacyCharacter* findCharacter(std::int32_t id);
};
