// Building in a hosted game: with a block in hand the local player's preview follows the look ray
// onto the ground, a click builds the block there through the server, and a click with the attack
// button on it takes it away again.
#include "Game/PlayTestSupport.h"
#include "Game/WindowedPlatform.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/JsonText.h"

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/BuildGrid.h"
#include "game/Building/BuildingTools.h"
#include "game/Input/InputManager.h"
#include "game/Player/CameraRig.h"
#include "game/Player/MyPlayer.h"

namespace {

// A plain block of the game data.
const Uuid kGameBlock = uuidFromString("737681c5-7e30-4edd-a0bd-45fcdaf2fe02");

const Uuid kGameBearing = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
const Uuid kGameWheel = uuidFromString("2677d76e-ac54-4b94-9a06-f09b27cff047");
const Uuid kGameEngine = uuidFromString("c56cf74a-ea56-4d41-96be-236a3f9a8c52");
// A part that names no rotation set of its own.
const Uuid kGameButton = uuidFromString("1bf6ed63-e704-4d79-a4f7-950c7834b8a7");

// A hotbar whose selected slot holds one item: the block unless told otherwise.
class BlockInHand : public PlayerTools {
public:
    ItemData hotbarItem() const override
    {
        ItemData item;
        item.uuid = held;
        return item;
    }
    Uuid held = kGameBlock;
};

constexpr double kLookPitch = -0.77;

class BuildInSessionTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        hostAndLoad();
    }
    void hostAndLoad()
    {
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        ASSERT_NE(player(), nullptr);
        frames(60);
        ASSERT_TRUE(player()->getCharacter());
    }
    void frames(int count) { wholeFrames(count); }
    MyPlayer* player() const { return m_play->gameInstance()->myPlayer(); }
    // Cells of a block kind in the world the player sees.
    std::int64_t blockCells(const Uuid& kind = kGameBlock) const
    {
        std::int64_t cells = 0;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == kind) cells += shape->getCellBox().size.abs().volume();
        }
        return cells;
    }
    // Turns the view onto a point in the world.
    void aimAt(const btVector3& point)
    {
        const btVector3 d = point - player()->getCameraRig()->headPosition;
        double yaw = std::atan2(-d.x(), d.y());
        if (yaw < 0) yaw += 6.283185307179586;
        player()->setYaw(yaw);
        player()->setPitch(std::atan2(d.z(), std::hypot(d.x(), d.y())));
    }
    // The shapes of an item kind in the world the player sees.
    std::vector<std::shared_ptr<ChildShape>> shapesOf(const Uuid& uuid) const
    {
        std::vector<std::shared_ptr<ChildShape>> found;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == uuid) found.push_back(shape);
        }
        return found;
    }
    void click(EAction action, int held = 2)
    {
        player()->onActionPressed(action);
        frames(held);
        player()->onActionReleased(action);
        frames(20);
    }
};

TEST_F(BuildInSessionTest, TheBlockGoesWhereTheGhostWasAndTheAttackButtonTakesItAway)
{
    player()->setTools(std::make_shared<BlockInHand>());
    // Looking down at the ground a couple of units ahead, off the grid lines the spawn point lies on.
    // The look ray meets the ground in the middle of a cell: near the cell's edge it would pass
    // under the built block's collision box, which lies a little inside its cell.
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    BuildingTools* building = player()->getBuildingTools();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(player()->getCharacter()->getEquippedTool().uuid, kGameBlock) << m_console.dump();
    ASSERT_EQ(building->construction().getSelectedItem().uuid, kGameBlock);
    ASSERT_TRUE(player()->getLookTarget().valid);
    const Construction::BuilderVars& preview = building->construction().getSyncedBuilderVars();
    EXPECT_EQ(preview.placementState, Construction::Free);
    ASSERT_NE(g_vorlixVisualization, nullptr);
    EXPECT_EQ(g_vorlixVisualization->m_shapePreview.m_uActive, 1u);
    EXPECT_EQ(g_vorlixVisualization->m_shapePreview.m_shape, kGameBlock);
    // The ghost's centre: the cell the request will name.
    const btVector3 ghost = (preview.bodyTransform * preview.shapeTransform).getOrigin();
    const Vec3i cell = preview.position;

    ASSERT_EQ(blockCells(), 0);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 1) << m_console.dump();
    // The built block stands where the ghost stood.
    const auto& bodies = g_vorlixGOMBase->getBodyMap();
    bool found = false;
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const auto& body = bodies.valueAt(i);
        for (const auto& shape : body->getShapes()) {
            if (shape->getShape()->getUuid() != kGameBlock) continue;
            const btVector3 centre = body->getWorldTransform() * shape->getLocalTransform().getOrigin();
            EXPECT_LT(centre.distance(ghost), 0.01f) << cell;
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // The look ray now meets the new block: a click with the attack button removes its face.
    frames(5);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body);
    click(EAction::Attack);
    EXPECT_EQ(blockCells(), 0) << m_console.dump();
}

// The session's own hotbar: its third slot holds the basic block, its fourth the next material.
const Uuid kHotbarBlock = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");
const Uuid kHotbarNextBlock = uuidFromString("df953d9c-234f-4ac2-af5e-f0490b223e71");
constexpr std::uint32_t kKeyDigit3 = 0x33, kKeyDigit4 = 0x34;

// A quick click and a hotbar key right after it, fed to the application's input as the window
// gives them to a slow frame: the click builds the block that was in hand, then the key's item
// comes into the hand. A key that comes while the button is still down drops the press.
TEST_F(BuildInSessionTest, AClickAndAHotbarKeyRightAfterItBuildWithTheItemInHandThenSwitch)
{
    InputManager& input = *m_app->inputManager();
    input.setTarget(m_app.get());
    const auto pumpFrame = [&](const std::string& events) {
        for (char e : events) {
            switch (e) {
            case 'p': input.queueMousePress(0, 0); break;
            case 'r': input.queueMouseRelease(0, 0); break;
            case '3':
            case '4': {
                const std::uint32_t vk = e == '3' ? kKeyDigit3 : kKeyDigit4;
                input.onKeyPress(vk, vk - 0x2F, 0, true, char32_t(e));
                input.onKeyRelease(vk, vk - 0x2F, 0, true);
                break;
            }
            default: break;
            }
        }
        input.update();
        frames(1);
    };
    const auto inHand = [&] { return player()->getCharacter()->getEquippedTool().uuid; };
    const auto awaitInHand = [&](const Uuid& item) {
        for (int i = 0; i < 120 && inHand() != item; ++i) frames(1);
        return inHand() == item;
    };
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::int64_t built;
    };
    const Case cases[] = {
        {"click and key in one frame", {"pr4"}, 1},
        {"press; release and key in the next frame", {"p", "r4"}, 1},
        {"the key while the button is down", {"p4", "r"}, 0},
    };
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    for (const Case& c : cases) {
        pumpFrame("3");
        ASSERT_TRUE(awaitInHand(kHotbarBlock)) << c.name << m_console.dump();
        frames(20);
        ASSERT_TRUE(player()->getLookTarget().valid) << c.name;
        ASSERT_EQ(player()->getBuildingTools()->construction().getSyncedBuilderVars().placementState,
                  Construction::Free)
            << c.name;
        const std::int64_t before = blockCells(kHotbarBlock);
        for (const std::string& events : c.frames) pumpFrame(events);
        EXPECT_TRUE(awaitInHand(kHotbarNextBlock)) << c.name;
        frames(20);
        EXPECT_EQ(blockCells(kHotbarBlock) - before, c.built) << c.name << m_console.dump();
        EXPECT_EQ(blockCells(kHotbarNextBlock), 0) << c.name;
    }
}

// A built block whose body the server replaces by a loose one (as an unsupported structure is):
// the look ray meets the new body and the block is still there to remove.
TEST_F(BuildInSessionTest, ABuiltBlockReplacedByALooseBodyIsStillMetByTheLookRay)
{
    player()->setTools(std::make_shared<BlockInHand>());
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 1) << m_console.dump();
    frames(5);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body);
    const std::int32_t builtId = player()->getLookTarget().id;
    const auto built = g_vorlixGOMBase->getBody(builtId);
    ASSERT_TRUE(built && built->isStatic());

    const auto loose = makeDynamicFromStatic(built, btVector3(0, 0, 0));
    ASSERT_TRUE(loose);
    built->destroy();
    frames(30);
    EXPECT_EQ(blockCells(), 1);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body) << m_console.dump();
    EXPECT_EQ(player()->getLookTarget().id, loose->getId());
    click(EAction::Attack);
    EXPECT_EQ(blockCells(), 0) << m_console.dump();
}

// Parts load their textures once built: these sessions draw into a window.
class BuildPartsInSessionTest : public BuildInSessionTest {
protected:
    AppPlatform* platform() override
    {
        AppPlatform* windowed = m_windowed.open(320, 200);
        return windowed != nullptr ? windowed : BuildInSessionTest::platform();
    }
    void SetUp() override
    {
        PlayTest::SetUp();
        if (!m_windowed.sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_windowed.error);
        hostAndLoad();
    }
    void TearDown() override
    {
        BuildInSessionTest::TearDown();
        m_windowed.close();
    }
    // On the given face of the top of a stack of blocks, so many on the first; a wheel that would
    // reach into the ground is refused.
    void buildAxleOnFace(const Vec3i& normal, int stacked, bool clearsGround = true);
    // A stack of so many blocks on the first, and a bearing on the given face of the top one; the
    // face's centre, and the hand, which holds the bearing.
    void buildBearingOnFace(const Vec3i& normal, int stacked, btVector3& face);
    // The wheel is turned by Q and the create button clicked right after it, `framesBetween` frames
    // later: the built wheel turns about the bearing's axis, as the turned preview shows it.
    void turnAndClick(int framesBetween);
    std::shared_ptr<BlockInHand> m_hand = std::make_shared<BlockInHand>();
    WindowedPlatform m_windowed;
};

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

// ---- Every part kind of the game's data on every surface it is built on -------------------------
//
// The table of docs/placement.md, walked through the path a click takes: the look ray, the ghost
// the preview shows, the build request and the server's check. Each surface is built as a player
// builds it, each part of the shape sets is aimed at each of its faces by the cross-hair, at a
// quick machine's frame rate and at a loaded one's (two ticks a frame, the physics beside the
// simulation chore as the main loop runs them). Every cell must show one of two things: the ghost
// where the cross-hair points and, on a click, the part built where the ghost was; or the ghost
// marked blocked and nothing built. No ghost at all is a click that says nothing.

// The parts of every shape set of the game's data, with the file each comes from.
std::vector<std::pair<std::string, Uuid>> gameDataParts()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/ShapeSets"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, Uuid>> parts;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const Json::Value root = testsupport::parseJsonText(text.str());
        for (const Json::Value& part : root["partList"])
            parts.emplace_back(file.stem().string(), uuidFromString(part["uuid"].asString()));
    }
    return parts;
}

enum class Surface { Block, Row, Box, Part, JointPart, Lift, Ground };
enum class Face { Side, Top };
enum class Pace { Quick, Loaded };

const char* surfaceName(Surface s)
{
    switch (s) {
    case Surface::Block: return "Block";
    case Surface::Row: return "Row";
    case Surface::Box: return "Box";
    case Surface::Part: return "Part";
    case Surface::JointPart: return "JointPart";
    case Surface::Lift: return "Lift";
    case Surface::Ground: return "Ground";
    }
    return "?";
}

// What a player sees at one cell of the table.
enum class Seen { Built, Blocked, NoGhost, GhostAway, BuiltElsewhere, NothingBuilt, BlockedButBuilt };

const char* seenName(Seen s)
{
    switch (s) {
    case Seen::Built: return "built";
    case Seen::Blocked: return "blocked";
    case Seen::NoGhost: return "no ghost";
    case Seen::GhostAway: return "ghost away from the cross-hair";
    case Seen::BuiltElsewhere: return "built away from the ghost";
    case Seen::NothingBuilt: return "free ghost, nothing built";
    case Seen::BlockedButBuilt: return "blocked ghost, built";
    }
    return "?";
}

const Uuid kGameLogicGate = uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417");

class PlacementTableTest : public BuildPartsInSessionTest,
                           public ::testing::WithParamInterface<std::tuple<Surface, Pace>> {
protected:
    // Frames at the pace under test. Loaded, each frame is as long as the main loop lets one be
    // and runs two ticks; the worlds' physics then runs beside the simulation chore, and the two
    // meet at the tick barriers.
    void paced(int count)
    {
        if (std::get<1>(GetParam()) == Pace::Quick) {
            frames(count);
            return;
        }
        constexpr float dt = 0.075f;
        for (int i = 0; i < count; ++i) {
            m_clock.advanceSeconds(dt);
            m_app->synchronizedUpdate(dt);
            std::list<Task*> tasks;
            m_play->collectTasks(tasks);
            m_play->preRender(dt);
            std::vector<std::thread> worlds;
            for (Task* task : tasks) worlds.emplace_back([task] { task->execute(dt); });
            if (Task* session = m_play->getTask()) session->execute(dt);
            for (std::thread& world : worlds) world.join();
            m_play->synchronize(dt);
        }
    }
    // A quick click: the press and its release between two frames.
    void quickClick(EAction action)
    {
        player()->onActionPressed(action);
        player()->onActionReleased(action);
    }
    const Construction::BuilderVars& preview() const
    {
        return player()->getBuildingTools()->construction().getSyncedBuilderVars();
    }
    btVector3 groundAhead()
    {
        player()->setPitch(kLookPitch);
        player()->setYaw(0.05);
        frames(20);
        return player()->getLookTarget().pointWorld;
    }
    // A drag of the block in hand from the cross-hair's point on the ground to `to`.
    void drag(const btVector3& from, const btVector3& to)
    {
        aimAt(from);
        frames(20);
        player()->onActionPressed(EAction::Create);
        frames(5);
        aimAt(to);
        frames(20);
        player()->onActionReleased(EAction::Create);
        frames(20);
    }
    // A point on a face of a cell of a shape, in the world: the cell's face centre nudged by
    // `across` (in cells) along the face.
    static btVector3 facePoint(const ChildShape& shape, const Vec3i& cell, Face face)
    {
        const auto body = rigid_body_detail::asBody(shape.getParentBody());
        const btVector3 inCell = face == Face::Side ? btVector3(0.5f, 0.0f, 0.5f) : btVector3(0.5f, 0.5f, 1.0f);
        return body->getWorldTransform() * ((toVector(cell) + inCell) * 0.25f);
    }
    // Builds the surface under test; the points to aim at, one a face.
    std::vector<std::pair<Face, btVector3>> buildSurface(Surface surface);
    // One cell: the part aimed at the point, what the player sees, and the click.
    // At a rotation index, with a click (else the ghost alone is looked at).
    Seen walkCell(const Uuid& part, const btVector3& point, std::int32_t rotation, bool build, std::string& detail);
    void turnTo(std::int32_t rotation)
    {
        Construction& construction = player()->getBuildingTools()->construction();
        while (construction.getRotationIndex() != rotation) construction.rotateNext();
    }

    std::shared_ptr<ChildShape> m_surface;
};

std::vector<std::pair<Face, btVector3>> PlacementTableTest::buildSurface(Surface surface)
{
    player()->setTools(m_hand);
    const btVector3 ground = groundAhead();
    const auto lowCorner = [](const ChildShape& shape) {
        Vec3i low, high;
        cellBoxExtent(shape.getCellBox(), shape.getPosition(), low, high);
        return std::make_pair(low, high);
    };
    // The side face is the one towards the player, at the middle of the shape's width and one cell
    // up where the shape is high enough; the top face above the same column.
    const auto shapeFaces = [&](const ChildShape& shape) {
        const auto [low, high] = lowCorner(shape);
        const Vec3i size = high - low;
        const Vec3i side = low + Vec3i(size.x / 2, 0, std::min(1, size.z - 1));
        const Vec3i top = low + Vec3i(size.x / 2, 0, size.z - 1);
        return std::vector<std::pair<Face, btVector3>>{{Face::Side, facePoint(shape, side, Face::Side)},
                                                       {Face::Top, facePoint(shape, top, Face::Top)}};
    };
    const auto onlyBlock = [&]() -> std::shared_ptr<ChildShape> {
        const auto blocks = shapesOf(kGameBlock);
        return blocks.size() == 1 ? blocks.front() : nullptr;
    };
    switch (surface) {
    case Surface::Block:
        click(EAction::Create);
        m_surface = onlyBlock();
        break;
    case Surface::Row:
        drag(ground, ground + btVector3(1.05f, 0, 0));
        m_surface = onlyBlock();
        break;
    case Surface::Box:
        // One drag on the ground, out to the right and up: the wall a rectangle makes.
        drag(ground, ground + btVector3(1.05f, 0, 0.8f));
        m_surface = onlyBlock();
        if (m_surface) EXPECT_GE(m_surface->getCellBox().size.abs().z, 3) << m_surface->getCellBox().size;
        break;
    case Surface::Part:
    case Surface::JointPart: {
        click(EAction::Create);
        const auto block = onlyBlock();
        if (!block) break;
        m_hand->held = surface == Surface::Part ? kGameLogicGate : kGameBearing;
        aimAt(facePoint(*block, block->getPosition(), Face::Top));
        frames(20);
        click(EAction::Create);
        if (surface == Surface::Part) {
            const auto parts = shapesOf(kGameLogicGate);
            if (parts.size() == 1) m_surface = parts.front();
            break;
        }
        if (g_vorlixGOMBase->getJointMap().count() != 1) break;
        m_surface = block;
        // The bearing's free face, just above the block's top.
        return {{Face::Top, facePoint(*block, block->getPosition(), Face::Top) + btVector3(0, 0, 0.015f)}};
    }
    case Surface::Lift: {
        const Vec3i base(int(std::lround(ground.x() * 4)), int(std::lround(ground.y() * 4)) + 3,
                         int(std::lround(ground.z() * 4)));
        const auto lift = g_vorlixGOMBase->createLift(player()->getCharacter()->getOwnerId(), toVector(base), 0);
        if (!lift) return {};
        frames(10);
        const btVector3 centre = toVector(base) * 0.25f;
        return {{Face::Top, btVector3(centre.x() + 0.06f, centre.y() + 0.06f, (base.z + 2) * 0.25f)}};
    }
    case Surface::Ground: return {{Face::Top, ground + btVector3(0.06f, 0.5f, 0)}};
    }
    if (!m_surface) {
        ADD_FAILURE() << "the surface was not built\n" << m_console.dump();
        return {};
    }
    return shapeFaces(*m_surface);
}

Seen PlacementTableTest::walkCell(const Uuid& part, const btVector3& point, std::int32_t rotation, bool build,
                                  std::string& detail)
{
    m_hand->held = part;
    turnTo(rotation);
    aimAt(point);
    // The player looks until the ghost shows, as long as a player waits for it (two seconds of a
    // quick machine's frames), keeping the cross-hair on the point: a long part just built may
    // have pushed the character.
    // The ghost counts once its collision result is the one of the candidate it shows: the ghost
    // of the cell before (the same part, unturned, just built and removed) is still up for the
    // frame the turn takes to reach the preview, and a new target is tested only at the next tick.
    const ShapePreview& ghost = g_vorlixVisualization->m_shapePreview;
    const auto shown = [&] {
        const Construction::BuilderVars& vars = preview();
        if (!vars.m_newShape_l || vars.m_newShape_l->getUuid() != part) return false;
        const Construction::TestedPlacement ofShown{vars.kind,
                                                    vars.targetId,
                                                    vars.jointId,
                                                    vars.m_newShape_l->getUuid(),
                                                    vars.m_newShape_l->getCellBox().size,
                                                    vars.position,
                                                    vars.m_zAxis_l,
                                                    vars.xAxis};
        return vars.tested == ofShown && vars.placementState != Construction::NotTested && ghost.m_uActive != 0 &&
               ghost.m_shape == part;
    };
    // The turn and the aim reach the preview first; then the player looks until the ghost shows.
    paced(2);
    for (int i = 0; i < 120 && !shown(); ++i) {
        aimAt(point);
        paced(1);
    }
    const RaycastResult ray = player()->getLookTarget();
    std::ostringstream out;
    out << "aimed at kind " << int(ray.type) << " normal " << closestAxisDirection(ray.normalLocal);
    if (!shown()) {
        const Construction& construction = player()->getBuildingTools()->construction();
        out << "; preview state " << construction.getState() << " valid " << int(preview().valid) << " kind "
            << int(preview().kind) << " target " << preview().targetId << " tested " << preview().placementState
            << " shown " << ghost.m_uActive << " ray id " << ray.id << " shape " << ray.extra << " working tested "
            << construction.getBuilderVars().placementState << " at " << construction.getBuilderVars().tested.position
            << " kind " << int(construction.getBuilderVars().tested.kind) << " synced at " << preview().position
            << " in hand " << player()->getCharacter()->getEquippedTool().uuid.toString() << " selected "
            << construction.getSelectedItem().uuid.toString() << " ghost of " << ghost.m_shape.toString();
        detail = out.str();
        return Seen::NoGhost;
    }
    const Construction::BuilderVars vars = preview();
    // The ghost as drawn, and the frame of the body it is meant for.
    const btTransform drawn = vars.bodyTransform * vars.shapeTransform;
    btTransform frame = btTransform::getIdentity();
    if (vars.kind == 4 || vars.kind == 7) {
        const auto body = g_vorlixGOMBase->getBody(vars.targetId);
        if (body) frame = body->getWorldTransform();
    }
    Vec3i low, high;
    cellBoxExtent(rotateCellBox(vars.m_newShape_l->getCellBox(), vars.m_zAxis_l, vars.xAxis), vars.position, low,
                  high);
    const btVector3 hit = frame.inverse() * ray.pointWorld;
    // How far the cross-hair's point lies outside the cells the ghost covers, in the target's frame.
    btVector3 outside(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const float lo = low[i] * 0.25f, hi = high[i] * 0.25f;
        outside[i] = hit[i] < lo ? lo - hit[i] : hit[i] > hi ? hit[i] - hi : 0.0f;
    }
    const float drawnOff = drawn.getOrigin().distance(frame * vars.shapeTransform.getOrigin());
    out << ", ghost cells " << low << ".." << high << " kind " << int(vars.kind) << ", cross-hair "
        << outside.length() << " m outside them, drawn " << drawnOff << " m off";
    const bool blocked = vars.placementState == Construction::Colliding;
    if (!build) {
        detail = out.str();
        if (outside.length() > 0.15f || drawnOff > 0.01f) return Seen::GhostAway;
        return blocked ? Seen::Blocked : Seen::Built;
    }
    const std::size_t before = shapesOf(part).size();
    const std::size_t joints = g_vorlixGOMBase->getJointMap().count();
    quickClick(EAction::Create);
    const auto builtCount = [&] {
        return shapesOf(part).size() + g_vorlixGOMBase->getJointMap().count() - before - joints;
    };
    for (int i = 0; i < 30 && builtCount() == 0; ++i) paced(1);
    detail = out.str();
    const bool built = builtCount() != 0;
    if (outside.length() > 0.15f || drawnOff > 0.01f) return Seen::GhostAway;
    if (blocked) return built ? Seen::BlockedButBuilt : Seen::Blocked;
    if (!built) return Seen::NothingBuilt;
    // Where it was built: the new part's centre against the ghost's.
    btVector3 centre = drawn.getOrigin();
    bool found = false;
    for (const auto& shape : shapesOf(part)) {
        const auto body = rigid_body_detail::asBody(shape->getParentBody());
        const btVector3 at = body->getWorldTransform() * shape->getLocalTransform().getOrigin();
        if (at.distance(centre) < 0.01f) found = true;
    }
    if (!found && g_vorlixGOMBase->getJointMap().count() > joints) {
        for (std::uint32_t i = 0; i < g_vorlixGOMBase->getJointMap().count(); ++i) {
            const auto joint = g_vorlixGOMBase->getJointMap().valueAt(i);
            if (!joint->getChildShapeA() || !joint->getBodyA()) continue;
            const btVector3 cell = (toVector(joint->getPositionA()) + btVector3(0.5f, 0.5f, 0.5f)) * 0.25f;
            if ((joint->getBodyA()->getWorldTransform() * cell).distance(centre) < 0.01f) found = true;
        }
    }
    return found ? Seen::Built : Seen::BuiltElsewhere;
}

TEST_P(PlacementTableTest, EveryPartOnEachFaceShowsItsGhostAtTheCrossHairAndIsBuiltThereOrIsShownBlocked)
{
    const Surface surface = std::get<0>(GetParam());
    const auto faces = buildSurface(surface);
    ASSERT_FALSE(faces.empty()) << m_console.dump();
    const auto parts = gameDataParts();
    ASSERT_GT(parts.size(), 30u);
    for (const auto& [set, part] : parts) {
        for (const auto& [face, point] : faces) {
          // Every rotation the turn keys give shows the ghost at the cross-hair; the unturned part
          // and one turned over (past the turns about the face's normal) are built with a click.
          for (std::int32_t rotation = 0; rotation < Construction::kRotationCount; ++rotation) {
            const bool build = rotation == 0 || rotation == 5;
            std::string detail;
            const Seen seen = walkCell(part, point, rotation, build, detail);
            std::cout << set << " " << part.toString() << " " << surfaceName(surface) << " "
                      << (face == Face::Side ? "side" : "top") << " r" << rotation << ": " << seenName(seen) << " ("
                      << detail << ")" << std::endl;
            // A joint needs the face of a block or a part: the ground, the lift and another joint's
            // free face take none, and the preview shows no ghost there.
            const bool jointWithoutFace = set == "joints" && (surface == Surface::Lift || surface == Surface::Ground ||
                                                              surface == Surface::JointPart);
            if (jointWithoutFace) {
                EXPECT_EQ(seen, Seen::NoGhost) << part.toString() << " turned " << rotation << ": " << detail;
                continue;
            }
            EXPECT_TRUE(seen == Seen::Built || seen == Seen::Blocked)
                << set << " " << part.toString() << " on the " << (face == Face::Side ? "side" : "top")
                << " turned " << rotation << ": " << seenName(seen) << " (" << detail << ")";
            if (!build) continue;
            // What was built goes again through the requests a held removal sends, so the next
            // part is aimed at the same face.
            for (const auto& shape : shapesOf(part)) {
                if (shape == m_surface) continue;
                RemoveRecord record;
                record.targetId = shape->getParentBody()->getId();
                record.childShapeId = shape->getId();
                record.targetType = 4;
                g_vorlixClient2ServerEvents->m_remove.push_back(record);
            }
            for (std::uint32_t i = 0; i < g_vorlixGOMBase->getJointMap().count(); ++i) {
                const auto joint = g_vorlixGOMBase->getJointMap().valueAt(i);
                if (joint->getChildShapeA() != m_surface || surface != Surface::JointPart)
                    g_vorlixClient2ServerEvents->m_removeJoint.push_back(static_cast<std::uint32_t>(joint->getId()));
            }
            {
                frames(10);
                ASSERT_EQ(shapesOf(part).size(), m_surface && part == m_surface->getShape()->getUuid() ? 1u : 0u)
                    << part.toString() << " was not removed\n" << m_console.dump();
                ASSERT_EQ(g_vorlixGOMBase->getJointMap().count(), surface == Surface::JointPart ? 1u : 0u)
                    << part.toString() << " was not removed\n" << m_console.dump();
            }
          }
        }
    }
    turnTo(0);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, PlacementTableTest,
    ::testing::Combine(::testing::Values(Surface::Block, Surface::Row, Surface::Box, Surface::Part, Surface::JointPart,
                                         Surface::Lift, Surface::Ground),
                       ::testing::Values(Pace::Quick, Pace::Loaded)),
    [](const ::testing::TestParamInfo<std::tuple<Surface, Pace>>& info) {
        return std::string(surfaceName(std::get<0>(info.param))) +
               (std::get<1>(info.param) == Pace::Quick ? "Quick" : "Loaded");
    });

}  // namespace
