// The client's instanced asset tables: dense instance arrays under removal, registration while a
// kind has instances and the table is visible, slot colours, slope placement; the asset sets'
// renderables with hostile entries; the cells of the client terrain's assets by distance.
#include <gtest/gtest.h>

#include <algorithm>

#include "AssetTestSupport.h"
#include "ClientTerrainTestSupport.h"
#include "TerrainTestSupport.h"
#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"
#include "VorlixCommon/Terrain/TerrainAssetTypes.h"
#include "VorlixCommon/renderer/RenderableDefinition.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using terrain::AssetRendering;
using terrain::TerrainAsset;

// The ids of the rock and tree in the shipped data, so the hand-built kinds and the tests on the
// game data share them. The JSON text in AssetSetTest repeats them and must change along with
// them.
const Uuid kRock = uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21");
const Uuid kTree = uuidFromString("b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93");
// The same pass in two forms: a kind stores the mask, the processor's lists are asked for by bit
// number. 0x80 is 1 << 7, so the two constants must change together.
constexpr std::uint32_t kPass = 0x80;
constexpr std::uint32_t kBit = 7;
const Vec3f kUp{0.0f, 0.0f, 1.0f};

// A kind of two sub-meshes: the first shows slot "bark", the second has no slot.
std::unique_ptr<TerrainAsset> kind(std::uint32_t flags = 0)
{
    auto asset = std::make_unique<TerrainAsset>();
    asset->renderable = std::make_shared<rend::Renderable>(true, 1, 2);
    asset->passMask = kPass;
    asset->m_uFlags = flags;
    asset->metadata = std::make_shared<RenderableMetaData>();
    asset->metadata->lods.resize(1);
    Json::Value bark;
    bark["color"] = "bark";
    // One entry per sub-mesh, in the same order as the renderable's subMeshes. The null value
    // gives the second one no slot, so it is drawn white whatever colours a placement brings.
    asset->metadata->lods[0].subMeshCustom = {bark, Json::Value()};
    // Packed with alpha in the top byte and red in the lowest: 0xFF102030 is red 0x30, green 0x20,
    // blue 0x10, fully opaque.
    asset->defaultColors["bark"] = 0xFF102030u;
    return asset;
}

// Reads an instance's colour as the four floats at the start of its data block, which must hold at
// least 16 bytes. The index is the instance's place in the dense arrays, not its id; at() throws
// if there is no such block.
std::array<float, 4> colourOf(const rend::SubMesh& subMesh, std::size_t index)
{
    std::array<float, 4> c{};
    std::memcpy(c.data(), subMesh.dataBlocks.at(index).data(), 16);
    return c;
}

// The table keeps a pointer to the processor, so it is declared after it and destroyed before it.
// The console comes first and outlives both.
class AssetRenderingTest : public ::testing::Test {
protected:
    // Needs kRock to have been added with a renderable; neither pointer is checked.
    const rend::Renderable& rock() const { return *table.findAsset(kRock)->renderable; }
    // Looks at the length of the whole list, so it answers for one kind only while nothing else is
    // registered with this processor. The test with a second table compares list sizes instead.
    bool registered() const { return processor.list(kBit).size() == 1; }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    rend::RenderableProcessor processor{nullptr, 0};
    AssetRendering table{true, &processor};
};

TEST_F(AssetRenderingTest, RemovingTheMiddleOfThreeMovesTheLastIntoItsPlace)
{
    table.addAsset(kRock, kind());
    EXPECT_FALSE(table.addInstance(9, kTree, {}, {}, 1.0f, kUp, {})) << "a kind the table does not hold";
    EXPECT_EQ(table.instanceCount(), 0u);
    // Each id doubles as the x position and the red byte, so every array element can be traced
    // back to its instance after the move.
    for (std::uint32_t id = 1; id <= 3; ++id)
        ASSERT_TRUE(table.addInstance(id, kRock, {float(id), 0.0f, 0.0f}, {}, 1.0f, kUp, {{"bark", 0xFF000000u | id}}));
    // Ids 1, 2, 3 sit at indexes 0, 1, 2. Removing id 2 frees index 1 and the last instance, id 3,
    // moves there; transform, colours, id list and the stored index must all follow, or id 3 would
    // point past the end.
    ASSERT_TRUE(table.removeInstance(2));
    EXPECT_FALSE(table.removeInstance(2));
    EXPECT_EQ(rock().m_uInstanceCount, 2u);
    ASSERT_EQ(rock().m_transforms.size(), 2u);
    EXPECT_FLOAT_EQ(rock().m_transforms[1].m_position.x, 3.0f);
    EXPECT_FLOAT_EQ(colourOf(rock().m_lods[0].subMeshes[0], 1)[0], 3.0f / 255.0f);
    // The sub-mesh without a slot keeps a block per instance as well, so it has to shrink with the
    // others.
    EXPECT_EQ(rock().m_lods[0].subMeshes[1].dataBlocks.size(), 2u);
    EXPECT_EQ(table.findInstance(3)->index, 1u);
    EXPECT_EQ(table.findAsset(kRock)->instanceIds, (std::vector<std::uint32_t>{1, 3}));
    table.removeInstance(1);
    table.removeInstance(3);
}

TEST_F(AssetRenderingTest, AKindIsRegisteredWhileItHasInstancesAndTheTableIsVisible)
{
    table.addAsset(kRock, kind());
    table.addInstance(1, kRock, {}, {}, 1.0f, kUp, {});
    EXPECT_TRUE(registered());
    table.removeInstance(1);
    EXPECT_FALSE(registered());
    // Registration follows the instance count both ways: a kind that lost its last instance is
    // registered again by the next one.
    table.addInstance(2, kRock, {}, {}, 1.0f, kUp, {});
    EXPECT_TRUE(registered());

    // A hidden table (another world's harvestables) places without registering.
    AssetRendering hidden(false, &processor);
    hidden.addAsset(kTree, kind());
    hidden.addInstance(1, kTree, {}, {}, 0.25f, kUp, {});
    EXPECT_EQ(processor.list(kBit).size(), 1u);
    // Turning visible must also register kinds that already hold instances. The list then has two
    // entries, the rock of the first table and this tree.
    hidden.setVisible(true);
    EXPECT_EQ(processor.list(kBit).size(), 2u);
    hidden.setVisible(false);
    EXPECT_EQ(processor.list(kBit).size(), 1u);
    hidden.removeInstance(1);
    table.removeInstance(2);
    EXPECT_TRUE(processor.list(kBit).empty());
}

TEST_F(AssetRenderingTest, ASlotTakesThePlacementsColourElseTheKindsElseWhite)
{
    table.addAsset(kRock, kind());
    table.addInstance(1, kRock, {}, {}, 1.0f, kUp, {{"bark", 0x80FF0000u}});
    // No sub-mesh of this kind has a slot "leaves", so the colour goes unused and "bark" falls
    // back to the kind's default.
    table.addInstance(2, kRock, {}, {}, 1.0f, kUp, {{"leaves", 0xFF0000FFu}});
    const rend::SubMesh& slotted = rock().m_lods[0].subMeshes[0];
    const rend::SubMesh& plain = rock().m_lods[0].subMeshes[1];
    // 0x80FF0000 has alpha 0x80, blue 0xFF and no green or red, hence {0, 0, 1, 128/255}. The
    // comparison is exact, so the expected values use the same division by 255.
    EXPECT_EQ(colourOf(slotted, 0), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 128.0f / 255.0f}));
    EXPECT_EQ(colourOf(slotted, 1), (std::array<float, 4>{0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 1.0f}));
    EXPECT_EQ(colourOf(plain, 0), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    table.removeInstance(1);
    table.removeInstance(2);
}

TEST_F(AssetRenderingTest, SlopeKindsFollowTheGroundAndFlatGroundLeavesThemAsPlaced)
{
    // Components in the order x, y, z, w. The sine and cosine take half the angle, so this is a
    // turn of 0.8 radians about z.
    const terrain::Quat4f quarter{0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)};
    const float tilt = 0.3f;
    const Vec3f slope{std::sin(tilt), 0.0f, std::cos(tilt)};
    struct Case {
        std::uint32_t flags;
        Vec3f normal;
        bool changed;
    };
    const Case cases[] = {{TerrainAssetFlag_SlopeRotate, kUp, false},
                          {TerrainAssetFlag_SlopeSkew, kUp, false},
                          {0, slope, false},
                          {TerrainAssetFlag_SlopeRotate, slope, true},
                          {TerrainAssetFlag_SlopeSkew, slope, true}};
    Transform plain;
    plain.setPosition({5.0f, 6.0f, 1.0f});
    // glm's constructor takes w first, unlike Quat4f.
    plain.setRotation(glm::quat(quarter.w, quarter.x, quarter.y, quarter.z));
    plain.setScale(glm::vec3(2.0f));
    const glm::mat4 asPlaced = plain.getMatrix();
    for (const Case& c : cases) {
        // The slope flags belong to the kind, not to the placement, so each case gets a table of
        // its own.
        AssetRendering one(true, &processor);
        one.addAsset(kRock, kind(c.flags));
        one.addInstance(1, kRock, {5.0f, 6.0f, 1.0f}, quarter, 2.0f, c.normal, {});
        const glm::mat4 placed = one.findAsset(kRock)->renderable->m_transforms[0].getMatrix();
        // Compared without tolerance: on flat ground, or without a slope flag, the matrix must
        // equal the plain one exactly.
        EXPECT_EQ(placed != asPlaced, c.changed) << "flags " << c.flags << " normal z " << c.normal.z;
        if (c.flags == TerrainAssetFlag_SlopeRotate && c.changed) {
            // The kind's up axis turns onto the ground normal.
            const glm::vec3 up = glm::normalize(glm::vec3(placed * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
            EXPECT_NEAR(up.x, slope.x, 1e-5f);
            EXPECT_NEAR(up.z, slope.z, 1e-5f);
        }
        one.removeInstance(1);
    }
}

// Adds a data folder for the tests that load asset sets from files. Being a member of the derived
// class, it goes before the fixture's console does.
class AssetSetTest : public AssetRenderingTest {
protected:
    assettest::DataFolder data;
};

TEST_F(AssetSetTest, HostileEntriesAreLoggedAndSkippedAndTheRestLoads)
{
    terrain::StaticAssetRendering assets(true, &processor);
    data.write("Terrain/Materials/terrainmaterials.json", R"({"TerrainAsset": {"hlsl": {"shader": "x", "vs": "mainVS", "ps": "mainPS"}}})");
    // Of the five entries, two have no valid uuid and the last is a bare number, leaving the tree
    // and the rock. The tree's renderable path is refused and the rock names an unknown material,
    // yet both count as kinds.
    data.write("Terrain/Database/AssetSets/a.json", R"({"assetListRenderable": [
        {"uuid": "not-a-uuid", "name": "Bad"},
        {"name": "No uuid"},
        {"uuid": "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93", "name": "Escaping", "renderable": "$GAME_DATA/../../etc/passwd"},
        {"uuid": "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21", "name": "Rock", "slope": "Skew",
         "defaultColors": {"rock": "#8a8378", "moss": "green"},
         "renderable": {"lodList": [{"subMeshList": [{"material": "NoSuchMaterial"}]}]}},
        17
    ]})");
    data.write("Terrain/Database/assetsets.json",
               R"({"assetSetList": [{"assetSet": "$GAME_DATA/Terrain/Database/AssetSets/a.json"}, {"assetSet": "$GAME_DATA/missing.json"}]})");
    assets.loadAssetDatabase(terrain::StaticAssetRendering::kDatabasePath, terrain::StaticAssetRendering::kMaterialPath);
    EXPECT_EQ(assets.assetCount(), 2u) << log.dump();
    // A lower bound for the two entries with a bad or absent uuid; the bare number may be reported
    // the same way.
    EXPECT_GE(log.count("Invalid UUID"), 2) << log.dump();
    EXPECT_GE(log.count("a.json"), 2) << "errors name the file\n" << log.dump();
    EXPECT_EQ(log.count("is outside the data folders"), 1) << log.dump();
    // Comes from missing.json, the second set of the database.
    EXPECT_EQ(log.count("Failed to parse terrain asset database"), 1) << log.dump();
    const TerrainAsset* rock = assets.findAsset(kRock);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->m_uFlags, 0u) << "slope texts are exact";
    // "green" is not read as a colour, so "moss" is dropped and "rock" stays.
    EXPECT_EQ(rock->defaultColors.size(), 1u);
    // The text is red, green, blue, while the packed value has red lowest: #8a8378 becomes
    // 0xFF78838A, with full alpha filled in.
    EXPECT_EQ(rock->defaultColors.at("rock"), 0xFF78838Au);
    // A kind whose renderable could not be built still takes placements without drawing them.
    ASSERT_NE(assets.findAsset(kTree), nullptr);
}

TEST(AssetRenderingData, TheGameDataDrawsTheRockAndTheTreeBySlot)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data(VORLIX_DATA_DIR "/Data");
    ResourceManager resources(2);
    rend::RenderableProcessor processor{nullptr, 0};
    terrain::StaticAssetRendering assets(true, &processor);
    assets.loadAssetDatabase(terrain::StaticAssetRendering::kDatabasePath, terrain::StaticAssetRendering::kMaterialPath);
    // (The test process has no mesh cache folder to write to; that is all it may complain of.)
    EXPECT_EQ(log.count("Could not load mesh") + log.count("Failed to parse") + log.count("Invalid"), 0) << log.dump();
    const TerrainAsset* rock = assets.findAsset(kRock);
    const TerrainAsset* tree = assets.findAsset(kTree);
    // The checks below dereference both kinds and their renderables, so the test stops here if one
    // is absent.
    ASSERT_TRUE(rock && tree && rock->renderable && tree->renderable);
    ASSERT_EQ(tree->renderable->m_lods.size(), 1u);
    EXPECT_EQ(tree->renderable->m_lods[0].subMeshes.size(), 2u) << "bark and needles";
    EXPECT_EQ(rock->m_uFlags, TerrainAssetFlag_SlopeRotate);
    EXPECT_NE(rock->renderable->m_uFlags & rend::RENDERABLE_INSTANCE_MATRIX, 0);
    EXPECT_EQ(rock->renderable->m_lods[0].subMeshes[0].instanceElements.size(), 1u);
}

TEST(ClientTerrainAssets, CellsLoadAtALevelByDistanceAndReloadedCellsGetNewIds)
{
    struct Level {
        std::int32_t cx, cy;
        float x, y;
        std::int32_t level;
    };
    // A cell is 64 units wide and its distance is taken from its centre. In the last two rows the
    // viewer's y is that of the centre: cell 1's centre x is 96 and the viewer stands at -4, so
    // 100 units still give level 0. Cell 12's centre x is 800 and the viewer is at -0.1, so 800.1
    // units give -1 instead of a level.
    const Level levels[] = {{0, 0, 0, 0, 0},  {2, 0, 0, 0, 1},  {7, 0, 0, 0, 3},  {7, 7, 0, 0, 3},
                            {-7, -7, 0, 0, 3}, {1, 0, 32 - 100 + 64, 32, 0}, {12, 0, 32 - 800.1f + 12 * 64, 32, -1}};
    for (const Level& l : levels)
        EXPECT_EQ(terrain::Terrain3Assets::levelFor(l.cx, l.cy, l.x, l.y), l.level) << l.cx << "," << l.cy;

    // One rock a cell, at (10, 20) in it.
    class OneRock : public clientterraintest::SampleGenerator {
    public:
        const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(int, int, int) override
        {
            // Replaces the list with one fresh element on each call. The caller receives a
            // reference to this member, so a result holds only until the next call.
            m_list.assign(1, {});
            m_list[0].uuid = kRock;
            m_list[0].pos = {10.0f, 20.0f, 1.0f};
            return m_list;
        }
        std::vector<terrain::TerrainAssetInstance> m_list;
    };
    auto generator = std::make_shared<OneRock>();
    rend::RenderableProcessor processor{nullptr, 0};
    auto table = std::make_shared<terrain::StaticAssetRendering>(true, &processor);
    table->addAsset(kRock, kind());
    terrain::Terrain3Assets assets(&processor);
    assets.init(table);
    assets.update(generator, -1.0f, 0.0f);
    // The viewer at (-1, 0) is in cell -1: the window spans cells -8 .. 6.
    std::int32_t lowest = 100, highest = -100;
    // update() has already filled the cells and given out ids here, before apply() and prepare()
    // place the instances. An x of -1 must round down to cell -1, not towards zero to cell 0;
    // seven cells either way then give -8 to 6.
    for (const auto& [key, ids] : assets.cells()) {
        lowest = std::min(lowest, key.x);
        highest = std::max(highest, key.x);
    }
    EXPECT_EQ(lowest, -8);
    EXPECT_EQ(highest, 6);
    assets.apply();
    assets.prepare();
    // One rock per cell, so the counts agree only if the instances of all loaded cells were
    // placed.
    EXPECT_EQ(table->instanceCount(), assets.cells().size());
    const auto placed = table->findInstance(assets.cells().begin()->second.front());
    ASSERT_NE(placed, nullptr);
    // World positions: the cell's corner plus the placement.
    const terrain::CellKey origin{0, 0, 0, 0};
    // The corner of cell (0, 0) is the world origin, so the rock's world position is simply its
    // place in the cell. The id is kept to compare with after the cell has been reloaded.
    const std::uint32_t first = assets.cells().at(origin).front();
    // A reference into the dense transform array. It must not be used after the next update, which
    // removes and adds instances.
    const Transform& at = table->findAsset(kRock)->renderable->m_transforms[table->findInstance(first)->index];
    EXPECT_FLOAT_EQ(at.m_position.x, 10.0f);
    EXPECT_FLOAT_EQ(at.m_position.y, 20.0f);

    // Far away the old cells' instances go and the new window's come; coming back gives new ids.
    assets.update(generator, 100000.0f, 0.0f);
    assets.apply();
    assets.prepare();
    EXPECT_EQ(table->findInstance(first), nullptr);
    // Instances of the old window left behind would make this count larger than the number of
    // cells.
    EXPECT_EQ(table->instanceCount(), assets.cells().size());
    assets.update(generator, -1.0f, 0.0f);
    // The reloaded cell must get a higher id than before, so an id held from the first load cannot
    // name a new instance.
    EXPECT_GT(assets.cells().at(origin).front(), first);
    assets.apply();
    assets.prepare();
}

// The audio manager's asset requests, as the client terrain's assets send them.
class AssetSoundRequests : public AudioManagerInterface {
public:
    // The initialiser saves the current global before the body replaces it, and the destructor
    // puts it back. Nested objects therefore have to be destroyed in reverse order, as locals are.
    AssetSoundRequests() : m_previous(g_vorlixAudioManagerInterface) { g_vorlixAudioManagerInterface = this; }
    ~AssetSoundRequests() override { g_vorlixAudioManagerInterface = m_previous; }
    void addAssetPosition(const std::string& uuid, const Vec3f& position) override { requests.push_back({uuid, position}); }

    std::vector<std::pair<std::string, Vec3f>> requests;

private:
    AudioManagerInterface* m_previous;
};

TEST(Terrain3AssetsSounds, EveryAddedAssetAsksForItsSoundAtItsWorldPositionOnce)
{
    // Declared first so that it is destroyed last and stays installed while the table and the
    // assets go away.
    AssetSoundRequests audio;
    auto generator = std::make_shared<terraintest::TestGenerator>();
    // A rock the table draws in cell (0, 0), a tree it has no kind for in cell (-1, 2).
    generator->assets[{0, 0}] = {{kRock, {10.0f, 20.0f, 1.0f}}};
    generator->assets[{-1, 2}] = {{kTree, {5.0f, 6.0f, 2.5f}}};
    rend::RenderableProcessor processor{nullptr, 0};
    auto table = std::make_shared<terrain::StaticAssetRendering>(true, &processor);
    table->addAsset(kRock, kind());
    terrain::Terrain3Assets assets(&processor);
    assets.init(table);

    assets.update(generator, 32.0f, 32.0f);
    EXPECT_TRUE(audio.requests.empty()) << "the background load asks for nothing";
    assets.apply();
    assets.prepare();
    // Sorted by uuid text so the checks don't depend on the order in which cells are applied:
    // "4f..." puts the rock before the tree's "b8...".
    std::sort(audio.requests.begin(), audio.requests.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(audio.requests.size(), 2u);
    EXPECT_EQ(audio.requests[0].first, kRock.toString());
    EXPECT_EQ(audio.requests[0].second, (Vec3f{10.0f, 20.0f, 1.0f}));
    // The tree has no kind in the table and is not drawn, but its sound is requested all the same.
    EXPECT_EQ(audio.requests[1].first, kTree.toString());
    // The corner of cell (-1, 2) is (-64, 128); adding the placement (5, 6) gives (-59, 134), and
    // the height is taken as it is.
    EXPECT_EQ(audio.requests[1].second, (Vec3f{-59.0f, 134.0f, 2.5f}));

    // Staying in place loads nothing new and asks for nothing; an apply without changes neither.
    assets.update(generator, 40.0f, 30.0f);
    // (40, 30) is still in cell (0, 0), so the window has not moved and there are no new cells to
    // apply.
    assets.apply();
    assets.prepare();
    assets.apply();
    EXPECT_EQ(audio.requests.size(), 2u);
}

}  // namespace
