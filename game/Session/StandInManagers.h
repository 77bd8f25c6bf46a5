#pragma once
// The play session's managers until their subsystems exist. Each keeps the operations the session
// calls and notes its construction, the operations that matter for ordering and its release in
// the SessionJournal.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/Application/GameInfo.h"
#include "game/Session/SessionJournal.h"
#include "game/States/GameState.h"

class World;

class StandInManager {
public:
    explicit StandInManager(std::string name) : m_name(std::move(name)) { SessionJournal::note("create " + m_name); }
    virtual ~StandInManager() { SessionJournal::note("release " + m_name); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

protected:
    void note(const char* operation) const { SessionJournal::note(m_name + "::" + operation); }

private:
    std::string m_name;
};

// The journal names a stand-in after the manager it stands in for.
#define VORLIX_STAND_IN(Name) StandIn##Name() : StandInManager(#Name) {}

class StandInTransformManager : public StandInManager {
public:
    VORLIX_STAND_IN(TransformManager)
};

class StandInHarvestableManager : public StandInManager {
public:
    VORLIX_STAND_IN(HarvestableManager)
};

class StandInClient2ServerEvents : public StandInManager {
public:
    VORLIX_STAND_IN(Client2ServerEvents)
};

class StandInBlobDataUuidManager : public StandInManager {
public:
    VORLIX_STAND_IN(BlobDataUuidManager)
};

class StandInAreaTriggerManager : public StandInManager {
public:
    VORLIX_STAND_IN(AreaTriggerManager)
};

class StandInChatCommands : public StandInManager {
public:
    VORLIX_STAND_IN(ChatCommands)
    void registerBuiltInCommands() {}
};

class StandInInventoryItemDescriptions : public StandInManager {
public:
    VORLIX_STAND_IN(InventoryItemDescriptions)
    void load() {}
};

class StandInRequestManager : public StandInManager {
public:
    VORLIX_STAND_IN(RequestManager)
    void bindEffects() {}
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
};

class StandInContainerManager2 : public StandInManager {
public:
    VORLIX_STAND_IN(ContainerManager2)
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void ensureOwnContainer() { m_bOwnContainer = true; }
    bool m_bOwnContainer = false;
};

// Interactable controllers and joints as the simulation step sees them.
class StandInController {
public:
    std::atomic<std::uint32_t> m_uTickUpdates{0};
    std::atomic<std::uint32_t> m_uBetweenTickUpdates{0};
};

class StandInGameObjectManager : public StandInManager {
public:
    VORLIX_STAND_IN(GameObjectManager)
    void cleanup() { note("cleanup"); }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void synchronizedUpdate(float dt) { note("synchronizedUpdate"); }
    void synchronize(float dt, std::uint32_t ticks) { note("synchronize"); }
    void preRender(float dt) {}
    void dropLocalObjects() { note("dropLocalObjects"); }
    void removeWorldObjects(std::uint16_t worldId) { note("removeWorldObjects"); }
    void rebuildNameTags() {}
    StandInController m_controller;
    std::atomic<std::uint32_t> m_uJointBetweenTickUpdates{0};
};

class StandInProjectileManager : public StandInManager {
public:
    VORLIX_STAND_IN(ProjectileManager)
    void loadDefinitionFile(const std::string& path) { m_loadedFiles.push_back(path); }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void advanceTick(std::uint32_t tick) {}
    void preRender(float dt) {}
    void clear() { note("clear"); }
    std::vector<std::string> m_loadedFiles;
};

class StandInToolManager : public StandInManager {
public:
    VORLIX_STAND_IN(ToolManager)
    void loadToolDatabase() {}
    void cleanup() { note("cleanup"); }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void synchronizedUpdate(float dt) { note("synchronizedUpdate"); }
    void update(float dt) {}
    void synchronize(float dt) {}
};

class StandInClientUnitManager : public StandInManager {
public:
    VORLIX_STAND_IN(ClientUnitManager)
    void initialize() {}
    void cleanup() { note("cleanup"); }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void update(float dt) {}
    void synchronize() {}
};

class StandInPlayerManager : public StandInManager {
public:
    VORLIX_STAND_IN(PlayerManager)
    void loadPlayer() {}
    bool hasPlayer(std::uint64_t userId) const { return m_players.count(userId) != 0; }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void clear() { note("clear"); }
    std::set<std::uint64_t> m_players;
};

class StandInMyPlayer : public StandInManager {
public:
    VORLIX_STAND_IN(MyPlayer)
    void initialize() {}
    void cleanup() { note("cleanup"); }
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void synchronizedUpdate(float dt) { note("synchronizedUpdate"); }
    void preRender(float dt) {}
    void update(float dt) {}
    void synchronize(std::uint32_t ticks) {}
    Vec3f characterPosition() const { return {}; }
    Mat4f viewMatrix() const { return {}; }
};

class StandInClientWorld : public StandInManager {
public:
    VORLIX_STAND_IN(ClientWorld)
    void initialize() {}
    // Shows the world (none at session end) and makes it the world manager's current world.
    void init(World* world, const Vec3f& spawn);
    void onGameTick(std::uint32_t ticks) { note("onGameTick"); }
    void preRender(float dt) {}
    void update(float dt) {}
    void cleanup() { note("cleanup"); }
    // (1, 0, 0) without a world.
    Vec3f getWorldVector() const;
    World* m_pWorld = nullptr;
};

class StandInMessageManager : public StandInManager {
public:
    VORLIX_STAND_IN(MessageManager)
    // Hands the broadcasts waiting for local delivery to their receivers, then empties the stream.
    void dispatchBroadcasts() { m_uPendingBroadcastBits = 0; }
    std::uint64_t m_serverId = 0;
    std::uint32_t m_uPendingBroadcastBits = 0;
};

class StandInGuiManager : public StandInManager {
public:
    VORLIX_STAND_IN(GuiManager)
    void initialize() {}
    void cleanup() { note("cleanup"); }
    void synchronizedUpdate(float dt) { note("synchronizedUpdate"); }
    void preRender(float dt) {}
    void synchronize() {}
    void resize(std::int32_t width, std::int32_t height) {}
    bool onKeyEvent(const KeyEvent* event) { return false; }
    bool onMouseButtonEvent(const MouseButtonEvent* event) { return false; }
    void addChatMessage(const std::string& sender, const std::string& colour, const std::string& text) { m_chat.push_back(text); }
    void showWelcomeWindow(bool visible) { m_bWelcomeVisible = visible; }
    bool m_bWindowOpen = false;
    bool m_bWelcomeVisible = false;
    std::vector<std::string> m_chat;
};

class StandInLuaManager : public StandInManager {
public:
    VORLIX_STAND_IN(LuaManager)
    void initialize(bool server) { m_bServer = server; }
    void update() {}
    void fixedUpdate() {}
    void clientUpdate(float dt) {}
    bool m_bServer = false;
};

class StandInScriptDataManager : public StandInManager {
public:
    VORLIX_STAND_IN(ScriptDataManager)
    bool hasBlob(std::uint64_t key) const { return m_keys.count(key) != 0; }
    void synchronize() {}
    std::set<std::uint64_t> m_keys;
};

class StandInGenericDataManager : public StandInManager {
public:
    VORLIX_STAND_IN(GenericDataManager)
    bool hasKey(std::uint64_t key) const { return m_keys.count(key) != 0; }
    void synchronize() {}
    std::set<std::uint64_t> m_keys;
};

class StandInParticleSystemManager : public StandInManager {
public:
    VORLIX_STAND_IN(ParticleSystemManager)
    void attachRenderer() {}
    void initialize() {}
    void loadResources() { m_bResourcesLoaded = true; }
    void setViewMatrix(const Mat4f& view) {}
    void preRender(const Vec3f& direction, float dt) {}
    void synchronize() {}
    void cleanup() { note("cleanup"); }
    bool m_bResourcesLoaded = false;
};

class StandInEffectManager : public StandInManager {
public:
    VORLIX_STAND_IN(EffectManager)
    void initialize() {}
    void preRender(float dt) {}
    void synchronize() {}
    std::atomic<bool> m_bParticlesEnabled{true};
};

#undef VORLIX_STAND_IN
