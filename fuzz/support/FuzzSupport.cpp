/*
 * Builds the process-wide state the fuzz targets run on and the pieces each input makes afresh.
 * Folders, shapes and the world are function-local statics, so the first call pays for them and
 * later inputs reuse them; setUpWorld relies on setUpFolders, which relies on scratchFolder. For
 * request targets, joinedSenders comes first, requestServices wraps its map for the handler, and
 * startRequestServer then joins the same two users through ordinary packets. Set-up failures abort
 * instead of returning an error.
 */
#include "support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/World/WorldManager.h"

namespace fuzzsupport {

namespace {

struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the name of the folder really created.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code overload keeps the destructor from throwing. remove_all deletes symbolic
        // links without following them, so the source data linked in by setUpFolders stays
        // untouched.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

}  // namespace

const std::string& scratchFolder()
{
    static ScratchFolder folder;
    return folder.path;
}

void writeFileOrDie(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the buffer, so the check below catches a failed last write as well as a
    // failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        std::abort();
    }
}

void setUpFolders()
{
    static std::unique_ptr<DirectoryManager> manager;
    // A set manager means an earlier call got through initialize, because failure there aborts.
    if (manager) return;
    const std::string& scratch = scratchFolder();
    // The game folder holds links to the source tree's data folders, as the build's game folder
    // does, so "$GAME_DATA" reads the real data.
    const std::string game = scratch + "/Game";
    std::filesystem::create_directories(game);
    std::error_code error;
    std::filesystem::create_directory_symlink(std::string(VORLIX_DATA_DIR) + "/Data", game + "/Data", error);
    std::filesystem::create_directory_symlink(std::string(VORLIX_DATA_DIR) + "/Survival", game + "/Survival", error);

    DirectoryManager::Environment environment;
    environment.roamingFolder = scratch + "/Roaming";
    environment.localFolder = scratch + "/Local";
    environment.gameFolder = game;
    environment.screenshotsFolder = scratch + "/Screenshots";
    manager = std::make_unique<DirectoryManager>(environment);
    if (manager->initialize() != 0) {
        std::fprintf(stderr, "Folder set-up failed below %s\n", scratch.c_str());
        std::abort();
    }
}

WorldManager& setUpWorld()
{
    // Members are destroyed in reverse order, so the worlds go before the shapes and the uuid map
    // they were created after.
    struct Session {
        UuidNetworkMap uuids;
        ShapeManager shapes;
        WorldManager worlds{4096};
        Session()
        {
            shapes.loadShapeSets();
            worlds.createWorld(true, 1, 7, "");
        }
    };
    // Has to run before the session is built, since loading the shape sets needs the folders. It
    // also makes the session the later static, destroyed before the scratch folder.
    setUpFolders();
    static Session s;
    return s.worlds;
}

void readAndRewriteScriptValues(lua_State* L, const std::uint8_t* data, std::size_t size)
{
    BitStream stream(data, size);
    const int pushed = LuaObjectSerializer::Deserialize(L, stream);
    // The count can equal the stack top only if the stack was empty on entry; the loop below also
    // relies on this, taking the values to be at 1 to pushed.
    if (pushed != lua_gettop(L))
        std::abort();
    for (int i = 1; i <= pushed; ++i) {
        BitStream out;
        LuaObjectSerializer::Serialize(L, out, i);
    }
    lua_settop(L, 0);
    // Collects a little garbage per input, as the same Lua state serves the whole process.
    lua_gc(L, LUA_GCSTEP, 0);
}

FuzzServer::FuzzServer() { m_sendInterface = std::make_shared<NullSend>(); }

void feed(FuzzServer& server, std::uint64_t user, const BitStream& packet)
{
    server.handlePacket(user, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()));
}

void join(FuzzServer& server, std::uint64_t user, const std::vector<std::uint32_t>& checksums)
{
    BitStream request;
    request.write(std::uint8_t(ID_C_JOIN_REQUEST));
    feed(server, user, request);
    BitStream sums;
    sums.write(std::uint8_t(ID_C_CHECKSUMS));
    writeChecksums(sums, checksums);
    feed(server, user, sums);
    BitStream character;
    character.write(std::uint8_t(ID_C_CHARACTER_DATA));
    writeCharacterData(character, {"Fuzz", "{}"});
    feed(server, user, character);
}

// The tick state is set before the registry and physics run. tickNumber goes on counting across
// calls, so three frames raise it by three until a target resets the state.
void runFrame(GOMBase& registry, PhysicsBase& physics)
{
    g_physicsTickState.ticksThisFrame = 1;
    g_physicsTickState.tickNumber += 1;
    g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
    registry.synchronizedUpdate(kPhysicsTickSeconds);
    registry.onGameTick(1);
    physics.execute(kPhysicsTickSeconds);
    physics.updateInterpolation();
    registry.synchronize(kPhysicsTickSeconds, 1);
}

const SessionDescription& inventorySession()
{
    // Static, so the address startRequestServer passes to the server stays valid between inputs.
    static const SessionDescription description = [] {
        SessionDescription d;
        d.saveVersion = 22;
        d.gameMode = 14;
        return d;
    }();
    return description;
}

void startRequestServer(FuzzServer& server, const SessionDescription& description, ServerRequestHandler* handler)
{
    server.setSessionDescription(&description);
    // Host and handler are in place before the joins, so both users enter a fully configured
    // server.
    server.setHostUserId(1);
    server.setRequestHandler(handler);
    join(server, 2, {});
    join(server, 3, {});
}

Uuid firstBlock()
{
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
        if (g_vorlixShapeManager->isBlock(uuid)) return uuid;
    // Without a match the caller gets a default Uuid, not an error.
    return Uuid();
}

Uuid firstPlainPart()
{
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
        if (!g_vorlixShapeManager->isBlock(uuid) && g_vorlixShapeManager->getTypeFromFlags(uuid) == 0) return uuid;
    return Uuid();
}

std::vector<Uuid> wiredPartsForUserThree()
{
    // Order matters: writeControllerActions uses the first entry as the beam and builds the other
    // four on it, so its controller id 3 means the fourth entry here.
    return {firstBlock(), uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417"), uuidFromString("b37daf43-7ac4-468b-8287-cae57dc3666c"),
            uuidFromString("927a9993-0685-4c0f-ba2b-15b9ef63c687"), uuidFromString("f752a20e-160c-4742-9e43-7920fc44db04")};
}

std::map<std::uint64_t, RequestSender> joinedSenders(GOMBase& registry, World& world, ContainerManager2* containers,
                                                     const btVector3& user3At)
{
    std::map<std::uint64_t, RequestSender> senders;
    // User 2 goes first, so its character is created first; the seeds count on that, naming it
    // character 1 and user 3's character 2.
    for (std::uint64_t user : {2u, 3u}) {
        RequestSender& sender = senders[user];
        sender.known = true;
        sender.playerId = static_cast<std::int32_t>(user);
        sender.character = registry.createCharacter(world.getWorldId(), user, "", user == 2 ? btVector3(-2.0f, -2.0f, 2.0f) : user3At);
        if (containers != nullptr) {
            sender.inventoryId = containers->createContainer(10, 256)->getId();
            sender.hotbarId = containers->createContainer(10, 256)->getId();
        }
    }
    return senders;
}

std::function<RequestSender(std::uint64_t)> senderLookup(const std::map<std::uint64_t, RequestSender>& senders)
{
    // Captures the map by reference, so later changes to it are seen. Users 0 and 1 have no entry
    // from joinedSenders and get a default sender.
    return [&senders](std::uint64_t user) {
        auto it = senders.find(user);
        return it == senders.end() ? RequestSender{} : it->second;
    };
}

RequestServices requestServices(GOMBase& registry, World& world, const std::map<std::uint64_t, RequestSender>& senders,
                                ContainerManager2* containers)
{
    RequestServices services;
    services.registry = &registry;
    services.shapes = g_vorlixShapeManager;
    services.containers = containers;
    PhysicsBase* physics = world.getPhysicsBase().get();
    // Holds the world by reference and its physics as a raw pointer, so the world must outlive the
    // services. With world id 1, a request for id 2 gets a null pointer.
    services.physicsOf = [&world, physics](std::uint16_t id) { return id == world.getWorldId() ? physics : nullptr; };
    services.senderOf = senderLookup(senders);
    return services;
}

}  // namespace fuzzsupport
