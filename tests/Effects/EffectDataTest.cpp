// The game's own effect and particle data: every effect set the code plays by name is defined,
// every particle system a set or the code asks for is listed, and all of it loads without a
// logged error.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "support/TestSupport.h"

namespace {

// Sets the engine and game code play by their names.
const char* const kCodeSets[] = {
    "Thruster", "Thruster - Ground effect", "Explosion", "Explosion - DebrisPart", "Explosion - DebrisBlock",
    "Collision - Impact", "Sledgehammer", "AtmosphericDust",
};
// Systems the code starts directly.
const char* const kCodeSystems[] = {"paint_smoke", "construct_welding"};

// Collects the string members whose key passes wanted, at any depth, with a stack in place of
// recursion. Strings directly inside arrays have no key and are passed over, and the set drops
// repeated names.
std::set<std::string> namedInData(const std::string& file, const std::function<bool(const std::string&)>& wanted)
{
    Json::Value root;
    std::string errors;
    // This is EXPECT and not ASSERT because fatal gtest checks need a function returning void. A
    // failed parse is reported, and the walk goes on with whatever root holds.
    EXPECT_TRUE(parseJsonText(readTextFile(file), root, errors)) << file << errors;
    std::set<std::string> names;
    // The pointers lead into root, which must stay unchanged while the walk runs.
    std::vector<const Json::Value*> pending{&root};
    while (!pending.empty()) {
        const Json::Value& value = *pending.back();
        pending.pop_back();
        if (value.isObject()) {
            for (const std::string& key : value.getMemberNames()) {
                const Json::Value& member = value[key];
                if (member.isString() && wanted(key))
                    names.insert(member.asString());
            }
        }
        if (value.isObject() || value.isArray())
            for (const Json::Value& child : value) pending.push_back(&child);
    }
    return names;
}

}  // namespace

TEST(EffectData, EverySetAndSystemTheGameNamesLoadsCleanly)
{
    // The console has to exist before the loads to record their errors, and the path variable is
    // set before either load, as is the particle engine before the particles.
    testsupport::RecordingConsole console;
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", std::string(VORLIX_SOURCE_DIR) + "/data/Data");
    ParticleSystemManager particles;
    particles.setEngine(createParticleEngine());
    particles.loadParticles();
    EffectManager effects;
    effects.loadDatabase();
    EXPECT_EQ(console.errorCount(), 0) << console.dump();

    std::set<std::string> sets(std::begin(kCodeSets), std::end(kCodeSets));
    const std::string data = std::string(VORLIX_SOURCE_DIR) + "/data/Data";
    // The match is case-sensitive and anywhere in the key: "hitEffect" would count, "effect" would
    // not. The projectiles below are searched for exactly "effect" instead.
    const auto materialEffect = [](const std::string& key) { return key.find("Effect") != std::string::npos; };
    for (const std::string& name : namedInData(data + "/Objects/Database/physicsmaterials.json", materialEffect))
        sets.insert(name);
    // Eight names come from the code, so at least 23 more must come from the materials file.
    // Without this, keys renamed there could leave the loop with little to check.
    EXPECT_GT(sets.size(), 30u);
    for (const std::string& name : sets) EXPECT_TRUE(effects.hasEffectSet(name)) << name;

    std::set<std::string> systems(std::begin(kCodeSystems), std::end(kCodeSystems));
    for (const std::string& name : namedInData(data + "/Projectiles/projectiles.json",
                                                   [](const std::string& key) { return key == "effect"; })) systems.insert(name);
    for (const std::string& name : sets) {
        const EffectSetDefinition* set = effects.findEffectSet(hashName64(name));
        // Fatal, since the next loop reads through the pointer. The hasEffectSet loop above has by
        // then reported every missing name.
        ASSERT_NE(set, nullptr) << name;
        for (const EffectPart& part : set->parts)
            if (part.kind == EffectPartKind::Particle) systems.insert(part.name);
    }
    for (const std::string& name : systems) {
        EXPECT_TRUE(particles.hasParticleSystem(name)) << name;
    }
    // This covers all loaded definitions, including those that neither the code nor the data above
    // names.
    for (const auto& definition : particles.definitions())
        EXPECT_FALSE(definition->system.emitters.empty()) << definition->name;
}
