// The script generator answers each query from the script's function, and any answer it cannot
// use (missing function, error, wrong type, endless loop) gives the query's default.
#include "Terrain/AssetTestSupport.h"

#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"

#include <gtest/gtest.h>

namespace {

using terrain::EditorScriptTerrainGenerator;
using terrain::ScriptTerrainGenerator;

// Runs scripts from a data folder of its own, with failed asserts recorded instead of ending the
// test. The log is declared first, so it already listens while the folder is set up.
class ScriptGenerator : public ::testing::Test {
protected:
    // Writes the script, then loads it; the file has to exist before initialize runs. The last
    // argument, "made", is the text that the script's create function receives.
    std::unique_ptr<ScriptTerrainGenerator> make(const std::string& script)
    {
        data.write("Scripts/terrain/test.lua", script);
        auto generator = std::make_unique<ScriptTerrainGenerator>("$GAME_DATA/Scripts/terrain", "test.lua", "made");
        generator->initialize();
        return generator;
    }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data;
};

// One script with the answers expected from each query. The name becomes part of the test's name,
// so it may hold only letters and digits. logsError covers all queries of the case together: one
// error in any of them is enough.
struct SampleCase {
    const char* name;
    std::string script;
    float height;
    std::uint32_t color;
    std::uint32_t materialA, materialB;
    std::int8_t clutter;
    std::string effect;
    bool logsError;
};

// Joins the fixture with the parameter, so each case gets its own folder and log.
class ScriptSamples : public ScriptGenerator, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(ScriptSamples, AnswerAsTheScriptSaysOrWithTheDefault)
{
    const SampleCase& c = GetParam();
    auto generator = make(c.script);
    // The arguments 2, 4 and 0 differ from each other; the script that adds them up must give 6.
    EXPECT_EQ(generator->getHeightAt(2, 4, 0), c.height);
    EXPECT_EQ(generator->getColorAt(2, 4, 0), c.color);
    // Both start at 1, a value no case expects, so a default of 0 proves that the call writes its
    // outputs even when the script fails.
    std::uint32_t a = 1, b = 1;
    generator->getMaterialAt(2, 4, 0, a, b);
    EXPECT_EQ(a, c.materialA);
    EXPECT_EQ(b, c.materialB);
    EXPECT_EQ(generator->getClutterIdxAt(2, 4), c.clutter);
    EXPECT_EQ(generator->getEffectMaterialAt(2, 4), c.effect);
    EXPECT_EQ(log.errorCount() > 0, c.logsError) << log.dump();
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
}

// Values from 0 to 1 become bytes by multiplying with 255 and cutting off: 0.5 gives 127, or 0x7F.
// A colour is packed with red in the lowest byte and a full alpha on top, so 1, 0.5, 0 is
// 0xFF007FFF. The eight material weights fill two words from the lowest byte up: the first weight
// gives 0x000000FF in the first word, the eighth 0x7F000000 in the second.
const std::string kAllOk = R"(
function getHeightAt(x, y, lod) return x + y + lod end
function getColorAt(x, y, lod) return 1, 0.5, 0 end
function getMaterialAt(x, y, lod) return 1, 0, 0, 0, 0, 0, 0, 0.5 end
function getClutterIdxAt(x, y) return 3 end
function getEffectMaterialAt(x, y) return "Sand" end
)";

// The defaults are height 0, white, no material, clutter -1 and "Grass". A function that is not
// defined gives them silently, while a wrong answer also logs an error. Types are strict: three
// results are too few for the material, 1.5 is no clutter index, and the number 5 is not taken as
// a string although Lua converts it readily. Clutter 255 becomes -1 because its low byte is read
// as signed, so there it is an answer and not the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSamples,
    ::testing::Values(
        SampleCase{"Answers", kAllOk, 6.0f, 0xFF007FFFu, 0x000000FFu, 0x7F000000u, 3, "Sand", false},
        // Above 1 wraps: 1.5 * 255 = 382, cut to 8 bits.
        SampleCase{"ChannelAboveOneWraps", "function getColorAt() return 1.5, 0, 1 end", 0.0f, 0xFFFF007Eu, 0, 0, -1,
                   "Grass", false},
        SampleCase{"ClutterKeepsItsLowByte", "function getClutterIdxAt() return 255 end", 0.0f, 0xFFFFFFFFu, 0, 0, -1,
                   "Grass", false},
        SampleCase{"NothingDefined", "", 0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass", false},
        SampleCase{"WrongTypes", R"(
function getHeightAt() return "high" end
function getColorAt() return {} end
function getMaterialAt() return 1, 2, 3 end
function getClutterIdxAt() return 1.5 end
function getEffectMaterialAt() return 5 end
)",
                   0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass", true},
        SampleCase{"NotFinite", R"(
function getHeightAt() return 0/0 end
function getColorAt() return 1/0, 0, 0 end
function getClutterIdxAt() return 1/0 end
)",
                   0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass", true},
        SampleCase{"Errors", R"(
function getHeightAt() error("no height here") end
function getColorAt() error({}) end
function getMaterialAt() local t = nil; return t.x end
function getClutterIdxAt() error("no clutter") end
function getEffectMaterialAt() error("no material") end
)",
                   0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass", true},
        SampleCase{"EndlessLoop", "function getHeightAt() while true do end end", 0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass",
                   true},
        // A table is no function: calling it fails.
        SampleCase{"TableInsteadOfFunction", "getHeightAt = {}", 0.0f, 0xFFFFFFFFu, 0, 0, -1, "Grass", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptGenerator, AScriptThatCannotRunIsReportedAndTheTerrainIsFlat)
{
    // Four ways to fail before any function is called. The second path climbs three levels from
    // Scripts/terrain, which ends one level above the data folder.
    const struct {
        const char* name;
        std::string folder, file;
    } cases[] = {
        {"missing file", "$GAME_DATA/Scripts/terrain", "none.lua"},
        {"path leaving the data folder", "$GAME_DATA/Scripts/terrain/../../..", "etc.lua"},
        {"path without variable", "/tmp", "test.lua"},
        {"script that does not parse", "$GAME_DATA/Scripts/terrain", "broken.lua"},
    };
    // A working script with height 9 lies in the folder, so a height of 0 below also shows that it
    // was not picked up by mistake.
    data.write("Scripts/terrain/test.lua", "function getHeightAt() return 9 end");
    data.write("Scripts/terrain/broken.lua", "function getHeightAt( return 1 end");
    for (const auto& c : cases) {
        log.clear();
        // The recorded asserts are emptied as well, because each case expects exactly one.
        log.asserts.clear();
        ScriptTerrainGenerator generator(c.folder, c.file, "");
        generator.initialize();
        EXPECT_FALSE(generator.isScriptLoaded()) << c.name;
        // A generator whose script failed to load can still be asked and answers with the default.
        EXPECT_EQ(generator.getHeightAt(0, 0, 0), 0.0f) << c.name;
        EXPECT_EQ(log.asserts, std::vector<std::string>{"bLoaded"}) << c.name;
        EXPECT_TRUE(log.contains("could not be run")) << c.name << "\n" << log.dump();
    }
}

TEST_F(ScriptGenerator, TheScriptRunsSandboxed)
{
    // os itself must still be a table: if it were nil, indexing it would raise an error and the
    // answer would be the default "Grass". The other four names must be missing altogether, which
    // gives "nil" five times.
    auto generator = make(R"(
function getEffectMaterialAt()
  return tostring(io) .. tostring(os.execute) .. tostring(debug) .. tostring(require) .. tostring(loadstring)
end
)");
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "nilnilnilnilnil");
}

TEST_F(ScriptGenerator, CreateAndInitReceiveTheirArguments)
{
    // The script collects what it receives in one string, and the effect query serves to read it
    // back. The string also shows the order of calls, with init before create.
    auto generator = make(R"(
local seen = ""
function init(folder) seen = folder end
function create(minX, maxX, minY, maxY, seed, text)
  seen = seen .. "|" .. minX .. "," .. maxX .. "," .. minY .. "," .. maxY .. "," .. seed .. "," .. text
end
function getEffectMaterialAt() return seen end
)");
    // The seed comes first here but fifth in the script, after the bounds. init received the
    // folder as it was given, with its variable not replaced.
    generator->create(77, -3, 4, -5, 6);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "$GAME_DATA/Scripts/terrain|-3,4,-5,6,77,made");
}

TEST_F(ScriptGenerator, HeightsAreCachedForTheLast128Keys)
{
    // The script counts its own height calls, so a query answered from the cache leaves the
    // counter as it was. The effect query reads the counter and is not cached itself, or it would
    // repeat its first answer.
    auto generator = make(R"(
calls = 0
function getHeightAt(x, y, lod) calls = calls + 1; return x end
function getEffectMaterialAt() return tostring(calls) end
)");
    // Fills the cache with 128 different keys, each of which costs one call.
    for (int x = 0; x < 128; ++x) generator->getHeightAt(x, 0, 0);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "128");
    EXPECT_EQ(generator->getHeightAt(0, 0, 0), 0.0f);  // refreshes key 0
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "128");
    generator->getHeightAt(500, 0, 0);  // the 129th key evicts key 1, the least recently used
    EXPECT_EQ(generator->getHeightCacheCount(), 128u);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "129");
    // Key 0 is still there because it was used again. If the oldest insertion were evicted
    // instead, this would call the script and raise the counter to 130.
    generator->getHeightAt(0, 0, 0);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "129");
    // Key 1 was evicted, so it costs a new call.
    generator->getHeightAt(1, 0, 0);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "130");
    // The level is part of the key.
    generator->getHeightAt(0, 0, 1);
    EXPECT_EQ(generator->getEffectMaterialAt(0, 0), "131");
}

TEST_F(ScriptGenerator, CellListsReadEveryEntryWithItsDefaults)
{
    // The asset list has a gap at entry 1, an entry without uuid and an unknown field, none of
    // which may cost an entry. Unlike an asset, a resource needs its uuid.
    auto generator = make(R"(
local U = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
function getAssetsForCell(cx, cy, lod)
  -- No entry 1: the length is 0, yet both entries count.
  return { [2] = { uuid = vd.uuid.new(U), pos = vd.vec3.new(1, 2, 3) },
           [3] = { scale = 2, slopeNormal = vd.vec3.new(0, 1, 0), colors = { bark = "#102030" }, other = 5 } }
end
function getResourcesForCell(cx, cy)
  return { { uuid = vd.uuid.new(U), pos = vd.vec3.new(cx, cy, 0) }, { pos = vd.vec3.new(9, 9, 9) } }
end
function getCreationsForCell(cx, cy)
  return { { name = "house.blueprint", rot = vd.quat.new(0, 0, 0, 2) } }
end
)");
    const auto& assets = generator->getAssetsForCell(1, 2, 0);
    ASSERT_EQ(assets.size(), 2u) << log.dump();
    // The order of entries in a table with a gap is not fixed, so they are told apart by scale:
    // the entry that names none has the default 1.
    const auto& first = assets[0].scale == 1.0f ? assets[0] : assets[1];
    const auto& second = assets[0].scale == 1.0f ? assets[1] : assets[0];
    EXPECT_EQ(first.uuid, uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"));
    EXPECT_EQ(first.pos, (Vec3f{1, 2, 3}));
    // An entry without rotation gets the identity, and one without a slope normal gets straight
    // up.
    EXPECT_EQ(first.rot.w, 1.0f);
    EXPECT_EQ(first.slopeNormal, (Vec3f{0, 0, 1}));
    EXPECT_EQ(second.scale, 2.0f);
    EXPECT_EQ(second.slopeNormal, (Vec3f{0, 1, 0}));
    // The text is read as red, green, blue and packed with red lowest: 10, 20, 30 becomes
    // 0xFF302010 with full alpha.
    EXPECT_EQ(second.colors.at("bark"), 0xFF302010u);
    EXPECT_TRUE(second.uuid.isNil());

    // The resource without a kind is dropped, with a warning.
    const auto& resources = generator->getResourcesForCell(5, 6);
    ASSERT_EQ(resources.size(), 1u);
    // The script puts the cell coordinates into the position, which shows that they arrive in the
    // right order.
    EXPECT_EQ(resources[0].pos, (Vec3f{5, 6, 0}));
    EXPECT_EQ(resources[0].rot.w, 1.0f);
    EXPECT_TRUE(log.contains("without a uuid")) << log.dump();

    // Rotations are normalised.
    const auto& creations = generator->getCreationsForCell(0, 0);
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].name, "house.blueprint");
    EXPECT_EQ(creations[0].rot.z, 0.0f);
    // The script gave w = 2, which has length 2, so dividing by the length leaves 1.
    EXPECT_EQ(creations[0].rot.w, 1.0f);
    EXPECT_TRUE(log.asserts.empty());
}

TEST_F(ScriptGenerator, BadCellAnswersGiveTheEmptyListOrLoseOnlyTheirBadEntries)
{
    // The cell's x selects the kind of bad answer. In cell 2 the entry under the text key x does
    // not count despite its valid uuid, and three numbered entries are malformed, which leaves the
    // last one. Cell 4 returns 5000 empty tables, each acceptable by itself, to exceed the limit.
    auto generator = make(R"(
local U = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
mode = 0
function getAssetsForCell(cx, cy, lod)
  if cx == 0 then return 5 end
  if cx == 1 then error("cell refused") end
  if cx == 2 then return { x = { uuid = vd.uuid.new(U) }, { uuid = "text" }, { scale = "big" }, 7,
                           { uuid = vd.uuid.new(U) } } end
  if cx == 3 then return {} end
  if cx == 4 then local t = {} for i = 1, 5000 do t[i] = {} end return t end
  return nil
end
)");
    const struct {
        int cx;
        std::size_t entries;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, ScriptTerrainGenerator::kMaxCellEntries}, {5, 0}};
    // A wrong type, an error, an empty table and nil all end as an empty list, so callers can loop
    // over the result without checking.
    for (const auto& c : cases) EXPECT_EQ(generator->getAssetsForCell(c.cx, 0, 0).size(), c.entries) << c.cx;
    EXPECT_TRUE(log.contains("'getAssetsForCell' returned number where a table was expected")) << log.dump();
    EXPECT_TRUE(log.contains("cell refused")) << log.dump();
    EXPECT_TRUE(log.contains("entries are dropped")) << log.dump();
    EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
}

// Fixture for the world builder, whose class is given just a folder and looks for
// terrain_builder.lua there itself. No initialize is needed: the script is loaded on construction,
// so it has to be written first.
class WorldBuilderScript : public ScriptGenerator {
protected:
    std::unique_ptr<EditorScriptTerrainGenerator> makeEditor(const std::string& script)
    {
        data.write("Scripts/tools/terrain/terrain_builder.lua", script);
        return std::make_unique<EditorScriptTerrainGenerator>("$GAME_DATA/Scripts/tools/terrain");
    }
};

TEST_F(WorldBuilderScript, CallsAnswerFromTheScriptOrWithTheirDefaults)
{
    // With an empty script no function exists, so each call below shows its default. Questions of
    // permission answer false, so a broken script allows nothing.
    auto missing = makeEditor("");
    EXPECT_EQ(missing->getTileAt(1, 1), "ERROR");
    EXPECT_EQ(missing->getTileOrigin(1, 1), (IntPos{0, 0}));
    EXPECT_FALSE(missing->isAreaFree(0, 0, 1));
    EXPECT_FALSE(missing->canMove(0, 0, 1, 1, true));
    EXPECT_TRUE(missing->popDirtyCells().empty());

    // The answers mix usable and unusable types. Numbers count as booleans by the C++ rule, so 0
    // is false although Lua treats it as true, while a string is refused and gives false.
    auto script = makeEditor(R"(
function getTileOrigin(x, y) return 3, -2 end
function popDirtyCells() return { { x = 1, y = 2 }, { y = 5 }, { x = "a" }, 4 } end
function canMove(a, b, c, d, flag) if flag then return 1 else return 0 end end
function moveTile() return "yes" end
function canGrabTile() error("grab refused") end
function getTileAt() return {} end
function isAreaFree(a, b, c) return a + b + c == 6 end
)");
    EXPECT_EQ(script->getTileOrigin(0, 0), (IntPos{3, -2}));
    // A missing x counts as 0, so the second entry becomes (0, 5). The entry with text for x and
    // the bare number are dropped.
    EXPECT_EQ(script->popDirtyCells(), (std::vector<IntPos>{{1, 2}, {0, 5}}));
    EXPECT_TRUE(script->canMove(0, 0, 0, 0, true));
    EXPECT_FALSE(script->canMove(0, 0, 0, 0, false));
    EXPECT_FALSE(script->moveTile(0, 0, 1, 1, true));
    EXPECT_FALSE(script->canGrabTile(0, 0));
    EXPECT_EQ(script->getTileAt(0, 0), "ERROR");
    // 1 + 2 + 3 = 6 comes out true only if all three arguments reach the script.
    EXPECT_TRUE(script->isAreaFree(1, 2, 3));
    EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
}

TEST(WorldBuilderData, TheBuilderScriptKeepsTheTileLayout)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data(VORLIX_DATA_DIR "/Data");
    // Built without a folder, so it loads the builder script from the game data.
    EditorScriptTerrainGenerator builder;
    ASSERT_TRUE(builder.isScriptLoaded()) << log.dump();
    EXPECT_TRUE(builder.isAreaFree(0, 0, 2));
    // Positions are world units; the layout is kept per 64-unit cell.
    builder.setTileAt(4, 5, 1, "$GAME_DATA/Terrain/Tiles/normal_meadow.tile", false);
    EXPECT_EQ(builder.getTileAt(4, 5), "$GAME_DATA/Terrain/Tiles/normal_meadow.tile");
    // The same kind of question as before the tile was set, now refused because the cell is taken.
    EXPECT_FALSE(builder.isAreaFree(4, 5, 1));
    // Taking the list also empties it, which is why the count after the move covers the move
    // alone.
    EXPECT_EQ(builder.popDirtyCells(), (std::vector<IntPos>{{0, 0}}));
    // The target 448, 451 lies in cell 7 on both axes, since 451 / 64 is a little over 7. The
    // origin is therefore 448, 448, also when asked from 458, 458.
    EXPECT_TRUE(builder.moveTile(4, 5, 7 * 64, 7 * 64 + 3, false));
    EXPECT_EQ(builder.getTileOrigin(7 * 64 + 10, 7 * 64 + 10), (IntPos{7 * 64, 7 * 64}));
    // An empty cell gives an empty string, which differs from the "ERROR" of a failed call.
    EXPECT_EQ(builder.getTileAt(4, 5), "");
    // A move changes two cells, the one left and the one entered.
    EXPECT_EQ(builder.popDirtyCells().size(), 2u);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST(TerrainScriptData, EveryWorldScriptAnswersWithoutErrors)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data(VORLIX_DATA_DIR "/Data");
    (void)data.survival(VORLIX_DATA_DIR "/Survival");
    // Each script runs with the folder variable it belongs to, so both data folders must be set up
    // before the loop.
    const std::pair<const char*, const char*> scripts[] = {
        {"$GAME_DATA/Scripts/game/terrain", "terrain_flat.lua"},
        {"$GAME_DATA/Scripts/game/terrain", "terrain_creative.lua"},
        {"$GAME_DATA/Scripts/game/terrain", "terrain_custom.lua"},
        {"$SURVIVAL_DATA/Scripts/game/terrain", "terrain_overworld.lua"},
        {"$SURVIVAL_DATA/Scripts/game/terrain_creative_test", "terrain_creative.lua"},
    };
    for (const auto& [folder, file] : scripts) {
        ScriptTerrainGenerator generator(folder, file, "");
        generator.initialize();
        // Follows initialize, because the script has to be loaded before its create function can
        // run.
        generator.create(7, terrain::CellBounds{-11, 10, -11, 10});
        ASSERT_TRUE(generator.isScriptLoaded()) << file;
        // Cells on both sides of zero. The results are not looked at; the calls are made for the
        // errors they might log.
        for (int cx = -2; cx <= 2; ++cx) {
            generator.getAssetsForCell(cx, 1, 0);
            generator.getResourcesForCell(cx, 1);
            generator.getCreationsForCell(cx, 1);
        }
        // A point between grid positions, so the height has to be blended from its neighbours, and
        // one bad neighbour would show.
        EXPECT_TRUE(std::isfinite(generator.getHeightInterpolated(12.5f, -3.0f, 0))) << file;
        // The log is not cleared between scripts, so after one failure the later ones fail too;
        // the first file reported is the one to look at.
        EXPECT_EQ(log.errorCount(), 0) << file << "\n" << log.dump();
    }
    // The creative world places a rock and trees in every cell, the same in every generator.
    ScriptTerrainGenerator a("$GAME_DATA/Scripts/game/terrain", "terrain_creative.lua", "");
    ScriptTerrainGenerator b("$GAME_DATA/Scripts/game/terrain", "terrain_creative.lua", "");
    // Neither generator had initialize or create called, and they share no state, so equal
    // positions must follow from the script and the cell.
    const auto first = a.getAssetsForCell(3, -4, 0);
    // The size is asserted before the loop below reads three entries from each list.
    ASSERT_EQ(first.size(), 3u);
    const auto& second = b.getAssetsForCell(3, -4, 0);
    ASSERT_EQ(second.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(first[i].pos, second[i].pos);
}

}  // namespace
