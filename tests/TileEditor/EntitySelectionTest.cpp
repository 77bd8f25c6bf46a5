// The tile editor's entities: ids, the one character and grid, pick spheres, the selection, and
// the editor objects' systems (character, grid, blueprints).
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <filesystem>
#include <fstream>

#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/Grid.h"
#include "TileEditorCommon/Placement.h"
#include "support/TestSupport.h"

namespace {

using namespace tilebuilder;
namespace fs = std::filesystem;

// Checks the placement maths first, then Entities with its grid, character and pick world, then
// the blueprint manager and the editor objects on their own. Entities hands out the ids and keeps
// the selection, while the grid, character and blueprints hold placements under those ids. Several
// tests carry state from step to step, so the expected ids and selections depend on the order of
// the calls.
const Uuid kRock = Uuid::generateRandom();

// The smallest Bullet world that can answer ray queries. Member order matters: the dispatcher
// takes the configuration and the world takes all three others, so they must be built before it
// and, in reverse order, destroyed after it.
struct PickWorld {
    btDefaultCollisionConfiguration configuration;
    btDbvtBroadphase broadphase;
    btCollisionDispatcher dispatcher{&configuration};
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
};

// An unturned placement with the same scale on all axes.
Transform at(float x, float y, float z, float scale = 0.25f)
{
    return makeTransform({x, y, z}, glm::quat(1, 0, 0, 0), glm::vec3(scale));
}

TEST(TilePlacement, EulerDegreesRoundTripAndCompositionTurnsAboutThePivot)
{
    // The angles themselves must come back, not just an equal turn. Y stays between -20 and 45,
    // since beyond 90 degrees another triple describes the same rotation.
    for (const glm::vec3 degrees : {glm::vec3(0, 0, 90), glm::vec3(30, -20, 135), glm::vec3(-170, 45, -60)}) {
        const glm::vec3 back = eulerDegreesFromQuat(quatFromEulerDegrees(degrees));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], degrees[k], 1e-3f) << k;
    }
    // Yaw 90 turns +X onto +Y.
    const glm::vec3 turned = quatFromEulerDegrees({0, 0, 90}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // A quarter turn about Z and a doubling, about the pivot (2, 0, 0): (3, 0, 0) goes to (2, 2, 0).
    Transform delta = makeTransform({0, 0, 0}, glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1)), glm::vec3(2.0f));
    setPivot(delta, {2, 0, 0});
    // Relative to the pivot the point is (1, 0, 0); doubled it is (2, 0, 0), turned (0, 2, 0), and
    // adding the pivot back gives (2, 2, 0).
    const Transform placed = placementTransform(delta, at(3, 0, 0, 0.25f));
    EXPECT_NEAR(placed.m_position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(placed.m_position.y, 2.0f, 1e-5f);
    // Scales multiply: 0.25 times 2.
    EXPECT_FLOAT_EQ(placed.m_scale.x, 0.5f);
    // The inverse undoes a turn and a move.
    Transform t = makeTransform({1, 2, 3}, glm::angleAxis(0.7f, glm::vec3(0, 0, 1)), glm::vec3(1.0f));
    const Transform identity = placementTransform(inverseTransform(t), t);
    EXPECT_NEAR(glm::length(identity.m_position), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so w may be 1 or -1.
    EXPECT_NEAR(std::fabs(identity.m_rotation.w), 1.0f, 1e-5f);
}

TEST(TileEntities, RefusedAddsUseUpTheirIdAndTheCharacterAndGridExistOnce)
{
    testsupport::RecordingConsole console;
    Entities entities;
    Grid grid(nullptr);
    entities.setGrid(&grid);
    EXPECT_EQ(entities.addAsset(kRock, {1, 1, 0}, {}, 0.25f, {}), 1);
    // A nil uuid is refused, and 0 is the answer for a failed add, so 0 is never a usable id.
    EXPECT_EQ(entities.addAsset(Uuid(), {1, 1, 0}, {}, 0.25f, {}), 0);
    EXPECT_EQ(entities.addAsset(kRock, {2, 2, 0}, {}, 0.25f, {}), 3) << "the refused add took id 2";

    const int character = entities.placeCharacter(at(5, 5, 0, 2.0f));
    EXPECT_EQ(entities.placeCharacter(at(6, 6, 0)), character) << "placing again moves it";
    EXPECT_FLOAT_EQ(entities.getTransform(character).m_position.x, 6.0f);
    // The scales passed in, 2.0 and then 0.25, are ignored in favour of the character's fixed one.
    EXPECT_FLOAT_EQ(entities.getTransform(character).m_scale.x, Character::kScale);
    ASSERT_TRUE(entities.remove(character));
    // Removing the entity hides the character object, which itself lives on and is shown again by
    // the next placement.
    EXPECT_FALSE(entities.character()->isVisible());
    const int again = entities.placeCharacter(at(7, 7, 0));
    EXPECT_GT(again, character) << "a new entity for a new character";
    EXPECT_TRUE(entities.character()->isVisible());

    // The grid starts at spacing 16; placing it again moves it and keeps its plane and spacing.
    const int gridId = entities.placeGrid(at(1, 2, 3));
    Transform tilted = entities.getTransform(gridId);
    tilted.setRotation(glm::angleAxis(0.5f, glm::vec3(1, 0, 0)));
    entities.setTransform(gridId, tilted);
    EXPECT_EQ(entities.placeGrid(at(10, 20, 30)), gridId);
    EXPECT_FLOAT_EQ(grid.getTransform().position.x, 10.0f);
    // The 0.25 that comes with the placement must not overwrite the spacing.
    EXPECT_FLOAT_EQ(grid.getTransform().scale.x, 16.0f);
    // A turn of 0.5 about X has sin(0.5 / 2) as its quaternion's x, so this shows that the tilt
    // survived the second placement.
    EXPECT_NEAR(grid.getTransform().rotation.x, std::sin(0.25f), 1e-6f);
    // Selected, its record goes back into the grid every frame and keeps the spacing.
    entities.select(gridId, false);
    entities.applySelectionEdits("", 0);
    EXPECT_FLOAT_EQ(grid.getTransform().scale.x, 16.0f);

    // Only assets and blueprints are copied; a clear starts the ids again.
    EXPECT_EQ(entities.duplicateEntity(*entities.getEntity(gridId)), 0);
    EXPECT_GT(entities.duplicateEntity(*entities.getEntity(1)), gridId);
    entities.clear();
    EXPECT_EQ(entities.gridEntity(), 0);
    EXPECT_EQ(entities.addAsset(kRock, {1, 1, 0}, {}, 0.25f, {}), 1);
}

TEST(TileEntities, SelectionFollowsClicksAndPickSpheresFollowTheObjects)
{
    // Declared before the entities, so the world is still there while they are destroyed.
    PickWorld pick;
    Entities entities;
    entities.setPickWorld(&pick.world);
    int refreshes = 0;
    entities.setRefreshCallback([&] { ++refreshes; });
    const int a = entities.addAsset(kRock, {10, 10, 0}, {}, 0.25f, {});
    const int b = entities.addAsset(kRock, {20, 10, 0}, {}, 0.25f, {});
    // A vertical pick segment through (x, y), from 50 above the ground to 50 below.
    const auto down = [](float x, float y) { return std::pair{glm::vec3(x, y, 50), glm::vec3(x, y, -50)}; };

    // Slightly off the centre at (20, 10), so the hit needs the sphere's extent and not an exact
    // match.
    auto [from, to] = down(20.2f, 10.1f);
    EXPECT_EQ(entities.pickEntity(from, to), b);
    // Halfway between the two assets, where neither sphere reaches.
    std::tie(from, to) = down(15, 10);
    EXPECT_EQ(entities.pickEntity(from, to), 0);

    entities.select(a, false);
    // With true the entry is added and the first one stays primary; with false, as further down,
    // it replaces the whole selection.
    entities.select(b, true);
    EXPECT_EQ(entities.primarySelection(), a);
    const int before = refreshes;
    entities.select(b, true);
    EXPECT_EQ(refreshes, before) << "adding an entry already selected changes nothing";
    entities.select(b, false);
    EXPECT_EQ(entities.selection(), std::vector<int>{b});
    EXPECT_EQ(entities.primarySelection(), b);
    // An id of -1 without adding clears the selection, and the primary then reads 0.
    entities.select(-1, false);
    EXPECT_TRUE(entities.selection().empty());
    EXPECT_EQ(entities.primarySelection(), 0);

    // A moved object takes its sphere along; a deleted one leaves no sphere behind.
    entities.setTransform(a, at(40, 40, 0));
    std::tie(from, to) = down(40, 40);
    EXPECT_EQ(entities.pickEntity(from, to), a);
    entities.select(a, false);
    entities.deleteSelection();
    EXPECT_EQ(entities.getEntity(a), nullptr);
    EXPECT_EQ(entities.pickEntity(from, to), 0);
    // Two assets made two spheres; the one left belongs to b.
    EXPECT_EQ(pick.world.getNumCollisionObjects(), 1);
}

TEST(TileBlueprints, NamesStayInTheFolderAndTheEditorMovesThemAboutTheirCentre)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    fs::create_directories(folder / "sub");
    std::ofstream(fs::path(folder.path()) / "sub" / "house.blueprint") << "{}";
    std::ofstream(folder / "broken.blueprint") << "not a creation";
    BlueprintManager blueprints;
    blueprints.initialize(folder.path());
    // The names cover a step out of the folder at the start and in the middle, an absolute path,
    // an empty name, a missing file and one that doesn't parse. All use id 1, which must still be
    // free for the valid name after them.
    for (const char* name : {"../house.blueprint", "/etc/passwd", "sub/../../x.blueprint", "", "missing.blueprint",
                             "broken.blueprint"})
        EXPECT_FALSE(blueprints.addBlueprint(1, name, Transform{})) << name;
    EXPECT_TRUE(blueprints.addBlueprint(1, "sub/house.blueprint", at(1, 2, 3)));
    EXPECT_EQ(*blueprints.getName(1), "sub/house.blueprint");
    EXPECT_EQ(blueprints.getName(2), nullptr);
    EXPECT_TRUE(blueprints.getBounds(1).empty()) << "no shape database, no box";
    blueprints.toggleVisible(1);
    blueprints.toggleVisible(1);
    EXPECT_TRUE(blueprints.isVisible(1));

    // A centre placement turns back into the origin placement through the offset.
    BlueprintManager::Entry& entry = const_cast<BlueprintManager::Entry&>(*blueprints.entry(1));
    entry.centre = {1.0f, 0.5f, 0.25f};
    const Transform turn = makeTransform({10, 0, 0}, glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1)), glm::vec3(3.0f));
    blueprints.setTransform(1, turn);
    EXPECT_NEAR(blueprints.getTransform(1).m_position.x, 10.0f, 1e-5f);
    // The centre (1, 0.5, 0.25) turned by 90 degrees about Z is (-0.5, 1, 0.25); taking that from
    // (10, 0, 0) puts the origin at (10.5, -1, -0.25).
    const Transform origin = placementTransform(blueprints.getTransform(1), blueprints.getOriginOffset(1));
    EXPECT_NEAR(origin.m_position.x, 10.5f, 1e-5f);
    EXPECT_NEAR(origin.m_position.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(entry.placement.m_scale.x, 1.0f) << "blueprints never scale";
}

TEST(TileEditorSystems, ObjectsWithoutAssetKindsReportTheQuestionAndAnswerNil)
{
    // Both getUuid calls below raise an assertion; in this mode they are collected in
    // console.asserts, where the test can read them.
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    Grid grid(nullptr);
    Character character;
    character.initialize();
    EXPECT_TRUE(grid.getUuid(7).isNil());
    EXPECT_TRUE(character.getUuid(7).isNil());
    ASSERT_EQ(console.asserts.size(), 2u);
    // The recorded text is the asserted expression itself: a negated string literal, which is
    // always false and carries its message along.
    EXPECT_EQ(console.asserts[0], "!\"getUuid called on Grid\"");
    // The name doesn't depend on the id: there is one grid and one character.
    EXPECT_EQ(*grid.getName(12345), "Grid");
    EXPECT_EQ(*character.getName(3), "Character");
    EXPECT_TRUE(grid.getBounds(1).empty());
    character.setTransform(1, at(1, 1, 1, 2.0f));
    // The scale of 2.0 is dropped here too, so the character's own setter enforces it and not just
    // Entities.
    EXPECT_FLOAT_EQ(character.getTransform(1).m_scale.y, 0.25f);
}

}  // namespace
