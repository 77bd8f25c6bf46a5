// Physics materials by name and by terrain position.
#include <array>

#include "PhysicsTestSupport.h"

#include "VorlixCommon/Physics/PhysicsMaterialManager.h"

using namespace physicstest;

namespace {

// A cell of 64 by 64 bytes, written by the tests as lx * 64 + ly. A byte counts the manager's
// loaded entries from 1, and the zeros it starts with stand for no material.
class TestCell : public TerrainMaterialCell {
public:
    const std::uint8_t* getMaterialIndices() const override { return indices.data(); }
    std::array<std::uint8_t, 4096> indices{};
};

// Wood sits at positions 1 and 3, so the lookup of the entry, which takes the later one, can be
// told from the lookup of the index, which takes the earlier one.
const char* kTwoMaterials = R"({
    // comments are allowed
    "materials": [
        { "name": "Wood", "hitSound": "wood hit", "hitSoundMaterialId": 4, "destroySoundMaterialId": 5 },
        { "name": "Metal", "hitEffectProjectile": "sparks" },
        { "name": "Wood", "hitSound": "second wood" }
    ]
})";

TEST(PhysicsMaterials, LoadsEntriesWithTheLastOfANameWinning)
{
    PhysicsMaterialManager manager;
    manager.loadText(kTwoMaterials);
    EXPECT_EQ(manager.getMaterial("Wood").hitSound, "second wood");
    // The first Wood gave 4 here. Reading 0 shows that the later entry replaces the earlier one
    // whole and is not merged over it.
    EXPECT_EQ(manager.getMaterial("Wood").hitSoundMaterialId, 0.0f);  // missing ids read as 0
    EXPECT_EQ(manager.getMaterial("Metal").hitEffectProjectile, "sparks");
    EXPECT_EQ(manager.getMaterialNames(), (std::vector<std::string>{"Wood", "Metal", "Wood"}));
    // Positions count from 1, so with three entries both 0 and 4 lie outside and give an empty
    // name.
    EXPECT_EQ(manager.getMaterialName(0), "");
    EXPECT_EQ(manager.getMaterialName(3), "Wood");
    EXPECT_EQ(manager.getMaterialName(4), "");
    EXPECT_EQ(manager.getTerrainMaterialIndex("Wood"), 1);  // the first position indexes
    EXPECT_EQ(manager.getTerrainMaterialIndex("Stone"), 0);
    // No "Default" in this file: the built-in default serves.
    EXPECT_EQ(getDefaultPhysicsMaterial().hitSoundMaterialId, 2.0f);
}

// Covers empty text, broken syntax, a missing or empty list, a list or root of the wrong type, and
// entries whose fields have the wrong type. The built-in default is recognised by its empty
// hitSound together with the id 2.
TEST(PhysicsMaterials, BadFilesLeaveOnlyTheBuiltInDefault)
{
    for (const char* text : {"", "{ not json", "{}", R"({"materials": []})", R"({"materials": 5})", R"([1, 2])",
                             R"({"materials": [7, {"name": 3, "hitSound": 4, "hitSoundMaterialId": "x"}]})"}) {
        PhysicsMaterialManager manager;
        manager.loadText(text);
        const PhysicsMaterial& any = manager.getMaterial("Wood");
        EXPECT_EQ(any.hitSound, "") << text;
        EXPECT_EQ(any.hitSoundMaterialId, 2.0f) << text;
    }
}

TEST(PhysicsMaterials, GameDataFileHasTheDefaultAndTheShapeMaterials)
{
    PhysicsMaterialManager manager;
    manager.loadFile(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/physicsmaterials.json");
    for (const char* name : {"Default", "Wood", "Plastic", "Metal", "Concrete", "Glass"}) {
        EXPECT_FALSE(manager.getMaterial(name).hitSound.empty()) << name;
    }
    // Addresses are compared, not contents: once a file brings its own Default, the free function
    // and the lookup by name must hand out the same object.
    EXPECT_EQ(&getDefaultPhysicsMaterial(), &manager.getMaterial("Default"));
}

struct TerrainCase {
    float x, y;
    IntPos cell;
    int lx, ly;
};

// Truncation comes first, so -0.5 becomes 0 and stays in cell 0, where flooring would give cell
// -1, local 63. The whole number is then floored into cells of 64: -64 is cell -1, local 0, while
// -65 is cell -2, local 63, and 130 is cell 2, local 2.
TEST(PhysicsMaterials, TerrainPositionsTruncateThenFloorIntoCells)
{
    PhysicsMaterialManager manager;
    manager.loadText(R"({"materials": [{"name": "Grass", "hitSound": "grass"}, {"name": "Rock", "hitSound": "rock"}]})");
    for (const TerrainCase& c : {TerrainCase{-0.5f, 10.2f, {0, 0}, 0, 10}, TerrainCase{-1.0f, 0.0f, {-1, 0}, 63, 0},
                                 TerrainCase{-64.0f, 5.0f, {-1, 0}, 0, 5}, TerrainCase{-65.0f, 5.0f, {-2, 0}, 63, 5},
                                 TerrainCase{130.0f, -1.0f, {2, -1}, 2, 63}}) {
        TestCell cell;
        // One byte of the 4096 is set, so a wrong cell or swapped axes would read no material. In
        // the last case the index is 2 * 64 + 63 = 191.
        cell.indices[c.lx * 64 + c.ly] = 2;  // Rock
        manager.insertTerrainCell(c.cell, &cell);
        EXPECT_EQ(manager.getTerrainMaterialAt({c.x, c.y, 0}).hitSound, "rock") << c.x << "," << c.y;
        manager.removeTerrainCell(c.cell, &cell);
        // An unloaded cell is never read again.
        EXPECT_EQ(manager.getTerrainMaterialAt({c.x, c.y, 0}).hitSound, "") << c.x << "," << c.y;
    }
}

TEST(PhysicsMaterials, FirstTerrainCellAndAssetProxyStay)
{
    AssertRecorder asserts;
    PhysicsMaterialManager manager;
    manager.loadText(R"({"materials": [{"name": "Grass", "hitSound": "grass"}]})");
    TestCell first, second;
    first.indices[0] = 1;
    manager.insertTerrainCell({0, 0}, &first);
    // The second cell is all zeros, so had it taken the first one's place, the lookup below would
    // find no material.
    manager.insertTerrainCell({0, 0}, &second);
    EXPECT_EQ(manager.getTerrainMaterialAt({0.5f, 0.5f, 0}).hitSound, "grass");
    manager.removeTerrainCell({0, 0}, &second);  // not the registered cell: nothing happens
    EXPECT_EQ(manager.getTerrainMaterialAt({0.5f, 0.5f, 0}).hitSound, "grass");

    auto a = std::make_shared<TerrainAssetPhysicsProxy>(uuidOf(7), nullptr);
    auto b = std::make_shared<TerrainAssetPhysicsProxy>(uuidOf(7), std::make_shared<TerrainAssetPhysicsProperties>());
    manager.addTerrainAssetPhysics(a);
    manager.addTerrainAssetPhysics(b);
    // The hook gets the asserted expression as text, so this match depends on the exact wording of
    // the assertion in the manager.
    EXPECT_TRUE(asserts.saw("it == m_terrainAssetPhysicsMap.end()"));
    EXPECT_EQ(manager.getTerrainAssetPhysics(uuidOf(7)), a);
    EXPECT_EQ(manager.getTerrainAssetPhysics(uuidOf(8)), nullptr);
}

// A position has to fit in a byte. The entry m254 has position 255, the last that fits; m255 and
// m256 have 256 and 257, which cut to a byte would be 0 and 1, and 1 would wrongly name m0.
TEST(PhysicsMaterials, PositionsPastTheByteRangeGetNoMaterialRatherThanAnother)
{
    std::string text = R"({"materials": [)";
    for (int i = 0; i < 257; ++i) text += std::string(i ? "," : "") + R"({"name": "m)" + std::to_string(i) + R"("})";
    text += "]}";
    PhysicsMaterialManager manager;
    manager.loadText(text);
    EXPECT_EQ(manager.getTerrainMaterialIndex("m254"), 255);
    EXPECT_EQ(manager.getTerrainMaterialIndex("m255"), 0);
    EXPECT_EQ(manager.getTerrainMaterialIndex("m256"), 0);
}

}  // namespace
