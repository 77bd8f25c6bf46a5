// One terrain cell: its ground mesh and material map, asset bodies, spawn lists and its life in
// the physics.
#include "Physics/PhysicsTestSupport.h"
#include "Terrain/TerrainTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Terrain/Cell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using terrain::Cell;
using terrain::CellContent_Assets;
using terrain::CellContent_Creations;
using terrain::CellContent_Resources;
using terrain::CellContent_Surface;
using terraintest::TestGenerator;

constexpr std::int32_t kSmallPool = 4096;

// The heights stay between -0.5 and 6.5. The x and y terms differ, so code that swapped the axes
// would give other values.
float rolling(std::int32_t x, std::int32_t y) { return 3.0f + 2.0f * std::sin(float(x) * 0.11f) + 1.5f * std::cos(float(y) * 0.07f); }

// The diagonal a-e is taken when |a - e| is strictly smaller than |b - d|; otherwise, ties
// included, it is b-d. With b = 10 and the rest 0 the differences are 0 and 10, so a-e wins. In
// both splits the triangles wind counter-clockwise seen from above.
TEST(CellTest, SquaresSplitAlongTheDiagonalWithTheSmallerHeightDifference)
{
    struct Case {
        const char* name;
        float a, b, d, e;
        std::vector<std::uint16_t> indices;
    };
    // a = 0 at (0, 0), b = 1 right of it, d = 33 above it, e = 34 diagonally.
    const std::vector<Case> cases = {
        {"flat: b-d", 0, 0, 0, 0, {0, 1, 33, 1, 34, 33}},
        {"b high: a-e", 0, 10, 0, 0, {0, 1, 34, 0, 34, 33}},
        {"a high: b-d", 10, 0, 0, 0, {0, 1, 33, 1, 34, 33}},
        {"tie of differences: b-d", 0, 5, 0, 5, {0, 1, 33, 1, 34, 33}},
        {"d low: a-e", 1, 1, -3, 1, {0, 1, 34, 0, 34, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row has 33 vertices, so the four corners of the first square lie at 0, 1, 33 and 34.
        // The other heights stay zero and have no part in the result.
        float heights[terrain::CellSurface::kVertexCount] = {};
        heights[0] = c.a;
        heights[1] = c.b;
        heights[33] = c.d;
        heights[34] = c.e;
        std::uint16_t out[6];
        Cell::splitSquare(heights, 0, out);
        EXPECT_EQ(std::vector<std::uint16_t>(out, out + 6), c.indices);
    }
}

// Vertices are stored relative to the cell's corner while the generator is asked in world
// coordinates. The negative cells catch an offset that works only from the origin upwards.
TEST(CellTest, SurfaceHoldsTheGeneratorsSamplesInCellLocalPoints)
{
    struct Case {
        std::int32_t x, y;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {-1, -1}, {3, -2}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TestGenerator generator(rolling);
        Cell cell(c.x, c.y, 0, CellContent_Surface);
        cell.generate(generator, nullptr);
        const terrain::CellSurface* surface = cell.getSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_FLOAT_EQ(surface->m_fMargin, 0.04f);
        // Both loops include 32, the far edge, whose samples have the same world position as the
        // first row or column of the next cell. Neighbouring cells meet without a gap because of
        // that.
        for (std::int32_t j = 0; j <= 32; j += 8) {
            for (std::int32_t i = 0; i <= 32; i += 4) {
                // Four floats per vertex, 33 vertices per row, two units between samples. For j =
                // 8 and i = 4 the vertex is 8 * 33 + 4 = 268, its floats start at 1072 and its
                // local point is (8, 16).
                const float* v = &surface->m_vertices[(j * 33 + i) * 4];
                EXPECT_EQ(v[0], float(2 * i));
                EXPECT_EQ(v[1], float(2 * j));
                EXPECT_EQ(v[2], rolling(c.x * 64 + 2 * i, c.y * 64 + 2 * j));
                EXPECT_EQ(v[3], 0.0f);
            }
        }
        const btTransform& origin = surface->m_pProxy->getRigidBody()->getWorldTransform();
        // The body sits lower by half the collision margin of 0.04. The vertices keep the exact
        // heights, so the shift is found in the transform alone.
        EXPECT_EQ(origin.getOrigin(), btVector3(float(c.x * 64), float(c.y * 64), -0.02f));
        // 0x28 combines Bullet's CF_CUSTOM_MATERIAL_CALLBACK (0x08) and
        // CF_DISABLE_VISUALIZE_OBJECT (0x20). Comparing with the whole mask requires both bits and
        // ignores other flags.
        EXPECT_EQ(surface->m_pProxy->getRigidBody()->getCollisionFlags() & 0x28, 0x28);
        EXPECT_EQ(surface->m_pProxy->getTickQueryObject()->getCollisionFlags() & 0x20, 0x20);
        EXPECT_EQ(surface->m_pProxy->getProxyType(), PhysicsProxyType::TerrainSurface);
        // Bullet keeps a plain pointer to the map, while the surface owns it, so the map has to
        // live as long as the shape uses it.
        EXPECT_EQ(surface->m_pMeshShape->getTriangleInfoMap(), surface->m_pTriangleInfoMap.get());
    }
}

// On flat ground both height differences are 0 in every square, so the tie rule has to choose b-d
// everywhere.
TEST(CellTest, FlatGroundSplitsEverySquareAlongTheSameDiagonal)
{
    TestGenerator generator;
    Cell cell(0, 0, 0, CellContent_Surface);
    cell.generate(generator, nullptr);
    const std::uint16_t* indices = cell.getSurface()->m_indices;
    for (std::int32_t r = 0; r < 32; ++r) {
        for (std::int32_t c = 0; c < 32; ++c) {
            const std::uint16_t a = std::uint16_t(r * 33 + c);
            // Squares are counted 32 to a row but vertices 33, so the two indexes drift apart by
            // one per row. For r = 1 and c = 0 the square's indices start at 192 and its first
            // vertex is 33.
            const std::uint16_t* square = indices + (r * 32 + c) * 6;
            ASSERT_EQ(std::vector<std::uint16_t>(square, square + 6),
                      (std::vector<std::uint16_t>{a, std::uint16_t(a + 1), std::uint16_t(a + 33), std::uint16_t(a + 1),
                                                  std::uint16_t(a + 34), std::uint16_t(a + 33)}))
                << r << "," << c;
        }
    }
}

// The stored number is the position in the list counted from 1: Grass gives 1 and Rock 2. That
// leaves 0 for a name the list does not have.
TEST(CellTest, EachUnitSquareStoresItsEffectMaterialsPositionInTheNameList)
{
    PhysicsMaterialManager materials;
    materials.loadText(R"({"materials": [{"name": "Grass"}, {"name": "Rock"}]})");
    TestGenerator generator;
    // The generator is asked in world units. Cell (-1, 2) starts at (-64, 128), so Rock lies at
    // local (5, 9) and Lava at local (63, 0).
    generator.material = [](std::int32_t x, std::int32_t y) -> std::string {
        if (x == -64 + 5 && y == 128 + 9) return "Rock";
        if (x == -64 + 63 && y == 128) return "Lava";
        return "Grass";
    };
    Cell cell(-1, 2, 0, CellContent_Surface);
    cell.generate(generator, nullptr);
    const std::uint8_t* map = cell.getMaterialIndices();
    // 5 * 64 + 9 = 329 holds Rock. The swapped index 9 * 64 + 5 = 581, checked below, must hold
    // Grass, which fails if the axes are exchanged.
    EXPECT_EQ(map[5 * 64 + 9], 2);
    EXPECT_EQ(map[63 * 64 + 0], 0) << "a name the material list lacks";
    EXPECT_EQ(map[9 * 64 + 5], 1) << "index is lx * 64 + ly";
    EXPECT_EQ(map[0], 1);
}

// On a sample point the adjoining triangles share one vertex, so the expected height does not
// depend on which diagonal was chosen. The 0.02 comes from the lowered ground body.
TEST(CellTest, RaysOnTheSampleGridHitTheHeightLessHalfTheMargin)
{
    PhysicsBase physics(kSmallPool);
    physics.initWorld();
    TestGenerator generator(rolling);
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{0, 0}, {-1, -1}}) {
        Cell cell(cx, cy, 0, CellContent_Surface);
        cell.generate(generator, nullptr);
        cell.addToPhysics(physics);
        // Starting at 1 and ending below 32 keeps the rays off the cell's edges.
        for (std::int32_t j = 1; j < 32; j += 5) {
            for (std::int32_t i = 1; i < 32; i += 3) {
                const std::int32_t x = cx * 64 + 2 * i, y = cy * 64 + 2 * j;
                PhysicsHit hit;
                // The second vector is the ray's offset, not its end point: the ray runs from z =
                // 50 down to z = -50, past the whole height range of rolling.
                ASSERT_TRUE(physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(float(x), float(y), 50.0f),
                                                   btVector3(0, 0, -100.0f), hit));
                EXPECT_NEAR(hit.point.z(), rolling(x, y) - 0.02f, 1e-3f) << x << "," << y;
                EXPECT_EQ(hit.proxyType, PhysicsProxyType::TerrainSurface);
            }
        }
        // The cell leaves the physics before it goes out of scope at the end of the loop body. The
        // ray after it must miss, which shows that the query object was taken out as well.
        cell.removeFromPhysics(physics);
        PhysicsHit hit;
        EXPECT_FALSE(physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(float(cx * 64 + 10), float(cy * 64 + 10), 50),
                                            btVector3(0, 0, -100.0f), hit));
    }
    physics.destroyWorld();
}

TEST(CellTest, ABoxComesToRestOnTheGroundAndFallsWhenTheCellLeaves)
{
    // The tick state is global, so it is reset here to keep ticks stepped by an earlier test out
    // of this one.
    g_physicsTickState = PhysicsTickState{};
    PhysicsBase physics(kSmallPool);
    physics.initWorld();
    // A gentle slope: 0.1 rise per unit along x.
    TestGenerator generator([](std::int32_t x, std::int32_t) { return 4.0f + 0.1f * float(x); });
    // Held by pointer so that the cell can be destroyed by hand while the physics world still
    // exists.
    auto cell = std::make_unique<Cell>(0, 0, 0, CellContent_Surface);
    cell->generate(generator, nullptr);
    cell->addToPhysics(physics);

    physicstest::BodyBuilder bodies;
    // The ground at x = 20 is 4 + 0.1 * 20 = 6 high, so a start at z = 12 lets the box fall onto
    // it.
    auto box = bodies.build(1, physicstest::BodyBuilder::row(4), physicstest::at(20.0f, 20.0f, 12.0f), 10.0f);
    physics.addBodyPhysics(box);
    physicstest::stepFrames(physics, 400);
    const btVector3 rest = box->getRigidBody()->getWorldTransform().getOrigin();
    // The ground height is worked out at the x where the box ended, since it may slide along the
    // slope. Together with the next check, the origin may lie from 0.1 below to 0.4 above the
    // surface.
    EXPECT_NEAR(rest.z(), 4.0f + 0.1f * rest.x(), 0.4f) << "rests on the slope, not in or far above it";
    EXPECT_GT(rest.z(), 4.0f + 0.1f * rest.x() - 0.1f);

    cell->removeFromPhysics(physics);
    // Bullet does not simulate a sleeping body, so without this wake-up the box would hang in the
    // air and the fall checked below would not happen.
    EXPECT_TRUE(box->getRigidBody()->isActive()) << "the ground going wakes what rests on it";
    physicstest::stepFrames(physics, 60);
    EXPECT_LT(box->getRigidBody()->getWorldTransform().getOrigin().z(), rest.z() - 1.0f);
    // The order matters: the box leaves the world, then the already removed cell is destroyed, and
    // the world goes last.
    physics.removeBodyPhysics(box);
    cell.reset();
    physics.destroyWorld();
}

// Knows a single uuid and builds a box for it, ignoring rotation and scale. For other uuids it
// returns null, which the cell has to skip.
class FakeAssets : public terrain::AssetCollisionSource {
public:
    std::unique_ptr<terrain::AssetInstance> createCollisionObject(const Uuid& uuid, const Vec3f& position, const terrain::Quat4f&, float,
                                                                  const Vec3f&) const override
    {
        if (uuid != physicstest::uuidOf(7)) return nullptr;
        auto instance = std::make_unique<terrain::AssetInstance>();
        // One shape serves the rigid body and both raycast objects, so it must outlive the three
        // of them.
        instance->m_pShape = new btBoxShape(btVector3(1, 1, 1));
        const btTransform at(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z));
        // Mass 0 makes the body static in Bullet. It has no motion state, so its transform is set
        // directly.
        instance->m_pRigidBody = new btRigidBody(0.0f, nullptr, instance->m_pShape);
        instance->m_pRigidBody->setWorldTransform(at);
        instance->m_pTickRaycastObject = new btCollisionObject();
        instance->m_pTickRaycastObject->setCollisionShape(instance->m_pShape);
        instance->m_pTickRaycastObject->setWorldTransform(at);
        instance->m_pInterpolatedRaycastObject = new btCollisionObject();
        instance->m_pInterpolatedRaycastObject->setCollisionShape(instance->m_pShape);
        instance->m_pInterpolatedRaycastObject->setWorldTransform(at);
        countAllocation();
        countAllocation();
        countAllocation();
        return instance;
    }
};

TEST(CellTest, ContentBitsDecideWhatIsBuilt)
{
    TestGenerator generator;
    terrain::TerrainAssetInstance rock;
    rock.uuid = physicstest::uuidOf(7);
    rock.pos = Vec3f{10, 20, 1};
    terrain::TerrainAssetInstance unknown;
    unknown.uuid = physicstest::uuidOf(8);
    // Three entries, but the middle one has no collision object, so a cell with the asset bit ends
    // up with two.
    generator.assets[{1, 0}] = {rock, unknown, rock};
    terrain::TerrainResourceInstance tree;
    tree.uuid = physicstest::uuidOf(9);
    tree.pos = Vec3f{1, 2, 3};
    // The second entry is default-made and has no kind, so one resource is left.
    generator.resources[{1, 0}] = {tree, terrain::TerrainResourceInstance{}};
    FakeAssets assets;

    struct Case {
        std::uint32_t content;
        bool surface;
        std::size_t assets;
        bool resources, creations;
    };
    const std::vector<Case> cases = {
        {CellContent_Assets, false, 2, false, false},
        {CellContent_Surface, true, 0, false, false},
        {CellContent_Resources, false, 0, true, false},
        {CellContent_Creations, false, 0, false, true},
        {0xF, true, 2, true, true},
    };
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Cell cell(1, 0, 3, c.content);
        cell.generate(generator, &assets);
        EXPECT_EQ(cell.getSurface() != nullptr, c.surface);
        EXPECT_EQ(cell.getAssets() ? cell.getAssets()->size() : 0u, c.assets);
        EXPECT_EQ(cell.getResources() != nullptr, c.resources);
        EXPECT_EQ(cell.getCreations() != nullptr, c.creations);
        if (c.assets) {
            // Cell (1, 0) starts at x = 64, so the local x of 10 becomes 74, while y and z keep
            // their values.
            const btVector3 p = (*cell.getAssets())[0]->m_pRigidBody->getWorldTransform().getOrigin();
            EXPECT_EQ(p, btVector3(74, 20, 1)) << "placed in world coordinates";
        }
        if (c.resources) {
            ASSERT_EQ(cell.getResources()->size(), 1u) << "an entry without a kind is skipped";
            EXPECT_EQ((*cell.getResources())[0].pos, (Vec3f{65, 2, 3}));
        }
    }
}

// Adding and removing must alternate. A repeated call is noticed by an assert, which Record mode
// collects in console.asserts for the test to compare.
TEST(CellTest, AssetBodiesEnterAndLeaveThePhysicsWithTheirCell)
{
    PhysicsBase physics(kSmallPool);
    physics.initWorld();
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    TestGenerator generator;
    terrain::TerrainAssetInstance rock;
    rock.uuid = physicstest::uuidOf(7);
    rock.pos = Vec3f{10, 20, 1};
    generator.assets[{0, 0}] = {rock};
    FakeAssets assets;
    Cell cell(0, 0, 0, CellContent_Assets);
    cell.generate(generator, &assets);
    const int before = physics.getDynamicsWorld()->getNumCollisionObjects();
    cell.addToPhysics(physics);
    // The asset has three Bullet objects, yet the dynamics world grows by one: just the rigid body
    // enters it. The ray query below shows that the tick raycast world has its object too.
    EXPECT_EQ(physics.getDynamicsWorld()->getNumCollisionObjects(), before + 1) << "no ground without the surface bit";
    PhysicsHit hit;
    EXPECT_TRUE(physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(10, 20, 10), btVector3(0, 0, -20), hit));
    cell.addToPhysics(physics);
    EXPECT_EQ(console.asserts, (std::vector<std::string>{"!pAssetInstance->m_pRigidBody->isInWorld()"}));
    cell.removeFromPhysics(physics);
    // One removal is enough to get back to the starting count, so the second add did not enter the
    // body twice.
    EXPECT_EQ(physics.getDynamicsWorld()->getNumCollisionObjects(), before);
    cell.removeFromPhysics(physics);
    EXPECT_EQ(console.asserts.back(), "pAssetInstance->m_pRigidBody->isInWorld()");
    physics.destroyWorld();
}

// blueprintPath returns an empty string for a refused name; an accepted name is appended unchanged
// to the blueprint folder, subfolders included.
TEST(CellTest, CreationNamesMustStayInsideTheBlueprintFolder)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    // Refused are parent steps at the start or further in, absolute paths, path variables, drive
    // prefixes, backslashes, empty or single-dot segments, the empty name and an embedded null.
    // The last case gives its length of 7 because a plain literal would end at the null and become
    // just "house".
    const std::vector<Case> cases = {
        {"house.blueprint", true},
        {"village/house.blueprint", true},
        {"../settings.json", false},
        {"village/../../x", false},
        {"/etc/passwd", false},
        {"$GAME_DATA/Objects/x.json", false},
        {"C:x", false},
        {"a\\..\\b", false},
        {"village//house", false},
        {"./house", false},
        {"", false},
        {std::string("house\0x", 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Cell::blueprintPath(c.name);
        EXPECT_EQ(!path.empty(), c.accepted);
        if (c.accepted) EXPECT_EQ(path, g_localBlueprintsFolder + "/" + c.name);
    }
}

// The result is the input divided by its length: (0, 0, 3, 4) has length 5 and gives (0, 0, 0.6,
// 0.8). A zero quaternion has no direction to keep and becomes the identity instead of dividing by
// zero.
TEST(CellTest, StoredRotationsBecomeUnitQuaternions)
{
    struct Case {
        terrain::Quat4f in;
        btQuaternion out;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, btQuaternion(0, 0, 0, 1)},
        {{0, 0, 0, 2}, btQuaternion(0, 0, 0, 1)},
        {{0, 0, 3, 4}, btQuaternion(0, 0, 0.6f, 0.8f)},
    };
    for (const Case& c : cases) {
        const btQuaternion q = terrain::cellRotation(c.in);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.out[i], 1e-6f) << i;
    }
}

TEST(CellTest, LiveCellsAndSurfacesAreCounted)
{
    // The counter is global and may already be above zero, so the test compares with this starting
    // value.
    const std::int32_t live = g_allocationsLive.load();
    {
        TestGenerator generator;
        Cell cell(0, 0, 0, CellContent_Surface);
        cell.generate(generator, nullptr);
        // More than one above the start, because the surface is counted besides the cell. Closing
        // the scope destroys both, and the count has to return exactly to where it began.
        EXPECT_GT(g_allocationsLive.load(), live + 1);
    }
    EXPECT_EQ(g_allocationsLive.load(), live);
}

}  // namespace
