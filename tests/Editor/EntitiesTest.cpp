// The placed objects of a tile: ids, selection, removal, the character and the grid, and the
// cell records the tile file holds them in.
#include <cfloat>
#include <fstream>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TileBytes.h"
#include "editor/BlueprintManager.h"
#include "editor/BoxManager.h"
#include "editor/CellRecords.h"
#include "support/TestSupport.h"

using namespace ordwright;

namespace {

// glm takes w first, so this is no rotation at all.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

TEST(TerrainEntities, IdsRestartAfterClearAndRemovalKeepsTheIndexConsistent)
{
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    const int a = e.addAsset("Rock", {1.0f, 1.0f, 0.0f}, kIdentity, 0.25f, {});
    const int b = e.addAsset("Rock", {2.0f, 2.0f, 0.0f}, kIdentity, 0.25f, {});
    const int c = e.addAsset("Tree", {3.0f, 3.0f, 0.0f}, kIdentity, 0.25f, {});
    // Ids count up from 1 across all asset types, which leaves 0 free to mean no object.
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    // A refused object leaves no id behind that routes to a system which never knew it.
    EXPECT_EQ(e.addAsset("Unknown", {0.0f, 0.0f, 0.0f}, kIdentity, 0.25f, {}), 0);
    EXPECT_EQ(e.findObject(4), nullptr);
    EXPECT_EQ(e.objects().size(), 3u);
    // Takes a place in the list and not an id: place 0 holds object 1. The other objects may
    // change places, so the lookups below check that each remaining id still leads to its own
    // entry.
    e.removeObjectAt(0);
    EXPECT_EQ(e.findObject(a), nullptr);
    ASSERT_NE(e.findObject(c), nullptr);
    EXPECT_EQ(e.findObject(c)->id, c);
    EXPECT_EQ(e.findObject(b)->id, b);
    // The pick sphere has to go with its object, or a click could hit something that is no longer
    // there.
    EXPECT_FALSE(e.hasPickSphere(a));
    EXPECT_TRUE(e.hasPickSphere(c));
    e.clear();
    // Clearing restarts the numbering at 1, so ids kept from before a clear may name different
    // objects afterwards.
    EXPECT_EQ(e.addAsset("Rock", {1.0f, 1.0f, 0.0f}, kIdentity, 0.25f, {}), 1);
}

TEST(TerrainEntities, SelectionRules)
{
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    const int a = e.addAsset("Rock", {1.0f, 1.0f, 0.0f}, kIdentity, 0.25f, {});
    const int b = e.addAsset("Rock", {2.0f, 2.0f, 0.0f}, kIdentity, 0.25f, {});
    e.select(a, false);
    e.select(b, true);
    // Adding an object that is already selected changes nothing, so the list stays at a and b
    // without a second b.
    e.select(b, true);
    EXPECT_EQ(e.selection(), (std::vector<int>{a, b}));
    EXPECT_TRUE(doc.assets().isSelected(a));
    // Without the add flag the selection is replaced, and the asset manager's own mark on a has to
    // be taken off as well.
    e.select(b, false);
    EXPECT_EQ(e.selection(), (std::vector<int>{b}));
    EXPECT_FALSE(doc.assets().isSelected(a));
    // An unknown id is ignored and the present selection stays.
    e.select(99, true);
    EXPECT_EQ(e.selection(), (std::vector<int>{b}));
    EXPECT_EQ(e.primaryId(), 0);
    // Id 0 names no object, so selecting it without the add flag just empties the selection.
    e.select(0, false);
    EXPECT_TRUE(e.selection().empty());
    // With nothing selected there is nowhere to put the gizmo, and the call reports that.
    EXPECT_FALSE(e.showToolGizmo(TranslateTool));
}

TEST(TerrainEntities, TheCharacterAndTheGridComeBackWithNewIds)
{
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    e.placeCharacter(makeTransform({1.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(2.0f)));
    const int first = e.characterId();
    // A tile has one character, so placing it again reuses the object and its id.
    e.placeCharacter(makeTransform({4.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(2.0f)));
    EXPECT_EQ(e.characterId(), first);
    // The character's scale is 0.25 whatever the given transform says; here both placements asked
    // for 2.
    EXPECT_EQ(e.findObject(first)->system->getTransform(first).m_scale, glm::vec3(0.25f));
    e.select(first, false);
    e.deleteSelection();
    // Deleting through the selection must also clear the remembered id, or the next placement
    // would try to move an object that is gone.
    EXPECT_EQ(e.characterId(), 0);
    e.placeCharacter(makeTransform({4.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(1.0f)));
    // Ids are not reused after a deletion, so the old id finds nothing and cannot lead to the new
    // character.
    EXPECT_GT(e.characterId(), first);
    EXPECT_EQ(e.findObject(first), nullptr);

    e.placeGrid(makeTransform({1.0f, 1.0f, 2.0f}, kIdentity, glm::vec3(0.25f)));
    const int grid = e.gridId();
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    // Gives the grid a turn and a scale of its own, different from those in the next placement, to
    // show which parts survive it.
    e.grid().setTransform(grid, makeTransform({1.0f, 1.0f, 2.0f}, turned, glm::vec3(8.0f, 0.0f, 0.0f)));
    e.placeGrid(makeTransform({5.0f, 1.0f, 2.0f}, kIdentity, glm::vec3(0.25f)));
    const Transform t = e.grid().getTransform(grid);
    // Placing an existing grid again takes only the new position. The turn of 0.5 radians and the
    // scale of 8 stay, although the call passed the identity and 0.25.
    EXPECT_EQ(t.m_position, glm::vec3(5.0f, 1.0f, 2.0f));
    EXPECT_EQ(t.m_scale, glm::vec3(8.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(t.m_rotation.z, turned.z);
}

TEST(CellRecords, AssetRecordBytesAndTheCellAndSizeClassRules)
{
    AssetRecord record;
    record.position = {1.5f, 2.0f, -3.0f};
    record.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    record.scale = 0.25f;
    record.name = "Rock";
    // Listed with b before a on purpose of the byte check: the properties are written in key
    // order.
    record.properties = {{"b", 0xFF00FF00u}, {"a", 0x11223344u}};
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(appendAssetRecord(bytes, record, error));
    std::vector<std::uint8_t> expected;
    // Eight floats, 32 bytes: the position, the rotation as x, y, z, w and the scale. The
    // identity's 1 therefore comes seventh, although glm's constructor takes it first.
    for (float f : {1.5f, 2.0f, -3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f})
        editortest::appendFloat(expected, f);
    // A length byte comes before each text and a count before the properties, and colours are
    // stored low byte first, so 0x11223344 becomes 44 33 22 11. These 18 bytes bring the record to
    // 50.
    expected.insert(expected.end(), {4, 'R', 'o', 'c', 'k', 2, 1, 'a', 0x44, 0x33, 0x22, 0x11, 1, 'b', 0x00, 0xFF, 0x00, 0xFF});
    EXPECT_EQ(bytes, expected);
    std::vector<AssetRecord> back;
    ASSERT_TRUE(parseAssetRecords(bytes.data(), bytes.size(), 1, back));
    EXPECT_EQ(back[0].properties, record.properties);
    // One byte too few cuts into the last colour, and a count of two asks for a record that is not
    // there. Both are refused, and the list still has one record afterwards.
    EXPECT_FALSE(parseAssetRecords(bytes.data(), bytes.size() - 1, 1, back));
    EXPECT_FALSE(parseAssetRecords(bytes.data(), bytes.size(), 2, back));
    EXPECT_EQ(back.size(), 1u);

    // A cell holds its lower edge but not its upper one: cell 1 runs from x = 64 up to but not
    // including 128, so an object on a border belongs to one cell. Heights of exactly 8192 up or
    // down are already outside.
    EXPECT_TRUE(isInCell({64.0f, 0.0f, 0.0f}, 1, 0));
    EXPECT_FALSE(isInCell({128.0f, 0.0f, 0.0f}, 1, 0));
    EXPECT_FALSE(isInCell({70.0f, 0.0f, 8192.0f}, 1, 0));
    EXPECT_FALSE(isInCell({70.0f, 0.0f, -8192.0f}, 1, 0));
    // The argument is the squared diagonal, so the limits of 8 and 24 units appear as 64 and 576,
    // and a diagonal on a limit belongs to the larger class.
    EXPECT_EQ(assetSizeClass(7.99f * 7.99f), 0);
    EXPECT_EQ(assetSizeClass(64.0f), 1);
    EXPECT_EQ(assetSizeClass(24.0f * 24.0f), 2);
    EXPECT_EQ(assetSizeClass(1e30f), 3);
}

TEST(CellRecords, AnAssetWithoutColoursReadsBackWithItsTypesDefaults)
{
    editortest::Document doc;
    doc.newTile(2);
    doc.assets().addAssetType("Bare", {});
    const int id = doc.entities().addAsset("Bare", {70.0f, 3.0f, 1.0f}, kIdentity, 0.5f, {});
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    std::string error;
    ASSERT_TRUE(doc.entities().writeCellAssets(bytes, 1, 0, 0, count, error));
    ASSERT_EQ(count, 1u);
    // The 32 bytes of floats, the length byte and the four letters of the name put the property
    // count at byte 37.
    EXPECT_EQ(bytes[33 + 4], 0) << "no properties";
    std::vector<AssetRecord> records;
    ASSERT_TRUE(parseAssetRecords(bytes.data(), bytes.size(), count, records));
    // Records hold positions relative to their cell: 70 less the 64 where cell 1 begins is 6.
    EXPECT_EQ(records[0].position, glm::vec3(6.0f, 3.0f, 1.0f));
    // Bare has no colours to fall back on, so the record is given the name of a type that does.
    records[0].name = "Rock";
    doc.entities().clear();
    doc.entities().addCellAssets(1, 0, records);
    ASSERT_EQ(doc.entities().objects().size(), 1u);
    // Clearing restarted the ids, so the object read back is number 1. With no colours in its
    // record it takes those of its type.
    EXPECT_EQ(doc.assets().getProperties(1), (PropertyMap{{"rock", 0xFF7788AAu}}));
    // Reading adds the cell's corner again, 6 + 64 = 70.
    EXPECT_EQ(doc.assets().getTransform(1).m_position, glm::vec3(70.0f, 3.0f, 1.0f));
    EXPECT_NE(id, 0);
}

TEST(BlueprintManager, NamesStayInsideTheBlueprintFolder)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.path() + "/blueprints/sub");
    std::ofstream(folder.path() + "/blueprints/sub/house.blueprint") << "{\"bodies\": []}";
    std::ofstream(folder.path() + "/outside.blueprint") << "{\"bodies\": []}";
    // The link sits inside the blueprint folder but leads to its parent, so a name through it
    // contains no dots and still ends outside.
    std::filesystem::create_directory_symlink(folder.path(), folder.path() + "/blueprints/link");
    BlueprintManager blueprints;
    blueprints.initialize(folder.path() + "/blueprints");
    const Transform at = makeTransform({1.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(1.0f));
    EXPECT_TRUE(blueprints.addBlueprint(1, "sub/house.blueprint", at));
    // Covers climbing out directly, climbing out by way of a real subfolder, following the link,
    // an absolute path, an empty name and a file that does not exist.
    for (const char* name : {"../outside.blueprint", "sub/../../outside.blueprint", "link/outside.blueprint",
                             "/etc/passwd", "", "missing.blueprint"})
        EXPECT_FALSE(blueprints.addBlueprint(2, name, at)) << name;
    // A refused name leaves nothing stored under its id.
    EXPECT_EQ(blueprints.getName(2), "");
    EXPECT_EQ(blueprints.getTransform(1).m_position, glm::vec3(1.0f, 2.0f, 3.0f));
    // An unknown id gives an empty box at the origin.
    const Bounds zero = blueprints.getBounds(7);
    EXPECT_EQ(zero.min, glm::vec3(0.0f));
    EXPECT_EQ(zero.max, glm::vec3(0.0f));
}

TEST(BoxManager, UnknownIdsLogAndGiveTheIdentity)
{
    // Set up before the manager is used, so that it catches the message.
    testsupport::RecordingConsole console;
    BoxManager boxes;
    boxes.initialize();
    const Transform t = boxes.getTransform(5);
    EXPECT_TRUE(console.contains("Failed to find instance 5"));
    EXPECT_EQ(t.m_position, glm::vec3(0.0f));
    EXPECT_EQ(t.m_scale, glm::vec3(1.0f));
    boxes.remove(5);
    // The manager already holds one instance after initialize, and removing an unknown id leaves
    // it alone.
    EXPECT_EQ(boxes.instances().size(), 1u);
}

TEST(OrdwrightAssetManager, PlacementsCarryTheDatabaseUuidTransformAndColours)
{
    testsupport::TempFolder folder;
    std::ofstream(folder.path() + "/sets.json") << "{\"assetSetList\": [{\"assetSet\": \"rocks.json\"}]}";
    std::ofstream(folder.path() + "/rocks.json")
        << "{\"assetListRenderable\": [{\"name\": \"Boulder\", \"uuid\": \"3f1c2a9e-5b7d-4e08-a6c4-9d2e1f0b7a35\","
           " \"defaultColors\": {\"stone\": \"#808080\"}},"
           " {\"name\": \"NoId\", \"uuid\": \"not-a-uuid\"}]}";
    OrdwrightAssetManager assets;
    const std::string root = folder.path();
    // The set list names a second file, and both names go through the given function, which puts
    // them in the temporary folder. The count of 2 includes the asset whose uuid cannot be read.
    ASSERT_EQ(assets.load("sets.json", "", [root](const std::string& p) { return root + "/" + p; }), 2u);
    // With w at 0 and z at 1 this is a half turn about Z.
    const glm::quat turn(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(assets.createInstance(4, "Boulder", {10.0f, 20.0f, 3.0f}, turn, 1.5f, {{"stone", 0xFF112233u}}));
    // A kind without a usable uuid cannot be drawn: it keeps its ring and is left out.
    ASSERT_TRUE(assets.createInstance(5, "NoId", {0.0f, 0.0f, 0.0f}, kIdentity, 1.0f, {}));
    const auto placements = assets.placements();
    ASSERT_EQ(placements.size(), 1u);
    const auto& p = placements[0];
    EXPECT_EQ(p.id, 4);
    // The placement names its asset by uuid, so the name used to create it does not have to be
    // known to whoever draws it.
    EXPECT_EQ(p.asset, uuidFromString("3f1c2a9e-5b7d-4e08-a6c4-9d2e1f0b7a35"));
    EXPECT_EQ(p.position, (Vec3f{10.0f, 20.0f, 3.0f}));
    // The game's meshes stand along Z, four model units to a unit: the editor's quarter turn comes
    // off, its scale stays.
    const glm::quat drawn = turn * glm::inverse(ModelFrame::standUp());
    // Quatf lists w last where glm's constructor takes it first, so the parts are passed by name.
    EXPECT_EQ(p.rotation, (Quatf{drawn.x, drawn.y, drawn.z, drawn.w}));
    EXPECT_FLOAT_EQ(p.scale, 1.5f);
    // The colour given with the instance wins over the type's default for the same key.
    EXPECT_EQ(p.colors.at("stone"), 0xFF112233u);
    assets.setTransform(4, makeTransform({1.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(2.0f)));
    // Placements are asked for again after the change, since the list fetched earlier does not
    // follow it.
    EXPECT_EQ(assets.placements()[0].position, (Vec3f{1.0f, 2.0f, 3.0f}));
    assets.remove(4);
    // Instance 5 still exists here, but without a usable uuid it is not in the list.
    EXPECT_TRUE(assets.placements().empty());
}

TEST(OrdwrightAssetManager, APlacedAssetIsDrawnUprightAtItsSizeAndItsBoxIsWhereItIsDrawn)
{
    // Placed as the asset tool does: the quarter turn about X, a spin about Z, scale 0.25.
    // The game's pine mesh: 36 model units tall from 2 below its foot.
    const Bounds mesh{{-8.8f, -8.8f, -2.0f}, {8.8f, 8.8f, 34.0f}};
    OrdwrightAssetManager assets;
    // The mesh box is turned into the editor's frame first, because the instance's rotation
    // contains the quarter turn that stands it up again.
    assets.addAssetType("Pine", {{}, ModelFrame::editorBounds(mesh), uuidFromString("b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93")});
    for (const float spin : {0.0f, 1.0f, 2.5f}) {
        // Read from right to left: the model is stood up first and then spun about the vertical,
        // so no spin can tilt it or change its height.
        const glm::quat rotation = glm::angleAxis(spin, glm::vec3(0.0f, 0.0f, 1.0f)) * ModelFrame::standUp();
        ASSERT_TRUE(assets.createInstance(1, "Pine", {10.0f, 20.0f, 3.0f}, rotation, ModelFrame::kScale, {}));
        const auto p = assets.placements().at(0);
        // Back to glm's order, with w first.
        const glm::quat drawn(p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z);
        // The drawn rotation must take the model's Z to the world's Z; a dot product of 1 means
        // that the two agree.
        EXPECT_NEAR(glm::dot(drawn * glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-5f)
            << "the crown points up at spin " << spin;
        EXPECT_FLOAT_EQ(p.scale, ModelFrame::kScale);
        // The editor's box, placed with the editor's transform, covers the drawn mesh: 9 units tall
        // from 0.5 below the foot.
        const Bounds local = assets.getBounds(1);
        const Transform t = assets.getTransform(1);
        glm::vec3 low(FLT_MAX), high(-FLT_MAX);
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the number picks the low or high side of one axis: corner 5, binary 101,
            // is high x, low y and high z.
            const glm::vec3 c((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                              (corner & 4) ? local.max.z : local.min.z);
            // Scale, then rotation, then position. All eight corners are needed, because after a
            // rotation the lowest and highest points may come from other corners than the local
            // ones.
            const glm::vec3 w = t.m_position + t.m_rotation * (t.m_scale * c);
            low = glm::min(low, w);
            high = glm::max(high, w);
        }
        // At a scale of 0.25 the mesh reaches from 0.5 below its foot to 8.5 above it. With the
        // foot at 3 that is 2.5 to 11.5.
        EXPECT_NEAR(low.z, 2.5f, 1e-4f);
        EXPECT_NEAR(high.z, 11.5f, 1e-4f);
        // Frees id 1 for the next spin, which creates its instance under the same number.
        assets.remove(1);
    }
}
