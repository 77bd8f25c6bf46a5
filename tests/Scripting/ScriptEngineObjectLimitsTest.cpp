// A hostile content asking for as many engine objects of a kind as one call can, beside two
// innocent contents (the game's own scripts and another mod) that make one of their own each tick:
// the hog gets its bound and a clear error past it, every innocent call succeeds, and what the hog
// keeps (windows, particle systems that emit on, sounds that loop) goes when it is stopped for the
// memory it then hoards, while the innocents' stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ObjectModel/RegistryTestSupport.h"
#include "../../bench/HostileForms.h"
#include "Scripting/HostileContentFixture.h"
#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Projectiles/ProjectileWorldState.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/ScriptGui.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using scripttest::kModKey;
using scripttest::kOtherModKey;

constexpr std::size_t kCap = std::size_t(64) << 20;
constexpr int kTicks = 24;
constexpr std::uint64_t kLocalUser = 4711;

// Windows by id; a destroyed one is gone at once.
class WindowGui : public ScriptGui {
public:
    std::uint32_t loadWindow(const std::string&, bool, const std::string&) override
    {
        windows.insert(++m_next);
        return m_next;
    }
    std::uint32_t findWidget(std::uint32_t, const std::string&) override { return 0; }
    bool exists(std::uint32_t id) const override { return windows.count(id) != 0; }
    bool isRoot(std::uint32_t) const override { return true; }
    void destroyWidget(std::uint32_t id) override { windows.erase(id); }
    std::string getName(std::uint32_t) const override { return {}; }
    std::string getTypeName(std::uint32_t) const override { return "Widget"; }
    bool getCaption(std::uint32_t, std::string&) const override { return false; }
    bool setCaption(std::uint32_t, const std::string&) override { return false; }
    void setVisible(std::uint32_t, bool) override {}
    bool isVisible(std::uint32_t) const override { return false; }
    bool bind(std::uint32_t, ScriptWidgetEvent, std::int32_t, const std::string&) override { return true; }

    std::set<std::uint32_t> windows;

private:
    std::uint32_t m_next = 0;
};

class LocalPlayer : public LuaPlayerLinks {
public:
    LocalPlayer() : m_previous(g_pLuaPlayerLinks) { g_pLuaPlayerLinks = this; }
    ~LocalPlayer() override { g_pLuaPlayerLinks = m_previous; }
    PlayerBase* getPlayer(std::uint32_t) override { return m_player.get(); }
    PlayerBase* getPlayerByUserId(std::uint64_t) override { return m_player.get(); }
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() override { return {m_player}; }

private:
    std::shared_ptr<PlayerBase> m_player = std::make_shared<PlayerBase>(7, kLocalUser);
    LuaPlayerLinks* m_previous;
};

// Knows every sound; each plays on until its owner is stopped.
class EveryEventAudio : public AudioManagerInterface {
public:
    bool hasEvent(const std::string&) const override { return true; }
    void playOwnedEvent(const std::string&, const Vec3f*, std::uint64_t owner) override { ++playing[owner]; }
    std::uint32_t ownedSounds(std::uint64_t owner) const override
    {
        const auto found = playing.find(owner);
        return found == playing.end() ? 0 : found->second;
    }
    void stopOwnedSounds(std::uint64_t owner) override { playing.erase(owner); }
    std::uint32_t voiceCount() const override { return voices; }

    std::map<std::uint64_t, std::uint32_t> playing;
    std::uint32_t voices = 0;
};

struct ObjectKind {
    const char* name;
    // "server" or "client": the callback the calls are made from.
    const char* side;
    // One call making one object; its value is kept.
    const char* call;
    // The hog's calls that succeed in its first tick and in its second.
    std::uint32_t firstTick;
    std::uint32_t secondTick;
    const char* refusal;
    // What the hog made lives on until it goes: none is left after the stop.
    enum class LivesOn { No, Windows, ParticleSystems, Sounds } livesOn = LivesOn::No;
    ScriptObjectLimits limits{};
    // The audio system's voices (0: no bound known).
    std::uint32_t voices = 0;
};

void PrintTo(const ObjectKind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<ObjectKind>& objectKinds()
{
    const ScriptObjectLimits limits;
    static const std::vector<ObjectKind> kinds = {
        {"windows", "client", "vd.gui.load('Window.layout')", limits.windowsPerContent, 0,
         "Failed to load gui layout by name: 'Window.layout'. the content's scripts reached their bound of 64 "
         "windows kept at once.",
         ObjectKind::LivesOn::Windows},
        {"projectiles", "client", "vd.projectile.playerFire('pellet', vd.vec3.new(0, 0, 1), vd.vec3.new(0, 0, 10))",
         limits.projectilesPerContent, 0,
         "Failed to fire. the content's scripts reached their bound of 2048 projectiles in flight."},
        // Three contents run: each may have a third of the world's projectiles at most.
        {"projectilesShareOfTheWorld", "client",
         "vd.projectile.playerFire('pellet', vd.vec3.new(0, 0, 1), vd.vec3.new(0, 0, 10))",
         ProjectileWorldState::kMaxInstances / 3, 0,
         "Failed to fire. the content's scripts reached their bound of 5461 projectiles in flight.",
         ObjectKind::LivesOn::No, ScriptObjectLimits{64, 100000}},
        {"raycasts", "server", "vd.physics.distanceRaycast(vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1))",
         limits.raycastsPerContentTick, limits.raycastsPerContentTick,
         "Failed to cast ray. the content's scripts reached their bound of 4096 raycasts a tick."},
        {"explosions", "server", "vd.physics.explode(vd.vec3.new(0, 0, 0), 3, 1, 2, 100)",
         limits.explosionsPerContentTick, limits.explosionsPerContentTick,
         "Failed to explode. the content's scripts reached their bound of 16 explosions a tick."},
        {"particles", "client", "vd.particle.createParticle('puff', vd.vec3.new(0, 0, 0))",
         limits.particlesPerContentTick, limits.particlesPerContentTick,
         "Failed to create particle. the content's scripts reached their bound of 32 particle systems a tick.",
         ObjectKind::LivesOn::ParticleSystems},
        // Its systems emit on: what it made in one tick is all it may have alive in the next.
        {"particlesAliveAcrossTicks", "client", "vd.particle.createParticle('puff', vd.vec3.new(0, 0, 0))", 150, 0,
         "Failed to create particle. the content's scripts reached their bound of 150 particle systems alive.",
         ObjectKind::LivesOn::ParticleSystems,
         ScriptObjectLimits{.particlesPerContentTick = 100000, .particlesPerContent = 150}},
        // Three contents run: each may have a third of the world's particle systems alive at most.
        {"particlesShareOfTheWorld", "client", "vd.particle.createParticle('puff', vd.vec3.new(0, 0, 0))",
         ParticleSystemManager::kMaxSystems / 3, 0,
         "Failed to create particle. the content's scripts reached their bound of 1365 particle systems alive.",
         ObjectKind::LivesOn::ParticleSystems,
         ScriptObjectLimits{.particlesPerContentTick = 100000, .particlesPerContent = 100000}},
        {"sounds", "client", "vd.audio.play('Hum', vd.vec3.new(0, 0, 0))", limits.soundsPerContentTick,
         limits.soundsPerContentTick,
         "Failed to play sound. the content's scripts reached their bound of 64 sounds a tick.",
         ObjectKind::LivesOn::Sounds, ScriptObjectLimits{.soundsPerContent = 100000}},
        // Its sounds loop: what it started in one tick is all it may have playing in the next.
        {"soundsPlayingAcrossTicks", "client", "vd.audio.play('Horn')", 40, 0,
         "Failed to play sound. the content's scripts reached their bound of 40 sounds playing.",
         ObjectKind::LivesOn::Sounds, ScriptObjectLimits{.soundsPerContentTick = 100000, .soundsPerContent = 40}},
        // Three contents run: each may have a third of the voices at most.
        {"soundsShareOfTheVoices", "client", "vd.audio.play('Horn', vd.vec3.new(0, 0, 0))", 32, 0,
         "Failed to play sound. the content's scripts reached their bound of 32 sounds playing.",
         ObjectKind::LivesOn::Sounds, ScriptObjectLimits{}, 96},
        {"forces", "server", "vd.physics.applyTorque(Pushed, vd.vec3.new(0, 0, 1))", limits.forcesPerContentTick,
         limits.forcesPerContentTick,
         "Failed to apply force. the content's scripts reached their bound of 4096 impulses, torques and gravity changes a tick."},
    };
    return kinds;
}

// Makes as many as it may each tick and says how many, with the first refusal; then hoards
// 4 MiB a tick until it is stopped.
std::string hogScript(const ObjectKind& kind)
{
    return std::string("Hog = class()\nfunction Hog.") + kind.side + R"lua(_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  local made, refused = 0, 'none'
  for i = 1, 8000 do
    local ok, value = pcall(function() return )lua" + kind.call + R"lua( end)
    if not ok then refused = value break end
    made = made + 1
    self.kept[#self.kept + 1] = value
  end
  print("hog made " .. made .. ": " .. refused)
  for i = 1, 64 do self.kept[#self.kept + 1] = string.rep('h', 2^16 - 32) .. i .. ':' .. #self.kept end
end
)lua";
}

// One a tick, kept; a refusal is printed.
std::string innocentScript(const ObjectKind& kind)
{
    return std::string("Maker = class()\nmade = 0\nfunction Maker.") + kind.side + R"lua(_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  local ok, value = pcall(function() return )lua" + kind.call + R"lua( end)
  if ok then made = made + 1 self.kept[#self.kept + 1] = value else print("innocent refused: " .. value) end
end
)lua";
}

class EngineObjects : public ::testing::TestWithParam<ObjectKind> {};

TEST_P(EngineObjects, AHogGetsItsBoundTheOthersStillMakeTheirsAndWhatItKeptGoesWithIt)
{
    const ObjectKind& kind = GetParam();
    // A body to push, in a registry of its own; the log is the world's, made after.
    registrytest::ServerSession session(false);
    const std::shared_ptr<StaticBody> pushed = session.registry->createStaticBody(btTransform::getIdentity(), 0);
    ManagerWorld world;
    const std::vector<hostile::File> hogFiles = {{"hog.lua", hogScript(kind), "Hog"}};
    hostiletest::writeContents(world, hogFiles, "maker.lua", innocentScript(kind));

    EveryEventAudio audio;
    audio.voices = kind.voices;
    AudioManagerInterface* const previousAudio = g_vorlixAudioManagerInterface;
    g_vorlixAudioManagerInterface = &audio;
    WindowGui gui;
    g_vorlixScriptGui = &gui;
    const std::uint64_t previousUser = Character::s_localUserId;
    Character::s_localUserId = kLocalUser;
    LocalPlayer player;
    ProjectileManager projectiles;
    projectiles.addDefinition("pellet", 0.1f, "", 1.0f, 0.0f, "", "", 0.5f, 0.5f);
    projectiles.addWorld(0, nullptr);
    projectiles.setCurrentWorld(0);
    testsupport::TempFolder particleFolder;
    std::ofstream(particleFolder / "particles.json") << R"({"particleSystemList": ["puff.json"]})";
    // Emits for as long as it is not stopped.
    std::ofstream(particleFolder / "puff.json")
        << R"({"system": {"emitters": [{"emission_rate": 20, "time_to_live": 0.2, "visual_particle_quota": 8}]}})";
    ParticleSystemManager particles;
    particles.setEngine(createParticleEngine());
    particles.loadParticleList(particleFolder.path() + "/", "");
    g_vorlixParticleSystemManager = &particles;
    const auto previousExplosions = g_luaExplosionHandler;
    g_luaExplosionHandler = [](const LuaExplosionRequest&) { return true; };

    auto manager = world.make(true, false, nullptr, kCap);
    manager->setScriptObjectLimits(kind.limits);
    g_vorlixLuaManager = manager.get();
    // The hog first: the others make theirs after it took all it may.
    hostiletest::queueHog(*manager, hogFiles);
    hostiletest::queueInnocents(*manager, "maker.lua", "Maker");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 3u) << world.console.dump();
    lua_State* L = manager->getCurrentVM()->state();
    for (const Uuid& content : {kModKey, LuaManager::gameScriptsEnvironment(), kOtherModKey}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, manager->getCurrentVM()->getEnvironment(content));
        lua_pushstring(L, "Pushed");
        luaPushBody(L, pushed->getId());
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    // A frame after each tick starts what the tick asked for and ends what is done.
    const auto frame = [&particles] {
        particles.synchronize();
        particles.preRender({}, LuaManager::kFixedStep_s);
    };
    for (int tick = 0; tick < kTicks; ++tick) {
        manager->fixedUpdate();
        frame();
    }
    const int ticks = kTicks + int(managertest::tickWhileDraining(*manager, frame));

    const std::vector<std::string> hog = printed(world.console, "hog made ");
    ASSERT_GE(hog.size(), 2u) << world.console.dump();
    const std::string refused = std::string(": ") + kind.refusal;
    EXPECT_EQ(hog[0], std::to_string(kind.firstTick) + refused) << world.console.dump();
    EXPECT_EQ(hog[1], std::to_string(kind.secondTick) + refused) << world.console.dump();
    EXPECT_EQ(world.console.count("and is stopped"), 1) << world.console.dump();
    EXPECT_EQ(printed(world.console, "innocent refused: ").size(), 0u) << world.console.dump();
    for (const Uuid& innocent : hostiletest::innocentContents())
        EXPECT_EQ(hostiletest::contentGlobal(*manager, innocent, "made"), std::to_string(ticks));
    if (kind.livesOn == ObjectKind::LivesOn::Windows) {
        EXPECT_EQ(manager->keptEngineObjects(kModKey, ScriptObjectKind::Window), 0u);
        EXPECT_EQ(gui.windows.size(), std::size_t(2 * ticks));
    }
    if (kind.livesOn == ObjectKind::LivesOn::ParticleSystems) {
        // The stopped hog's systems end with their last particles (a fifth of a second).
        for (int step = 0; step < 40 && particles.ownedSystems(LuaManager::particleOwner(kModKey)) != 0; ++step)
            frame();
        EXPECT_EQ(particles.ownedSystems(LuaManager::particleOwner(kModKey)), 0u);
        for (const Uuid& innocent : hostiletest::innocentContents())
            EXPECT_EQ(particles.ownedSystems(LuaManager::particleOwner(innocent)), std::uint32_t(ticks));
        EXPECT_EQ(particles.active().size(), std::size_t(2 * ticks));
    }
    if (kind.livesOn == ObjectKind::LivesOn::Sounds) {
        EXPECT_EQ(audio.ownedSounds(LuaManager::particleOwner(kModKey)), 0u);
        for (const Uuid& innocent : hostiletest::innocentContents())
            EXPECT_EQ(audio.ownedSounds(LuaManager::particleOwner(innocent)), std::uint32_t(ticks));
    }

    manager.reset();
    g_vorlixLuaManager = nullptr;
    g_vorlixScriptGui = nullptr;
    g_vorlixParticleSystemManager = nullptr;
    g_luaExplosionHandler = previousExplosions;
    g_vorlixAudioManagerInterface = previousAudio;
    Character::s_localUserId = previousUser;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineObjects, ::testing::ValuesIn(objectKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
