// Building a car's parts in a hosted game: bearings on the faces of blocks, wheels on the bearings'
// free faces, turned as the player turns them, refused where they would reach into the ground or
// into each other, and parts on a row of blocks built on the lift.
#include "Building/BuildInSessionSupport.h"

#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/Visualization.h"

namespace {

const Uuid kGameEngine = uuidFromString("c56cf74a-ea56-4d41-96be-236a3f9a8c52");
// A part that names no rotation set of its own.
const Uuid kGameButton = uuidFromString("1bf6ed63-e704-4d79-a4f7-950c7834b8a7");

// A wheel turns true when its centre lies on the bearing's axis, wherever along it.
void expectCentredOnAxis(const ChildShape& wheel, const Joint& bearing)
{
    const auto wheelBody = rigid_body_detail::asBody(wheel.getParentBody());
    const auto bearingBody = bearing.getBodyA();
    ASSERT_TRUE(wheelBody && bearingBody);
    const btVector3 centre = wheelBody->getWorldTransform() * wheel.getLocalTransform().getOrigin();
    const btTransform frame = bearingBody->getWorldTransform() * bearing.getLocalFrameA();
    const btVector3 axis = frame.getBasis().getColumn(2);
    const btVector3 off = centre - frame.getOrigin();
    const btVector3 across = off - axis * off.dot(axis);
    EXPECT_LT(across.length(), 0.01f) << "wheel centre " << centre.x() << " " << centre.y() << " " << centre.z()
                                      << " is " << across.length() << " off the bearing's axis through "
                                      << frame.getOrigin().x() << " " << frame.getOrigin().y() << " "
                                      << frame.getOrigin().z() << "; wheel cell " << wheel.getPosition()
                                      << ", bearing cell " << bearing.getPositionA();
}

// A car's axle as a player builds it: a bearing on a face of a block, then a wheel on the
// bearing's free face, which completes the joint. The bearing stands along the face's normal, and
// the wheel, turned once, turns about the bearing's axis with its centre on it.
void BuildPartsInSessionTest::buildBearingOnFace(const Vec3i& normal, int stacked, btVector3& face)
{
    player()->setTools(m_hand);
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    click(EAction::Create);
    const auto blocks = shapesOf(kGameBlock);
    ASSERT_EQ(blocks.size(), 1u) << m_console.dump();
    const auto block = blocks.front();
    const auto chassis = rigid_body_detail::asBody(block->getParentBody());
    ASSERT_TRUE(chassis);
    // The centre of a face of a cell of the chassis.
    const auto faceOf = [&](const Vec3i& cell, const btVector3& n) {
        return chassis->getWorldTransform() * ((toVector(cell) + btVector3(0.5f, 0.5f, 0.5f) + n * 0.5f) * 0.25f);
    };
    Vec3i cell = block->getPosition();
    for (int i = 0; i < stacked; ++i) {
        aimAt(faceOf(cell, btVector3(0, 0, 1)));
        frames(20);
        click(EAction::Create);
        cell = cell + Vec3i(0, 0, 1);
        ASSERT_EQ(blockCells(), i + 2) << m_console.dump();
    }
    face = faceOf(cell, toVector(normal));

    m_hand->held = kGameBearing;
    aimAt(face);
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body);
    click(EAction::Create);
    ASSERT_EQ(g_vorlixGOMBase->getJointMap().count(), 1u) << m_console.dump();
    const std::shared_ptr<Joint> bearing = g_vorlixGOMBase->getJointMap().valueAt(0);
    EXPECT_FALSE(bearing->isComplete());
    EXPECT_EQ(bearing->getZAxisA(), normal);
}

void BuildPartsInSessionTest::buildAxleOnFace(const Vec3i& normal, int stacked, bool clearsGround)
{
    btVector3 face;
    buildBearingOnFace(normal, stacked, face);
    if (HasFatalFailure()) return;
    const std::shared_ptr<Joint> bearing = g_vorlixGOMBase->getJointMap().valueAt(0);
    const btVector3 n = toVector(normal);

    // The wheel goes into the bearing's cell. A wheel's first rotation stands it across the face;
    // the next lays its axle along the bearing's.
    m_hand->held = kGameWheel;
    player()->getBuildingTools()->construction().rotateNext();
    aimAt(face + n * 0.015f);
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Joint) << m_console.dump();
    const Construction::BuilderVars& preview = player()->getBuildingTools()->construction().getSyncedBuilderVars();
    EXPECT_EQ(preview.valid, 1u);
    if (!clearsGround) {
        // The wheel would turn in the ground: the preview is blocked and nothing is built.
        EXPECT_EQ(preview.placementState, Construction::Colliding);
        click(EAction::Create);
        EXPECT_TRUE(shapesOf(kGameWheel).empty());
        EXPECT_FALSE(bearing->isComplete());
        return;
    }
    EXPECT_EQ(preview.placementState, Construction::Free);
    click(EAction::Create);
    const auto wheels = shapesOf(kGameWheel);
    ASSERT_EQ(wheels.size(), 1u) << m_console.dump();
    EXPECT_TRUE(bearing->isComplete());
    // It turns on the bearing: one cell deep along the bearing's axis, five across it.
    const Vec3i extent = wheels.front()->getCellBox().size.abs();
    const Vec3i across = Vec3i(5, 5, 5) - normal.abs() * 4;
    EXPECT_EQ(extent, across) << "wheel axes z " << wheels.front()->getZAxis() << " x "
                              << wheels.front()->getXAxis();
    expectCentredOnAxis(*wheels.front(), *bearing);
    // What the preview showed is what was sent and built: nothing disagreed on the way.
    EXPECT_FALSE(m_console.contains("ASSERT")) << m_console.dump();
}

void BuildPartsInSessionTest::turnAndClick(int framesBetween)
{
    const Vec3i normal(0, -1, 0);
    btVector3 face;
    buildBearingOnFace(normal, 3, face);
    if (HasFatalFailure()) return;
    const std::shared_ptr<Joint> bearing = g_vorlixGOMBase->getJointMap().valueAt(0);

    // Unturned, the wheel's preview lies flat across the bearing's face.
    m_hand->held = kGameWheel;
    aimAt(face + toVector(normal) * 0.015f);
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Joint) << m_console.dump();
    const Construction& construction = player()->getBuildingTools()->construction();
    ASSERT_EQ(construction.getRotationIndex(), 0);
    ASSERT_EQ(construction.getSyncedBuilderVars().valid, 1u);
    ASSERT_FALSE(construction.getSyncedBuilderVars().xAxis.abs() == normal.abs());

    // Q, then the click: a press and its release between two frames, as a player's quick click.
    player()->onActionPressed(EAction::NextCreateRotation);
    player()->onActionReleased(EAction::NextCreateRotation);
    frames(framesBetween);
    player()->onActionPressed(EAction::Create);
    player()->onActionReleased(EAction::Create);
    frames(20);
    EXPECT_EQ(construction.getRotationIndex(), 1);
    const auto wheels = shapesOf(kGameWheel);
    ASSERT_EQ(wheels.size(), 1u) << m_console.dump();
    EXPECT_TRUE(bearing->isComplete());
    const Vec3i extent = wheels.front()->getCellBox().size.abs();
    EXPECT_EQ(extent, Vec3i(5, 1, 5)) << "wheel axes z " << wheels.front()->getZAxis() << " x "
                                     << wheels.front()->getXAxis();
    expectCentredOnAxis(*wheels.front(), *bearing);
}

// The key and the click come in the same frame, as a slow frame takes them; and in the frames
// right after each other.
TEST_F(BuildPartsInSessionTest, AWheelTurnedInTheFrameOfTheClickIsBuiltTurned)
{
    turnAndClick(0);
}

TEST_F(BuildPartsInSessionTest, AWheelTurnedTheFrameBeforeTheClickIsBuiltTurned)
{
    turnAndClick(1);
}

TEST_F(BuildPartsInSessionTest, AWheelBuildsOntoTheFreeFaceOfABearingOnABlock)
{
    buildAxleOnFace(Vec3i(0, 0, 1), 0);
}

// A steering knuckle: a block aimed at the free face of an upright bearing is shown free there,
// and the click builds it onto the bearing, which completes the joint.
TEST_F(BuildPartsInSessionTest, ABlockBuildsOntoTheFreeFaceOfAnUprightBearing)
{
    btVector3 face;
    buildBearingOnFace(Vec3i(0, 0, 1), 0, face);
    if (HasFatalFailure()) return;
    const std::shared_ptr<Joint> bearing = g_vorlixGOMBase->getJointMap().valueAt(0);
    m_hand->held = kGameBlock;
    aimAt(face + btVector3(0, 0, 0.015f));
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Joint) << m_console.dump();
    const Construction::BuilderVars& preview = player()->getBuildingTools()->construction().getSyncedBuilderVars();
    EXPECT_EQ(preview.valid, 1u);
    EXPECT_EQ(preview.placementState, Construction::Free);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 2) << m_console.dump();
    EXPECT_TRUE(bearing->isComplete());
}

// The face towards the player, as a car's axle stands, high enough for the wheel to clear the
// ground.
TEST_F(BuildPartsInSessionTest, AWheelBuildsOntoABearingOnTheSideOfABlock)
{
    buildAxleOnFace(Vec3i(0, -1, 0), 3);
}

// On a block on the ground the wheel would reach into it: its body would be pushed up off the
// bearing's axis.
TEST_F(BuildPartsInSessionTest, AWheelThatWouldReachIntoTheGroundIsNotBuilt)
{
    buildAxleOnFace(Vec3i(0, -1, 0), 0, false);
}

// Two bearings three cells apart on the front face of a row: the wheels, five cells across, would
// cut half a metre into each other. The second wheel's preview is blocked and a click builds
// nothing, though each wheel is a body of its own on its own bearing and neither is the body the
// bearing stands on.
TEST_F(BuildPartsInSessionTest, AWheelThatWouldOverlapTheWheelOnTheNextBearingIsNotBuilt)
{
    // A stack of three blocks, high enough for the wheels to clear the ground, and a row dragged
    // out to the right across its top.
    player()->setTools(m_hand);
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 1) << m_console.dump();
    const auto base = shapesOf(kGameBlock).front();
    const auto chassis = rigid_body_detail::asBody(base->getParentBody());
    ASSERT_TRUE(chassis);
    const auto pointOf = [&](const Vec3i& cell, const btVector3& inCell) {
        return chassis->getWorldTransform() * ((toVector(cell) + inCell) * 0.25f);
    };
    const Vec3i column = base->getPosition();
    for (int i = 0; i < 2; ++i) {
        aimAt(pointOf(column + Vec3i(0, 0, i), btVector3(0.5f, 0.5f, 1.0f)));
        frames(20);
        click(EAction::Create);
        ASSERT_EQ(blockCells(), i + 2) << m_console.dump();
    }
    const btVector3 top = pointOf(column + Vec3i(0, 0, 2), btVector3(0.5f, 0.5f, 1.0f));
    aimAt(top);
    frames(20);
    player()->onActionPressed(EAction::Create);
    frames(5);
    aimAt(top + btVector3(1.05f, 0, 0));
    frames(20);
    player()->onActionReleased(EAction::Create);
    frames(20);
    std::shared_ptr<ChildShape> row;
    for (const auto& shape : shapesOf(kGameBlock))
        if (shape->getCellBox().size.x >= 4) row = shape;
    ASSERT_TRUE(row) << m_console.dump();
    const auto frontOf = [&](int i) { return pointOf(row->getPosition() + Vec3i(i, 0, 0), btVector3(0.5f, 0, 0.5f)); };

    m_hand->held = kGameBearing;
    for (int i : {0, 3}) {
        aimAt(frontOf(i));
        frames(20);
        ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body) << "cell " << i;
        click(EAction::Create);
    }
    ASSERT_EQ(g_vorlixGOMBase->getJointMap().count(), 2u) << m_console.dump();

    m_hand->held = kGameWheel;
    player()->getBuildingTools()->construction().rotateNext();
    const Construction::BuilderVars& preview = player()->getBuildingTools()->construction().getSyncedBuilderVars();
    struct Case {
        const char* what;
        int cell;
        std::int32_t state;
        std::size_t wheels;
    };
    const Case cases[] = {
        {"the first wheel", 3, Construction::Free, 1},
        {"a wheel into the first one", 0, Construction::Colliding, 1},
    };
    for (const Case& c : cases) {
        aimAt(frontOf(c.cell) + btVector3(0, -0.015f, 0));
        frames(20);
        ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Joint) << c.what << "\n" << m_console.dump();
        EXPECT_EQ(preview.valid, 1u) << c.what;
        EXPECT_EQ(preview.placementState, c.state) << c.what;
        click(EAction::Create);
        EXPECT_EQ(shapesOf(kGameWheel).size(), c.wheels) << c.what << "\n" << m_console.dump();
    }
}

// A car is built on the lift: a row of blocks dragged out across its top. The row's face towards
// the player takes a block, a wheel and a button, each shown free where it is aimed; the gas
// engine, three cells high around the aimed cell, would reach into the platform and is shown
// blocked.
TEST_F(BuildPartsInSessionTest, ARowOnALiftTakesBlocksAndPartsOnItsFrontFace)
{
    auto tools = std::make_shared<BlockInHand>();
    player()->setTools(tools);
    player()->setPitch(kLookPitch);
    player()->setYaw(0.0);
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::TerrainSurface) << m_console.dump();
    // The lift stands a little beyond where the look ray meets the ground.
    const btVector3 ground = player()->getLookTarget().pointWorld;
    const Vec3i base(int(std::lround(ground.x() * 4)), int(std::lround(ground.y() * 4)) + 3,
                     int(std::lround(ground.z() * 4)));
    const auto lift = g_vorlixGOMBase->createLift(player()->getCharacter()->getOwnerId(), toVector(base), 0);
    ASSERT_TRUE(lift);
    frames(10);
    const float top = (base.z + 2) * 0.25f;
    const btVector3 centre = toVector(base) * 0.25f;

    // Pressed on the top near its left edge, dragged out beyond its right one.
    aimAt(btVector3(centre.x() - 0.4f, centre.y() + 0.06f, top));
    frames(20);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Lift) << m_console.dump();
    player()->onActionPressed(EAction::Create);
    frames(5);
    aimAt(btVector3(centre.x() + 1.05f, centre.y() + 0.06f, top));
    frames(20);
    player()->onActionReleased(EAction::Create);
    frames(20);
    const auto rows = shapesOf(kGameBlock);
    ASSERT_EQ(rows.size(), 1u) << m_console.dump();
    const auto row = rows.front();
    const auto chassis = rigid_body_detail::asBody(row->getParentBody());
    ASSERT_TRUE(chassis && chassis->isOnLift());
    ASSERT_GE(row->getCellBox().size.x, 6) << row->getCellBox().size;

    // The centre of the front face (towards the player) of a cell of the row, counted from its left.
    const auto frontOf = [&](int i) {
        const Vec3i cell = row->getPosition() + Vec3i(i, 0, 0);
        return chassis->getWorldTransform() * ((toVector(cell) + btVector3(0.5f, 0.0f, 0.5f)) * 0.25f);
    };
    struct Case {
        const char* what;
        Uuid item;
        int cell;
        std::int32_t state;
    };
    const Case cases[] = {
        {"a block", kGameBlock, 2, Construction::Free},
        {"a wheel", kGameWheel, 3, Construction::Free},
        {"the gas engine", kGameEngine, 3, Construction::Colliding},
        // Unturned, it stands out of the face it is aimed at.
        {"a button", kGameButton, 4, Construction::Free},
    };
    for (const Case& c : cases) {
        tools->held = c.item;
        frames(5);
        aimAt(frontOf(c.cell));
        frames(20);
        ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body) << c.what;
        ASSERT_EQ(player()->getLookTarget().id, chassis->getId()) << c.what;
        const Construction::BuilderVars& preview =
            player()->getBuildingTools()->construction().getSyncedBuilderVars();
        EXPECT_EQ(preview.valid, 1u) << c.what;
        EXPECT_EQ(preview.placementState, c.state) << c.what;
        const ShapePreview& ghost = g_vorlixVisualization->m_shapePreview;
        EXPECT_EQ(ghost.m_uActive, 1u) << c.what;
        // A part whose meshes loaded is drawn at the built part's quarter scale; without them the
        // ghost is the cube over the shape's cells, one cell across at scale 1: a wheel's is no
        // speck at its centre behind the row.
        ASSERT_TRUE(preview.m_newShape_l);
        const Vec3i cells = preview.m_newShape_l->getCellBox().size.abs();
        const glm::mat4& drawn = const_cast<ShapePreview&>(ghost).m_ghost.m_transforms[0].getMatrix();
        for (int axis = 0; axis < 3; ++axis) {
            const float expected = ghost.m_partMeshes ? 0.25f : float(cells[axis]);
            EXPECT_NEAR(glm::length(glm::vec3(drawn[axis])), expected, 1e-4f) << c.what << " axis " << axis;
        }
    }
}

}  // namespace
