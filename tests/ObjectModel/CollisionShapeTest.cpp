// Collision shape definitions: masses, half extents and cell boxes per kind, the shared box
// cache, the Bullet shapes, and the shape database's collision queries.
#include <btBulletCollisionCommon.h>

#include "ShapeTestSupport.h"
#include "support/TestSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"
#include "VorlixCommon/ObjectModel/Shapes/HullShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

using namespace shapetest;
using testsupport::RecordingConsole;

namespace {

// One uuid serves every directly built shape here; these tests never look it up in a database.
const Uuid kShape = uuidFromString("60000000-0000-4000-8000-000000000001");
constexpr float kPi = 3.1415927f;

void expectVec(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Runs one set of checks over a table of shapes. SCOPED_TRACE puts the row's name into any
// failure, since all rows share the same lines.
TEST(CollisionShape, EachKindComputesMassHalfExtentsAndCellBox)
{
    struct Case {
        const char* name;
        std::shared_ptr<Shape> shape;
        float mass;
        glm::vec3 halfExtents;
        Vec3i cells;
        ShapeType shapeType;
        CollisionShapeType collisionType;
    };
    // A single point is enough for the hull row: its mass, half extents and cells follow from the
    // 2 x 2 x 2 bounds, not from the points.
    const std::vector<glm::vec3> points = {{1, 1, 1}};
    // A cell is 0.25 wide, so half extents are cells / 8 and a cell's volume is 0.015625. The 2 x
    // 3 x 4 block weighs 24 * 0.015625 * 500 = 187.5. A cylinder uses pi * r * r * depth in cells:
    // diameter 3 gives r = 1.5, hence 2.25. A hull counts three quarters of its bounds: 8 *
    // 0.015625 * 500 * 0.75 = 46.875. Axis 3 is no axis: the mass is still worked out, but extents
    // and cells stay zero.
    const std::vector<Case> cases = {
        {"block", std::make_shared<BoxShape>(kShape, 1u, Vec3i(2, 3, 4), 500.0f, true), 187.5f, {0.25f, 0.375f, 0.5f}, {2, 3, 4}, ShapeType_Block, CollisionShapeType::Box},
        {"box part", std::make_shared<BoxShape>(kShape, 1u, Vec3i(2, 1, 3), 500.0f, false), 46.875f, {0.25f, 0.125f, 0.375f}, {2, 1, 3}, ShapeType_Part, CollisionShapeType::Box},
        {"cylinder x", std::make_shared<CylinderShape>(kShape, 1u, 2, 4, 0.16f, 0, 500.0f), kPi * 4 * 0.015625f * 500, {0.5f, 0.25f, 0.25f}, {4, 2, 2}, ShapeType_Shaped, CollisionShapeType::Cylinder},
        {"cylinder y", std::make_shared<CylinderShape>(kShape, 1u, 2, 4, 0.16f, 1, 500.0f), kPi * 4 * 0.015625f * 500, {0.25f, 0.5f, 0.25f}, {2, 4, 2}, ShapeType_Shaped, CollisionShapeType::Cylinder},
        {"cylinder z", std::make_shared<CylinderShape>(kShape, 1u, 3, 1, 0.16f, 2, 250.0f), kPi * 2.25f * 0.015625f * 250, {0.375f, 0.375f, 0.125f}, {3, 3, 1}, ShapeType_Shaped, CollisionShapeType::Cylinder},
        {"cylinder bad axis", std::make_shared<CylinderShape>(kShape, 1u, 2, 4, 0.16f, 3, 500.0f), kPi * 4 * 0.015625f * 500, {0, 0, 0}, {0, 0, 0}, ShapeType_Shaped, CollisionShapeType::Cylinder},
        {"hull", std::make_shared<HullShape>(kShape, 1u, Vec3i(2, 2, 2), 0.16f, points, 500.0f), 8 * 0.015625f * 500 * 0.75f, {0.25f, 0.25f, 0.25f}, {2, 2, 2}, ShapeType_Shaped, CollisionShapeType::Hull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.shape->getMass(), c.mass, 1e-3f);
        expectVec(c.shape->getHalfExtents(), c.halfExtents);
        // 0x3F sets six bits, one for each face of the box; the query tests below write the same
        // value as 63.
        EXPECT_EQ(c.shape->getCellBox(), (CellBox{c.cells, 0x3F}));
        EXPECT_EQ(c.shape->getShapeType(), c.shapeType);
        EXPECT_EQ(c.shape->getCollisionType(), c.collisionType);
        EXPECT_EQ(c.shape->getUuid(), kShape);
        EXPECT_EQ(c.shape->getColor(), 1u);
    }
}

TEST(CollisionShape, HullPointsAreScaledAndKeptInsideTheBoundsByTheMargin)
{
    // Points are given as fractions of the half size, so 1 means the face of the bounds; 2.0 and
    // -3 lie outside on purpose to force clamping.
    const std::vector<glm::vec3> given = {{1, -1, 0}, {0.5f, -0.25f, 2.0f}, {-3, 0, 0.9f}};
    HullShape hull(kShape, 0u, Vec3i(2, 2, 4), 0.16f, given, 500.0f);
    ASSERT_EQ(hull.m_points.size(), 3u);
    // x and y span one cell each way: 1 less 0.004 less the margin 0.16 leaves 0.836. The limit is
    // the same on the negative side, which is why -3 ends at -0.836 below.
    expectVec(hull.m_points[0], {0.836f, -0.836f, 0.0f});
    // z spans 2 cells each way: limit 1.996, so 4 clamps to 1.836 and 1.8 stays.
    expectVec(hull.m_points[1], {0.5f, -0.25f, 1.836f});
    expectVec(hull.m_points[2], {-0.836f, 0.0f, 1.8f});
}

// The cache behind sharedBoxShapeRefCount is reached through free functions and outlives each
// test, so every test must bring its counts back to zero or a later one starts with leftovers.
class SharedBoxCache : public ::testing::Test {
protected:
    RecordingConsole log;
};

// The cache is keyed by size in cells, so two separate BoxShape objects receive the same Bullet
// pointer, and each create adds one reference.
TEST_F(SharedBoxCache, BoxesOfOneSizeShareOneBulletBoxUntilTheLastRelease)
{
    BoxShape a(kShape, 0u, Vec3i(1, 1, 1), 500.0f, true);
    BoxShape b(kShape, 0u, Vec3i(1, 1, 1), 500.0f, true);
    auto* boxA = static_cast<btBoxShape*>(a.createCollisionShape());
    auto* boxB = static_cast<btBoxShape*>(b.createCollisionShape());
    ASSERT_NE(boxA, nullptr);
    EXPECT_EQ(boxA, boxB);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 1, 1)), 2);
    // Half a cell is 0.125, and the box is made 0.004 smaller on each side, giving 0.121. Bullet's
    // value here already includes the 0.04 margin.
    const btVector3 half = boxA->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 0.121f, 1e-6f);
    EXPECT_NEAR(half.z(), 0.121f, 1e-6f);
    EXPECT_NEAR(boxA->getMargin(), 0.04f, 1e-6f);

    // Only the pointer held by this BoxShape is cleared; the Bullet box lives on for the other
    // holder. After the second release neither boxA nor boxB is used again.
    a.releaseCollisionShape();
    EXPECT_EQ(a.getCollisionShape(), nullptr);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 1, 1)), 1);
    b.releaseCollisionShape();
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 1, 1)), 0);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

// Resizing changes the cell size and mass at once, but the Bullet box stays the old one. The dirty
// flag tells the owner to release and create again.
TEST_F(SharedBoxCache, AResizedBoxIsDirtyUntilItsShapeIsRemade)
{
    BoxShape box(kShape, 0u, Vec3i(1, 1, 1), 500.0f, true);
    EXPECT_TRUE(box.isCollisionShapeDirty()) << "no shape yet";
    box.createCollisionShape();
    EXPECT_FALSE(box.isCollisionShapeDirty());
    // setSize returns the new number of cells, 2 * 3 * 1 = 6, from which the mass below follows.
    EXPECT_EQ(box.setSize(Vec3i(2, 3, 1)), 6);
    EXPECT_TRUE(box.isCollisionShapeDirty());
    EXPECT_NEAR(box.getMass(), 6 * 0.015625f * 500, 1e-4f);
    // The release comes after the resize, yet it must give back the 1 x 1 x 1 box, not one of the
    // new size; the zero count at the end proves it.
    box.releaseCollisionShape();
    auto* remade = static_cast<btBoxShape*>(box.createCollisionShape());
    EXPECT_FALSE(box.isCollisionShapeDirty());
    // Three cells on y give 3 * 0.125 - 0.004 = 0.371.
    EXPECT_NEAR(remade->getHalfExtentsWithMargin().y(), 0.371f, 1e-6f);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(2, 3, 1)), 1);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 1, 1)), 0);
    box.releaseCollisionShape();
}

TEST_F(SharedBoxCache, MisuseIsReportedAndChangesNothing)
{
    BoxShape box(kShape, 0u, Vec3i(1, 2, 1), 500.0f, false);
    btCollisionShape* first = box.createCollisionShape();
    // A second create without a release reports the assertion, returns the same box and takes no
    // extra reference.
    EXPECT_EQ(box.createCollisionShape(), first);
    EXPECT_EQ(log.count("m_pCollisionShape == nullptr"), 1);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 2, 1)), 1);

    // This box lives on the stack and never entered the cache, so the release has to refuse it
    // rather than delete it.
    btBoxShape stranger(btVector3(1, 1, 1));
    releaseSharedBoxShape(&stranger);
    EXPECT_EQ(log.count("Removing non-existing shape!"), 1);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 2, 1)), 1);

    {
        // Destroyed while holding its box: reported, and the cache keeps the reference.
        BoxShape leaking(kShape, 0u, Vec3i(1, 2, 1), 500.0f, false);
        // Raises the count to 2. The destructor at the end of the scope then reports the box still
        // held, which is the second assertion message, and leaves the reference in place.
        leaking.createCollisionShape();
    }
    EXPECT_EQ(log.count("m_pCollisionShape == nullptr"), 2);
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 2, 1)), 2);
    box.releaseCollisionShape();
    // Gives back the reference left by the destroyed shape. The saved pointer is still valid
    // because that reference kept the box alive after the line above.
    releaseSharedBoxShape(static_cast<btBoxShape*>(first));
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(1, 2, 1)), 0);
}

TEST(CollisionShape, CylindersBuildTheBulletClassOfTheirAxis)
{
    RecordingConsole log;
    CylinderShape z(kShape, 0u, 2, 4, 0.16f, 2, 500.0f);
    auto* shape = dynamic_cast<btCylinderShapeZ*>(z.createCollisionShape());
    ASSERT_NE(shape, nullptr);
    // Diameter 2 gives a radius of 0.25 and depth 4 a half depth of 0.5; each loses 0.004.
    const btVector3 half = shape->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 0.246f, 1e-6f);
    EXPECT_NEAR(half.z(), 0.496f, 1e-6f);
    // The margin is given in cells: 0.16 * 0.25 = 0.04.
    EXPECT_NEAR(shape->getMargin(), 0.04f, 1e-6f);
    z.releaseCollisionShape();

    // The margin is cut to the half depth.
    std::unique_ptr<btConvexInternalShape> thick(createCylinderCollisionShape(1, 1.0f, 2.0f, 4.0f));
    // In Bullet the base class btCylinderShape lies along y, and the x and z forms derive from it.
    // Shapes from the free function belong to the caller, hence the unique_ptr.
    ASSERT_NE(dynamic_cast<btCylinderShape*>(thick.get()), nullptr);
    // The requested margin of 4 is far larger than the cylinder, so it ends at 0.5 - 0.004 =
    // 0.496.
    EXPECT_NEAR(thick->getMargin(), 0.496f, 1e-6f);
    std::unique_ptr<btConvexInternalShape> alongX(createCylinderCollisionShape(0, 1.0f, 2.0f, 0.16f));
    EXPECT_NE(dynamic_cast<btCylinderShapeX*>(alongX.get()), nullptr);

    CylinderShape bad(kShape, 0u, 2, 4, 0.16f, 3, 500.0f);
    // The constructor accepts the bad axis; only building the Bullet shape reports it and returns
    // null, so there is nothing to release.
    EXPECT_EQ(bad.createCollisionShape(), nullptr);
    EXPECT_EQ(log.count("Cylinder axis error"), 1);
}

TEST(CollisionShape, HullsBuildAConvexHullOfTheirPreparedPoints)
{
    RecordingConsole log;
    HullShape hull(kShape, 0u, Vec3i(2, 2, 2), 0.16f, {{1, -1, 0}, {-1, 1, 0}, {0, 0, 1}}, 500.0f);
    auto* shape = dynamic_cast<btConvexHullShape*>(hull.createCollisionShape());
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->getNumPoints(), 3);
    // The stored points are in cells and become world units here: 0.836 * 0.25 = 0.209. The margin
    // is kept out of the points and set on the shape.
    EXPECT_NEAR(shape->getUnscaledPoints()[0].x(), 0.836f * 0.25f, 1e-6f);
    EXPECT_NEAR(shape->getMargin(), 0.04f, 1e-6f);
    // Unlike a box, a hull that already has its shape returns it without an assertion.
    EXPECT_EQ(hull.createCollisionShape(), shape);
    EXPECT_EQ(log.errorCount(), 0) << "a hull hands its shape back silently";
    hull.releaseCollisionShape();
    EXPECT_EQ(hull.getCollisionShape(), nullptr);
}

// The database's side: which object an entry makes and what the queries report.
class ShapeCollisionQueries : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the queries never run on a half
    // filled database.
    void SetUp() override
    {
        const std::string partList = R"({"partList":[
            {"uuid":"61000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":2,"y":1,"z":3},"sticky":"+Z-Z","color":"ff0000"},
            {"uuid":"61000000-0000-4000-8000-000000000002","renderable":{},"cylinder":{"diameter":2,"depth":4,"axis":"Y"},"density":250},
            {"uuid":"61000000-0000-4000-8000-000000000003","renderable":{},"hull":{"x":2,"y":2,"z":2,"pointList":[{"x":1}]}}
        ]})";
        ASSERT_TRUE(db.parsePartList(json(partList), 0));
        ASSERT_TRUE(db.parseBlockList(
            json(R"({"blockList":[{"uuid":"61000000-0000-4000-8000-000000000004","tiling":1,"color":"00ff00"}]})"), 0));
    }
    // Declared before the database so that it is already recording when db is built and outlives
    // it.
    RecordingConsole log;
    ShapeManager db{fixture("minimal")};
    const Uuid box = uuidFromString("61000000-0000-4000-8000-000000000001");
    const Uuid cylinder = uuidFromString("61000000-0000-4000-8000-000000000002");
    const Uuid hull = uuidFromString("61000000-0000-4000-8000-000000000003");
    const Uuid block = uuidFromString("61000000-0000-4000-8000-000000000004");
    const Uuid unknown = uuidFromString("61000000-0000-4000-8000-0000000000ff");
};

// Checks the answers the database gives by uuid alone, then builds each part and compares the
// object with them.
TEST_F(ShapeCollisionQueries, PartsReportTheirKindsValues)
{
    struct Case {
        Uuid uuid;
        CollisionShapeType type;
        Vec3i size;
        float mass;
        glm::vec3 centre;
        std::uint8_t faces;
    };
    // The box and the hull name no density and get 500, while the cylinder's 250 halves its mass.
    // Faces is what the built shape reports: 36 has two bits set, for the two sides in "+Z-Z", and
    // 63 has all six.
    const std::vector<Case> cases = {
        {box, CollisionShapeType::Box, {2, 1, 3}, 46.875f, {0.25f, 0.125f, 0.375f}, 36},
        {cylinder, CollisionShapeType::Cylinder, {2, 4, 2}, kPi * 4 * 0.015625f * 250, {0.25f, 0.5f, 0.25f}, 63},
        {hull, CollisionShapeType::Hull, {2, 2, 2}, 8 * 0.015625f * 500 * 0.75f, {0.25f, 0.25f, 0.25f}, 63},
        {block, CollisionShapeType::Box, {1, 1, 1}, 0.015625f * 500, {0.125f, 0.125f, 0.125f}, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid.toString());
        EXPECT_EQ(db.getCellBox(c.uuid), (CellBox{c.size, 63})) << "sticky faces never reach the query";
        EXPECT_EQ(db.getShapeSize(c.uuid), c.size);
        EXPECT_NEAR(db.getMass(c.uuid), c.mass, 1e-3f);
        // The centre is half the size, measured from the corner: 2 x 1 x 3 cells give 0.25, 0.125,
        // 0.375. It sits in the last column with w = 0.
        const glm::mat4 centre = db.getCenterTransform(c.uuid);
        EXPECT_EQ(centre[0], glm::vec4(1, 0, 0, 0));
        EXPECT_EQ(centre[1], glm::vec4(0, 1, 0, 0));
        EXPECT_EQ(centre[2], glm::vec4(0, 0, 1, 0));
        EXPECT_EQ(centre[3], glm::vec4(c.centre, 0.0f));
        // createPartShape reports an assertion for a block, which would break the check for an
        // empty log at the end.
        if (c.uuid == block)
            continue;
        const std::shared_ptr<Shape> made = db.createPartShape(c.uuid);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getCollisionType(), c.type);
        EXPECT_EQ(made->getCellBox().faces, c.faces);
        EXPECT_NE(made->getShapeType(), ShapeType_Block);
    }
    // The text "ff0000" is red, green, blue, while the stored value has red in the lowest byte and
    // full alpha in the highest. An explicit colour, as on the next line, replaces it.
    EXPECT_EQ(db.createPartShape(box)->getColor(), 0xFF0000FFu);
    EXPECT_EQ(db.createPartShape(box, 7u)->getColor(), 7u);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST_F(ShapeCollisionQueries, BlocksTakeTheirSizeFromTheCaller)
{
    const std::shared_ptr<Shape> made = db.createBlockShape(block, 0u, Vec3i(4, 1, 2));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getCellBox(), (CellBox{{4, 1, 2}, 63}));
    EXPECT_EQ(made->getShapeType(), ShapeType_Block);
    // The caller passed 0 and got the entry's "00ff00", so 0 stands for no colour of its own.
    EXPECT_EQ(made->getColor(), 0xFF00FF00u);
    EXPECT_NEAR(made->getMass(), 8 * 0.015625f * 500, 1e-4f);
    // Without a caller's size the database answers one cell, whatever blocks have been made
    // before.
    EXPECT_EQ(db.getCellBox(block), (CellBox{{1, 1, 1}, 63}));
    EXPECT_EQ(log.errorCount(), 0);

    // The wrong kind of uuid is reported and the call still answers.
    EXPECT_NE(db.createPartShape(block), nullptr);
    EXPECT_EQ(log.count("( e->m_flags & ShapeFlag_Block ) == 0x0"), 1);
    EXPECT_NE(db.createBlockShape(box, 0u, Vec3i(1, 1, 1)), nullptr);
    // The count is 2 because this text is also part of the longer assertion logged by
    // createPartShape above.
    EXPECT_EQ(log.count("e->m_flags & ShapeFlag_Block"), 2);
}

// Queries answer an unknown uuid in silence with zero sizes, and creation returns null with a
// message, so callers of the queries can't learn from the log that a uuid is missing.
TEST_F(ShapeCollisionQueries, UnknownUuidsAnswerNeutrally)
{
    EXPECT_EQ(db.getCellBox(unknown), (CellBox{{0, 0, 0}, 63}));
    EXPECT_EQ(db.getShapeSize(unknown), Vec3i(0, 0, 0));
    EXPECT_EQ(db.getMass(unknown), 0.0f);
    const glm::mat4 centre = db.getCenterTransform(unknown);
    EXPECT_EQ(centre[0], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(centre[3], glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(log.errorCount(), 0);

    EXPECT_EQ(db.createPartShape(unknown), nullptr);
    EXPECT_EQ(log.count("Failed to create shape with UUID: '" + unknown.toString() + "'."), 1);
    EXPECT_EQ(db.createBlockShape(unknown, 0u, Vec3i(1, 1, 1)), nullptr);
    EXPECT_EQ(log.count("'boxShape'"), 1);
}

}  // namespace
