// The asset collision table read from the asset database: good entries load, each bad one is
// reported and skipped, and nothing outside the data folders is opened.
#include "Terrain/AssetTestSupport.h"

#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Terrain/StaticAssetPhysics.h"

#include <gtest/gtest.h>

namespace {

// The three ids are given as text because entry() pastes that text into the JSON, while uuid()
// turns the same text into the look-up key. The three must differ: a repeated id counts as one
// kind and would upset the expected table sizes.
constexpr const char* kRock = "11111111-2222-4333-8444-555555555555";
constexpr const char* kTree = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
constexpr const char* kBush = "99999999-8888-4777-8666-555555555555";

// A tetrahedron in OBJ text: four vertices and the four triangles between them, with vertex
// numbers counted from 1. Its shape must come out of the loader as one convex hull, which the
// rock's shape type check relies on.
constexpr const char* kHullObj = "o hull\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n";

Uuid uuid(const char* text) { return uuidFromString(text); }

// Pastes its arguments in unescaped. `extra` is raw JSON members without a leading comma, so
// "slope": "skew" as extra gives {"uuid": "...", "slope": "skew"}, and an empty extra leaves the
// id alone.
std::string entry(const std::string& uuid, const std::string& extra = {})
{
    return R"({"uuid": ")" + uuid + R"(")" + (extra.empty() ? "" : ", " + extra) + "}";
}

// Entries are joined as they stand, without a check that they are objects, so a case can put [1,
// 2] or a bare string in the list.
std::string assetSet(std::initializer_list<std::string> entries)
{
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"assetListRenderable": [)" + list + "]}";
}

std::string database(std::initializer_list<std::string> sets)
{
    std::string list;
    // The std::string around the conditional is needed: both sides of the first + would otherwise
    // be character pointers, which cannot be added. assetSet() does without it because its
    // right-hand operand is already a std::string.
    for (const std::string& s : sets) list += std::string(list.empty() ? "" : ",") + R"({"assetSet": ")" + s + R"("})";
    return R"({"assetSetList": [)" + list + "]}";
}

// The table gets no reference to the material manager or the network map, yet the tests read its
// registrations back from both, so both must exist before load(). Members are destroyed in reverse
// order: the table goes first, then the two registries and the data folder, and the console last.
class AssetDatabase : public ::testing::Test {
protected:
    void SetUp() override { data.write("hull.obj", kHullObj); }

    // Writes databaseText at the last moment, so a test can replace it up to this call; a change
    // afterwards has no effect. The set files a test wants read must also be on disk by now.
    void load()
    {
        data.write("Terrain/Database/assetsets.json", databaseText);
        table.loadAssetDatabase(terrain::StaticAssetPhysics::kDatabasePath);
    }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data;
    PhysicsMaterialManager materials;
    UuidNetworkMap networkIds;
    terrain::StaticAssetPhysics table;
    // The order matters: a.json is read before b.json, which settles the network ids and which of
    // two entries for one kind wins.
    std::string databaseText = database({"$GAME_DATA/a.json", "$GAME_DATA/b.json"});
};

TEST_F(AssetDatabase, LoadsEveryKindWithItsShapeFlagsAndProperties)
{
    // The rock has every member, the tree a slope text with a capital letter and neither mesh nor
    // physics, the bush an empty physics object.
    data.write("a.json", assetSet({entry(kRock, R"("col": "$GAME_DATA/hull.obj", "slope": "rotate",
                                              "physics": {"material": "Stone", "mass": 12.5})"),
                                   entry(kTree, R"("slope": "Skew")")}));
    data.write("b.json", assetSet({entry(kBush, R"("slope": "skew", "physics": {})")}));
    load();
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
    ASSERT_EQ(table.size(), 3u);
    const TerrainAssetPhysicsDef* rock = table.find(uuid(kRock));
    // Stops the test here on a missing rock or shape, since the lines below dereference both.
    ASSERT_TRUE(rock && rock->m_pShape);
    EXPECT_EQ(rock->m_pShape->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    EXPECT_EQ(rock->m_uFlags, TerrainAssetFlag_SlopeRotate);
    ASSERT_TRUE(rock->m_pProperties);
    EXPECT_EQ(rock->m_pProperties->kind, "Asset");
    EXPECT_EQ(rock->m_pProperties->material, "Stone");
    EXPECT_EQ(rock->m_pProperties->mass, 12.5f);
    // Slope texts compare exactly.
    EXPECT_EQ(table.find(uuid(kTree))->m_uFlags, 0u);
    // Absent physics gives null properties, while the bush's empty object gives properties with an
    // empty material. Code reading m_pProperties has to allow for both.
    EXPECT_EQ(table.find(uuid(kTree))->m_pProperties, nullptr);
    EXPECT_EQ(table.find(uuid(kBush))->m_uFlags, TerrainAssetFlag_SlopeSkew);
    EXPECT_EQ(table.find(uuid(kBush))->m_pProperties->material, "");

    // Each kind's proxy carries its properties; placements name it.
    auto proxy = materials.getTerrainAssetPhysics(uuid(kRock));
    ASSERT_TRUE(proxy);
    // Compares addresses, not values: the table's definition and the proxy share one properties
    // object.
    EXPECT_EQ(proxy->m_pProperties.get(), rock->m_pProperties.get());
    auto placed = table.createCollisionObject(uuid(kRock), {0, 0, 0}, btQuaternion::getIdentity(), 1, {0, 0, 1});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->m_pRigidBody->getUserPointer(), proxy.get());
    EXPECT_EQ(placed->m_pTickRaycastObject->getUserPointer(), proxy.get());
    // A kind without a mesh loads, but places without collision.
    EXPECT_EQ(table.createCollisionObject(uuid(kTree), {0, 0, 0}, btQuaternion::getIdentity(), 1, {0, 0, 1}), nullptr);

    // Network ids follow the load order, one per kind.
    EXPECT_EQ(networkIds.getUint16(UuidNetworkDomain_Asset, uuid(kRock)), 0);
    // The tree takes a number although it has no mesh, so a kind without collision still shifts
    // the ids of those after it.
    EXPECT_EQ(networkIds.getUint16(UuidNetworkDomain_Asset, uuid(kTree)), 1);
    EXPECT_EQ(networkIds.getUint16(UuidNetworkDomain_Asset, uuid(kBush)), 2);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadInputCase {
    const char* name;
    std::string fileA;     // the first set; the second always holds a good bush
    std::string database;  // empty: both sets
    std::string logged;    // an error line holding this; empty: no error line at all
    // Counts the bush too, so it is at least 1. MalformedUuid expects 3: rock and tree around the
    // bad entry, plus the bush.
    std::size_t kinds;     // kinds loaded all the same
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class AssetDatabaseBadInput : public AssetDatabase, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(AssetDatabaseBadInput, IsReportedAndTheRestLoads)
{
    const BadInputCase& c = GetParam();
    data.write("a.json", c.fileA);
    data.write("b.json", assetSet({entry(kBush)}));
    data.write("outside.json", assetSet({entry(kTree)}));
    if (!c.database.empty()) databaseText = c.database;
    load();
    EXPECT_EQ(table.size(), c.kinds) << log.dump();
    // The bush is in the second set, so finding it shows that trouble in the first did not end the
    // load.
    EXPECT_TRUE(table.find(uuid(kBush))) << log.dump();
    if (c.logged.empty()) {
        EXPECT_EQ(log.errorCount(), 0) << log.dump();
    } else {
        bool found = false;
        // A matching text at another log level does not count; the line must carry the Error flag.
        for (const auto& line : log.lines())
            found |= (line.flags & LogFlag::Error) && line.text.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << "no error line with '" << c.logged << "' in:\n" << log.dump();
    }
    // Bad data must show up in the log, not as an assertion; Record mode collects assertions so
    // that they can be checked here.
    EXPECT_TRUE(log.asserts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssetDatabaseBadInput,
    ::testing::Values(
        BadInputCase{"MalformedUuid", assetSet({entry(kRock), entry("not-a-uuid"), entry(kTree)}), "",
                     "Invalid UUID {not-a-uuid} in '$GAME_DATA/a.json'", 3},
        BadInputCase{"MissingUuid", assetSet({R"({"name": "nameless"})", entry(kRock)}), "", "Invalid UUID {}", 2},
        BadInputCase{"UuidOfTheWrongType", assetSet({R"({"uuid": 7})", entry(kRock)}), "", "Invalid UUID {}", 2},
        BadInputCase{"EntryThatIsNoObject", assetSet({"[1, 2]", "\"text\"", entry(kRock)}), "", "Invalid UUID", 2},
        BadInputCase{"UnparsableSet", "{ \"assetListRenderable\": [", "", "Failed to parse terrain asset database", 1},
        BadInputCase{"MissingSet", "", database({"$GAME_DATA/missing.json", "$GAME_DATA/b.json"}),
                     "Failed to parse terrain asset database", 1},
        BadInputCase{"SetPathLeavingTheFolder", "", database({"$GAME_DATA/../outside.json", "$GAME_DATA/b.json"}),
                     "is outside the data folders", 1},
        BadInputCase{"SetPathWithoutVariable", "", database({"/etc/passwd", "$GAME_DATA/b.json"}),
                     "is outside the data folders", 1},
        BadInputCase{"SetPathOfAnotherVariable", "", database({"$USER_DATA/a.json", "$GAME_DATA/b.json"}),
                     "is outside the data folders", 1},
        // The mesh path is refused; the kind stays, without collision.
        BadInputCase{"MeshPathLeavingTheFolder", assetSet({entry(kRock, R"("col": "$GAME_DATA/../hull.obj")")}), "",
                     "is outside the data folders", 2},
        BadInputCase{"MissingMesh", assetSet({entry(kRock, R"("col": "$GAME_DATA/none.obj")")}), "", "holds no shape", 2},
        // Values of the wrong type read as absent: no collision, no slope, default properties.
        BadInputCase{"ValuesOfTheWrongType",
                     assetSet({entry(kRock, R"("col": 5, "slope": [], "physics": {"material": 3, "mass": "x"})"),
                               entry(kTree)}),
                     "", "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetDatabase, AnUnparsableDatabaseLoadsNothing)
{
    databaseText = "{ not json";
    load();
    EXPECT_EQ(table.size(), 0u);
    // This text differs from the one for a broken set file, which has "terrain" before "asset
    // database", so the count cannot pick up the other message.
    EXPECT_EQ(log.count("Failed to parse asset database"), 1) << log.dump();
}

TEST_F(AssetDatabase, AFolderLinkOutOfTheDataFolderIsRefused)
{
    // The set path holds no "..", so its text looks as if it stayed inside; it leads out through
    // the link alone. The file behind it exists and is well formed, so a missing tree means
    // refusal, not a failed read.
    testsupport::TempFolder outside;
    std::ofstream(outside / "a.json") << assetSet({entry(kTree)});
    std::filesystem::create_directory_symlink(outside.path(), data.path("linked"));
    databaseText = database({"$GAME_DATA/linked/a.json", "$GAME_DATA/b.json"});
    data.write("b.json", assetSet({entry(kBush)}));
    load();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_FALSE(table.find(uuid(kTree)));
    EXPECT_EQ(log.count("is outside the data folders"), 1) << log.dump();
}

TEST_F(AssetDatabase, ALaterEntryOfAKindReplacesTheEarlierButKeepsItsNetworkId)
{
    data.write("a.json", assetSet({entry(kRock, R"("slope": "skew")")}));
    // The first rock entry had no physics and this one has, so null properties in the registry
    // show that the first registration stood, even though the table took the later flags.
    data.write("b.json", assetSet({entry(kTree), entry(kRock, R"("slope": "rotate", "physics": {"mass": 2})")}));
    load();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(uuid(kRock))->m_uFlags, TerrainAssetFlag_SlopeRotate);
    EXPECT_EQ(log.count("Conflicting uuid {" + std::string(kRock) + "}. Collision object overwritten."), 1) << log.dump();
    EXPECT_EQ(networkIds.getCount(UuidNetworkDomain_Asset), 2u);
    EXPECT_EQ(networkIds.getUint16(UuidNetworkDomain_Asset, uuid(kRock)), 0);
    EXPECT_EQ(networkIds.getUint16(UuidNetworkDomain_Asset, uuid(kTree)), 1);
    // The registry keeps the first registration of a kind, without an assertion.
    EXPECT_EQ(materials.getTerrainAssetPhysics(uuid(kRock))->m_pProperties, nullptr);
    EXPECT_TRUE(log.asserts.empty());
}

TEST_F(AssetDatabase, ASecondWorldsTableRegistersNothingNewAndAssertsNothing)
{
    data.write("a.json", assetSet({entry(kRock, R"("physics": {"mass": 3})")}));
    data.write("b.json", assetSet({entry(kTree)}));
    load();
    auto first = materials.getTerrainAssetPhysics(uuid(kRock));
    {
        // The inner scope destroys the second table before the checks below, which therefore also
        // show that the registry does not depend on it.
        terrain::StaticAssetPhysics second;
        second.loadAssetDatabase(terrain::StaticAssetPhysics::kDatabasePath);
        EXPECT_EQ(second.size(), 2u);
    }
    EXPECT_EQ(materials.getTerrainAssetPhysics(uuid(kRock)), first);
    EXPECT_EQ(networkIds.getCount(UuidNetworkDomain_Asset), 2u);
    EXPECT_TRUE(log.asserts.empty());
    // Material look-ups keep reading the first table's properties.
    ASSERT_TRUE(first->m_pProperties);
    EXPECT_EQ(first->m_pProperties->mass, 3.0f);
}

// Stands outside the fixture, with no material manager or network map of its own; the shipped
// files must still load without an error.
TEST(AssetDatabaseData, TheGameDataHasARockAndATree)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data(VORLIX_DATA_DIR "/Data");
    terrain::StaticAssetPhysics table;
    table.loadAssetDatabase(terrain::StaticAssetPhysics::kDatabasePath);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
    const TerrainAssetPhysicsDef* rock = table.find(uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"));
    const TerrainAssetPhysicsDef* tree = table.find(uuidFromString("b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93"));
    ASSERT_TRUE(rock && tree);
    ASSERT_TRUE(rock->m_pShape && tree->m_pShape);
    EXPECT_EQ(rock->m_pShape->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    // An ASSERT because the cast to btCompoundShape in the next check is valid for this shape type
    // alone.
    ASSERT_EQ(tree->m_pShape->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
    EXPECT_EQ(static_cast<const btCompoundShape*>(tree->m_pShape)->getNumChildShapes(), 2);
    EXPECT_EQ(rock->m_uFlags, TerrainAssetFlag_SlopeRotate);
}

}  // namespace
