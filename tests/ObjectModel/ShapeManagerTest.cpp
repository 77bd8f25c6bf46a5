// The shape database: loading order, indexes, block and part parsing, failures, queries, and
// the authored game data.
#include <cmath>
#include <filesystem>
#include <set>

#include "ShapeTestSupport.h"
#include "support/TestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

using namespace shapetest;
using testsupport::RecordingConsole;

namespace {

// Builds JSON documents in memory, feeds them to a shape database and compares the resulting
// entries, indexes, error text and log lines with fixed values. The helpers part and block wrap
// extra keys in the smallest element the parsers accept, so a case spells out just the keys it is
// about. Parsing adds to what the database already holds, which lets tests load several documents
// in a row and watch how order, duplicates and failures affect later elements. The last tests load
// whole folders instead, the authored game data and a deliberately damaged one, and check
// coverage, referenced files and the exact number of errors.
constexpr const char* kB1 = "7b5e1c3a-0f2d-4e6b-9a8c-1d2e3f405162";
constexpr const char* kB2 = "2c4d6e8f-1a3b-4c5d-8e7f-9a0b1c2d3e4f";
constexpr const char* kB3 = "5f6e7d8c-9b0a-4f1e-a2d3-c4b5a6978867";
constexpr const char* kP1 = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
constexpr const char* kQ1 = "d5c4b3a2-f1e0-4d9c-8b7a-6f5e4d3c2b1a";
constexpr const char* kTool = "6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d";

// Extra must hold at least one key, since the comma before it is always written. The renderable is
// always present too, so a case about a missing or mistyped renderable has to write its element by
// hand.
std::string part(const char* uuid, const std::string& extra)
{
    return std::string("{\"uuid\":\"") + uuid + "\",\"renderable\":{\"lodList\":[]}," + extra + "}";
}

// A uuid alone is a complete block element, so the comma is left out when extra is empty.
std::string block(const char* uuid, const std::string& extra)
{
    return std::string("{\"uuid\":\"") + uuid + "\"" + (extra.empty() ? "" : ",") + extra + "}";
}

class ShapeManagerTest : public ::testing::Test {
protected:
    // Declared before db so that it is already recording when the constructor reads the fixture
    // folder.
    RecordingConsole log;
    ShapeManager db{fixture("minimal")};
};

TEST_F(ShapeManagerTest, ConstructionReadsRotationSetsAndPartMaterialsQuietly)
{
    // The constructor publishes the instance through the global pointer.
    EXPECT_EQ(g_vorlixShapeManager, &db);
    EXPECT_EQ(db.getRotationNameMap().at("Default"), 0);
    EXPECT_EQ(db.getRotationNameMap().at("SquareBlockY"), 1);
    EXPECT_EQ(db.getRotationNameMap().at("PropZ"), 2);
    EXPECT_TRUE(db.getPartMaterials().isMember("DifAsgNor"));
    // Index 0 is taken before any block is loaded, so the first real block gets index 1 and the
    // list is one longer than the number of blocks.
    ASSERT_EQ(db.getBlockInfos().size(), 1u);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST(ShapeManagerMissingData, LogsBothFilesAndStillTakesBlocksAndParts)
{
    // The console has to exist before the database, because the messages under test come from the
    // constructor.
    RecordingConsole log;
    const std::string folder = fixture("does-not-exist");
    ShapeManager db{folder};
    // The materials message carries the full path, while the rotation set message names the
    // relative file first and the full path on its second line.
    EXPECT_EQ(log.count("Failed to parse '" + folder + "/Objects/Materials/partmaterials.json'\n"), 1) << log.dump();
    EXPECT_EQ(log.count("Failed to open file 'Objects/Database/rotationsets.json':\n" + folder +
                        "/Objects/Database/rotationsets.json"),
              1)
        << log.dump();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.lines().front().text.rfind("ShapeManager:", 0), 0u) << "source position prefix";

    // Blocks get "SquareBlockY" as index 0; parts report the missing "Default" and use 0.
    EXPECT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":1") + "]}"), 0));
    // No set was loaded, so parsing the block has to register "SquareBlockY" itself, and it takes
    // the first free index, 0.
    EXPECT_EQ(db.findShapeEntry(uuid(kB1))->m_rotationSet, 0);
    EXPECT_EQ(db.getRotationNameMap().at("SquareBlockY"), 0);
    EXPECT_TRUE(db.parsePartList(json("{\"partList\":[" + part(kP1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}") + "]}"), 0));
    // The part asked for no rotation set, so it needs "Default". The lookup fails and is logged
    // once, yet the part is still accepted.
    EXPECT_EQ(log.count("find_it_default != m_rotationNameMap.end()"), 1);
    EXPECT_EQ(db.findShapeEntry(uuid(kP1))->m_rotationSet, 0);

    // Missing set files: no blocks from a missing list, and the shape set list is reported.
    db.loadShapeSets();
    EXPECT_EQ(log.count("Failed to open '" + folder + "/Objects/Database/shapesets.json'\n"), 1);
}

TEST_F(ShapeManagerTest, BlocksGetIndexesTextureSlotsAndMaterialGroups)
{
    // Keys go into the block's JSON; the other fields are what the entry and its BlockInfo must
    // hold afterwards. Texture slots count within a tiling, so the four blocks that end up with
    // tiling 4 get slots 0 to 3.
    struct Case {
        const char* uuid;
        std::string keys;
        std::int32_t blockIndex;
        std::uint8_t tiling;
        std::uint8_t materialKind;
        std::int32_t textureIndex;
        std::int32_t materialGroup;
    };
    // The material group is the power of two of the tiling plus 0 for opaque, 5 for alpha or 10
    // for glass: alpha with tiling 8 gives 5 + 3 = 8, and glass with 16 gives 10 + 4 = 14. A block
    // marked both alpha and glass counts as alpha.
    const std::vector<Case> cases = {
        {"10000000-0000-4000-8000-000000000001", "\"tiling\":4", 1, 4, BlockMaterial_Opaque, 0, 2},
        {"10000000-0000-4000-8000-000000000002", "\"tiling\":4", 2, 4, BlockMaterial_Opaque, 1, 2},
        {"10000000-0000-4000-8000-000000000003", "\"tiling\":8,\"alpha\":true,\"glass\":true", 3, 8, BlockMaterial_Alpha, 0, 8},
        {"10000000-0000-4000-8000-000000000004", "\"tiling\":16,\"glass\":true", 4, 16, BlockMaterial_Glass, 0, 14},
        {"10000000-0000-4000-8000-000000000005", "\"tiling\":1", 5, 1, BlockMaterial_Opaque, 0, 0},
        {"10000000-0000-4000-8000-000000000006", "", 6, 4, BlockMaterial_Opaque, 2, 2},
        // The whole value decides, so 260 does not pass as 4 through its low byte.
        {"10000000-0000-4000-8000-000000000007", "\"tiling\":260", 7, 4, BlockMaterial_Opaque, 3, 2},
        {"10000000-0000-4000-8000-000000000008", "\"tiling\":2,\"alpha\":true", 8, 2, BlockMaterial_Alpha, 0, 6},
    };
    std::string list;
    // All cases go into one document, because the expected block indexes and texture slots depend
    // on their order.
    for (const Case& c : cases)
        list += (list.empty() ? "" : ",") + block(c.uuid, c.keys);
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + list + "]}"), ShapeSource_BlockMod));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        const ShapeEntry* e = db.findShapeEntry(uuid(c.uuid));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(db.getBlockIndex(e->m_uuid), c.blockIndex);
        EXPECT_EQ(e->m_tiling, c.tiling);
        const BlockInfo& info = db.getBlockInfos().at(c.blockIndex);
        EXPECT_EQ(info.materialKind, c.materialKind);
        EXPECT_EQ(info.textureIndex, c.textureIndex);
        EXPECT_EQ(info.materialGroup, c.materialGroup);
        // None of the cases sets a quality level, so this is the default.
        EXPECT_EQ(info.qualityLevel, 3);
        std::uint8_t kind = 0, tiling = 0;
        // The group number must decode back to the same kind and tiling, so the packing has to
        // stay reversible.
        blockMaterialFromGroup(info.materialGroup, kind, tiling);
        EXPECT_EQ(kind, c.materialKind);
        EXPECT_EQ(tiling, c.tiling);
        // Fixed values of every block.
        EXPECT_EQ(e->m_flags, 0x9u);
        EXPECT_EQ(e->m_rotationSet, 1);
        EXPECT_EQ(e->m_stickyFaces, 0x3F);
        EXPECT_EQ(e->m_size, Vec3i(1, 1, 1));
        EXPECT_EQ(e->m_source, ShapeSource_BlockMod);
        EXPECT_EQ(e->m_physicsMaterial, "Wood");
        EXPECT_EQ(e->m_color, 0xFFFFFFFFu);
        EXPECT_EQ(e->m_density, 500.0f);
    }
    // One more than the cases, for the entry at index 0.
    EXPECT_EQ(db.getBlockInfos().size(), cases.size() + 1);
    // The block without a tiling and the one with 260 both fall back to 4 and are both reported.
    EXPECT_EQ(log.count("missing tiling settings in Json. Will default to 4x4."), 2);
    EXPECT_EQ(log.count("Textures with uuid 10000000-0000-4000-8000-000000000006 missing tiling"), 1);
    // The three lists of a class grow together; a missing texture is the error texture.
    EXPECT_EQ(db.getBlockTexturePaths(4, 0).size(), 4u);
    EXPECT_EQ(db.getBlockTexturePaths(4, 2).size(), 4u);
    // Slot 1 belongs to the second block, which names no textures.
    EXPECT_EQ(db.getBlockTexturePaths(4, 1)[0], "$GAME_DATA/Textures/error.tga");
}

TEST_F(ShapeManagerTest, TexturePathsThatLeaveTheirFolderBecomeTheErrorTexture)
{
    // One path climbs out with "..", one is absolute and one stays inside. A refused path costs
    // the block only that texture: the element is still accepted and its good path is kept.
    ASSERT_TRUE(db.parseBlockList(
        json("{\"blockList\":[" +
             block(kB1, "\"tiling\":1,\"dif\":\"$GAME_DATA/../../secret.png\",\"asg\":\"/etc/passwd\","
                        "\"nor\":\"$GAME_DATA/Textures/b_nor.png\"") +
             "]}"),
        0));
    // The second argument picks the list: 0 for dif, 1 for asg, 2 for nor.
    EXPECT_EQ(db.getBlockTexturePaths(1, 0)[0], "$GAME_DATA/Textures/error.tga");
    EXPECT_EQ(db.getBlockTexturePaths(1, 1)[0], "$GAME_DATA/Textures/error.tga");
    EXPECT_EQ(db.getBlockTexturePaths(1, 2)[0], "$GAME_DATA/Textures/b_nor.png");
    EXPECT_EQ(log.count("Texture path leaves its content folder"), 2);
}

TEST_F(ShapeManagerTest, UuidsAreFiledInSectionsAndGetNetworkIdsInLoadOrder)
{
    // The map has to exist before the first parse, since ids are handed out while shapes load.
    UuidNetworkMap networkMap;
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":1") + "," +
                                       block(kB2, "\"tiling\":1") + "]}"),
                                  0));
    ASSERT_TRUE(db.parsePartList(json("{\"partList\":[" + part(kP1, "\"box\":{\"x\":1,\"y\":1,\"z\":1},\"seat\":{}") +
                                      "," + part(kQ1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}") + "]}"),
                                 0));
    // Loaded after the parts on purpose: the uuid list must still file this block among the
    // blocks, while its network id must come last.
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB3, "\"tiling\":1") + "]}"), 0));

    // Blocks come first, then parts with a type key (kP1 has a seat), then plain parts, with load
    // order kept inside each section.
    const std::vector<Uuid> expected = {uuid(kB1), uuid(kB2), uuid(kB3), uuid(kP1), uuid(kQ1)};
    EXPECT_EQ(db.getShapeUuids(), expected);
    EXPECT_EQ(db.getBlockCount(), 3u);
    // Counts up to the end of the typed section: three blocks plus the seat part.
    EXPECT_EQ(db.getTypedShapeCount(), 4u);
    EXPECT_EQ(db.getBlockIndex(uuid(kB3)), 3);
    EXPECT_EQ(networkMap.getUint16(UuidNetworkDomain_Shape, uuid(kB1)), 0);
    // Network ids follow loading alone: kB1 0, kB2 1, kP1 2, kQ1 3, kB3 4. A shape's position in
    // the uuid list therefore says nothing about its network id.
    EXPECT_EQ(networkMap.getUint16(UuidNetworkDomain_Shape, uuid(kP1)), 2);
    EXPECT_EQ(networkMap.getUint16(UuidNetworkDomain_Shape, uuid(kB3)), 4);
}

TEST_F(ShapeManagerTest, ADuplicateUuidIsRefusedAndTheFirstDefinitionStays)
{
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":2") + "]}"), 0));
    // Refused duplicates count as handled: both lists go on with the next element.
    EXPECT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":2") + "," +
                                       block(kB2, "\"tiling\":2") + "]}"),
                                  0));
    EXPECT_TRUE(db.parsePartList(json("{\"partList\":[" + part(kB1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}") + "]}"), 0));
    // One from the block list and one from the part list, as blocks and parts share a single uuid
    // space.
    EXPECT_EQ(log.count(std::string("Conflicting shape ids encountered! : ") + kB1), 2);
    EXPECT_TRUE(db.isBlock(uuid(kB1)));
    EXPECT_EQ(db.getBlockCount(), 2u);
    // The entry at index 0 plus two blocks; the refused duplicate took no index.
    EXPECT_EQ(db.getBlockInfos().size(), 3u);
    // The duplicate must not leave its texture paths behind either, or kB2's slot would no longer
    // match the lists.
    EXPECT_EQ(db.getBlockTexturePaths(2, 0).size(), 2u);
}

TEST_F(ShapeManagerTest, The256thBlockKindIsRefusedAndEndsItsDocument)
{
    // Builds 256 different uuids by counting in the last group, one more than the limit of 255.
    std::string list;
    for (int i = 1; i <= 256; ++i) {
        // A uuid is 36 characters long, and snprintf needs one more for the terminating zero.
        char text[37];
        std::snprintf(text, sizeof text, "20000000-0000-4000-8000-%012d", i);
        list += (list.empty() ? "" : ",") + block(text, "\"tiling\":1");
    }
    EXPECT_FALSE(db.parseBlockList(json("{\"blockList\":[" + list + "]}"), 0));
    // The blocks before the refused one stay loaded, although the call returned false.
    EXPECT_EQ(db.getBlockCount(), 255u);
    EXPECT_EQ(db.getLastError(), "Too many types of blocks! (Max 255)");
    // The limit holds across documents: with 255 blocks loaded, the first block of the next list
    // already fails.
    EXPECT_FALSE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "") + "]}"), 2));
    EXPECT_EQ(db.findShapeEntry(uuid(kB1)), nullptr);
    EXPECT_EQ(log.count("Too many types of blocks! (Max 255)"), 2);
}

TEST_F(ShapeManagerTest, AnInvalidUuidStopsTheListAndKeepsWhatCameBefore)
{
    // Value is raw JSON, quotes included, so a case can also hold a number. Shown is the text
    // expected inside the message.
    struct Case {
        std::string value;
        std::string shown;
    };
    // Covers empty text, the nil uuid, a version digit of 6, text of the wrong form and a value
    // that is not a string; the number is printed as its digits.
    const std::vector<Case> cases = {
        {"\"\"", ""},
        {"\"00000000-0000-0000-0000-000000000000\"", "00000000-0000-0000-0000-000000000000"},
        {"\"30000000-0000-6000-8000-000000000000\"", "30000000-0000-6000-8000-000000000000"},
        {"\"not-a-uuid\"", "not-a-uuid"},
        {"42", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Box and renderable are valid, so the uuid is the only thing wrong with this element.
        const std::string bad = "{\"uuid\":" + c.value + ",\"box\":{\"x\":1,\"y\":1,\"z\":1},\"renderable\":{}}";
        const std::string after = part(kQ1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}");
        // The database is shared by all rounds. From the second one on kP1 is a duplicate, which
        // counts as handled, so parsing still reaches the bad element.
        EXPECT_FALSE(db.parsePartList(json("{\"partList\":[" + part(kP1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}") +
                                           "," + bad + "," + after + "]}"),
                                      0));
        EXPECT_EQ(db.getLastError(), "Invalid UUID '" + c.shown + "'.");
        EXPECT_NE(db.findShapeEntry(uuid(kP1)), nullptr);
        // The element after the bad one is valid, so its absence shows that parsing stopped there.
        EXPECT_EQ(db.findShapeEntry(uuid(kQ1)), nullptr);
        EXPECT_FALSE(db.parseBlockList(json("{\"blockList\":[" + bad + "]}"), 0));
    }
}

TEST_F(ShapeManagerTest, PartElementsFillTheirEntries)
{
    const std::string box = "\"box\":{\"x\":2,\"y\":1,\"z\":3}";
    // Flags join one collision bit (1 box, 2 cylinder, 4 hull) with the bits of the type key, so a
    // box with a timed joint is 0x1 | 0x2000. For a cylinder the size holds diameter, depth and
    // axis number instead of three lengths: diameter 3, depth 2 and axis X give (3, 2, 0), and the
    // default axis Z gives 2 in the last place.
    struct Case {
        const char* uuid;
        std::string keys;
        std::uint32_t flags;
        Vec3i size;
        float margin;
        std::uint8_t sticky;
        std::int32_t rotationSet;
    };
    // With several keys of a kind the first in the parser's order wins: box over cylinder, bearing
    // over engine. Without a sticky key the mask is 0x3F; "+X-Z" sets two bits and the unreadable
    // "top" sets none, without failing the part. An empty or unknown rotation set name gives 0,
    // and harvest and scripted add no flag.
    const std::vector<Case> cases = {
        {"40000000-0000-4000-8000-000000000001", box + ",\"cylinder\":{\"diameter\":2,\"depth\":2}", 0x1, {2, 1, 3}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-000000000002", "\"cylinder\":{\"diameter\":1,\"depth\":1}", 0x2, {1, 1, 2}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-000000000003", "\"cylinder\":{\"diameter\":3,\"depth\":2,\"axis\":\"X\",\"margin\":0.5}", 0x2, {3, 2, 0}, 0.5f, 0x3F, 0},
        {"40000000-0000-4000-8000-000000000004", "\"hull\":{\"x\":2,\"y\":2,\"z\":1,\"pointList\":[{\"x\":1},{\"y\":-1,\"z\":0.5}]}", 0x4, {2, 2, 1}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-000000000005", box + ",\"bearing\":{\"a\":1},\"engine\":{\"type\":\"Petrol\"}", 0x31, {2, 1, 3}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-000000000006", box + ",\"sticky\":\"+Y\",\"rotationSet\":\"PropZ\"", 0x1, {2, 1, 3}, 0.16f, 0x10, 2},
        {"40000000-0000-4000-8000-000000000007", box + ",\"sticky\":\"+X-Z\",\"rotationSet\":\"\"", 0x1, {2, 1, 3}, 0.16f, 0x0C, 0},
        {"40000000-0000-4000-8000-000000000008", box + ",\"sticky\":\"top\",\"rotationSet\":\"Nowhere\"", 0x1, {2, 1, 3}, 0.16f, 0x00, 0},
        {"40000000-0000-4000-8000-000000000009", box + ",\"harvest\":{},\"scripted\":{}", 0x1, {2, 1, 3}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-00000000000a", box + ",\"timedJoint\":{}", 0x2001, {2, 1, 3}, 0.16f, 0x3F, 0},
        {"40000000-0000-4000-8000-00000000000b", box + ",\"pointlight\":{}", 0x400001, {2, 1, 3}, 0.16f, 0x3F, 0},
    };
    std::string list;
    for (const Case& c : cases)
        list += (list.empty() ? "" : ",") + part(c.uuid, c.keys);
    ASSERT_TRUE(db.parsePartList(json("{\"partList\":[" + list + "]}"), 0)) << db.getLastError();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        const ShapeEntry* e = db.findShapeEntry(uuid(c.uuid));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_flags, c.flags);
        EXPECT_EQ(e->m_size, c.size);
        EXPECT_FLOAT_EQ(e->m_margin, c.margin);
        EXPECT_EQ(e->m_stickyFaces, c.sticky);
        EXPECT_EQ(e->m_rotationSet, c.rotationSet);
        EXPECT_EQ(e->m_density, 500.0f);
        EXPECT_EQ(e->m_physicsMaterial, "Plastic");
        EXPECT_EQ(e->m_qualityLevel, 3);
        EXPECT_TRUE(e->m_renderable.isObject());
    }
    // Just the unknown name is reported; the empty one falls back silently.
    EXPECT_EQ(log.count("Rotation set name not found: Nowhere"), 1);
    const ShapeEntry* hull = db.findShapeEntry(uuid("40000000-0000-4000-8000-000000000004"));
    // Guards the access to the second point below.
    ASSERT_EQ(hull->m_hullPoints.size(), 2u);
    // This point gives no x, and a missing coordinate reads as 0.
    EXPECT_EQ(hull->m_hullPoints[1], glm::vec3(0.0f, -1.0f, 0.5f));
    // The first present type key wins; its data is what the controller reads.
    EXPECT_EQ(db.findShapeEntry(uuid("40000000-0000-4000-8000-000000000005"))->m_typeData["a"].asInt(), 1);
    const Uuid harvest = uuid("40000000-0000-4000-8000-000000000009");
    EXPECT_EQ(db.getHarvestableUuids(), std::vector<Uuid>{harvest});
    // Harvest is no type key, so no controller data is stored for it.
    EXPECT_TRUE(db.findShapeEntry(harvest)->m_typeData.isNull());
    // Two typed parts were loaded after it, but they are filed in the section before the plain
    // parts, so it stays last.
    EXPECT_EQ(db.getShapeUuids().back(), harvest);
}

TEST_F(ShapeManagerTest, EngineKeysNameTheirMotorTypeAndRagdollFilesBecomeText)
{
    const std::string box = "\"box\":{\"x\":1,\"y\":1,\"z\":1}";
    // The key name decides the motor type, so the "Electric" written inside gasEngine is
    // overruled. The bare true given to electricEngine still yields an object that holds a type.
    ASSERT_TRUE(db.parsePartList(
        json("{\"partList\":[" + part(kP1, box + ",\"gasEngine\":{\"type\":\"Electric\",\"gears\":[]}") + "," +
             part(kQ1, box + ",\"electricEngine\":true") + "," +
             part(kB1, box + ",\"seat\":{\"ragdollFile\":false}") + "]}"),
        0));
    const ShapeEntry* gas = db.findShapeEntry(uuid(kP1));
    EXPECT_EQ(gas->m_flags, 0x201u);
    EXPECT_EQ(gas->m_typeData["type"].asString(), "Petrol");
    // Just the type is replaced; the other members of the engine object survive.
    EXPECT_TRUE(gas->m_typeData.isMember("gears"));
    EXPECT_EQ(db.findShapeEntry(uuid(kQ1))->m_typeData["type"].asString(), "Electric");
    // The boolean is turned into text, so readers of this key always find a string here.
    EXPECT_EQ(db.findShapeEntry(uuid(kB1))->m_typeData["ragdollFile"], Json::Value("false"));
}

TEST_F(ShapeManagerTest, PreviewRotationNeedsNineNumbers)
{
    const std::string box = "\"box\":{\"x\":1,\"y\":1,\"z\":1}";
    // The first matrix has eight numbers, one short. It does not fail the part; the default
    // preview rotation is used in its place.
    ASSERT_TRUE(db.parsePartList(
        json("{\"partList\":[" + part(kP1, box + ",\"previewRotation\":[1,0,0,0,1,0,0,0]") + "," +
             part(kQ1, box + ",\"previewRotation\":[0,-1,0,1,0,0,0,0,1]") + "]}"),
        0));
    const glm::quat fallback = db.getPreviewRotation(uuid(kP1));
    // Equal x and w with the rest zero is a quarter turn about X, as sin 45 and cos 45 degrees are
    // both 0.7071.
    EXPECT_NEAR(fallback.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(fallback.w, 0.70710677f, 1e-6f);
    EXPECT_NEAR(fallback.y, 0.0f, 1e-6f);
    // Rows (0, -1, 0), (1, 0, 0), (0, 0, 1): +90 degrees about Z.
    const glm::quat aboutZ = db.getPreviewRotation(uuid(kQ1));
    EXPECT_NEAR(aboutZ.z, 0.70710677f, 1e-6f);
    EXPECT_NEAR(aboutZ.w, 0.70710677f, 1e-6f);
    // Blocks show unrotated; unknown uuids show the half turn about (0, 1, 1).
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":1") + "]}"), 0));
    // The glm constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(db.getPreviewRotation(uuid(kB1)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    const glm::quat unknown = db.getPreviewRotation(uuid(kB2));
    EXPECT_NEAR(unknown.x, 0.0f, 1e-6f);
    EXPECT_NEAR(unknown.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(unknown.z, 0.70710677f, 1e-6f);
    // A half turn has w = cos 90 degrees = 0.
    EXPECT_NEAR(unknown.w, 0.0f, 1e-6f);
}

TEST_F(ShapeManagerTest, ABadPartElementStopsItsListWithItsMessage)
{
    // Error holds the start of the expected message, not always all of it, because the "Invalid
    // value" cases leave out the uuid and whatever follows it.
    struct Case {
        std::string element;
        std::string error;
    };
    const char* u = "50000000-0000-4000-8000-000000000001";
    const std::string id = std::string("'") + u + "'.";
    // Each element breaks one rule. Bounds are checked before points: the hull with y = 0 has no
    // pointList at all and still reports its bounds. Axis names are case sensitive, so "x" is
    // refused, and a margin of 4 is too large for a cylinder of diameter 1.
    const std::vector<Case> cases = {
        {std::string("{\"uuid\":\"") + u + "\",\"box\":{\"x\":1,\"y\":1,\"z\":1}}", "Missing renderable for part with UUID: " + id},
        {part(u, "\"box\":{\"x\":1,\"y\":0,\"z\":1}"), "Invalid box definition for part with UUID: " + id},
        {part(u, "\"cylinder\":{\"diameter\":1,\"depth\":1,\"axis\":\"x\"}"), "Invalid cylinder definition for part with UUID: " + id},
        {part(u, "\"cylinder\":{\"diameter\":1,\"depth\":1,\"margin\":4}"), "Invalid cylinder definition for part with UUID: " + id},
        {part(u, "\"hull\":{\"x\":2,\"y\":2,\"z\":2,\"pointList\":[]}"), "Empty pointList in hull for part with UUID: " + id},
        {part(u, "\"hull\":{\"x\":2,\"y\":0,\"z\":2}"), "Invalid hull bounds for part with UUID: " + id},
        {part(u, "\"hull\":{\"x\":1,\"y\":1,\"z\":1,\"margin\":3,\"pointList\":[{}]}"), "Invalid hull bounds for part with UUID: " + id},
        {part(u, "\"density\":5"), std::string("Missing shape definition for part with uuid:\n'") + u + "'."},
        // Values of the wrong JSON type are refused instead of being converted.
        {part(u, "\"box\":{\"x\":1,\"y\":1,\"z\":1},\"density\":\"heavy\""), "Invalid value in part with UUID: '"},
        {part(u, "\"box\":{\"x\":\"2\",\"y\":1,\"z\":1}"), "Invalid value in part with UUID: '"},
        {part(u, "\"box\":{\"x\":1,\"y\":1,\"z\":1},\"sticky\":7"), "Invalid value in part with UUID: '"},
        {part(u, "\"hull\":{\"x\":2,\"y\":2,\"z\":2,\"pointList\":[3]}"), "Invalid value in part with UUID: '"},
        {std::string("{\"uuid\":\"") + u + "\",\"renderable\":\"cube\",\"box\":{\"x\":1,\"y\":1,\"z\":1}}", "Invalid value in part with UUID: '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // The same message may belong to several cases, so the log is emptied to count this case
        // alone.
        log.clear();
        EXPECT_FALSE(db.parsePartList(
            json("{\"partList\":[" + c.element + "," + part(kQ1, "\"box\":{\"x\":1,\"y\":1,\"z\":1}") + "]}"), 0));
        EXPECT_EQ(db.getLastError().rfind(c.error, 0), 0u) << db.getLastError();
        EXPECT_EQ(log.count(c.error), 1);
        // A failed element must leave nothing behind. All cases share this uuid, and a leftover
        // entry would turn the next case into a duplicate, which returns true.
        EXPECT_EQ(db.findShapeEntry(uuid(u)), nullptr);
        EXPECT_EQ(db.findShapeEntry(uuid(kQ1)), nullptr);
    }
    // Alpha has to be a JSON boolean; the number 1 is refused, not converted.
    EXPECT_FALSE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"alpha\":1") + "]}"), 0));
    EXPECT_EQ(db.getLastError().rfind("Invalid value in block with UUID: '", 0), 0u);
    // The list itself has to be an array, so an object fails as a whole.
    EXPECT_FALSE(db.parsePartList(json("{\"partList\":{}}"), 0));
}

TEST(ShapeColor, HexTextPacksAsAbgrWithFullAlpha)
{
    // The last six characters are read as red, green and blue pairs and stored with red in the
    // lowest byte: "ff8000" becomes alpha FF, blue 00, green 80, red FF. Leading text is therefore
    // skipped, and fewer than six characters give white. In "x#ff80" the first pair is unreadable
    // and counts as 0, which leaves green FF and blue 80.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"ff8000", 0xFF0080FFu}, {"#ff8000", 0xFF0080FFu}, {"FF8000", 0xFF0080FFu},
        {"000000", 0xFF000000u}, {"abc", 0xFFFFFFFFu},       {"color #0000ff", 0xFFFF0000u},
        {"12ff8000", 0xFF0080FFu}, {"#ff80", 0xFFFFFFFFu}, {"x#ff80", 0xFF80FF00u},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(colorFromHexString(text), expected) << text;
}

TEST(ShapeMatrix, TranslationOnlyKeepsTheTranslationRow)
{
    // The matrix starts as all zeros, so the ones expected on the diagonal must come from the
    // function and not from the input.
    glm::mat4 m(0.0f);
    m[0] = glm::vec4(0, 1, 0, 0);
    m[3] = glm::vec4(4, 5, 6, 1);
    const glm::mat4 t = translationOnlyMatrix(m);
    EXPECT_EQ(t[0], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(t[2], glm::vec4(0, 0, 1, 0));
    // Indexing a glm matrix picks a column, and the translation sits in the fourth one.
    EXPECT_EQ(t[3], glm::vec4(4, 5, 6, 1));
}

TEST_F(ShapeManagerTest, SmallQueriesAnswerFromTheEntryOrNeutrally)
{
    const std::string box = "\"box\":{\"x\":1,\"y\":1,\"z\":1}";
    // Density and material are given explicitly here, so the answers below cannot come from the
    // block defaults of 500 and "Wood".
    ASSERT_TRUE(db.parseBlockList(json("{\"blockList\":[" + block(kB1, "\"tiling\":1,\"density\":1250,\"physicsMaterial\":\"Metal\"") + "]}"), 0));
    ASSERT_TRUE(db.parsePartList(json("{\"partList\":[" + part(kP1, box + ",\"spring\":{},\"density\":250") + "," +
                                      part(kQ1, box + ",\"density\":500.5") + "," +
                                      part(kB2, box + ",\"engine\":{}") + "]}"),
                                 0));
    const Uuid unknown = uuid(kB3);

    EXPECT_EQ(db.getWeightClassText(uuid(kB1)), "#{INVENTORY_WEIGHT_HEAVY}");
    EXPECT_EQ(db.getWeightClassText(uuid(kP1)), "#{INVENTORY_WEIGHT_LIGHT}");
    // 500.5 is not rounded to the standard 500, so it gets the text for odd densities.
    EXPECT_EQ(db.getWeightClassText(uuid(kQ1)), "#{NON_STANDARD_DENSITY}");
    // This part names no density and lands in the medium class through the default of 500.
    EXPECT_EQ(db.getWeightClassText(uuid(kB2)), "#{INVENTORY_WEIGHT_MEDIUM}");
    EXPECT_EQ(db.getWeightClassText(unknown), "");

    EXPECT_EQ(db.getTypeFromFlags(uuid(kB1)), JointType_Null);
    // An engine is a type but not a joint, so it answers like a plain shape.
    EXPECT_EQ(db.getTypeFromFlags(uuid(kB2)), JointType_Null);
    EXPECT_EQ(db.getTypeFromFlags(uuid(kP1)), JointType_Spring);
    EXPECT_EQ(db.getTypeFromFlags(unknown), JointType_Null);

    EXPECT_EQ(db.getPhysicsMaterial(uuid(kB1)), "Metal");
    EXPECT_EQ(db.getPhysicsMaterial(uuid(kQ1)), "Plastic");
    // The overload that takes a shape must agree with the one that takes a uuid.
    EXPECT_EQ(db.getPhysicsMaterial(*db.createPartShape(uuid(kQ1))), "Plastic");
    EXPECT_EQ(db.getPhysicsMaterial(unknown), "");

    EXPECT_TRUE(db.isBlock(uuid(kB1)));
    EXPECT_FALSE(db.isBlock(uuid(kP1)));
    EXPECT_FALSE(db.isBlock(unknown));

    // Tools are not part of the shape database, so the stack size query asks this callback whether
    // a uuid is a tool.
    db.setToolLookup([&](const Uuid& u) { return u == uuid(kTool); });
    EXPECT_EQ(db.getMaxStackSize(uuid(kP1)), 100);
    EXPECT_EQ(db.getMaxStackSize(uuid(kB1)), 100);
    EXPECT_EQ(db.getMaxStackSize(uuid(kTool)), 1);
    // An unknown uuid stacks like a tool, one at a time.
    EXPECT_EQ(db.getMaxStackSize(unknown), 1);
    // Asking about an unknown uuid is a normal question and must not log an error.
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST(ShapeFlagsQuery, TheUnusedJointBitReportsUnimplemented)
{
    RecordingConsole log;
    ShapeManager db{fixture("minimal")};
    // The entry is filled by hand and added directly, which puts the bit into the database without
    // going through the JSON parser.
    ShapeEntry entry;
    entry.m_uuid = uuid(kP1);
    entry.m_flags = ShapeFlag_Box | ShapeFlag_Unimplemented;
    ASSERT_TRUE(db.addShapeEntry(entry));
    EXPECT_EQ(db.getTypeFromFlags(entry.m_uuid), JointType_Null);
    EXPECT_EQ(log.count("Unimplemented!"), 1);
}

// Every uuid of the authored data, with the kinds of entry the data must cover.
TEST(ShapeGameData, TheAuthoredDatabaseLoadsCompleteAndClean)
{
    RecordingConsole log;
    GameShapeData game;
    DirectoryManager& directories = game.directories;
    UuidNetworkMap& networkMap = game.networkMap;
    ShapeManager& db = game.db;
    ASSERT_EQ(log.errorCount(), 0) << log.dump();
    // Warnings are searched for by their text, in addition to the error count.
    EXPECT_EQ(log.count("WARNING"), 0);

    Json::Value physicsMaterials;
    std::string errors;
    ASSERT_TRUE(parseJsonText(readTextFile("$GAME_DATA/Objects/Database/physicsmaterials.json"), physicsMaterials, errors));
    // The names the physics material file defines; every loaded shape has to use one of them.
    std::set<std::string> materialNames;
    for (const Json::Value& material : physicsMaterials["materials"])
        materialNames.insert(material["name"].asString());

    // These sets gather which kinds occur while the loop runs, and the checks after it compare
    // them with the coverage the data must have.
    std::set<std::uint8_t> tilings;
    std::set<std::uint8_t> kinds;
    std::set<std::uint32_t> collisionKinds;
    std::set<std::uint32_t> typeFlags;
    std::set<ControllerType> controllerTypes;
    std::set<std::string> rotationSets;
    // Gives back the path itself when the file is there and a different text when it is not, so a
    // failing comparison prints the name of the missing file.
    auto exists = [&](const std::string& path) {
        return std::filesystem::exists(directories.expandPath(path)) ? path : "missing: " + path;
    };
    for (const Uuid& id : db.getShapeUuids()) {
        const ShapeEntry& e = *db.findShapeEntry(id);
        SCOPED_TRACE(id.toString());
        // The high half of byte 6 holds the version of a uuid.
        EXPECT_EQ((id[6] >> 4), 4) << "fresh version-4 uuids";
        EXPECT_TRUE(materialNames.count(e.m_physicsMaterial)) << e.m_physicsMaterial;
        if (e.m_flags & ShapeFlag_Block) {
            tilings.insert(e.m_tiling);
            kinds.insert(e.m_materialKind);
            // Each tiling has three parallel texture lists, and the block's single texture index
            // must be valid in all of them; at() throws if one is shorter.
            for (int kind = 0; kind < 3; ++kind) {
                const auto& paths = db.getBlockTexturePaths(e.m_tiling, kind);
                const std::string& path = paths.at(db.getBlockInfos()[db.getBlockIndex(id)].textureIndex);
                EXPECT_EQ(exists(path), path);
            }
            // Blocks have no renderable with detail levels and no controller, so the part checks
            // below do not apply to them.
            continue;
        }
        collisionKinds.insert(e.m_flags & kCollisionFlagMask);
        typeFlags.insert(e.m_flags & kInteractableFlagMask);
        // Only the first detail level and its first sub mesh are followed.
        const Json::Value& lod = e.m_renderable["lodList"][0];
        EXPECT_EQ(exists(lod["mesh"].asString()), lod["mesh"].asString());
        for (const Json::Value& texture : lod["subMeshList"][0]["textureList"])
            EXPECT_EQ(exists(texture.asString()), texture.asString());
        EXPECT_TRUE(db.getPartMaterials().isMember(lod["subMeshList"][0]["material"].asString()));
        // Plain parts yield a null controller and are skipped.
        if (auto controller = db.createController(id))
            controllerTypes.insert(controller->getControllerType());
    }
    for (const auto& [name, index] : db.getRotationNameMap())
        rotationSets.insert(name);

    EXPECT_EQ(tilings, (std::set<std::uint8_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(kinds, (std::set<std::uint8_t>{BlockMaterial_Opaque, BlockMaterial_Glass, BlockMaterial_Alpha}));
    // Comparing for equality also shows that every part has exactly one collision bit, as a
    // combination would appear as an extra member.
    EXPECT_EQ(collisionKinds, (std::set<std::uint32_t>{ShapeFlag_Box, ShapeFlag_Cylinder, ShapeFlag_Hull}));
    EXPECT_TRUE(typeFlags.count(ShapeFlag_Bearing));
    EXPECT_TRUE(typeFlags.count(ShapeFlag_PointLight));
    // Zero stands for a part without any type key.
    EXPECT_TRUE(typeFlags.count(0));
    // Every class the controller factory makes, each from the authored data.
    EXPECT_EQ(controllerTypes.size(), 21u);
    EXPECT_FALSE(controllerTypes.count(ControllerType_Light));
    EXPECT_FALSE(db.getHarvestableUuids().empty());
    EXPECT_TRUE(rotationSets.count("Default") && rotationSets.count("SquareBlockY") && rotationSets.count("PropZ"));
    // Each loaded shape got a network id, and nothing else was entered in the shape domain.
    EXPECT_EQ(networkMap.getCount(UuidNetworkDomain_Shape), db.getShapeUuids().size());
}

TEST(ShapeGameData, AMalformedFolderLoadsWhatIsGoodAndLogsWhatIsNot)
{
    RecordingConsole log;
    const std::string folder = fixture("malformed");
    ShapeManager db{folder};
    // The constructor reads rotation sets and part materials only; blocks and parts need this
    // separate call.
    db.loadShapeSets();

    // Copied into a std::set because load order does not matter here, just which uuids made it.
    std::set<Uuid> loaded(db.getShapeUuids().begin(), db.getShapeUuids().end());
    const std::set<Uuid> expected = {
        uuid("0e5b2932-b351-4ee3-ad6f-7da32c9585d3"),  // block before the bad one
        uuid("8a1c9218-a6d5-492c-baf8-f7bb8597b071"),  // good.json
        uuid("5ae2973b-e7d5-4314-81cf-d97acce5a5b7"),  // before the bad uuid
        uuid("0bf66753-bad4-404a-b89c-6094cc3f1e14"),  // late.json, after every failure
    };
    // Equality works both ways: a good shape lost after a failure and a bad one let through would
    // both fail it.
    EXPECT_EQ(loaded, expected);

    // Two rotation sets refused, two kept; a part naming a refused set falls back to "Default".
    EXPECT_EQ(db.getRotationSets().size(), 2u);
    EXPECT_EQ(log.count("Invalid rotation set 'NotAList'"), 1);
    EXPECT_EQ(log.count("Empty rotation set 'Empty' refused."), 1);
    EXPECT_EQ(log.count("Rotation set name not found: Empty"), 1);
    EXPECT_EQ(db.findShapeEntry(uuid("8a1c9218-a6d5-492c-baf8-f7bb8597b071"))->m_rotationSet,
              db.getRotationNameMap().at("Default"));

    // The bad element ends its own list, but the set files after it are still loaded.
    EXPECT_EQ(log.count("Invalid value in block with UUID: '9ded829b-c248-456b-9b2e-162abc9f5efa'"), 1);
    EXPECT_EQ(log.count("Failed to parse file '" + folder + "/Objects/Database/ShapeSets/broken.json':\n"), 1);
    EXPECT_EQ(log.count("Invalid UUID 'f4e968e5-cb25-4a6e-845f-0000'."), 1);
    // One path climbs out of its variable's folder and the next is absolute; both are refused with
    // the same message.
    EXPECT_EQ(log.count("Path leaves its content folder: '$GAME_DATA/../malformed"), 1);
    EXPECT_EQ(log.count("Path leaves its content folder: '/etc/hostname'"), 1);
    EXPECT_EQ(log.count("Unknown path variable in '$NOWHERE/"), 1);
    EXPECT_EQ(log.count("Invalid entry in shapeSetList"), 1);
    EXPECT_EQ(log.count("Invalid value in part with UUID: '9d39d1c6-f98c-48fe-b355-810fcca6ffbe'"), 1);
    EXPECT_EQ(log.count("missing.json"), 0) << "a missing set file is skipped silently";
    // The counts checked above add up to 11, so any further error, or one logged twice, breaks
    // this total.
    EXPECT_EQ(log.errorCount(), 11) << log.dump();
}

}  // namespace
