// The seated character's rag doll: bodies and constraints built from a definition file against a
// small rig, refusals of bad definitions and of paths outside the game data, the seat pinning,
// the drawn prediction and the pose written back into the skeleton.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <json/json.h>

#include "GameSeats.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "game/Character/RagDoll.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(VORLIX_TEST_FIXTURES) + "/ragdoll/seated.json";
constexpr float kPi = 3.14159265f;

glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }

// Hips at (0, 0, 4) with the spine and head above it and the left leg below, in model units.
MCO rigData()
{
    MCO data;
    data.nodes = {{"jnt_hips", at(0, 0, 4), 2},     {"jnt_spine1", at(0, 0, 1), 1},  {"jnt_head", at(0, 0, 2), 0},
                  {"jnt_left_upleg", at(1, 0, -0.5f), 1}, {"jnt_left_leg", at(0, 0, -2), 0}};
    for (const auto& node : data.nodes) data.boneBinds.push_back({node.name, glm::mat4(1.0f)});
    return data;
}

glm::vec3 origin(const glm::mat4& m) { return glm::vec3(m[3]); }

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const btVector3& actual, const btVector3& expected, float tolerance = 1e-4f)
{
    expectNear(glm::vec3(actual.x(), actual.y(), actual.z()), glm::vec3(expected.x(), expected.y(), expected.z()), tolerance);
}

std::vector<std::string> bodyNames(const RagDoll2& ragDoll)
{
    std::vector<std::string> names;
    for (const RagDollBody& body : ragDoll.getBodies()) names.push_back(body.name);
    return names;
}

// A plain dynamics world with nothing in it but what the rag doll adds.
struct TestWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

class RagDollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig = SkeletonResource::create(rigData());
        ASSERT_TRUE(m_rig);
        m_mesh = std::make_unique<AnimatedMesh>(services());
        ASSERT_TRUE(m_mesh->setBaseRenderable("rig", "rig", "", 0x3, true));
        ASSERT_NE(m_mesh->getSkeleton(), nullptr);
        m_mesh->getSkeleton()->updateAnimations(glm::mat4(1.0f));

        // The directory manager is the process's own while it lives.
        m_directories.addPathVariable("$GAME_DATA", m_folder / "Data");
        m_directories.addPathVariable("$MOD_9", m_folder / "Mods/9");
        fs::create_directories(m_folder / "Data/Character");
        fs::create_directories(m_folder / "Mods/9");
        fs::copy_file(kFixture, m_folder / "Data/Character/seated.json");

        m_seat = std::make_shared<SeatController>(77);
        Json::Value definition;
        std::istringstream(R"({"bones": [{"name": "Hips", "offset": {"x": 0, "y": 0, "z": 0}},
                                          {"name": "LeftLeg", "offset": {"x": 4, "y": 2, "z": 0}, "freeRotation": true}]})") >>
            definition;
        ASSERT_TRUE(m_seat->loadDefinition(definition));
    }

    void TearDown() override
    {
        m_ragDoll.reset();
    }

    AnimatedMesh::Services services()
    {
        AnimatedMesh::Services out;
        out.processor = &m_processor;
        out.resources = &m_resources;
        out.loadRenderable = [this](const std::string&, const AnimatedMesh::LoadOptions&) {
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            renderable->m_lods[0].skeleton = m_rig.get();
            return renderable;
        };
        return out;
    }

    // The seat lookup the rag doll sees: the seat's shape, while `shapeExists`, at m_seatFrame.
    RagDoll2::SeatLookup seatLookup()
    {
        return [this](std::int32_t shapeId, RagDoll2::SeatState& state) {
            state = RagDoll2::SeatState{};
            ++m_lookups;
            if (shapeId != kSeatShape || !m_shapeExists) return;
            state.shapeExists = true;
            state.frameKnown = m_frameKnown;
            state.shapeWorld = m_seatFrame;
            state.linearVelocity = btVector3(1, 2, 3);
            state.angularVelocity = btVector3(0, 0, 0.5f);
            state.seat = m_seat;
        };
    }

    RagDoll2& load(const std::string& path, bool male = true, const std::string& content = {})
    {
        m_ragDoll = std::make_unique<RagDoll2>(seatLookup());
        Transform rest;
        m_ragDoll->load(m_mesh.get(), rest, path, male, kSeatShape, content);
        return *m_ragDoll;
    }

    void writeDefinition(const std::string& relative, const std::string& text) const
    {
        std::ofstream(m_folder / relative, std::ios::binary | std::ios::trunc) << text;
    }

    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& line : m_console.lines())
            if (line.flags & 0x80000000u) out.push_back(line.text);
        return out;
    }

    static constexpr std::int32_t kSeatShape = 12;

    testsupport::RecordingConsole m_console;
    testsupport::TempFolder m_folder;
    DirectoryManager m_directories;
    std::unique_ptr<SkeletonResource> m_rig;
    rend::RenderableProcessor m_processor{nullptr, 0};
    ResourceManager m_resources{0};
    std::unique_ptr<AnimatedMesh> m_mesh;
    std::shared_ptr<SeatController> m_seat;
    // Declared before the rag doll: a rag doll still in the world leaves it before it goes.
    TestWorld m_world;
    std::unique_ptr<RagDoll2> m_ragDoll;
    btTransform m_seatFrame{btMatrix3x3::getIdentity(), btVector3(10, 0, 2)};
    bool m_shapeExists = true;
    bool m_frameKnown = true;
    int m_lookups = 0;
};

TEST_F(RagDollTest, BuildsBodiesAndConstraintsFromTheDefinition)
{
    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    EXPECT_TRUE(errors().empty()) << m_console.dump();
    ASSERT_EQ(bodyNames(ragDoll), (std::vector<std::string>{"Hips", "Spine", "Head", "LeftUpLeg", "LeftLeg"}));

    struct Expected {
        std::int32_t parent;
        float radius;
        const char* bone;
        bool constrained;
    };
    const std::vector<Expected> expected = {{-1, 0.25f, "jnt_hips", false},
                                            {0, 0.2f, "jnt_spine1", true},
                                            {1, 0.125f, "jnt_head", true},  // radius defaults to 0.5
                                            {-1, 0.15f, "jnt_left_upleg", false},
                                            {3, 0.125f, "jnt_left_leg", true}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(ragDoll.getBodies()[i].name);
        const RagDollBody& body = ragDoll.getBodies()[i];
        EXPECT_EQ(body.parentIndex, expected[i].parent);
        EXPECT_FLOAT_EQ(body.shape->getRadius(), expected[i].radius);
        ASSERT_NE(body.bone, nullptr);
        EXPECT_EQ(body.bone->node->name, expected[i].bone);
        EXPECT_EQ(body.constraint != nullptr, expected[i].constrained);
        EXPECT_FLOAT_EQ(body.rigidBody->getLinearDamping(), 0.01f);
        EXPECT_FLOAT_EQ(body.rigidBody->getAngularDamping(), 0.3f);
        EXPECT_EQ(body.rigidBody->getActivationState(), DISABLE_DEACTIVATION);
        // Roots do not turn by themselves; the others have the inertia of their sphere.
        const bool root = expected[i].parent < 0;
        EXPECT_EQ(body.rigidBody->getInvInertiaDiagLocal().isZero(), root);
        EXPECT_EQ((body.rigidBody->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) != 0, root);
    }
    // Offsets are model units; the bodies start at them in physics units.
    expectNear(ragDoll.getBodies()[4].offset, btVector3(0.25f, 0, 0.375f));
    EXPECT_FLOAT_EQ(ragDoll.getBodies()[0].rigidBody->getInvMass(), 0.2f);

    // Angles are degrees in the file.
    const btConeTwistConstraint& spine = *ragDoll.getBodies()[1].constraint;
    EXPECT_NEAR(spine.getSwingSpan1(), kPi / 2, 1e-4f);
    EXPECT_NEAR(spine.getSwingSpan2(), kPi / 4, 1e-4f);
    EXPECT_NEAR(spine.getTwistSpan(), kPi / 6, 1e-4f);
    EXPECT_FLOAT_EQ(spine.getParam(BT_CONSTRAINT_STOP_CFM, 3), 0.001f);
    EXPECT_FLOAT_EQ(spine.getParam(BT_CONSTRAINT_STOP_ERP, 0), 0.4f);
    // The joint pivot is the bone: in the spine's frame at its own centre, in the hips' frame
    // one model unit (0.25) above theirs.
    expectNear(spine.getFrameOffsetA().getOrigin(), btVector3(0, 0, 0));
    expectNear(spine.getFrameOffsetB().getOrigin(), btVector3(0, 0, 0.25f));
    EXPECT_EQ(&spine.getRigidBodyB(), ragDoll.getBodies()[0].rigidBody.get());

    EXPECT_EQ(ragDoll.findBody("LeftLeg"), &ragDoll.getBodies()[4]);
    EXPECT_EQ(ragDoll.findBody("Chest"), nullptr);
    EXPECT_EQ(ragDoll.findBody(""), nullptr);

    RagDoll2& female = load("$GAME_DATA/Character/seated.json", false);
    EXPECT_EQ(bodyNames(female), (std::vector<std::string>{"Hips"}));
}

TEST_F(RagDollTest, BadBodiesAreSkippedWithOneErrorEach)
{
    const std::string hips = R"({"name": "Hips", "bone": "Hips", "offset": {"z": 4}, "shape": {"sphere": {}}})";
    const auto file = [&](const std::string& more) { return R"({"male": {"ragdoll": [)" + hips + more + "]}}"; };
    const std::string spineJoint = R"("joint": {"coneTwist": {"boneDir": {"z": 1}, "centerDir": {"z": 1}, "frontDir": {"y": 1}}})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> built;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"unknown parent", file(R"(, {"name": "Spine", "parent": "Chest", "bone": "Spine", "shape": {"sphere": {}}})"),
         {"Hips"}, "unknown parent 'Chest'"},
        {"parent defined later",
         R"({"male": {"ragdoll": [{"name": "Spine", "parent": "Hips", "bone": "Spine", "shape": {"sphere": {}}}, )" + hips + "]}}",
         {"Hips"}, "unknown parent 'Hips'"},
        {"its own parent", R"({"male": {"ragdoll": [{"name": "Hips", "parent": "Hips", "bone": "Hips", "shape": {"sphere": {}}}]}})",
         {}, "unknown parent 'Hips'"},
        {"bone the rig lacks", file(R"(, {"name": "Chest", "parent": "Hips", "bone": "Chest", "shape": {"sphere": {}}})"),
         {"Hips"}, "bone 'Chest'"},
        {"no bone", file(R"(, {"name": "Spine", "parent": "Hips", "shape": {"sphere": {}}})"), {"Hips"}, "bone ''"},
        {"no sphere", file(R"(, {"name": "Spine", "parent": "Hips", "bone": "Spine", "shape": {"box": {}}})"), {"Hips"},
         "needs a sphere"},
        {"negative radius", file(R"(, {"name": "Spine", "parent": "Hips", "bone": "Spine", "shape": {"sphere": {"radius": -1}}})"),
         {"Hips"}, "needs a sphere"},
        {"negative mass", file(R"(, {"name": "Spine", "parent": "Hips", "bone": "Spine", "mass": -3, "shape": {"sphere": {}}})"),
         {"Hips"}, "needs a sphere"},
        {"cone twist without directions",
         file(R"(, {"name": "Spine", "parent": "Hips", "bone": "Spine", "shape": {"sphere": {}}, "joint": {"coneTwist": {}}})"),
         {"Hips"}, "without usable directions"},
        {"name twice", file(", " + hips), {"Hips"}, "defined twice"},
        {"good joint after a bad body",
         file(R"(, {"name": "Chest", "parent": "Hips", "bone": "Chest", "shape": {"sphere": {}}},
                   {"name": "Spine", "parent": "Hips", "bone": "Spine", "shape": {"sphere": {}}, )" + spineJoint + "}"),
         {"Hips", "Spine"}, "bone 'Chest'"},
        {"not JSON", "{\"male\": [", {}, "Failed to parse file '$GAME_DATA/Character/bad.json':"},
        {"no figure", R"({"female": {"ragdoll": []}})", {}, "no \"ragdoll\" list"},
        {"empty file", "", {}, "Failed to open file: $GAME_DATA/Character/bad.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.clear();
        writeDefinition("Data/Character/bad.json", c.text);
        RagDoll2& ragDoll = load("$GAME_DATA/Character/bad.json");
        EXPECT_EQ(bodyNames(ragDoll), c.built);
        const std::vector<std::string> lines = errors();
        ASSERT_EQ(lines.size(), 1u) << m_console.dump();
        EXPECT_NE(lines[0].find(c.error), std::string::npos) << lines[0];
        // Every operation runs over what was built.
        TestWorld world;
        ragDoll.addToWorld(&world.world);
        world.world.stepSimulation(0.025f, 1, 0.025f);
        ragDoll.followSeat();
        ragDoll.predictTransforms(1, 0.01f);
        ragDoll.applyToSkeleton();
        ragDoll.removeFromWorld();
        EXPECT_EQ(world.world.getNumCollisionObjects(), 0);
    }
}

TEST_F(RagDollTest, PathsOutsideTheGameDataOrOwningContentAreRefused)
{
    fs::create_directories(m_folder / "Outside");
    fs::copy_file(kFixture, m_folder / "Outside/seated.json");
    fs::copy_file(kFixture, m_folder / "Mods/9/seated.json");
    fs::create_symlink(m_folder / "Outside/seated.json", m_folder / "Data/Character/link.json");
    fs::create_directory_symlink(m_folder / "Outside", m_folder / "Data/Character/linkedFolder");
    struct Case {
        std::string path;
        std::string content;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"$GAME_DATA/Character/seated.json", "", true},
        {"$MOD_9/seated.json", "$MOD_9", true},
        {"$MOD_9/seated.json", "", false},
        {"$GAME_DATA/../Outside/seated.json", "", false},
        {"$GAME_DATA/Character/../../Outside/seated.json", "", false},
        {m_folder / "Outside/seated.json", "", false},
        {"$GAME_DATA/Character/link.json", "", false},
        {"$GAME_DATA/Character/linkedFolder/seated.json", "", false},
        {"$GAME_DATA\\..\\Outside\\seated.json", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_console.clear();
        RagDoll2& ragDoll = load(c.path, true, c.content);
        EXPECT_EQ(ragDoll.getBodies().size(), c.allowed ? 5u : 0u);
        EXPECT_EQ(errors().size(), c.allowed ? 0u : 1u) << m_console.dump();
    }
}

TEST_F(RagDollTest, JoinsTheWorldAtTheSeatAndLeavesIt)
{
    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    TestWorld& world = m_world;
    ragDoll.addToWorld(&world.world);
    EXPECT_TRUE(ragDoll.isInWorld());
    EXPECT_EQ(world.world.getNumCollisionObjects(), 5);
    EXPECT_EQ(world.world.getNumConstraints(), 3);
    for (const RagDollBody& body : ragDoll.getBodies()) {
        EXPECT_EQ(body.rigidBody->getBroadphaseHandle()->m_collisionFilterGroup, 0x40);
        EXPECT_EQ(body.rigidBody->getBroadphaseHandle()->m_collisionFilterMask, 0x40);
    }
    ASSERT_NE(m_mesh->getSkeleton()->manualAnimation(), nullptr);
    EXPECT_TRUE(m_mesh->getSkeleton()->manualAnimation()->enabled);

    // Placed relative to the first body, the figure's up along the seat's y (its up) and its
    // left (-x at rest) along the seat's +x.
    struct Placed {
        std::size_t body;
        btVector3 origin;
    };
    for (const Placed& p : {Placed{0, {10, 0, 2}}, Placed{1, {10, 0.25f, 2}}, Placed{4, {9.75f, -0.625f, 2}}}) {
        expectNear(ragDoll.getBodies()[p.body].rigidBody->getWorldTransform().getOrigin(), p.origin);
        expectNear(ragDoll.getPredictedTransforms()[p.body].getOrigin(), p.origin);
    }

    ragDoll.removeFromWorld();
    EXPECT_FALSE(ragDoll.isInWorld());
    EXPECT_EQ(world.world.getNumCollisionObjects(), 0);
    EXPECT_EQ(world.world.getNumConstraints(), 0);
    EXPECT_EQ(m_mesh->getSkeleton()->manualAnimation(), nullptr);
}

// The seat's body may come after the rag doll (a game joining beside a seated player): the
// figure rests until the seat's frame is known, then the first step that follows the seat puts
// the whole figure into it, the bodies the seat does not name as well, once.
TEST_F(RagDollTest, WithoutTheSeatsFrameTheBodiesKeepTheirRestUntilItIsKnown)
{
    m_frameKnown = false;
    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    TestWorld& world = m_world;
    ragDoll.addToWorld(&world.world);
    btRigidBody& spine = *ragDoll.getBodies()[1].rigidBody;
    expectNear(spine.getWorldTransform().getOrigin(), btVector3(0, 0, 1.25f));
    ragDoll.followSeat();
    expectNear(spine.getWorldTransform().getOrigin(), btVector3(0, 0, 1.25f));

    m_frameKnown = true;
    ragDoll.followSeat();
    expectNear(spine.getWorldTransform().getOrigin(), btVector3(10, 0.25f, 2));
    spine.getWorldTransform().setOrigin(btVector3(10, 1, 2));
    ragDoll.followSeat();
    expectNear(spine.getWorldTransform().getOrigin(), btVector3(10, 1, 2));
}

TEST_F(RagDollTest, FollowingTheSeatPinsTheNamedBodiesAndLiftsTheHead)
{
    struct Case {
        const char* what;
        bool shapeExists;
        bool frameKnown;
        bool pinned;
        bool headPulled;
    };
    for (const Case& c : {Case{"seat in place", true, true, true, true}, Case{"seat body without proxy", true, false, false, true},
                          Case{"seat gone", false, false, false, false}}) {
        SCOPED_TRACE(c.what);
        m_seatFrame = btTransform(btMatrix3x3::getIdentity(), btVector3(10, 0, 2));
        RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
        TestWorld world;
        ragDoll.addToWorld(&world.world);
        const btTransform spineBefore = ragDoll.findBody("Spine")->rigidBody->getWorldTransform();
        const btMatrix3x3 legBasis(btQuaternion(btVector3(0, 0, 1), 0.3f));
        ragDoll.findBody("LeftLeg")->rigidBody->getWorldTransform().setBasis(legBasis);

        m_seatFrame = btTransform(btQuaternion(btVector3(0, 0, 1), kPi / 2), btVector3(3, 4, 5));
        m_shapeExists = c.shapeExists;
        m_frameKnown = c.frameKnown;
        ragDoll.followSeat();

        const btRigidBody& hips = *ragDoll.findBody("Hips")->rigidBody;
        const btRigidBody& leg = *ragDoll.findBody("LeftLeg")->rigidBody;
        if (c.pinned) {
            expectNear(hips.getWorldTransform().getOrigin(), btVector3(3, 4, 5));
            // The seat's (x 0.25) offset (1, 0.5, 0) turned a quarter about z.
            expectNear(leg.getWorldTransform().getOrigin(), btVector3(2.5f, 5, 5));
            expectNear(hips.getLinearVelocity(), btVector3(1, 2, 3));
            expectNear(hips.getAngularVelocity(), btVector3(0, 0, 0.5f));
            // Free rotation keeps the body's own turn; the others take the seat's, the figure
            // standing along the seat's y and facing its z.
            EXPECT_TRUE(leg.getWorldTransform().getBasis() == legBasis);
            EXPECT_TRUE(hips.getWorldTransform().getBasis() == m_seatFrame.getBasis() * btMatrix3x3(-1, 0, 0, 0, 0, 1, 0, 1, 0));
        } else {
            expectNear(hips.getWorldTransform().getOrigin(), btVector3(10, 0, 2));
        }
        // A body the seat does not name hangs from its constraint.
        expectNear(ragDoll.findBody("Spine")->rigidBody->getWorldTransform().getOrigin(), spineBefore.getOrigin());
        // The head pulled up by 100 N over the coming step of 0.025 s.
        const btRigidBody& head = *ragDoll.findBody("Head")->rigidBody;
        expectNear(head.getLinearVelocity(), c.headPulled ? btVector3(0, 0, 2.5f * head.getInvMass()) : btVector3(0, 0, 0));
        m_ragDoll.reset();
        m_shapeExists = true;
        m_frameKnown = true;
    }
}

TEST_F(RagDollTest, PredictionCarriesTheLastStepForwardByTheFramesTime)
{
    struct Case {
        std::uint32_t ticks;
        float remainder;
        float dt;
    };
    const std::vector<Case> cases = {{0, 0.01f, -0.015f}, {1, 0.0f, 0.0f}, {2, 0.01f, 0.035f}, {1, 0.2f, 0.05f}, {0, 0.0f, -0.025f}};
    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    btRigidBody& head = *ragDoll.findBody("Head")->rigidBody;
    const btTransform start(btMatrix3x3::getIdentity(), btVector3(1, 2, 3));
    head.setInterpolationWorldTransform(start);
    head.setInterpolationLinearVelocity(btVector3(4, 0, -2));
    head.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks, remainder " << c.remainder);
        ragDoll.predictTransforms(c.ticks, c.remainder);
        expectNear(ragDoll.getPredictedTransforms()[2].getOrigin(), btVector3(1 + 4 * c.dt, 2, 3 - 2 * c.dt), 1e-5f);
    }
}

TEST_F(RagDollTest, TheSkeletonTakesThePoseOfTheBodies)
{
    Skeleton& skeleton = *m_mesh->getSkeleton();
    std::vector<glm::vec3> rest;
    for (unsigned b = 0; b < skeleton.getBoneCount(); ++b) rest.push_back(origin(skeleton.getBone(b)->matrix));

    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    m_shapeExists = false;
    TestWorld& world = m_world;
    ragDoll.addToWorld(&world.world);

    // At rest the pose is the rig's own.
    ragDoll.predictTransforms(1, 0.0f);
    ragDoll.applyToSkeleton();
    skeleton.updateAnimations(glm::mat4(1.0f));
    for (unsigned b = 0; b < skeleton.getBoneCount(); ++b) {
        SCOPED_TRACE(skeleton.getBone(b)->node->name);
        expectNear(origin(skeleton.getBone(b)->matrix), rest[b]);
    }

    // The whole figure half a physics unit along x: every bone two model units along x.
    for (const RagDollBody& body : ragDoll.getBodies()) {
        btTransform moved = body.rigidBody->getWorldTransform();
        moved.getOrigin() += btVector3(0.5f, 0, 0);
        body.rigidBody->setInterpolationWorldTransform(moved);
    }
    ragDoll.predictTransforms(1, 0.0f);
    ragDoll.applyToSkeleton();
    skeleton.updateAnimations(glm::mat4(1.0f));
    for (unsigned b = 0; b < skeleton.getBoneCount(); ++b) {
        SCOPED_TRACE(skeleton.getBone(b)->node->name);
        expectNear(origin(skeleton.getBone(b)->matrix), rest[b] + glm::vec3(2, 0, 0));
    }

    // The head torn away from the spine comes back to half again its rest offset (2 units).
    btTransform torn = ragDoll.findBody("Head")->rigidBody->getInterpolationWorldTransform();
    torn.getOrigin() += btVector3(0, 0, 5);
    ragDoll.findBody("Head")->rigidBody->setInterpolationWorldTransform(torn);
    ragDoll.predictTransforms(1, 0.0f);
    ragDoll.applyToSkeleton();
    skeleton.updateAnimations(glm::mat4(1.0f));
    const Skeleton::Bone& head = *skeleton.getBone("jnt_head");
    const Skeleton::Bone& spine = *skeleton.getBone("jnt_spine1");
    EXPECT_NEAR(glm::length(origin(head.matrix) - origin(spine.matrix)), 3.0f, 1e-4f);
}

}  // namespace

namespace {

TEST_F(RagDollTest, HangsInTheSeatUnderGravity)
{
    // The seat upright, its y (the figure's up) along the world's z, turned a third about it.
    m_seatFrame = btTransform(btQuaternion(btVector3(0, 0, 1), 2.1f) * btQuaternion(btVector3(1, 0, 0), kPi / 2), btVector3(0, 0, 3));
    RagDoll2& ragDoll = load("$GAME_DATA/Character/seated.json");
    TestWorld& world = m_world;
    world.world.setGravity(btVector3(0, 0, -10));
    ragDoll.addToWorld(&world.world);
    const btVector3 hipsSeat = m_seatFrame(btVector3(0, 0, 0));
    const btVector3 legSeat = m_seatFrame(btVector3(1, 0.5f, 0));
    const auto distance = [&](const char* a, const char* b) {
        return ragDoll.findBody(a)->rigidBody->getWorldTransform().getOrigin().distance(
            ragDoll.findBody(b)->rigidBody->getWorldTransform().getOrigin());
    };
    for (int step = 0; step < 120; ++step) {
        world.world.stepSimulation(0.025f, 1, 0.025f);
        ragDoll.followSeat();
    }
    const auto placeOf = [&](const char* name) { return ragDoll.findBody(name)->rigidBody->getWorldTransform().getOrigin(); };
    // Pinned where the seat says.
    expectNear(placeOf("Hips"), hipsSeat, 1e-3f);
    expectNear(placeOf("LeftLeg"), legSeat, 1e-3f);
    // The spine and head hang on their joints, upright: the head is pulled up harder than it
    // weighs. The joints give a little under that pull (0.25 and 0.5 at rest), never apart.
    EXPECT_LT(distance("Spine", "Hips"), 0.5f);
    EXPECT_LT(distance("Head", "Spine"), 0.75f);
    EXPECT_GT(placeOf("Spine").z(), placeOf("Hips").z() + 0.15f);
    EXPECT_GT(placeOf("Head").z(), placeOf("Spine").z() + 0.3f);

    ragDoll.predictTransforms(1, 0.0f);
    ragDoll.applyToSkeleton();
    m_mesh->getSkeleton()->updateAnimations(glm::mat4(1.0f));
    for (unsigned b = 0; b < m_mesh->getSkeleton()->getBoneCount(); ++b) {
        const glm::vec3 bone = origin(m_mesh->getSkeleton()->getBone(b)->matrix);
        EXPECT_TRUE(std::isfinite(bone.x) && std::isfinite(bone.y) && std::isfinite(bone.z));
    }
}

}  // namespace

namespace {

// The game's own character rig, loaded from its model, under a mesh of its own.
struct GameRig {
    GameRig()
    {
        directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");
        const aiScene* scene = importer.ReadFile(
            std::string(VORLIX_DATA_DIR) + "/Data/Character/Char_Male/Animations/char_male_tp.dae", aiProcess_Triangulate);
        if (scene == nullptr) return;
        std::map<std::string, std::uint32_t> boneIndices;
        const aiMesh& mesh = *scene->mMeshes[0];
        for (unsigned b = 0; b < mesh.mNumBones; ++b) boneIndices.emplace(mesh.mBones[b]->mName.C_Str(), b);
        MCO data;
        if (!SkeletonResource::importSkeleton(data, *scene, boneIndices)) return;
        rig = SkeletonResource::create(data);
        if (!rig) return;
        AnimatedMesh::Services services;
        services.processor = &processor;
        services.resources = &resources;
        services.loadRenderable = [this](const std::string&, const AnimatedMesh::LoadOptions&) {
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            renderable->m_lods[0].skeleton = rig.get();
            return renderable;
        };
        character = std::make_shared<AnimatedMesh>(services);
        if (!character->setBaseRenderable("", "base", "", 0x82, true)) character.reset();
        else character->getSkeleton()->updateAnimations(glm::mat4(1.0f));
    }

    // The character's rest orientation: a quarter turn about x, then a half turn about z.
    static Transform restTransform()
    {
        Transform rest;
        rest.setRotation(glm::angleAxis(kPi, glm::vec3(0, 0, 1)) * glm::angleAxis(kPi / 2, glm::vec3(1, 0, 0)));
        return rest;
    }

    DirectoryManager directories;
    Assimp::Importer importer;
    std::unique_ptr<SkeletonResource> rig;
    rend::RenderableProcessor processor{nullptr, 0};
    ResourceManager resources{0};
    std::shared_ptr<AnimatedMesh> character;
};

// The front face of a seat's backrest, in the seat's frame: the front-most point of the model's
// back half (-z) above its pan, a quarter of a model unit to the metre.
float backrestFront(const Json::Value& part)
{
    std::string mesh = part["renderable"]["lodList"][0]["mesh"].asString();
    const std::string prefix = "$GAME_DATA/";
    if (mesh.rfind(prefix, 0) == 0) mesh = std::string(VORLIX_DATA_DIR) + "/Data/" + mesh.substr(prefix.size());
    std::ifstream obj(mesh);
    EXPECT_TRUE(obj.good()) << mesh;
    float front = -1e9f;
    std::string line;
    while (std::getline(obj, line)) {
        if (line.rfind("v ", 0) != 0) continue;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str() + 2, "%f %f %f", &x, &y, &z) != 3) continue;
        if (y > 0.6f && z < 0.0f) front = std::max(front, z);
    }
    return front * 0.25f;
}

// The game's own rag doll against the game's own rig: every body on its joint, every seat point
// naming a body.
TEST(GameRagDoll, FitsTheCharacterRigAndTheSeats)
{
    testsupport::RecordingConsole console;
    GameRig game;
    ASSERT_NE(game.character, nullptr) << game.importer.GetErrorString();
    const Transform rest = GameRig::restTransform();

    std::ifstream shapeSet(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/ShapeSets/interactive.json");
    Json::Value parts;
    shapeSet >> parts;
    for (const bool male : {true, false}) {
        SCOPED_TRACE(male ? "male" : "female");
        RagDoll2 ragDoll([](std::int32_t, RagDoll2::SeatState& state) { state = {}; }, [] { return nullptr; });
        ragDoll.load(game.character, rest, "$GAME_DATA/Character/Ragdoll/seated_ragdoll.json", male, 1);
        EXPECT_EQ(ragDoll.getBodies().size(), 14u);
        for (const RagDollBody& body : ragDoll.getBodies()) {
            SCOPED_TRACE(body.name);
            EXPECT_LT(body.boneInBody.getOrigin().length(), 1e-3f);
        }
        int seats = 0;
        for (const Json::Value& part : parts["partList"]) {
            const Json::Value& seat = part.isMember("seat") ? part["seat"] : part["steering"];
            if (!seat.isObject()) continue;
            ++seats;
            EXPECT_EQ(seat["ragdollFile"].asString(), "$GAME_DATA/Character/Ragdoll/seated_ragdoll.json");
            EXPECT_GE(seat["bones"].size(), 1u);
            for (const Json::Value& bone : seat["bones"]) EXPECT_NE(ragDoll.findBody(bone["name"].asString()), nullptr) << bone;
        }
        EXPECT_EQ(seats, 2);
    }
    EXPECT_EQ(console.count("RagDoll2"), 0) << console.dump();
}

// The game's seated character as it is drawn: the model placed at the origin, upright, at a
// quarter of its size, and the rag doll hanging in one of the game's seats, built on a creation
// that stands somewhere and is turned some way. Every bone is drawn at the seat; the pelvis sits on
// the seat, the feet where the seat holds them (within reach of the legs) and the figure sits up
// along the seat's up and faces the seat's front.
TEST(GameRagDoll, TheSeatedFigureSitsUprightInTheSeat)
{
    testsupport::RecordingConsole console;
    GameRig game;
    ASSERT_NE(game.character, nullptr) << game.importer.GetErrorString();
    const btVector3 up(0, 0, 1);
    const gameseats::Mount mounts[] = {
        {"on a level creation", btQuaternion::getIdentity(), {0, -1, 0}, {1, 0, 0}},
        {"turned a quarter on a creation turned 200 degrees", btQuaternion(up, 3.49f), {1, 0, 0}, {0, 1, 0}},
        {"on the side face of a creation rolled upright", btQuaternion(btVector3(0, 1, 0), -kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {"backwards on a creation nosing down a slope", btQuaternion(btVector3(1, 0, 0), -0.4f), {0, 1, 0}, {-1, 0, 0}},
    };
    const std::vector<gameseats::GameSeat> seats = gameseats::load();
    for (const gameseats::GameSeat& gameSeat : seats) {
        const std::shared_ptr<SeatController>& seat = gameSeat.seat;
        for (const auto& [mount, male] : {std::pair{mounts[0], true}, {mounts[1], true}, {mounts[2], false}, {mounts[3], false}}) {
            SCOPED_TRACE(std::string(gameSeat.driver ? "driver's seat " : "seat ") + mount.what + (male ? ", male" : ", female"));
            const gameseats::BuiltSeat built(gameSeat, mount);
            const ChildShape& shape = built.shape;
            const btTransform& seatFrame = built.frame;
            const btVector3 seatUp = seatFrame.getBasis().getColumn(1);
            const btVector3 seatFront = seatFrame.getBasis().getColumn(2);

            PhysicsBase physics{4096};
            physics.initWorld();
            btDynamicsWorld& world = *physics.getDynamicsWorld();
            RagDoll2 ragDoll(gameseats::lookupAt(seatFrame, seat), [] { return nullptr; });
            ragDoll.load(game.character, GameRig::restTransform(), "$GAME_DATA/Character/Ragdoll/seated_ragdoll.json", male, 3);
            ragDoll.addToWorld(&world);
            gameseats::settle(physics, ragDoll);

            // As the seated character's model is placed for the frame.
            Transform model;
            model.setPosition(glm::vec3(0.0f));
            model.setRotation(GameRig::restTransform().m_rotation);
            model.setScale(glm::vec3(0.25f));
            game.character->setInstanceData(model);
            Skeleton& skeleton = *game.character->getSkeleton();
            skeleton.resetAnimations();
            ragDoll.applyToSkeleton();
            Transform placed = game.character->getTransform();
            const glm::mat4 modelMatrix = placed.getMatrix();
            skeleton.updateAnimations(modelMatrix);
            const auto drawn = [&](const char* bone) {
                const Skeleton::Bone* found = skeleton.getBone(bone);
                EXPECT_NE(found, nullptr) << bone;
                const glm::vec3 p = found ? glm::vec3(modelMatrix * found->matrix[3]) : glm::vec3(0.0f);
                return btVector3(p.x, p.y, p.z);
            };
            const auto seatPoint = [&](const char* body) {
                Vec3f point;
                bool freeRotation = false;
                EXPECT_TRUE(seat->getBoneOffset(body, point, freeRotation)) << body;
                return seatFrame(btVector3(point.x, point.y, point.z));
            };

            // The rig's root stays at the model's origin; every bone under it goes with the figure.
            for (unsigned b = 0; b < skeleton.getBoneCount(); ++b) {
                if (skeleton.getBone(b)->parent == nullptr) continue;
                SCOPED_TRACE(skeleton.getBone(b)->node->name);
                const glm::vec3 p = glm::vec3(modelMatrix * skeleton.getBone(b)->matrix[3]);
                EXPECT_LT(btVector3(p.x, p.y, p.z).distance(seatFrame.getOrigin()), 2.0f);
            }
            // The pelvis on the seat: inside the seat's box, in the seat's frame.
            const btVector3 hips = seatFrame.invXform(drawn("jnt_hips"));
            const glm::vec3 half = shape.getShape()->getHalfExtents();
            EXPECT_LT(std::abs(hips.x()), half.x) << "hips " << hips.x() << " " << hips.y() << " " << hips.z();
            EXPECT_LT(std::abs(hips.y()), half.y) << "hips " << hips.x() << " " << hips.y() << " " << hips.z();
            EXPECT_LT(std::abs(hips.z()), half.z) << "hips " << hips.x() << " " << hips.y() << " " << hips.z();
            expectNear(drawn("jnt_hips"), seatPoint("Hips"), 0.05f);
            expectNear(drawn("jnt_left_foot"), seatPoint("LeftFoot"), 0.1f);
            expectNear(drawn("jnt_right_foot"), seatPoint("RightFoot"), 0.1f);
            // The pelvis keeps the seat's frame: the figure's up (the world's z at rest) along the
            // seat's up, its front (+y at rest) along the seat's front.
            const Skeleton::Bone& pelvis = *skeleton.getBone("jnt_hips");
            const glm::quat rest = glm::quat_cast(glm::mat3(GameRig::restTransform().getMatrix() * skeleton.getBoneWorldMatrix(pelvis)));
            const glm::quat now = glm::quat_cast(glm::mat3(glm::scale(modelMatrix, glm::vec3(4.0f)) * pelvis.matrix));
            const auto figureAxis = [&](const glm::vec3& atRest) {
                const glm::vec3 a = glm::normalize(now * glm::inverse(rest)) * atRest;
                return btVector3(a.x, a.y, a.z);
            };
            EXPECT_GT(figureAxis({0, 0, 1}).dot(seatUp), 0.985f);
            EXPECT_GT(figureAxis({0, 1, 0}).dot(seatFront), 0.985f);
            // Sitting up: the head well above the hips along the seat's up, the spine within 50
            // degrees of it (the joints give under the figure's weight); the knees and feet in
            // front of the hips, the left foot on the left (the seat's +x).
            const btVector3 spine = drawn("jnt_head") - drawn("jnt_hips");
            EXPECT_GT(spine.dot(seatUp), 0.25f);
            EXPECT_GT(spine.normalized().dot(seatUp), 0.643f);
            for (const char* front : {"jnt_left_leg", "jnt_right_leg", "jnt_left_foot", "jnt_right_foot"})
                EXPECT_GT((drawn(front) - drawn("jnt_hips")).dot(seatFront), 0.25f) << front;
            const btVector3 seatLeft = seatFrame.getBasis().getColumn(0);
            EXPECT_GT((drawn("jnt_left_foot") - drawn("jnt_right_foot")).dot(seatLeft), 0.1f);
            // The back against the backrest, not through it: the spine, the neck, the head and the
            // shoulders in front of its face by the depth of the back (seen from behind, the
            // backrest hides the figure below the shoulders, arms and all).
            const float backrest = backrestFront(gameSeat.part);
            for (const char* upper : {"jnt_spine2", "jnt_spine3", "jnt_neck", "jnt_head", "jnt_left_arm", "jnt_right_arm"})
                EXPECT_GT(seatFrame.invXform(drawn(upper)).z(), backrest + 0.05f) << upper << ", backrest at " << backrest;
        }
    }
    EXPECT_EQ(seats.size(), 2u);
    EXPECT_EQ(console.count("RagDoll2"), 0) << console.dump();
}

}  // namespace
