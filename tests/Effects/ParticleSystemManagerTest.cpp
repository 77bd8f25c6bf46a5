// The particle system manager: 4096 handle slots reused oldest first, queued requests started at
// the next pre-render, clocks that stop emission, tints from "Color", stale handles refused, and
// the systems each owner has until they end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "support/TestSupport.h"

namespace {

// Runs the particle system manager against real files and a real engine, checking handles, clocks,
// tints, queued requests and ownership. The session writes a list and three small systems to a
// temporary folder and loads them: "puff" emits briefly living particles, "tinted" also accepts a
// colour, and "bare" has no emitters. Tests either spawn by hashed name and get a handle at once,
// or queue a request by name, which needs synchronize and then preRender to start. A handle pairs
// a slot index with an allocation number, which tells a slot's present system from a former one.
struct ParticleSession {
    ParticleSession()
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // fully written before the list is loaded below.
        std::ofstream(folder / "particles.json") << R"({"particleSystemList": ["puff.json", "tinted.json", "bare.json"]})";
        std::ofstream(folder / "puff.json")
            << R"({"system": {"emitters": [{"emission_rate": 20, "time_to_live": 0.2, "visual_particle_quota": 8}]}})";
        std::ofstream(folder / "tinted.json")
            << R"({"system": {"emitters": [{"emission_rate": 20, "time_to_live": 0.2, "params": 2}]}})";
        std::ofstream(folder / "bare.json") << R"({"system": {"emitters": []}})";
        manager.setEngine(createParticleEngine());
        manager.loadParticleList(folder.path() + "/", "");
    }

    // Members are built in this order and destroyed in reverse, so the console is recording before
    // the manager exists and until it is gone. In Record mode failed asserts are kept in a list
    // that tests can read.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::TempFolder folder;
    ParticleSystemManager manager;
};

// The largest finite float, as a duration that no clock in these tests passes.
constexpr float kForever = 3.4028235e38f;
// glm takes w first, so this is the identity rotation.
const glm::quat kUnturned(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

TEST(ParticleSystemManager, TheSystemAfterTheLastHandleIsRefusedUntilOneIsFreed)
{
    ParticleSession s;
    std::vector<ParticleSystemHandle> handles;
    // Fills every handle slot, with a single system, number 100, that will end by itself.
    for (std::uint32_t i = 0; i < ParticleSystemManager::kMaxSystems; ++i)
        handles.push_back(s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, i == 100 ? 0.1f : kForever));
    EXPECT_TRUE(handles.back().isValid());
    const ParticleSystemHandle refused = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, kForever);
    EXPECT_FALSE(refused.isValid());
    EXPECT_EQ(s.console.count("Failed to create particle system. Reason: Out of handles : 'puff'"), 1);

    // The brief system stops, its particles go, and its index is the next one handed out.
    for (int i = 0; i < 20; ++i) s.manager.preRender({}, 0.05f);
    EXPECT_EQ(s.manager.active().size(), ParticleSystemManager::kMaxSystems - 1);
    const ParticleSystemHandle again = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, kForever);
    // Only one index is free at this point, so the new system has to get that one.
    EXPECT_EQ(again.index, handles[100].index);
}

TEST(ParticleSystemManager, UnregisteredKeysGiveTheirSlotBack)
{
    ParticleSession s;
    // No loaded system has this key, so there is no name to print and the first message shows
    // empty quotes.
    const ParticleSystemHandle none = s.manager.spawnParticleSystem(12345, {}, kUnturned, {}, kForever);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(s.console.count("Failed to create particle system : ''"), 1);
    EXPECT_EQ(s.console.count("Failed to create particle system. Reason: Particle system not found."), 1);
    const ParticleSystemHandle next = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, kForever);
    // Index 0 was taken for the failed attempt and returned; it is handed out again ahead of index
    // 1, which has not been used.
    EXPECT_EQ(next.index, 0u) << "the refused system's index is free again";
}

TEST(ParticleSystemManager, EmptySystemsGoAtTheNextPreRenderAndTheirIndexIsReused)
{
    ParticleSession s;
    const ParticleSystemHandle first = s.manager.spawnParticleSystem(hashName64("bare"), {}, kUnturned, {}, kForever);
    const ParticleSystemHandle second = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, kForever);
    // A system without emitters is still a valid spawn; it is the next pre-render that finds
    // nothing alive and removes it.
    ASSERT_TRUE(first.isValid());
    s.manager.preRender({}, 0.05f);
    EXPECT_EQ(s.manager.active(), (std::vector<ParticleSystemHandle>{second}));
    const ParticleSystemHandle third = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, kForever);
    EXPECT_EQ(third.index, first.index);
    // The same index with a new allocation number is what lets the manager recognise the old
    // handle.
    EXPECT_NE(third.allocation, first.allocation);

    // The stale handle of the slot's former system changes nothing.
    s.manager.setParticleSystemTransform(first, true, {5, 5, 5}, kUnturned);
    EXPECT_EQ(s.manager.activeSystem(third.index).position, glm::vec3(0.0f));
    // The refusal is reported through an assert, recorded here instead of ending the run.
    EXPECT_EQ(s.console.asserts, (std::vector<std::string>{"activeEffect.handle.allocation == handle.allocation"}));
}

TEST(ParticleSystemManager, DurationStopsEmissionAndTheSystemEndsAfterItsParticles)
{
    ParticleSession s;
    const ParticleSystemHandle handle = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, 2.0f);
    std::vector<std::uint32_t> states;
    for (int i = 0; i < 6; ++i) {
        // Advances the clocks without running the engine. The full 0.5 s counts here, whereas an
        // engine frame counts for 0.05 s at most.
        s.manager.updateParticleSystems(0.5f);
        states.push_back(s.manager.activeSystem(handle.index).state);
    }
    // The comparison is strict, and the stop shows in the sixth update, one later than the plain
    // sum 5 * 0.5 = 2.5 would suggest. Moving the check to the other side of the addition would
    // shift this list.
    EXPECT_EQ(states, (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 0})) << "elapsed 2.0 is not past 2";

    // Restarting a stopping system resumes it with its clock at 0.
    s.manager.setParticleSystemTransform(handle, true, {1, 2, 3}, kUnturned);
    EXPECT_EQ(s.manager.activeSystem(handle.index).state, 1u);
    EXPECT_EQ(s.manager.activeSystem(handle.index).elapsed, 0.0f);

    const ParticleSystemHandle brief = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, {}, 0.1f);
    // Unlike the loop above, this one runs the engine as well, so the particles can die and the
    // system can end.
    for (int i = 0; i < 20; ++i) s.manager.preRender({}, 0.05f);
    EXPECT_EQ(std::count(s.manager.active().begin(), s.manager.active().end(), brief), 0);
    // The slot can still be read by index after its system has ended, and state 2 marks it as
    // finished.
    EXPECT_EQ(s.manager.activeSystem(brief.index).state, 2u);
}

TEST(ParticleSystemManager, ColorTintsOnlySystemsThatTakeIt)
{
    ParticleSession s;
    TaggedValue red;
    red.tag = 2;
    // From the lowest byte up the word reads FF, 00, 00, FF: full red, no green, no blue.
    red.setU32(0, 0xFF0000FFu);  // a shape colour word: red in the lowest byte
    const std::map<std::uint64_t, TaggedValue> params{{hashName64("Color"), red}};
    const ParticleSystemHandle plain = s.manager.spawnParticleSystem(hashName64("puff"), {}, kUnturned, params, kForever);
    const ParticleSystemHandle tinted = s.manager.spawnParticleSystem(hashName64("tinted"), {}, kUnturned, params, kForever);
    // "puff" lacks the "params" value that "tinted" has, so the colour is ignored and the tint
    // stays white.
    EXPECT_EQ(s.manager.instance(plain.index).tint, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // The tint's alpha is 0 although the word's top byte is FF; it is not taken from the colour.
    EXPECT_EQ(s.manager.instance(tinted.index).tint, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(ParticleSystemManager, RequestsStartAfterTheSynchronisationPoint)
{
    ParticleSession s;
    s.manager.createParticleSystem("puff", {1, 0, 0}, kUnturned);
    s.manager.preRender({}, 0.05f);
    // A request alone is not enough: without a synchronisation point the pre-render does not see
    // it.
    EXPECT_TRUE(s.manager.active().empty());
    s.manager.synchronize();
    s.manager.createParticleSystem("puff", {2, 0, 0}, kUnturned);  // the next step's
    s.manager.preRender({}, 0.05f);
    ASSERT_EQ(s.manager.active().size(), 1u);
    // The position shows which request started: the one made before the synchronisation point, not
    // the later one.
    EXPECT_EQ(s.manager.activeSystem(s.manager.active()[0].index).position, glm::vec3(1, 0, 0));
    // Two synchronisation points without a pre-render drop the first batch.
    s.manager.synchronize();
    // A name that does not exist leaves a message when its request is carried out, which proves
    // that the second batch did run.
    s.manager.createParticleSystem("nothing", {}, kUnturned);
    s.manager.synchronize();
    s.manager.preRender({}, 0.05f);
    EXPECT_EQ(s.console.count("Failed to create particle system : 'nothing'"), 1);
    EXPECT_EQ(s.manager.active().size(), 1u) << "the {2, 0, 0} request was dropped";
}

// Systems asked for under an owner count as its own from the request until they end, whichever
// way they end; another owner's are not touched.
TEST(ParticleSystemManager, AnOwnersSystemsCountUntilTheyEnd)
{
    enum class Stop { Never, WhileQueued, WhileRunning };
    struct Case {
        const char* what;
        const char* name;
        // When stopOwnedSystems is called: not at all, before the request is handed over, or after
        // the system has started.
        Stop stop;
        // Two synchronisation points with no pre-render between them.
        bool batchDropped;
        std::uint32_t ownerLeft;
        std::uint32_t otherLeft;
    };
    // The other owner's "puff" survives each kind of ending except the dropped batch, which takes
    // the requests of both owners with it.
    const Case cases[] = {
        {"emits on", "puff", Stop::Never, false, 1, 1},
        {"no emitter", "bare", Stop::Never, false, 0, 1},
        {"no such system", "nothing", Stop::Never, false, 0, 1},
        {"stopped while queued", "puff", Stop::WhileQueued, false, 0, 1},
        {"stopped while running", "puff", Stop::WhileRunning, false, 0, 1},
        {"batch dropped", "puff", Stop::Never, true, 0, 0},
    };
    constexpr std::uint64_t kOwner = 7;
    constexpr std::uint64_t kOther = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSession s;
        s.manager.createParticleSystem(c.name, {}, kUnturned, {}, kOwner);
        s.manager.createParticleSystem("puff", {}, kUnturned, {}, kOther);
        // The name is not looked up until the request is carried out, so even "nothing" counts at
        // first.
        EXPECT_EQ(s.manager.ownedSystems(kOwner), 1u) << "a queued request counts";
        if (c.stop == Stop::WhileQueued)
            s.manager.stopOwnedSystems(kOwner);
        s.manager.synchronize();
        if (c.batchDropped)
            s.manager.synchronize();
        s.manager.preRender({}, 0.05f);
        // Stopping ends emission, and the particles need time to die, so the count is only checked
        // after the frames below.
        if (c.stop == Stop::WhileRunning)
            s.manager.stopOwnedSystems(kOwner);
        // A second: the particles live a fifth of one.
        for (int i = 0; i < 20; ++i) s.manager.preRender({}, 0.05f);
        EXPECT_EQ(s.manager.ownedSystems(kOwner), c.ownerLeft);
        EXPECT_EQ(s.manager.ownedSystems(kOther), c.otherLeft);
        // Compares the owners' counts with the systems really active, so a count that drifted from
        // them would fail even if both owners looked right.
        EXPECT_EQ(s.manager.active().size(), std::size_t(c.ownerLeft + c.otherLeft));
    }
}
