// The Shape, Body, Interactable and Joint tables, raycasts and vd.physics in a small physics world.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Interactables/ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/Scripting/LuaShapeDestruction.h"

namespace {

using registrytest::at;

// Joints as the joint table sees them, kept beside the controller tests' joints.
class FakeJointLinks : public LuaJointLinks {
public:
    // What the joint table would read from a real joint is set here by the test, and what it
    // writes is kept for the test to compare. A shape id of -1 stands for no shape and reaches the
    // script as nil.
    struct Joint {
        std::shared_ptr<controllertest::TestJoint> object;
        std::int32_t type = LuaJointType_Bearing;
        std::int32_t shapeA = -1;
        std::int32_t shapeB = -1;
        double angle = 0.0;
        float length = 0.0f;
        BearingMotor motor;
        // The odd starting target makes a piston that was never driven stand out from one driven
        // to a valid length.
        float pistonTarget = -100.0f, pistonVelocity = 0.0f, pistonImpulse = 0.0f;
    };
    // The constructor puts the fake in the global pointer and the destructor puts the earlier one
    // back. Nested fakes must therefore be destroyed in the reverse order of their making.
    FakeJointLinks() : m_previous(g_pLuaJointLinks) { g_pLuaJointLinks = this; }
    ~FakeJointLinks() override { g_pLuaJointLinks = m_previous; }

    Joint& add(controllertest::FakeLinks& links, std::int32_t id, std::int32_t type)
    {
        // The entry is created on first use. References into a std::map survive later insertions,
        // so a test can hold several joints returned by add while it goes on adding more.
        Joint& joint = joints[id];
        joint.object = links.addJoint(id, type == LuaJointType_Bearing ? 4 : 0);
        joint.type = type;
        return joint;
    }
    // at() throws for an id that is no longer in the map, so the table has to get the object
    // through getJoint before it asks for anything else.
    Joint& of(const NetObj& object) { return joints.at(object.getId()); }

    std::shared_ptr<NetObj> getJoint(std::int32_t id) override
    {
        // An unknown or erased id gives null, which is how the tests stand in for a joint that has
        // been removed.
        const auto found = joints.find(id);
        return found == joints.end() ? nullptr : found->second.object;
    }
    std::int32_t getJointType(const NetObj& j) override { return of(j).type; }
    std::int32_t getShapeAId(const NetObj& j) override { return of(j).shapeA; }
    std::int32_t getShapeBId(const NetObj& j) override { return of(j).shapeB; }
    std::uint32_t getColor(const NetObj&) override { return 0xFF0000FFu; }
    double getAngle(const NetObj& j) override { return of(j).angle; }
    float getAngularVelocity(const NetObj&) override { return 0.5f; }
    float getAppliedImpulse(const NetObj&) override { return 0.25f; }
    float getLength(const NetObj& j) override { return of(j).length; }
    // The driver is the controller that turns this joint, while the hosted controller on the next
    // line is the one that sits in it, as a piston's does.
    std::shared_ptr<ControllerBase> getDrivingController(const NetObj& j) override { return of(j).object->driver; }
    std::shared_ptr<ControllerBase> getHostedController(const NetObj& j) override { return of(j).object->hosted; }
    // The motor is stored, not applied, so a test sees the exact sign and limits the script table
    // worked out.
    void setBearingMotor(NetObj& j, const BearingMotor& motor) override { of(j).motor = motor; }
    void setPistonTarget(ControllerBase& piston, float target, float velocity, float impulse) override
    {
        // Only the piston's controller is passed in, so its joint is found by comparing the hosted
        // pointers. A controller that no joint hosts changes nothing.
        for (auto& [id, joint] : joints) {
            if (joint.object->hosted.get() == &piston) {
                joint.pistonTarget = target;
                joint.pistonVelocity = velocity;
                joint.pistonImpulse = impulse;
            }
        }
    }

    std::map<std::int32_t, Joint> joints;

private:
    LuaJointLinks* m_previous;
};

// The limits in this class are what the interactable test reads back: 4 children, 1 parent and 2
// pose weights, which makes 0 and 1 the valid weight indices.
constexpr const char* kProbeScript = R"lua(
Probe = class()
Probe.maxChildCount = 4
Probe.maxParentCount = 1
Probe.poseWeightCount = 2
)lua";

// A static body of two blocks (ids of kinds 1 and 2, so they do not merge) and a scripted part,
// a dynamic body far away, a host script manager and a joint world.
class ObjectWorld : public ::testing::Test {
protected:
    // The order matters. The script file must exist before the controller that names it is loaded,
    // and the instance is there only after a frame and a manager update. The ASSERT on the
    // instance count stops the test body from running on a half-built world.
    void SetUp() override
    {
        files.write("Scripts/probe.lua", kProbeScript);
        manager = files.make(true);
        body = session.registry->createStaticBody(at(10, 0, 0), 0);
        // A block is 0.25 units wide, so this one, at the body's origin (10, 0, 0), has its centre
        // at (10.125, 0.125, 0.125) and its top face at z = 0.25. The shape and raycast tests
        // build on these numbers.
        block = session.block({0, 0, 0}, {1, 1, 1}, 1, 0xFF00FF00u);
        session.registry->attachShapeToBody(block, body, true);
        far = session.block({4, 0, 2}, {1, 1, 1}, 2);
        session.registry->attachShapeToBody(far, body, true);
        part = session.part({2, 0, 0}, {1, 1, 1});
        session.registry->attachShapeToBody(part, body, true);
        scripted = std::make_shared<ScriptController>(900);
        scripted->setSelf(scripted);
        Json::Value definition;
        definition["filename"] = "$GAME_DATA/Scripts/probe.lua";
        definition["classname"] = "Probe";
        definition["data"]["speed"] = 3;
        ASSERT_TRUE(scripted->loadDefinition(definition));
        part->setController(scripted);
        session.registry->addController(scripted);
        steering = std::make_shared<SteeringController>(901);
        steering->setSelf(steering);
        session.registry->addController(steering);
        dynamic = session.dynamicBody(at(0, 0, 50), {{0, 0, 0}});
        session.runFrames(1);
        manager->update(0.0f);
        ASSERT_EQ(manager->instanceCount(), 1u);
        // The state belongs to the manager's VM and is only borrowed here, so it must not be
        // closed or used once the manager is gone.
        L = manager->getCurrentVM()->state();
        setHandle("S", "vd.shape", block->getId());
        setHandle("F", "vd.shape", far->getId());
        setHandle("P", "vd.shape", part->getId());
        setHandle("B", "vd.body", body->getId());
        setHandle("I", "vd.interactable", 900);
        setHandle("T", "vd.interactable", 901);
    }

    // Handles are made by the tables' own functions, through a value a Shape returns.
    void setHandle(const char* global, const char* table, std::int32_t id)
    {
        // The table name only selects the push function. Any name other than vd.shape and vd.body
        // ends at Interactable.
        const std::string type = std::string(table) == "vd.shape" ? "Shape"
                                 : std::string(table) == "vd.body" ? "Body"
                                                                   : "Interactable";
        if (type == "Shape") luaPushShape(L, id);
        else if (type == "Body") luaPushBody(L, id);
        else luaPushInteractable(L, id);
        lua_setglobal(L, global);
    }

    // Runs the expression as trusted code in a callback of the side and gives its text form (or
    // the error message after "error: ").
    std::string eval(const std::string& expression, bool serverCallback = true)
    {
        // Side guards read this context, so the sandbox flag must be on during the run or each
        // guarded function would fail for lack of a sandbox. The second parameter chooses between
        // a server and a client callback.
        LuaCallContext& context = manager->context();
        context.sandboxPresent = true;
        context.serverCallback = serverCallback;
        // Restoring this top afterwards removes the result or the error message, so an eval leaves
        // the stack as it found it.
        const int top = lua_gettop(L);
        std::string text;
        // An expression, else a statement (whose value is nil).
        if (luaL_loadstring(L, ("return " + expression).c_str()) != 0) {
            // The first attempt left its syntax error on the stack, which must go before the text
            // is loaded again as a statement. 'S.id = 5' takes this way, since 'return S.id = 5'
            // does not compile.
            lua_pop(L, 1);
            luaL_loadstring(L, expression.c_str());
        }
        // One result is asked for in any case; Lua fills it with nil when a statement returns
        // nothing.
        if (lua_pcall(L, 0, 1, 0) == 0)
            text = luaValueToText(L, -1);
        else
            text = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        // The flags are switched off again so that code run outside an eval is not mistaken for a
        // callback.
        context.sandboxPresent = false;
        context.serverCallback = false;
        return text;
    }

    // Members are destroyed from the last to the first. The shape and controller pointers are
    // released first, then the manager, and the session and the script files outlive them all;
    // moving these declarations changes that order.
    managertest::ManagerWorld files;
    registrytest::ServerSession session;
    std::unique_ptr<LuaManager> manager;
    std::shared_ptr<StaticBody> body;
    std::shared_ptr<DynamicBody> dynamic;
    std::shared_ptr<ChildShape> block, far, part;
    std::shared_ptr<ScriptController> scripted;
    std::shared_ptr<SteeringController> steering;
    lua_State* L = nullptr;
};

std::string luaNumberText(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.14g", double(value));
    return text;
}

struct Call {
    const char* expression;
    const char* result;  // text form, or a fragment of the error after "error: "
};

// The evaluator is passed in so that the same kind of table can be run as a server or as a client
// callback. Rows run in order in one Lua state, and some rely on what an earlier row has set.
void expectCalls(const std::vector<Call>& calls, const std::function<std::string(const std::string&)>& eval)
{
    for (const Call& call : calls) {
        const std::string got = eval(call.expression);
        // The prefix 'error: ' has seven characters, so result + 7 is the fragment that must occur
        // somewhere in the message. Other results must match in full.
        if (std::string(call.result).rfind("error: ", 0) == 0)
            EXPECT_NE(got.find(call.result + 7), std::string::npos) << call.expression << " gave " << got;
        else
            EXPECT_EQ(got, call.result) << call.expression;
    }
}

TEST_F(ObjectWorld, ShapeCalls)
{
    const std::string blockId = std::to_string(block->getId());
    // S is compared with a second handle obtained through its body's list, so equality goes by the
    // object and not by the userdata. Moving F's world position into F's own frame must give zero.
    // Unknown names and numeric keys read as nil, but a table as key is an error. destroyPart is
    // found in vd.shape only, so S.destroyPart is nil.
    expectCalls(
        {
            {"vd.shape.getLocalPosition(F) == vd.vec3.new(4, 0, 2)", "true"},
            {"S.localPosition == vd.vec3.new(0, 0, 0)", "true"},
            {"S:getYAxis() == vd.vec3.new(0, 1, 0)", "true"},
            {"S.at == vd.vec3.new(0, 1, 0) and S.right == vd.vec3.new(1, 0, 0) and S.up == vd.vec3.new(0, 0, 1)", "true"},
            {"(S.worldPosition - vd.vec3.new(10.125, 0.125, 0.125)):length() < 1e-5", "true"},
            {"vd.shape.transformPoint(F, F.worldPosition):length() < 1e-5", "true"},
            {"S.color == vd.color.new(0, 1, 0, 1)", "true"},
            {"S.mass", "7.8125"},
            {"S:getBoundingBox() == vd.vec3.new(0.25, 0.25, 0.25)", "true"},
            {"S:getVelocity() == vd.vec3.new(0, 0, 0)", "true"},
            {"S:getBody() == B", "true"},
            {"S:getInteractable()", "nil"},
            {"P:getInteractable() == I", "true"},
            {"S == S:getBody():getShapes()[1]", "true"},
            {"S.id = 5", "error: Cannot modify member 'id' in userdata"},
            {"S.note", "nil"},
            {"S[1]", "nil"},
            {"S[{}]", "error: bad argument #2"},
            {"vd.shape.getMass(B)", "error: Shape expected"},
            {"vd.shape.getMass()", "error: Expected 1 arguments (got 0)"},
            {"vd.shape.destroyPart(S)", "error: destroyPart can not destroy blocks"},
            {"S.destroyPart", "nil"},
        },
        [this](const std::string& e) { return eval(e); });
    // A client callback may not remove parts.
    EXPECT_NE(eval("vd.shape.destroyPart(P)", false).find("calling server function from client callback"),
              std::string::npos);
}

TEST_F(ObjectWorld, ShapeRotationAndRemovedHandles)
{
    // q and -q are the same rotation, which is why the absolute value of w is compared.
    EXPECT_EQ(eval("(function() local q = vd.shape.transformRotation(S, vd.quat.new(0, 0, 0, 1)) "
                   "return math.abs(q.w) > 0.99999 and math.abs(q.x) < 1e-6 end)()"),
              "true");
    std::vector<ShapeDestructionRequest> requests;
    // The handler captures a local list by reference, so it has to be taken out again before the
    // test returns.
    g_luaShapeDestructionQueue = [&](const ShapeDestructionRequest& r) { requests.push_back(r); };
    EXPECT_EQ(eval("vd.shape.destroyPart(P)"), "nil");
    g_luaShapeDestructionQueue = nullptr;
    // destroyPart only queues a request with the ids of the shape and its body; the part is not
    // removed within the call. With no force given, the request carries 1.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].childShapeId, part->getId());
    EXPECT_EQ(requests[0].bodyId, body->getId());
    EXPECT_EQ(requests[0].force, 1);
    // A handle outlives its object: the id and comparisons still work, lookups fail.
    const std::int32_t id = far->getId();
    // The id was read beforehand. The test's own pointer still keeps the object in memory, so the
    // failing lookup shows that the registry decides whether a shape exists.
    session.registry->destroyChildShape(id, body);
    EXPECT_EQ(eval("F:getId()"), std::to_string(id));
    EXPECT_EQ(eval("F == F"), "true");
    EXPECT_NE(eval("F:getMass()").find("Shape does not exist"), std::string::npos);
}

TEST_F(ObjectWorld, BodyCalls)
{
    // The three shapes are the two blocks and the scripted part. No joint ties this body to
    // another, so its creation consists of the body alone.
    expectCalls(
        {
            {"#B:getShapes()", "3"},
            {"#vd.body.getCreationShapes(B)", "3"},
            {"#B:getCreationBodies() == 1 and B:getCreationBodies()[1] == B", "true"},
            {"B.velocity == vd.vec3.new(0, 0, 0)", "true"},
            {"B.id = 3", "error: Cannot modify member 'id' in userdata"},
            {"vd.body.getMass(S)", "error: Body expected"},
        },
        [this](const std::string& e) { return eval(e); });
    EXPECT_EQ(eval("B:getId()"), std::to_string(body->getId()));
    // A handle can be made for an id that has no body. Reading the id needs no lookup and gives
    // -1, whereas the mass needs the object and fails.
    luaPushBody(L, -1);
    lua_setglobal(L, "NoBody");
    EXPECT_NE(eval("NoBody:getMass()").find("Body does not exist"), std::string::npos);
    EXPECT_EQ(eval("NoBody:getId()"), "-1");
}

// Scripts run while the worlds step: what they read of a moving body, and the frame an impulse is
// turned into, are the last tick's, never what the simulated body holds at that moment.
TEST_F(ObjectWorld, ScriptsSeeTheLastTickWhileTheBodyMoves)
{
    const auto proxy = dynamic->getBodyProxy();
    ASSERT_TRUE(proxy && proxy->getRigidBody());
    btRigidBody& rigid = *proxy->getRigidBody();
    // The centre and the shape's point are taken before the simulated body is moved, so they hold
    // the values that scripts must still see.
    const btVector3 centre = proxy->getTickCentreTransform().getOrigin();
    const auto shape = dynamic->getShapes()[0];
    const btVector3 point = (dynamic->getWorldTransform() * shape->getLocalTransform()).getOrigin();
    // Mid-step: the simulated body has moved 3 units along x and turned a quarter about z.
    rigid.setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), centre + btVector3(3, 0, 0)));
    // These velocities are written straight into the tick copy and not into the rigid body. A
    // script that reads the matching value can only have it from the copy.
    proxy->m_tickLinearVelocity = btVector3(0, 0, 0);
    proxy->m_tickAngularVelocity = btVector3(0, 0, 2);
    setHandle("D", "vd.body", dynamic->getId());
    setHandle("DS", "vd.shape", shape->getId());
    // This builds a Lua expression that measures the distance to the expected vector. The
    // tolerance allows for float rounding and for the digits lost in the text.
    auto near = [](const char* value, const btVector3& v) {
        char text[200];
        std::snprintf(text, sizeof(text), "(%s - vd.vec3.new(%.7g, %.7g, %.7g)):length() < 1e-4", value, double(v.x()),
                      double(v.y()), double(v.z()));
        return std::string(text);
    };
    EXPECT_EQ(eval(near("D.worldPosition", centre)), "true");
    EXPECT_EQ(eval(near("DS.worldPosition", point)), "true");
    EXPECT_EQ(eval(near("DS.velocity", btVector3(0, 0, 2).cross(point - centre))), "true");

    // A body's own-frame impulse turns with the tick's rotation (none); a world-space push on the
    // shape acts at the shape's point as seen from the tick's centre.
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    // With the body at rest, what it does after the tick comes from the impulses, apart from
    // gravity, which changes only z.
    rigid.setAngularVelocity(btVector3(0, 0, 0));
    // The simulated body is turned a quarter about z, so using its live rotation would send this
    // push along y. The checks after the tick want x above zero and y near zero, which holds only
    // for the tick's unturned frame.
    EXPECT_EQ(eval("vd.physics.applyImpulse(D, vd.vec3.new(1, 0, 0))"), "nil");
    EXPECT_EQ(eval("vd.physics.applyImpulse(DS, vd.vec3.new(0, 0, 1), true)"), "nil");
    // The impulses take effect in the physics tick, so the velocities are read after it.
    session.physics().execute(kPhysicsTickSeconds);
    const btVector3 velocity = rigid.getLinearVelocity();
    EXPECT_GT(velocity.x(), 0.0f);
    EXPECT_NEAR(velocity.y(), 0.0f, 1e-4f);
    // A push off the centre turns the body about the cross product of arm and push. When the
    // shape's point coincides with the centre there is no arm and so no spin; the two branches
    // below cover both cases.
    const btVector3 spinAxis = (point - centre).cross(btVector3(0, 0, 1));
    const btVector3 spin = rigid.getAngularVelocity();
    if (spinAxis.length() < 1e-4f)
        EXPECT_LT(spin.length(), 1e-4f);
    else
        EXPECT_GT(spin.normalized().dot(spinAxis.normalized()), 0.999f);
}

// The session's chore runs the scripts while the worlds' chores step: a script reading and pushing a
// falling body the whole time sees the one tick copy, however far the simulation has gone.
TEST_F(ObjectWorld, ScriptsReadingABodyWhileItsWorldStepsSeeTheTickCopy)
{
    const auto proxy = dynamic->getBodyProxy();
    ASSERT_TRUE(proxy && proxy->getRigidBody());
    setHandle("D", "vd.body", dynamic->getId());
    setHandle("DS", "vd.shape", dynamic->getShapes()[0]->getId());
    // The height is taken as text before the other thread starts. Comparing texts demands the very
    // same value, so even a small drift during the steps would be noticed.
    const std::string tickHeight = eval("D.worldPosition.z");
    // The flag is shared by two threads and must be atomic; without that the loop's read would be
    // a data race.
    std::atomic<bool> stepping{true};
    std::thread world([&] {
        for (int i = 0; i < 40; ++i)
            session.physics().execute(kPhysicsTickSeconds);
        stepping = false;
    });
    int reads = 0;
    std::string seen = tickHeight;
    // At least one read is made even if the world finishes first, and the loop ends at the first
    // value that differs so that the read count can be reported.
    while ((stepping || reads == 0) && seen == tickHeight) {
        // The script also queues tiny impulses on the body and on its shape, so writing runs
        // beside the simulation as well as reading.
        seen = eval("(function() local v = DS.velocity + D.velocity + DS.worldPosition "
                    "vd.physics.applyImpulse(D, vd.vec3.new(0.001, 0, 0)) "
                    "vd.physics.applyImpulse(DS, vd.vec3.new(0, 0, 0.001), true) return D.worldPosition.z end)()");
        ++reads;
    }
    // The thread must be joined before the checks: destroying a std::thread that is still joinable
    // ends the program.
    world.join();
    EXPECT_EQ(seen, tickHeight) << "after " << reads << " reads";
    // The simulation did go on: the next tick's copy is lower.
    session.runFrames(1);
    EXPECT_LT(std::stod(eval("D.worldPosition.z")), std::stod(tickHeight));
}

TEST_F(ObjectWorld, InteractableCalls)
{
    // A set value is not visible at once: I.active = true is followed by a read that still gives
    // false, and only the commit below publishes it. The size of the type list and the place of
    // 'pointLight' in it are visible to scripts, so inserting a type breaks these rows.
    expectCalls(
        {
            {"I:getType()", "scripted"},
            {"T:getType()", "steering"},
            {"#vd.interactable.types", "22"},
            {"vd.interactable.types[17]", "pointLight"},
            {"vd.interactable.connectionType.piston", "16"},
            {"I:getMaxParentCount()", "1"},
            {"I:getMaxChildCount()", "4"},
            {"I:getShape() == P", "true"},
            {"I:getBody() == B", "true"},
            {"I:getSingleParent()", "nil"},
            {"#I:getChildren()", "0"},
            {"I.active", "false"},
            {"(function() I.active = true; return I:isActive() end)()", "false"},
            {"T:setActive(true)", "error: cannot set 'active' for interactable type 'steering'"},
            {"I:setPower(1e39)", "error: finite number expected"},
            {"I:getPoseWeight(0)", "error: calling client function from server callback"},
            {"I.type = 'x'", "error: Cannot modify member 'type' in userdata"},
        },
        [this](const std::string& e) { return eval(e); });
    // Set values publish at the next commit.
    scripted->commit();
    EXPECT_TRUE(scripted->isActive());
    EXPECT_EQ(eval("I:setPower(0.5)"), "nil");
    scripted->commit();
    EXPECT_FLOAT_EQ(scripted->getPower(), 0.5f);

    // Pose weights differ from the values above in that they are read back in the same call,
    // clamped to 0..1: 1.5 becomes 1 and -0.5 becomes 0. The row after that reads what this one
    // wrote. A frame index keeps its low 16 bits, so 65539 - 65536 gives 3.
    expectCalls(
        {
            {"I:getPoseWeight(-1)", "error: Pose weight index out of range! (index -1, range 2)"},
            {"(function() I:setPoseWeight(0, 1.5); I:setPoseWeight(1, -0.5) return I:getPoseWeight(0) end)()", "1"},
            {"I:getPoseWeight(1)", "0"},
            {"T:setPoseWeight(9, 1)", "error: Only allowed to set pose weights on script controllers"},
            {"I:setPoseWeight(2, 1)", "error: Pose weight index out of range! index 2, count 2"},
            {"(function() I:setUvFrameIndex(65539) return I:getUvFrameIndex() end)()", "3"},
            {"I.active = false", "error: calling server function from client callback"},
        },
        [this](const std::string& e) { return eval(e, false); });
}

TEST_F(ObjectWorld, JointCalls)
{
    controllertest::FakeLinks links;
    FakeJointLinks joints;
    auto& bearing = joints.add(links, 70, LuaJointType_Bearing);
    auto& reversedBearing = joints.add(links, 71, LuaJointType_Bearing);
    joints.add(links, 72, LuaJointType_Spring);
    auto& piston = joints.add(links, 73, LuaJointType_Piston);
    auto& engineBearing = joints.add(links, 74, LuaJointType_Bearing);
    bearing.shapeA = block->getId();
    bearing.angle = 1.5;
    piston.length = 2.0f;
    ASSERT_TRUE(scripted->connectJoint(bearing.object));
    ASSERT_TRUE(scripted->connectJoint(reversedBearing.object));
    bearing.object->driver = scripted;
    reversedBearing.object->driver = scripted;
    // Only joint 71 is reversed. It receives the same velocity as joint 70, so the pair shows the
    // sign change.
    ASSERT_TRUE(scripted->toggleJointReversed(reversedBearing.object));
    // Joint 74 is driven by the steering controller, so the script's motor call returns without an
    // error but must leave this motor at 0.
    engineBearing.object->driver = steering;
    auto pistonController = std::make_shared<PistonController>(950);
    pistonController->setSelf(pistonController);
    piston.object->hosted = pistonController;
    pistonController->_setHostJoint(piston.object);
    // The piston is connected as a controller and not as a joint, yet it counts among the script's
    // joints: 70, 71 and 73 make the three expected below.
    ASSERT_TRUE(scripted->connectController(pistonController));
    for (const auto& [id, joint] : joints.joints) {
        luaPushJoint(L, id);
        lua_setglobal(L, ("J" + std::to_string(id)).c_str());
    }
    // The method's own handle counts as an argument, so four values after the colon are reported
    // as 'got 5'. Bearing and piston functions check the kind of joint first and name both the
    // expected and the actual kind. A spring has no name of its own here and reads as 'unknown'.
    expectCalls(
        {
            {"J70:getType()", "bearing"},
            {"J72:getType()", "unknown"},
            {"J70:getShapeA() == S", "true"},
            {"J70:getShapeB()", "nil"},
            {"J70.angle", "1.5"},
            {"J70:isReversed()", "false"},
            {"J71:isReversed()", "true"},
            {"J72:getAngle()", "error: bearing expected, got unknown"},
            {"J70:getLength()", "error: piston expected, got bearing"},
            {"J73:getLength()", "2"},
            {"#I:getJoints()", "3"},
            {"#I:getBearings() == 2 and I:getBearings()[1] == J70 and I:getBearings()[2] == J71", "true"},
            {"I:getPistons()[1] == J73", "true"},
            {"J70:setMotorVelocity(2, -5)", "nil"},
            {"J71:setMotorVelocity(2, 5)", "nil"},
            {"J74:setMotorVelocity(2, 5)", "nil"},
            {"J70:setMotorVelocity(1e39, 1)", "error: finite number expected"},
            {"J73:setTargetLength(-3, 1)", "nil"},
            {"J73:setTargetLength(1, 2, 3, 4)", "error: Expected at most 4 arguments (got 5)"},
            {"J70.angle = 1", "error: Cannot modify member 'angle' in userdata"},
        },
        [this](const std::string& e) { return eval(e); });
    // A joint that is not reversed gets the negated velocity, 2 to -2, and a reversed one keeps
    // the sign. The impulse limit of -5 was raised to 0.
    EXPECT_DOUBLE_EQ(bearing.motor.velocity, -2.0);
    EXPECT_FLOAT_EQ(bearing.motor.maxImpulse, 0.0f);
    EXPECT_DOUBLE_EQ(reversedBearing.motor.velocity, 2.0);
    EXPECT_DOUBLE_EQ(engineBearing.motor.velocity, 0.0);
    // The target of -3 was raised to 1, and the impulse that the script left out arrives as -1.
    EXPECT_FLOAT_EQ(piston.pistonTarget, 1.0f);
    EXPECT_FLOAT_EQ(piston.pistonImpulse, -1.0f);
    // This call treats its numbers differently from setMotorVelocity: the angle is kept as a
    // double, so 1e39 is accepted and only changes sign, and an impulse of -5 becomes 5 instead of
    // 0.
    EXPECT_EQ(eval("J70:setTargetAngle(1e39, 1, -5)"), "nil");
    EXPECT_TRUE(bearing.motor.targetAngleMode);
    EXPECT_FLOAT_EQ(bearing.motor.maxImpulse, 5.0f);
    EXPECT_DOUBLE_EQ(bearing.motor.targetAngle, -1e39);
    EXPECT_NE(eval("J70:setMotorVelocity(1, 1)", false).find("calling server function from client callback"),
              std::string::npos);
    // The print form names the kind the joint has now.
    EXPECT_EQ(eval("J70"), "{<Joint, bearing>, id = 70}");
    // Erasing the entry also ends the life of the engineBearing reference, so its motor had to be
    // checked earlier. Printing a handle whose joint is gone must not raise an error.
    joints.joints.erase(74);
    EXPECT_EQ(eval("J74"), "{<Joint, unknown>, id = 74}");
}

// The registry's own joints as a script sees them: a real bearing between a floating base and a
// wheel, driven by the scripted part through the joint table.
TEST_F(ObjectWorld, ScriptDrivesARealBearing)
{
    // Joint work hangs on the world's ticks: the registry applies each tick before the step and
    // updates the joints after it. Without these callbacks the registry would not be told of the
    // ticks.
    WorldCallbacks callbacks;
    callbacks.preTick = [this](std::uint32_t tick) { session.registry->applyTick(static_cast<std::int32_t>(tick)); };
    callbacks.postTick = [this](std::uint32_t tick) { session.registry->updateJoints(tick); };
    session.worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
    // The blocks leave a gap of one cell for the bearing: the base fills z 3 to 3.25 and the wheel
    // starts at 3.5. The cell above the base and the cell below the wheel are the same, which is
    // why the attachments use 1 and -1.
    auto base = session.staticBody(at(-10, 0, 3), {{0, 0, 0}});
    auto wheel = session.dynamicBody(at(-10, 0, 3.5f), {{0, 0, 0}});
    auto bearing = session.registry->createRotationalJoint(registrytest::uuidOf(20), 0xFF00FF00u);
    const auto shapeA = base->getShapes().front();
    const auto shapeB = wheel->getShapes().front();
    bearing->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, shapeA);
    // Each shape is told of the joint too, at the same local cell that was given to the
    // attachment.
    shapeA->addJoint({0, 0, 1}, bearing);
    bearing->setAttachmentB({0, 0, -1}, {0, 0, 1}, {1, 0, 0}, shapeB);
    shapeB->addJoint({0, 0, -1}, bearing);
    ASSERT_TRUE(scripted->connectJoint(bearing));
    session.runFrames(2);
    luaPushJoint(L, bearing->getId());
    lua_setglobal(L, "J");
    luaPushShape(L, shapeA->getId());
    lua_setglobal(L, "A");
    expectCalls(
        {
            {"J:getType()", "bearing"},
            {"J:getShapeA() == A", "true"},
            {"#I:getBearings() == 1 and I:getBearings()[1] == J", "true"},
            {"J:isReversed()", "false"},
            {"J:setMotorVelocity(4, 1000)", "nil"},
        },
        [this](const std::string& e) { return eval(e); });
    // Not reversed: the script's velocity turns the other way round the joint's axis.
    EXPECT_DOUBLE_EQ(bearing->motorState().velocity, -4.0);
    // The motor has an impulse limit, so the wheel gets a number of frames to come up to speed
    // before its velocity is measured.
    session.runFrames(60);
    const btRigidBody& rb = *session.registry->getBodyProxy(wheel->getId())->getRigidBody();
    EXPECT_NEAR(rb.getAngularVelocity().z(), -4.0f, 0.1f);
    EXPECT_EQ(eval("math.abs(J.angularVelocity + 4) < 0.2"), "true");
    // The sign is turned here as well: the script asks for -1 and the bearing settles at an angle
    // of +1.
    EXPECT_EQ(eval("J:setTargetAngle(-1, 4, 1000)"), "nil");
    session.runFrames(80);
    EXPECT_NEAR(bearing->getAngle(), 1.0f, 0.05f);
    EXPECT_EQ(eval("math.abs(J.angle - 1) < 0.05"), "true");
    bearing->destroy();
    // After the joint is destroyed the script still holds its handle, and reading through it must
    // give an error that says so.
    session.runFrames(1);
    EXPECT_NE(eval("J.angle").find("does not exist"), std::string::npos);
}

TEST_F(ObjectWorld, RaycastHitsWhatBulletHits)
{
    // Straight down onto the first block of the static body, and past everything.
    EXPECT_EQ(eval("select(1, vd.physics.raycast(vd.vec3.new(10.125, 0.125, 5), vd.vec3.new(10.125, 0.125, -5)))"), "true");
    const std::string hit = "select(2, vd.physics.raycast(vd.vec3.new(10.125, 0.125, 5), vd.vec3.new(10.125, 0.125, -5)))";
    // The strings built from hit are temporaries. They live until the end of this whole call, so
    // the pointers in the rows stay valid while the rows run; a table stored in a variable first
    // would be left with dangling pointers. A miss still returns a result object, with type
    // 'invalid' and no body, so a script may ask it without checking.
    expectCalls(
        {
            {(hit + ".type").c_str(), "body"},
            {(hit + ":getBody() == B").c_str(), "true"},
            {(hit + ":getShape() == S").c_str(), "true"},
            {(hit + ":getCharacter()").c_str(), "nil"},
            {(hit + ":getJoint()").c_str(), "nil"},
            {("(function() local r = " + hit + "; r.valid = false end)()").c_str(),
             "error: Cannot modify member 'valid' in userdata"},
            {"select(1, vd.physics.raycast(vd.vec3.new(-50, -50, 5), vd.vec3.new(-50, -50, 4)))", "false"},
            {"select(2, vd.physics.raycast(vd.vec3.new(-50, -50, 5), vd.vec3.new(-50, -50, 4))):getBody()", "nil"},
            {"select(2, vd.physics.raycast(vd.vec3.new(-50, -50, 5), vd.vec3.new(-50, -50, 4))).type", "invalid"},
            {"select(1, vd.physics.distanceRaycast(vd.vec3.new(10.125, 0.125, 5), vd.vec3.new(0, 0, -10)))", "true"},
            {"select(2, vd.physics.distanceRaycast(vd.vec3.new(-50, -50, 5), vd.vec3.new(0, 0, -1)))", "1"},
            {"vd.physics.types[8]", "vision"},
            {"vd.physics.applyImpulse(vd.vec3.new(1,1,1), vd.vec3.new(0,0,1))", "error: cannot apply impulse on 'Vec3'"},
            {"vd.physics.applyImpulse(5, vd.vec3.new(0,0,1))", "error: bad argument #1"},
            {"vd.physics.getGravity()", "10"},
        },
        [this](const std::string& e) { return eval(e); });
    // Ignoring the body, the ray goes on to the ground below it.
    EXPECT_EQ(eval("(function() local h, r = vd.physics.raycast(vd.vec3.new(10.125, 0.125, 5), "
                   "vd.vec3.new(10.125, 0.125, -5), B) return tostring(h) .. ' ' .. r.type .. ' ' .. "
                   "tostring((r:getBody())) end)()"),
              "true terrainSurface nil");
    // The same ray straight through Bullet: the same fraction, near the block's top face.
    PhysicsHit direct;
    // The ray runs 10 units down from z = 5 and meets the top face at z = 0.25, so the fraction is
    // 4.75 / 10 = 0.475.
    ASSERT_TRUE(session.physics().rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(10.125f, 0.125f, 5.0f),
                                                 btVector3(0, 0, -10), direct));
    EXPECT_NEAR(direct.fraction, 0.475f, 2e-3f);
    // The script's ray takes the cast that honours the shapes' margins, as the look ray does: the
    // same face, within a margin's width of the plain ray's fraction.
    const double fraction = std::stod(eval(hit + ".fraction"));
    // raycast takes an end point and distanceRaycast a direction with its length. Both describe
    // the same segment here, so the fractions must agree.
    EXPECT_NEAR(fraction, std::stod(eval("select(2, vd.physics.distanceRaycast(vd.vec3.new(10.125, 0.125, 5), "
                                         "vd.vec3.new(0, 0, -10)))")),
                1e-3);
    EXPECT_NEAR(fraction, direct.fraction, 1e-3);
    EXPECT_NE(eval("vd.physics.getGravity()", false).find("calling server function from client callback"),
              std::string::npos);
}

// A hostile script's explosion reaches the host clamped to what the game allows.
TEST_F(ObjectWorld, ExplosionArgumentsAreClampedAtTheScriptBoundary)
{
    std::vector<LuaExplosionRequest> seen;
    // The earlier handler is kept and put back at the end, since the one installed here refers to
    // a list local to this test.
    auto previous = g_luaExplosionHandler;
    g_luaExplosionHandler = [&](const LuaExplosionRequest& request) {
        seen.push_back(request);
        return true;
    };
    struct Case {
        const char* arguments;  // level, radius
        std::int32_t level;
        float radius;
    };
    // The level is held to 0..255 and the radius to 0..32. 1e12 does not fit the request's 32-bit
    // level, so it has to be limited before it is converted. 32.5 tests a value just over the
    // limit, and '255, 0' shows that the limits themselves pass unchanged.
    const Case cases[] = {{"3, 2", 3, 2.0f},           {"1e12, 1e30", 255, 32.0f}, {"-7, -5", 0, 0.0f},
                          {"300, 32.5", 255, 32.0f},  {"255, 0", 255, 0.0f}};
    for (const Case& c : cases) {
        seen.clear();
        // The nil skips an optional argument so that the last one, the shape to be spared, can be
        // given; its id is checked in the request below.
        EXPECT_EQ(eval(std::string("vd.physics.explode(vd.vec3.new(1, 2, 3), ") + c.arguments + ", 4, 5, nil, S)"),
                  "nil")
            << c.arguments;
        ASSERT_EQ(seen.size(), 1u) << c.arguments;
        EXPECT_EQ(seen[0].level, c.level) << c.arguments;
        EXPECT_EQ(seen[0].destructionRadius, c.radius) << c.arguments;
        EXPECT_EQ(seen[0].impulseRadius, 4.0f);
        EXPECT_EQ(seen[0].sparedShapeId, block->getId());
    }
    // nan cannot be brought into a range by clamping, so it is refused with an error.
    EXPECT_NE(eval("vd.physics.explode(vd.vec3.new(1, 2, 3), 1, 0/0, 4, 5)").find("error: "), std::string::npos);
    g_luaExplosionHandler = previous;
}

}  // namespace
