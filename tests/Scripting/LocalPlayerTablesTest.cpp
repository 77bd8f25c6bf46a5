// vd.audio, vd.particle, vd.camera and vd.localPlayer in a client script manager: sounds and
// particles through their managers with the content-name fallback, the camera's values and shake,
// and the local player's rays through a real world that pass its own character.
#include <gtest/gtest.h>

#include <fstream>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"

namespace {

using managertest::textEndsWith;

// Runs client-side Lua calls as text and checks the text they give or what small recording objects
// caught. Those recorders put themselves in global pointers when built and put the earlier
// pointers back when destroyed. SetUp fills the sound names and particle files first, then makes
// the script manager, and last places a character and a wall in a session world. The tests go
// through eval, which also returns a script error as text, so a failing call is compared by the
// end of its message.
const Uuid kModContent = uuidFromString("6c2d3e4f-5061-4728-93a4-b5c6d7e8f9a0");
constexpr std::uint64_t kHere = 5150;

struct PlayedSound {
    std::string name;
    bool positioned = false;
    // Filled only by playEvent3D. playEvent leaves a default value here, so read it only when
    // positioned is true.
    Vec3f position;
};

// Owns the global audio pointer for as long as it lives. Two of these must be destroyed in the
// reverse order of their creation, or the pointer ends up on a dead object.
class SoundLog : public AudioManagerInterface {
public:
    // The earlier pointer is read in the initializer list, before the body overwrites the global.
    SoundLog() : m_previous(g_vorlixAudioManagerInterface) { g_vorlixAudioManagerInterface = this; }
    ~SoundLog() override { g_vorlixAudioManagerInterface = m_previous; }
    void playEvent(const std::string& name) override { played.push_back({name, false, {}}); }
    void playEvent3D(const std::string& name, const Vec3f& position, const Vec3f&, bool) override
    {
        played.push_back({name, true, position});
    }
    std::vector<std::string> getEventNames() const override { return names; }
    // Matches the whole name only. The prefix of a content is unknown here, so the fallback from
    // 'Chirp' to the prefixed name has to happen in the caller.
    bool hasEvent(const std::string& name) const override
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::vector<std::string> names;
    std::vector<PlayedSound> played;

private:
    AudioManagerInterface* m_previous;
};

class CameraLinks : public LuaLocalPlayerLinks {
public:
    CameraLinks() : m_previous(g_pLuaLocalPlayerLinks) { g_pLuaLocalPlayerLinks = this; }
    ~CameraLinks() override { g_pLuaLocalPlayerLinks = m_previous; }
    LuaCameraView getCameraView() const override { return view; }
    btVector3 getRaycastStart() const override { return rayStart; }
    void setCameraShake(float strength) override { shake = strength; }

    LuaCameraView view;
    btVector3 rayStart{0, 0, 0};
    // Lies outside the 0 to 1 that scripts can store, so a value of -1 shows that setCameraShake
    // was not called.
    float shake = -1.0f;

private:
    LuaLocalPlayerLinks* m_previous;
};

// Knows one player at most. With player reset, both lookups give null and the list is empty, which
// the misuse test uses to take the local player away.
class HerePlayers : public LuaPlayerLinks {
public:
    HerePlayers() : m_previous(g_pLuaPlayerLinks) { g_pLuaPlayerLinks = this; }
    ~HerePlayers() override { g_pLuaPlayerLinks = m_previous; }
    // The raw pointer is borrowed from the shared pointer below and is valid only while player
    // holds it.
    PlayerBase* getPlayer(std::uint32_t id) override { return player && player->getId() == id ? player.get() : nullptr; }
    PlayerBase* getPlayerByUserId(std::uint64_t userId) override
    {
        return player && player->getUserId() == userId ? player.get() : nullptr;
    }
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() override
    {
        return player ? std::vector<std::shared_ptr<PlayerBase>>{player} : std::vector<std::shared_ptr<PlayerBase>>{};
    }
    std::shared_ptr<PlayerBase> player;

private:
    LuaPlayerLinks* m_previous;
};

class LocalPlayerTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The local user id is static and outlives the fixture, so the old value is kept for
        // TearDown.
        previousLocalUser = Character::s_localUserId;
        Character::s_localUserId = kHere;
        // The third name is the content's id directly followed by 'Chirp', with no separator. The
        // names must be in place before the manager is made further down, because registering the
        // table copies the list.
        sounds.names = {"Horn", "Beep", kModContent.toString() + "Chirp"};
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before loadParticleList reads it.
        std::ofstream(particleFolder / "particles.json") << R"({"particleSystemList": ["tinted.json"]})";
        std::ofstream(particleFolder / "tinted.json")
            << R"({"system": {"emitters": [{"emission_rate": 20, "time_to_live": 0.2, "params": 2}]}})";
        particles.setEngine(createParticleEngine());
        particles.loadParticleList(particleFolder.path() + "/", "");

        manager = files.make(false);
        L = manager->getCurrentVM()->state();
        // The list was taken when the table was registered.
        sounds.names.push_back("Late");

        const std::uint16_t worldId = session.worlds->getSessionWorld()->getWorldId();
        walker = session.registry->createCharacter(worldId, kHere, "", btVector3(0, 0, 0.72f));
        // A fatal failure in SetUp also keeps the test body from running, so the dereferences of
        // walker here and in the tests never see null.
        ASSERT_TRUE(walker);
        // Player id 3 and user id kHere are separate numbers: the local player is found by the
        // user id, and scripts then read 3 from getId.
        players.player = std::make_shared<PlayerBase>(3, kHere);
        players.player->setCharacterId(walker->getId());
        // A wall whose face is at x = 4.5 (cells 18.. of a quarter unit).
        auto wall = session.registry->createStaticBody(registrytest::at(0, 0, 0), 0);
        // Fills 17 by 9 cells. In quarter units that spans z from -1 to 3.25 and y from -1 to
        // 1.25, so the test rays at y = 0, z = 1 meet the wall well inside its edges.
        for (int z = -4; z <= 12; ++z)
            for (int y = -4; y <= 4; ++y) session.registry->attachShapeToBody(session.block({18, y, z}), wall, true);
        session.runFrames(1);
    }
    // The recorders restore their own globals in their destructors, but this static has no owner
    // and must be put back by hand.
    void TearDown() override { Character::s_localUserId = previousLocalUser; }

    // With asContent the expression runs in the environment of kModContent, otherwise with no
    // environment reference. serverCallback makes the call look as if it came from a host
    // callback. A raised error comes back as text starting with 'error: '.
    std::string eval(const std::string& expression, bool serverCallback = false, bool asContent = false)
    {
        return managertest::evalInCall(*manager, expression, serverCallback,
                                       asContent ? manager->getCurrentVM()->getEnvironment(kModContent) : LUA_NOREF);
    }

    std::uint64_t previousLocalUser = 0;
    // Members are destroyed from the last to the first, so the manager goes before the session,
    // the particles and the recorders declared above it. Keep that order when adding members.
    SoundLog sounds;
    CameraLinks camera;
    HerePlayers players;
    testsupport::TempFolder particleFolder;
    ParticleSystemManager particles;
    managertest::ManagerWorld files;
    registrytest::ServerSession session;
    std::unique_ptr<LuaManager> manager;
    std::shared_ptr<Character> walker;
    lua_State* L = nullptr;
};

TEST_F(LocalPlayerTables, SoundsPlayByTheirOwnOrTheContentsNameAndTheListIsFixedAtStart)
{
    // The length operator binds tighter than concatenation, so this reads 3, then the first two
    // names. A length of 4 would mean that 'Late', added after registration, had slipped in.
    EXPECT_EQ(eval("#vd.audio.soundList .. vd.audio.soundList[1] .. vd.audio.soundList[2] == '3HornBeep'"), "true");
    eval("vd.audio.play('Horn')");
    eval("vd.audio.play('Beep', vd.vec3.new(1, 2, 3))");
    // Known only under the content's prefix: the content's scripts reach it by the short name.
    EXPECT_EQ(eval("(vd.audio.play('Chirp'))", false, true), "nil");
    // The same short name without the content's environment has no prefix to try, so it fails.
    EXPECT_TRUE(textEndsWith(eval("vd.audio.play('Chirp')"), "Sound not found: 'Chirp'"));
    // When the prefixed name is unknown too, the message still gives the name as the script wrote
    // it.
    EXPECT_TRUE(textEndsWith(eval("(vd.audio.play('Nope'))", false, true), "Sound not found: 'Nope'"));

    // Horn, Beep and the content's Chirp. The two refused names must leave no entry, and the
    // assertion guards the indexing below.
    ASSERT_EQ(sounds.played.size(), 3u);
    EXPECT_EQ(sounds.played[0].name, "Horn");
    EXPECT_FALSE(sounds.played[0].positioned);
    EXPECT_EQ(sounds.played[1].name, "Beep");
    EXPECT_TRUE(sounds.played[1].positioned);
    EXPECT_EQ(sounds.played[1].position.y, 2.0f);
    // The manager is given the full prefixed name, not the short one the script used.
    EXPECT_EQ(sounds.played[2].name, kModContent.toString() + "Chirp");
}

TEST_F(LocalPlayerTables, AParticleIsQueuedWithItsColourPackedIntoBytes)
{
    // The nil skips the third argument so that the colour lands in the fourth.
    eval("vd.particle.createParticle('tinted', vd.vec3.new(1, 2, 3), nil, vd.color.new(0.5, 0.5, 0.5, 0.5))");
    EXPECT_TRUE(textEndsWith(eval("vd.particle.createParticle('smoke', vd.vec3.new(0, 0, 0))"), "Particle not found: 'smoke'"));
    // The script call only queues the system, so the test drives the steps by hand: synchronize,
    // then preRender, and only then is active() read.
    particles.synchronize();
    particles.preRender({}, 0.05f);
    ASSERT_EQ(particles.active().size(), 1u);
    // Half of 255 is 127.5 and the fraction is cut off, giving 127. A conversion that rounds to
    // 128 would fail the exact comparison below.
    const float byte = 127.0f / 255.0f;
    // The engine tints by the colour's red, green and blue bytes.
    const glm::vec4 tint = particles.instance(particles.active()[0].index).tint;
    EXPECT_EQ(glm::vec3(tint), glm::vec3(byte, byte, byte));
    EXPECT_EQ(particles.activeSystem(particles.active()[0].index).position, glm::vec3(1, 2, 3));
}

TEST_F(LocalPlayerTables, TheCameraReportsItsViewAndClampsItsShake)
{
    camera.view.position = btVector3(1, 2, 3);
    camera.view.direction = btVector3(0, 1, 0);
    camera.view.up = btVector3(0, 0, 1);
    camera.view.fieldOfView = 60.0f;
    EXPECT_EQ(eval("vd.camera.getPosition() == vd.vec3.new(1, 2, 3)"), "true");
    // Only direction and up were set, so right is worked out as their cross product: (0, 1, 0) x
    // (0, 0, 1) = (1, 0, 0).
    EXPECT_EQ(eval("vd.camera.getRight() == vd.vec3.new(1, 0, 0)"), "true");
    EXPECT_EQ(eval("vd.localPlayer.getRight() == vd.camera.getRight()"), "true");
    EXPECT_EQ(eval("vd.camera.getFov()"), "60");

    // One value above the range, one below and one inside it. 0.25 is exact in binary, so plain
    // equality works.
    const std::vector<std::pair<std::string, float>> shakes = {{"5", 1.0f}, {"-1", 0.0f}, {"0.25", 0.25f}};
    for (const auto& [argument, stored] : shakes) {
        eval("vd.camera.setShake(" + argument + ")");
        EXPECT_EQ(camera.shake, stored) << argument;
    }
    // Reset to the unused value so that the check after the refused NaN can tell that nothing was
    // stored, not even a clamped number.
    camera.shake = -1.0f;
    EXPECT_TRUE(textEndsWith(eval("vd.camera.setShake(0 / 0)"), "finite number expected, got nan)"));
    EXPECT_EQ(camera.shake, -1.0f);
}

TEST_F(LocalPlayerTables, TheLocalPlayersRayPassesItsOwnCharacter)
{
    // The ray starts behind the player's own character and runs through it.
    camera.rayStart = btVector3(-2.0f, 0, 1.0f);
    camera.view.direction = btVector3(1, 0, 0);
    EXPECT_EQ(eval("vd.localPlayer.getId()"), "3");
    EXPECT_EQ(eval("vd.localPlayer.getPlayer() == vd.player.getAllPlayers()[1]"), "true");
    // The character was placed at z = 0.72 and a frame has run since, so the check leaves room for
    // a small movement.
    EXPECT_EQ(eval("vd.localPlayer.getPosition().z > 0.5"), "true");

    // Ten units along the camera from the ray start: the wall at 4.5, not the own capsule at 0.
    EXPECT_EQ(eval("select('#', vd.localPlayer.getRaycast(10))"), "2");
    // The extra parentheses cut the call down to its first result, the hit flag. The next check
    // wraps the results in a table to reach the second.
    EXPECT_EQ(eval("(vd.localPlayer.getRaycast(10))"), "true");
    EXPECT_EQ(eval("({vd.localPlayer.getRaycast(10)})[2].type == 'body'"), "true");
    // From x = -2 to the wall at 4.5 is 6.5 of 10 units, a fraction of 0.65. Stopping at the
    // player's own character near x = 0 would give about 0.2 or less.
    const std::string near = eval("math.abs(({vd.localPlayer.getRaycast(10)})[2].fraction - 0.65) < 0.01");
    EXPECT_EQ(near, "true");
    // Any length of direction gives a ray of the range; a start of its own replaces the ray start.
    EXPECT_EQ(eval("math.abs(({vd.localPlayer.getRaycast(10, nil, vd.vec3.new(7, 0, 0))})[2].fraction - 0.65) < 0.01"), "true");
    // Starts at the character and points away from the wall, so neither of them may count as a
    // hit.
    EXPECT_EQ(eval("(vd.localPlayer.getRaycast(10, vd.vec3.new(0, 0, 1), vd.vec3.new(-1, 0, 0)))"), "false");
    // Three units from x = -2 end at x = 1: past the own character but short of the wall, so the
    // answer is no hit.
    EXPECT_EQ(eval("(vd.localPlayer.getRaycast(3))"), "false");
}

TEST_F(LocalPlayerTables, MisuseGetsItsErrorsAndTheManagerGoesOn)
{
    // The count is checked before the types: getRaycast(1, 2, 3, 4) has numbers where vectors
    // belong, yet gets the count message. A number is not taken as a sound name either, although
    // Lua could convert it to a string.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"vd.audio.play()", "Expected at least 1 arguments (got 0)"},
        {"vd.audio.play('Horn', vd.vec3.new(0, 0, 0), 1)", "Expected at most 2 arguments (got 3)"},
        {"vd.audio.play(5)", "string expected, got number)"},
        {"vd.particle.createParticle('tinted')", "Expected at least 2 arguments (got 1)"},
        {"vd.particle.createParticle('tinted', vd.vec3.new(0, 0, 0), nil, nil, 1)", "Expected at most 4 arguments (got 5)"},
        {"vd.camera.getFov(1)", "Expected 0 arguments (got 1)"},
        {"vd.camera.setShake('x')", "number expected, got string)"},
        {"vd.localPlayer.getRaycast()", "Expected at least 1 arguments (got 0)"},
        {"vd.localPlayer.getRaycast(1, 2, 3, 4)", "Expected at most 3 arguments (got 4)"},
        {"vd.localPlayer.getRaycast(1 / 0)", "finite number expected, got inf)"},
    };
    for (const auto& [expression, message] : calls) {
        const std::string got = eval(expression);
        // The start proves that the call raised an error instead of returning a similar text. Only
        // the end of the message is fixed, so what stands before it may change.
        EXPECT_TRUE(got.rfind("error: ", 0) == 0 && textEndsWith(got, message)) << expression << " gave " << got;
    }
    // Every function refuses host callbacks.
    for (const char* call : {"vd.audio.play('Horn')", "vd.camera.getPosition()", "vd.camera.setShake(1)",
                             "vd.particle.createParticle('tinted', vd.vec3.new(0, 0, 0))", "vd.localPlayer.getId()",
                             "vd.localPlayer.getRaycast(1)"}) {
        EXPECT_TRUE(textEndsWith(eval(call, true), "Sandbox violation: calling client function from server callback."))
            << call;
    }
    // Neither the misuse rows nor the host callbacks may reach the audio manager, so a refusal has
    // to come before the sound is played.
    EXPECT_TRUE(sounds.played.empty());

    // A player without a character: the reads that need one fail, the others go on.
    players.player->setCharacterId(walker->getId() + 1000);
    EXPECT_TRUE(textEndsWith(eval("vd.localPlayer.getPosition()"), "Character does not exist"));
    EXPECT_TRUE(textEndsWith(eval("vd.localPlayer.getRaycast(10)"), "Character does not exist"));
    // The id comes from the player alone, so a missing character does not matter here.
    EXPECT_EQ(eval("vd.localPlayer.getId()"), "3");
    players.player.reset();
    EXPECT_TRUE(textEndsWith(eval("vd.localPlayer.getId()"), "Player does not exist"));
    // The camera needs no player at all. This test never sets a view, so 45 is the default field
    // of view.
    EXPECT_EQ(eval("vd.camera.getFov()"), "45");
}

}  // namespace
