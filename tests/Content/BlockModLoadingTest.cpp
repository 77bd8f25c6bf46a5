// A block mod entering a session: its names registered as local id + name in the audio, particle,
// effect, rotation and shape databases, references in its documents rewritten to them, and its
// banks released at the end.
#include <gtest/gtest.h>

#include "ModContentSupport.h"
#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"

using namespace contenttest;

namespace {

// Takes the place of the game's audio manager for as long as it lives and notes what a session
// asks of it. It must be made before loadContent, and two must not overlap, since the destructor
// sets the global to null rather than to what was there before.
struct RecordingAudio : AudioManagerInterface {
    RecordingAudio() { g_vorlixAudioManagerInterface = this; }
    ~RecordingAudio() override { g_vorlixAudioManagerInterface = nullptr; }
    bool loadEvents(const Json::Value& value) override
    {
        // Kept as received, so a test can see that the names were rewritten before the audio side
        // got them.
        databases.push_back(value);
        return true;
    }
    bool loadBank(const std::string& path) override
    {
        // Loads and unloads share one list, marked + and -, so a comparison checks their order and
        // number too.
        banks.push_back("+" + path);
        return true;
    }
    bool unloadBank(const std::string& path) override
    {
        banks.push_back("-" + path);
        return true;
    }
    std::vector<Json::Value> databases;
    std::vector<std::string> banks;
};

// The prefix of registered names, joined with no separator. It is a std::string so that adding a
// literal to it compiles.
const std::string kId = kFixtureModId;

}  // namespace

class BlockModLoading : public ModFixtures {
protected:
    // Gives null when the load fails. ASSERT cannot be used in a function that returns a value, so
    // each caller asserts on the result before using it.
    std::shared_ptr<UserGeneratedContentBlockMod> registered()
    {
        install("FixtureMod", g_modsFolder);
        auto content = m_registry.loadContentFolder(g_modsFolder + "/FixtureMod");
        EXPECT_TRUE(content) << m_console.dump();
        return std::static_pointer_cast<UserGeneratedContentBlockMod>(content);
    }
};

TEST_F(BlockModLoading, DocumentsAreRewrittenToTheRegisteredNames)
{
    const auto mod = registered();
    ASSERT_TRUE(mod);
    const std::string key = mod->getDirectoryKey();
    // Each map leads from the name in the mod's files to the registered one. The rewrite calls
    // fill the first three, so order matters: the audio database goes before the effect sets, and
    // the shape set comes last because it looks names up in all three. The particle names are
    // given by hand, as no particle file is rewritten here.
    UserGeneratedContentBlockMod::NameMap audio, effects, rotations;
    const UserGeneratedContentBlockMod::NameMap particles = {{"fixture_spark", kId + "fixture_spark"}};

    const Json::Value database = mod->rewriteAudioDatabase(key + "/Effects/Audio/audio_database.json", audio);
    EXPECT_EQ(database["events"][0]["game event"].asString(), kId + "Fixture Click");

    const Json::Value sets = mod->rewriteEffectSets(key + "/Effects/Database/EffectSets/fixture.json", audio, effects, particles);
    // The set's own name, a key of the document, is rewritten as well as the names inside it.
    const Json::Value& list = sets[kId + "Fixture Sparks"]["effectList"];
    ASSERT_EQ(list.size(), 3u) << sets.toStyledString();
    EXPECT_EQ(list[0]["name"].asString(), kId + "fixture_spark");
    EXPECT_EQ(list[1]["name"].asString(), kId + "Fixture Click");
    EXPECT_EQ(list[2]["name"].asString(), "Collision - Rolling") << "a core game event keeps its name";

    const Json::Value rotationSets = mod->rewriteRotationSets(key + "/Objects/Database/rotationsets.json", rotations);
    EXPECT_EQ(rotationSets["rotationSet"][0]["name"].asString(), kId + "Spin");

    const Json::Value shapes = mod->rewriteShapeSet(mod->getShapeSetFiles()[0], rotations, effects, audio);
    const Json::Value& part = shapes["partList"][0];
    EXPECT_EQ(part["rotationSet"].asString(), kId + "Spin");
    EXPECT_EQ(part["lever"]["enterAudio"].asString(), kId + "Fixture Click");
    EXPECT_EQ(part["lever"]["effect"].asString(), kId + "Fixture Sparks");
    const Json::Value& lod = part["renderable"]["lodList"][0];
    // File references get the mod's own key, so they still lead to this mod once its shapes stand
    // in a database shared with others.
    EXPECT_EQ(lod["mesh"].asString(), key + "/Objects/Mesh/lamp.obj");
    EXPECT_EQ(lod["subMeshList"][0]["textureList"][1].asString(), "") << "an empty texture slot stays empty";
    for (const char* pose : {"pose0", "pose1", "pose2"})
        EXPECT_FALSE(lod.isMember(pose)) << pose << ": a level without poses is given none to load";
    EXPECT_EQ(shapes["blockList"][0]["dif"].asString(), key + "/Objects/Textures/crate_dif.png");

    // One empty map serves for all three arguments. Every lookup misses, and a miss must leave the
    // name alone rather than prefix or clear it.
    UserGeneratedContentBlockMod::NameMap none;
    const Json::Value unmapped = mod->rewriteShapeSet(mod->getShapeSetFiles()[0], none, none, none);
    EXPECT_EQ(unmapped["partList"][0]["rotationSet"].asString(), "Spin") << "a set the mod does not define keeps its name";
}

TEST_F(BlockModLoading, ASessionRegistersTheModAndItsEndReleasesTheBanks)
{
    const auto mod = registered();
    ASSERT_TRUE(mod);
    RecordingAudio audio;
    // loadContent is given only content ids, yet what it registers is looked up in these managers,
    // so they have to exist before it is called.
    ShapeManager shapes(std::string(VORLIX_DATA_DIR) + "/Data");
    EffectManager effects;
    ParticleSystemManager particles;

    // 0 means the whole session content was registered. The message picks a pop-up only when there
    // is one, since indexing an empty vector is undefined.
    ASSERT_EQ(m_registry.loadContent({contentIdOf(*mod)}), 0) << m_console.dump() << (m_popUps.messages.empty() ? "" : m_popUps.messages[0]);
    ASSERT_EQ(audio.databases.size(), 1u);
    EXPECT_EQ(audio.databases[0]["events"][0]["game event"].asString(), kId + "Fixture Click");
    const std::string bank = mod->getDirectoryKey() + "/Effects/Audio/Banks/Fixture.bank";
    EXPECT_EQ(audio.banks, std::vector<std::string>{"+" + bank});
    EXPECT_TRUE(particles.hasParticleSystem(kId + "fixture_spark"));
    EXPECT_TRUE(effects.hasEffectSet(kId + "Fixture Sparks"));
    // The plain name stays unknown, so two mods may both have a set called this.
    EXPECT_FALSE(effects.hasEffectSet("Fixture Sparks"));

    const ShapeEntry* block = shapes.findShapeEntry(uuidFromString(kFixtureBlock));
    const ShapeEntry* part = shapes.findShapeEntry(uuidFromString(kFixturePart));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(block->m_source, ShapeSource_BlockMod);
    EXPECT_EQ(part->m_source, ShapeSource_BlockMod);
    EXPECT_EQ(shapes.getRotationSetIndex(kId + "Spin", -1), shapes.getRotationSetIndex(kId + "Spin", -1));
    // -1 is the fallback handed in for an unknown name, so any other value shows that the rotation
    // set was registered.
    EXPECT_NE(shapes.getRotationSetIndex(kId + "Spin", -1), -1);
    EXPECT_EQ(mod->findCoreItemConflict(), "") << "the mod's own shapes are no clash with the game";
    EXPECT_EQ(ShapeManager::contentVariableOf(*part), mod->getDirectoryKey()) << "its renderable reads the mod's folder";

    m_registry.unloadContent({contentIdOf(*mod)});
    // The list still holds the load, so one + followed by one - proves the bank was released once,
    // and not before the session ended.
    EXPECT_EQ(audio.banks, (std::vector<std::string>{"+" + bank, "-" + bank}));
}

// The box value passes the load of the folder and is refused only when the session hands the set
// to the shape database. The failure has to reach the caller as a code and the player as a pop-up.
TEST_F(BlockModLoading, AShapeSetTheDatabaseRefusesFailsTheSessionWithItsError)
{
    install("FixtureMod", g_modsFolder);
    // Validation looks at files only; the database reads the values.
    editJson(fs::path(g_modsFolder) / "FixtureMod/Objects/Database/ShapeSets/fixture.json",
             [](Json::Value& root) { root["partList"][0]["box"] = "big"; });
    const auto mod = m_registry.loadContentFolder(g_modsFolder + "/FixtureMod");
    ASSERT_TRUE(mod);
    ShapeManager shapes(std::string(VORLIX_DATA_DIR) + "/Data");
    // Leaves only what the session itself reports to be counted below.
    m_popUps.messages.clear();
    EXPECT_EQ(m_registry.loadContent({contentIdOf(*mod)}), 3);
    ASSERT_EQ(m_popUps.messages.size(), 1u);
    EXPECT_FALSE(shapes.getLastError().empty());
    // The database's own error is shown as it is, without the mod title that the pop-ups of folder
    // validation carry.
    EXPECT_EQ(m_popUps.messages[0], "ERROR_MESSAGE|" + shapes.getLastError());
    // A mod that failed on the way in must not remain listed as part of the session.
    EXPECT_EQ(m_registry.getSessionBlockMods().size(), 0u);
}

TEST_F(BlockModLoading, TheGamesAudioManagerLoadsTheModsBankUntilTheSessionEnds)
{
    const auto mod = registered();
    ASSERT_TRUE(mod);
    // The audio system starts from the game's own database.
    fs::copy(fs::path(VORLIX_DATA_DIR) / "Data/Audio", expandEnginePath("$GAME_DATA/Audio"), fs::copy_options::recursive);
    // The real manager runs on a silent device, so events and banks are handled without sound
    // hardware. The copy above has to be done before initialize.
    GameAudioManager audio(std::make_unique<platform::audio::SilentAudioDevice>());
    audio.initialize();
    const std::string bank = mod->getAudioBankFiles().at(0);
    ASSERT_EQ(m_registry.loadContent({contentIdOf(*mod)}), 0) << m_console.dump();
    EXPECT_FALSE(m_console.contains("Failed to load bank")) << m_console.dump();
    EXPECT_TRUE(audio.hasEvent(kId + "Fixture Click"));
    // A second load of a held bank gives false. The last check uses this: the same call can give
    // true only after unloadContent has let the bank go.
    EXPECT_FALSE(audio.loadBank(bank)) << "the session holds the bank";

    // A bank of another folder is not the mod's to load.
    EXPECT_FALSE(audio.loadBank(mod->getDirectoryKey() + "/Effects/Audio/Banks/../../../../x.bank"));
    // The ending is that of a real bank, but what stands before it is not the loaded mod's key.
    // The path before this one has the right key and leaves by its steps up: three lead from Banks
    // to the mod's root and the fourth goes above it.
    EXPECT_FALSE(audio.loadBank("$MOD_x/y/Effects/Audio/Banks/Fixture.bank"));
    m_registry.unloadContent({contentIdOf(*mod)});
    EXPECT_TRUE(audio.loadBank(bank)) << "the bank was released, so it loads again";
}
