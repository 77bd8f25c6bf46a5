// Rotation sets: parsing, indexes across documents, name lookup and the rotation maths.
#include "ShapeTestSupport.h"
#include <set>
#include "support/TestSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

using namespace shapetest;
using testsupport::RecordingConsole;

namespace {

// Parses small rotation set documents into a shape database and checks the indexes, names and
// up/east pairs that come out. Tests on the fixture start from the sets of the "minimal" folder,
// so a set added by a test is numbered from 3. Rotations are read either through fromSet, by set
// index, or through getRotation, which first finds the set from a shape's uuid. The console
// records what the database logs, so refused input is checked by its message as well as by its
// absence.
class RotationSetTest : public ::testing::Test {
protected:
    // Both vectors start at 9, a value no axis has, so a lookup that writes nothing shows up as a
    // mismatch.
    Rotation fromSet(std::int32_t set, std::uint32_t number, const Vec3i& direction = {0, 0, 1}) const
    {
        Rotation r{{9, 9, 9}, {9, 9, 9}};
        db.getRotationFromSet(set, number, direction, r.up, r.east);
        return r;
    }

    // Must stay above db: members are built in this order, and messages from the ShapeManager
    // constructor are recorded only if the console already exists.
    RecordingConsole log;
    // "Default" 0 (3 rotations), "SquareBlockY" 1, "PropZ" 2 (prop).
    ShapeManager db{fixture("minimal")};
};

TEST_F(RotationSetTest, RotationObjectsReadUpThenSouthThenEast)
{
    ASSERT_TRUE(db.parseRotationSets(json(R"({"rotationSet":[{"name":"Axes","rotation":[
        {"south":"-Y"}, {"up":"X","south":"Y"}, {}, {"up":"+Z","east":"-Z"}, {"up":"Q","east":"x"}]}]})")));
    const std::int32_t set = db.getRotationNameMap().at("Axes");
    // South stands in for an absent up, so "-Y" lands in up; in the second object up wins and
    // south is dropped. Missing axes default to up Z and east X, and an unreadable name such as
    // "Q" or "x" becomes (1, 1, 1) without an error.
    const std::vector<Rotation> expected = {
        {{0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0, 0, -1}}, {{1, 1, 1}, {1, 1, 1}},
    };
    EXPECT_EQ(db.getRotationSets().at(set).rotations, expected);
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(RotationSetTest, IndexesFollowFirstSightOfANameAcrossDocuments)
{
    ASSERT_TRUE(db.parseRotationSets(json(R"({"rotationSet":[
        {"name":"A","rotation":[{}]}, {"name":"B","prop":true,"rotation":[{}]}, {"name":"A","rotation":[{},{}]}]})")));
    EXPECT_EQ(db.getRotationNameMap().at("A"), 3);
    EXPECT_EQ(db.getRotationNameMap().at("B"), 4);
    EXPECT_EQ(db.getRotationSets().at(3).rotations.size(), 1u) << "the later A is dropped";
    EXPECT_TRUE(db.getRotationSets().at(4).prop);
    // A block mod's document: a new set follows the game's, a known name is ignored.
    ASSERT_TRUE(db.parseRotationSets(json(R"({"rotationSet":[
        {"name":"Default","rotation":[{}]}, {"name":"C","rotation":[{"up":"-X"}]}]})")));
    // 5, not 6: the repeated "Default" ahead of it used up no index.
    EXPECT_EQ(db.getRotationNameMap().at("C"), 5);
    EXPECT_EQ(db.getRotationSets().at(0).rotations.size(), 3u);
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(RotationSetTest, EmptyOrMistypedSetsAreRefusedAndTheRestLoads)
{
    ASSERT_TRUE(db.parseRotationSets(json(R"({"rotationSet":[
        {"name":"None"}, {"name":"Zero","rotation":[]}, {"name":"Typed","prop":"yes","rotation":[{}]},
        {"name":"Odd","rotation":[{"up":5}]}, 7, {"name":"Fine","rotation":[{}]}]})")));
    for (const char* refused : {"None", "Zero", "Typed", "Odd"})
        EXPECT_EQ(db.getRotationNameMap().count(refused), 0u) << refused;
    // The five refused elements leave no gaps in the numbering.
    EXPECT_EQ(db.getRotationNameMap().at("Fine"), 3);
    // None and Zero: an absent rotation list counts as an empty one.
    EXPECT_EQ(log.count("Empty rotation set"), 2);
    // Typed, Odd and the bare 7: a wrong JSON type at set, rotation or element level.
    EXPECT_EQ(log.count("Invalid rotation set"), 3);
    // A refused name is unknown to parts, which fall back to "Default".
    EXPECT_EQ(db.getRotationSetIndex("Zero", 0), 0);
}

TEST_F(RotationSetTest, NameLookupFallsBackAndReportsOnlyWhenAsked)
{
    struct Case {
        std::string name;
        std::int32_t fallback;
        std::int32_t result;
        bool logged;
    };
    // An empty name gives the fallback silently, a known name ignores the fallback, and an unknown
    // name is logged unless the fallback is -1.
    const std::vector<Case> cases = {
        {"", 5, 5, false}, {"PropZ", 5, 2, false}, {"Nowhere", 5, 5, true}, {"Nowhere", -1, -1, false},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(db.getRotationSetIndex(c.name, c.fallback), c.result) << c.name;
        EXPECT_EQ(log.count("Rotation set name not found: " + c.name), c.logged ? 1 : 0) << c.name;
    }
}

TEST(RotationReference, TheSecondReferenceIsXOnlyForVerticalAxes)
{
    EXPECT_EQ(referenceAxisFor({0, 0, -1}), Vec3i(1, 0, 0));
    EXPECT_EQ(referenceAxisFor({0, 0, 1}), Vec3i(1, 0, 0));
    EXPECT_EQ(referenceAxisFor({1, 0, 0}), Vec3i(0, 0, -1));
    EXPECT_EQ(referenceAxisFor({0, -1, 0}), Vec3i(0, 0, -1));
}

TEST_F(RotationSetTest, TheRotationNumberWrapsOverTheSet)
{
    // Default holds three rotations, so 7 % 3 selects rotation 1.
    EXPECT_EQ(fromSet(0, 7), fromSet(0, 1));
    EXPECT_EQ(fromSet(0, 1), (Rotation{{1, 0, 0}, {0, 1, 0}}));
    // 0xFFFFFFFF % 3 is 0. The number has to stay unsigned, since as a signed -1 it would leave a
    // negative remainder.
    EXPECT_EQ(fromSet(0, 0xFFFFFFFFu), fromSet(0, 0xFFFFFFFFu % 3));
    EXPECT_EQ(fromSet(42, 3), (Rotation{{0, 0, 1}, {1, 0, 0}})) << "absent set";
}

TEST_F(RotationSetTest, PropSetsTurnWithThePlacementDirection)
{
    struct Case {
        Vec3i direction;
        std::uint32_t number;
        Rotation expected;
    };
    // PropZ: 0 = up Z east X, 1 = up Z east Y.
    const std::vector<Case> cases = {
        {{0, 0, 1}, 0, {{0, 0, 1}, {1, 0, 0}}},
        {{0, 0, 1}, 1, {{0, 0, 1}, {0, 1, 0}}},
        // Frame X' = (1, 0, 0), Y' = (0, -1, 0), Z' = (0, 0, -1).
        {{0, 0, -1}, 0, {{0, 0, -1}, {1, 0, 0}}},
        {{0, 0, -1}, 1, {{0, 0, -1}, {0, -1, 0}}},
        // Frame X' = (0, 0, -1), Y' = (0, 1, 0), Z' = (1, 0, 0).
        {{1, 0, 0}, 0, {{1, 0, 0}, {0, 0, -1}}},
        {{1, 0, 0}, 1, {{1, 0, 0}, {0, 1, 0}}},
        {{0, -1, 0}, 0, {{0, -1, 0}, {0, 0, -1}}},
    };
    for (const Case& c : cases) {
        // Set 2 is PropZ. Its stored axes are re-expressed in the direction's frame: for (0, 0,
        // -1) and number 1, up Z becomes Z' = (0, 0, -1) and east Y becomes Y' = (0, -1, 0).
        const Rotation r = fromSet(2, c.number, c.direction);
        EXPECT_EQ(r, c.expected) << c.direction.x << c.direction.y << c.direction.z << " #" << c.number;
        // The cross product of two perpendicular unit axes has a single 1 or -1, so its absolute
        // parts sum to 1; parallel axes would give 0.
        EXPECT_EQ(r.up.cross(r.east).abs().dot({1, 1, 1}), 1) << "still a right-handed pair";
    }
    // A set without the prop flag ignores the direction.
    EXPECT_EQ(fromSet(0, 0, {1, 0, 0}), (Rotation{{0, 0, 1}, {1, 0, 0}}));
}

TEST_F(RotationSetTest, BlocksAlwaysUseTheSquareBlockSet)
{
    ASSERT_TRUE(db.parseBlockList(json(R"({"blockList":[{"uuid":"80000000-0000-4000-8000-000000000001","tiling":1}]})"), 0));
    ASSERT_TRUE(db.parsePartList(json(R"({"partList":[{"uuid":"80000000-0000-4000-8000-000000000002","renderable":{},
        "box":{"x":1,"y":1,"z":1},"rotationSet":"PropZ"}]})"), 0));
    Vec3i up, east;
    // The sideways direction changes nothing, because SquareBlockY is not a prop set.
    db.getRotation(uuidFromString("80000000-0000-4000-8000-000000000001"), 0, {1, 0, 0}, up, east);
    EXPECT_EQ(up, Vec3i(0, 1, 0));
    EXPECT_EQ(east, Vec3i(1, 0, 0));
    db.getRotation(uuidFromString("80000000-0000-4000-8000-000000000002"), 1, {0, 0, -1}, up, east);
    EXPECT_EQ(up, Vec3i(0, 0, -1));
    EXPECT_EQ(east, Vec3i(0, -1, 0));
    // An unknown uuid takes set 0.
    db.getRotation(uuidFromString("80000000-0000-4000-8000-000000000003"), 1, {0, 0, 1}, up, east);
    // Rotation 1 of set 0 has up X, which tells it apart from the absent-set result with up Z.
    EXPECT_EQ(up, Vec3i(1, 0, 0));
    EXPECT_EQ(log.errorCount(), 0);
}

TEST(GameRotationSets, APartWithoutItsOwnSetFacesOutOfEveryFaceAtRotationZero)
{
    RecordingConsole log;
    GameShapeData game;
    ShapeManager& db = game.db;
    // The button names no set of its own, so it takes "Default".
    const Uuid button = uuidFromString("1bf6ed63-e704-4d79-a4f7-950c7834b8a7");
    // The next check dereferences this result, so a null has to end the test here.
    ASSERT_NE(db.findShapeEntry(button), nullptr);
    ASSERT_EQ(db.findShapeEntry(button)->m_rotationSet, db.getRotationNameMap().at("Default"));

    // Collects the distinct up and east pairs of one face. Numbers past the set's size wrap and
    // collapse in the std::set, and std::array supplies the ordering that set needs.
    const auto orientations = [&](const Vec3i& face) {
        std::set<std::pair<std::array<int, 3>, std::array<int, 3>>> seen;
        for (std::uint32_t number = 0; number < 24; ++number) {
            Vec3i up, east;
            db.getRotation(button, number, face, up, east);
            seen.insert({{up.x, up.y, up.z}, {east.x, east.y, east.z}});
        }
        return seen;
    };
    struct Case {
        Vec3i face;
        Vec3i east;  // the frame's first reference axis
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, -1}},
        {{-1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, -1}},
    };
    // Comparing whole sets ignores which number gives which orientation; only the reachable pairs
    // must agree.
    const auto onTop = orientations({0, 0, 1});
    for (const Case& c : cases) {
        Vec3i up, east;
        db.getRotation(button, 0, c.face, up, east);
        EXPECT_EQ(up, c.face) << c.face.x << c.face.y << c.face.z;
        EXPECT_EQ(east, c.east) << c.face.x << c.face.y << c.face.z;
        // Turning with Q still reaches every orientation the top face offers.
        EXPECT_EQ(orientations(c.face), onTop) << c.face.x << c.face.y << c.face.z;
    }
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

}  // namespace
