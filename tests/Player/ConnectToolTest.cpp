// The connect tool driven frame by frame against a real world: the ray picks parts and bearings,
// the drags queue exactly the requests the wiring rules give, those requests go through the
// server's handler, and the drawing follows what the world then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Tools/ConnectTool.h"

using namespace requesttest;

namespace {

// The client's sends go nowhere; the broadcast stream still loops back to this peer.
class ConnectNullSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t) override { return true; }
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t, bool) override { return true; }
};

const Uuid kConnectEngine = uuidFromString("53000000-0000-4000-8000-000000000001");

// A row of parts on one block: a button, a light, an engine and three bearings.
class ConnectRig {
public:
    ConnectRig()
    {
        EXPECT_TRUE(w.shapes.parsePartList(
            shapetest::json(R"({"partList":[{"uuid":"53000000-0000-4000-8000-000000000001","renderable":{},
                "box":{"x":1,"y":1,"z":1},"electricEngine":{"gears":[{"velocity":90,"power":100}]}}]})"),
            0))
            << w.shapes.getLastError();
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {12, 1, 1}), kAlice));
        body = w.bodies().at(0);
        button = placePart(kButton, 0);
        light = placePart(kLight, 2);
        engine = placePart(kConnectEngine, 4);
        for (int x : {6, 8, 10}) bearings.push_back(placeBearing(x));
        w.frame();

        controllerPlayAudioHook = [this](const std::string& name, const Vec3f&, const Vec3f&, bool) {
            sounds.push_back(name);
        };
        controllerAlertHook = [this](const std::string& text, float) { alerts.push_back(text); };
        messages.registerReceiver(MessageManager::Receiver_ToolManager, [this](BitStream& payload) {
            ToolStateEvent event;
            if (event.readPayload(payload)) {
                animations.push_back(event.state);
                tool.onToolStateEvent(event);
            }
        });
        messages.setServerId(1);
        tool.initialize(std::make_shared<Tool>(900));
        tool.onEquip();
    }
    ~ConnectRig()
    {
        resetAudioHooks();
        resetControllerGuiHooks();
        tool.destroy();
    }

    std::shared_ptr<ControllerBase> placePart(const Uuid& uuid, int x)
    {
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(uuid, body->getId(), {x, 0, 5}), kAlice));
        return w.findShape(uuid)->getController();
    }
    std::shared_ptr<Joint> placeBearing(int x)
    {
        BuildRecord bearing = RequestWorld::part(kBearing, body->getId(), {x, 0, 5});
        bearing.hostChildShapeId = body->getShape(0)->getId();
        bearing.jointPosition = {x, 0, 5};
        EXPECT_TRUE(w.requests->handleBuildShape(bearing, kAlice));
        const auto& joints = w.s.registry->getJointMap();
        return joints.valueAt(joints.count() - 1);
    }

    btVector3 where(const std::shared_ptr<ControllerBase>& c) const
    {
        const auto proxy = w.s.registry->getBodyProxy(c->getHostBody()->getId());
        return (proxy->getInterpolatedWorldTransform() * c->getHostChildShape()->getLocalTransform()).getOrigin();
    }
    btVector3 where(const std::shared_ptr<Joint>& j) const { return ConnectTool::jointWorldPosition(*j); }

    // One frame of the player: input, the world step's pick, the hand-over, the state events.
    template <typename Target>
    bool frame(std::int32_t attack, std::int32_t create, const Target& target)
    {
        RaycastResult ray;
        ray.originWorld = where(target) - btVector3(0, 1, 0);
        ray.directionWorld = btVector3(0, 7.5f, 0);
        tool.update(kDt);
        const bool used = tool.onUse(attack, create, ray, kDt);
        tool.onWorldStep(kDt);
        tool.synchronize();
        ConnectNullSend nowhere;
        messages.sendBroadcasts(nowhere);
        messages.deliverLocal();
        return used;
    }
    template <typename Target>
    void aim(const Target& target)
    {
        frame(0, 0, target);
        frame(0, 0, target);
    }
    template <typename From, typename To>
    void drag(const From& from, const To& to)
    {
        aim(from);
        frame(0, 1, from);
        frame(0, 2, to);
        frame(0, 2, to);
        frame(0, 3, to);
        frame(0, 0, to);
    }
    // Hands the queued requests to the server as the client's send step would, and empties them.
    std::vector<ConnectRecord> send()
    {
        std::vector<ConnectRecord> sent(events.m_connect.begin(), events.m_connect.end());
        events.m_connect.clear();
        for (const ConnectRecord& record : sent) w.requests->handleConnect(record, kAlice);
        w.frame();
        return sent;
    }
    static ConnectRecord record(std::uint8_t flags, const std::shared_ptr<NetObj>& a, const std::shared_ptr<NetObj>& b)
    {
        return {flags, static_cast<std::uint32_t>(a->getId()), static_cast<std::uint32_t>(b->getId())};
    }
    std::string lastAnimation() const { return animations.empty() ? std::string() : animations.back(); }

    static constexpr float kDt = 1.0f / 60.0f;
    RequestWorld w;
    Client2ServerEvents events;
    MessageManager messages;
    ConnectTool tool;
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<ControllerBase> button, light, engine;
    std::vector<std::shared_ptr<Joint>> bearings;
    std::vector<std::string> sounds, alerts, animations;
};

}  // namespace

TEST(ConnectTool, TheRequestTravelsAs154WithItsTwelveBytesReversed)
{
    Client2ServerEvents events;
    events.m_connect.push_back({0x12, 0x01020304u, 0x0A0B0C0Du});
    std::vector<std::vector<std::uint8_t>> packets;
    events.drain([&](const std::uint8_t* bytes, std::uint32_t count) { packets.emplace_back(bytes, bytes + count); });
    ASSERT_EQ(packets.size(), 1u);
    const std::vector<std::uint8_t> expected = {154,  0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02,
                                                0x03, 0x04, 0x00, 0x00, 0x00, 0x12};
    EXPECT_EQ(packets[0], expected);
}

TEST(ConnectTool, PickTakesTheNearestWithinAnEighthAndPrefersThePartOnATie)
{
    ConnectRig r;
    r.aim(r.button);
    EXPECT_EQ(r.tool.renderState().targetInteractable, r.button->getId());
    EXPECT_EQ(r.tool.renderState().targetJoint, -1);
    r.aim(r.bearings[0]);
    EXPECT_EQ(r.tool.renderState().targetJoint, r.bearings[0]->getId());
    EXPECT_EQ(r.tool.renderState().targetInteractable, -1);

    // Off the line by more than 0.125, behind the ray start, or beyond the window: nothing.
    const auto missWith = [&](const btVector3& origin, const btVector3& direction) {
        RaycastResult ray;
        ray.originWorld = origin;
        ray.directionWorld = direction;
        for (int i = 0; i < 2; ++i) {
            std::int32_t up = 0;
            r.tool.onUse(up, up, ray, ConnectRig::kDt);
            r.tool.onWorldStep(ConnectRig::kDt);
            r.tool.synchronize();
        }
        return r.tool.renderState().targetInteractable == -1 && r.tool.renderState().targetJoint == -1;
    };
    const btVector3 p = r.where(r.button);
    EXPECT_TRUE(missWith(p + btVector3(0.13f, -1, 0), {0, 7.5f, 0}));
    EXPECT_FALSE(missWith(p + btVector3(0.12f, -1, 0), {0, 7.5f, 0}));
    EXPECT_TRUE(missWith(p + btVector3(0, 1, 0), {0, 7.5f, 0}));
    EXPECT_TRUE(missWith(p + btVector3(0, -8, 0), {0, 7.5f, 0}));  // t = 60 > 56.25
}

TEST(ConnectTool, DragsQueueTheWiringRulesRequestsAndTheServerAppliesThem)
{
    ConnectRig r;
    const auto& b = r.bearings;
    struct Step {
        const char* what;
        std::function<void()> drag;
        std::function<std::vector<ConnectRecord>()> expected;
        const char* animation;
    };
    const std::vector<Step> steps = {
        {"button onto light links them", [&] { r.drag(r.button, r.light); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x11, r.button, r.light)}; }, "use_connect"},
        {"light onto button removes the link, owner first", [&] { r.drag(r.light, r.button); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x21, r.button, r.light)}; }, "use_connect"},
        {"engine onto a free bearing drives it", [&] { r.drag(r.engine, b[0]); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x12, r.engine, b[0])}; }, "use_connect"},
        {"a driven bearing onto a free one moves the drive", [&] { r.drag(b[0], b[1]); },
         [&] {
             return std::vector<ConnectRecord>{ConnectRig::record(0x22, r.engine, b[0]),
                                               ConnectRig::record(0x12, r.engine, b[1])};
         },
         "use_connect"},
        {"a free bearing onto another sends nothing", [&] { r.drag(b[2], b[0]); },
         [&] { return std::vector<ConnectRecord>{}; }, "idle"},
        {"a bearing released on itself sends nothing", [&] { r.drag(b[1], b[1]); },
         [&] { return std::vector<ConnectRecord>{}; }, "idle"},
        {"engine onto the bearing it drives lets it go", [&] { r.drag(r.engine, b[1]); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x22, r.engine, b[1])}; }, "use_disconnect"},
        {"a free bearing onto the engine is driven by it", [&] { r.drag(b[2], r.engine); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x12, r.engine, b[2])}; }, "use_connect"},
        {"the driven bearing onto its engine lets it go", [&] { r.drag(b[2], r.engine); },
         [&] { return std::vector<ConnectRecord>{ConnectRig::record(0x22, r.engine, b[2])}; }, "use_disconnect"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.drag();
        EXPECT_EQ(r.send(), step.expected());
        EXPECT_EQ(r.lastAnimation(), step.animation);
        EXPECT_FALSE(r.tool.workingState().hasSource());
    }
    // What the server holds now: no links, no driven bearings.
    EXPECT_FALSE(r.button->findController(r.light));
    for (const auto& bearing : b) EXPECT_FALSE(bearing->getController());
}

TEST(ConnectTool, TheWorldFollowsTheDragsAndTheDrawingShowsIt)
{
    ConnectRig r;
    r.drag(r.button, r.light);
    r.drag(r.engine, r.bearings[0]);
    r.send();
    EXPECT_TRUE(r.button->findController(r.light));
    EXPECT_EQ(r.bearings[0]->getController(), r.engine);

    ConnectVisuals visuals;
    buildConnectVisuals(r.tool.renderState(), visuals, [](std::int32_t) { return 5u; });
    // Three bearing markers: the driven one in the engine's colour on layer 1, the free ones on 0.
    ASSERT_EQ(visuals.markers.size(), 3u);
    EXPECT_EQ(visuals.markers[0].layer, 1);
    EXPECT_EQ(visuals.markers[1].layer, 0);
    EXPECT_EQ(visuals.markers[0].slot, 5);
    EXPECT_FLOAT_EQ(visuals.markers[1].matrix[0] * visuals.markers[1].matrix[0] +
                        visuals.markers[1].matrix[1] * visuals.markers[1].matrix[1] +
                        visuals.markers[1].matrix[2] * visuals.markers[1].matrix[2],
                    0.25f * 0.25f);
    // A point per wirable part, and lines button -> light and engine -> bearing; no drag line.
    EXPECT_EQ(visuals.points.size(), 3u);
    EXPECT_EQ(visuals.lines.size(), 2u);
    EXPECT_TRUE(visuals.labels.empty());

    // Holding a source on the engine while aiming at a free bearing: the drag line ends there and
    // the bearing's marker grows as a valid target.
    r.aim(r.engine);
    r.frame(0, 1, r.engine);
    r.frame(0, 2, r.bearings[1]);
    r.frame(0, 2, r.bearings[1]);
    buildConnectVisuals(r.tool.renderState(), visuals, [](std::int32_t) { return 5u; });
    ASSERT_EQ(visuals.lines.size(), 3u);
    EXPECT_EQ(visuals.lines.back().endSlot, 5u);
    const ConnectMarker& target = visuals.markers[1];
    EXPECT_FLOAT_EQ(target.matrix[0] * target.matrix[0] + target.matrix[1] * target.matrix[1] +
                        target.matrix[2] * target.matrix[2],
                    0.3125f * 0.3125f);
}

// What the drawing shows for the driver's direction, a logic gate's smaller point, and a drag from
// a driven bearing, which replaces the driver's line to it.
TEST(ConnectTool, TheDrawingFollowsTheDriversDirectionThePartsKindAndTheDraggedBearing)
{
    ConnectRig r;
    const Uuid logicGate = uuidFromString("53000000-0000-4000-8000-000000000002");
    ASSERT_TRUE(r.w.shapes.parsePartList(
        shapetest::json(R"({"partList":[{"uuid":"53000000-0000-4000-8000-000000000002","renderable":{},
            "box":{"x":1,"y":1,"z":1},"logic":{}}]})"),
        0))
        << r.w.shapes.getLastError();
    const auto gate = r.placePart(logicGate, 11);
    ASSERT_TRUE(gate);
    r.w.frame();
    r.drag(r.engine, r.bearings[0]);
    r.send();
    r.aim(r.bearings[0]);
    r.frame(1, 0, r.bearings[0]);
    r.frame(3, 0, r.bearings[0]);
    r.send();
    ASSERT_TRUE(r.engine->isJointReversed(r.bearings[0]));
    r.aim(r.button);

    ConnectVisuals visuals;
    const auto slots = [](std::int32_t) { return 5u; };
    buildConnectVisuals(r.tool.renderState(), visuals, slots);
    ASSERT_EQ(visuals.markers.size(), 3u);
    EXPECT_EQ(visuals.markers[0].layer, 2) << "driven the other way";
    EXPECT_EQ(visuals.markers[1].layer, 0);
    auto pointSizes = [&] {
        std::vector<float> sizes;
        for (const ConnectBillboard& p : visuals.points) sizes.push_back(p.size[0]);
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    };
    // The gate's point is smaller; the button under the crosshair is a valid target without a
    // source, so its point grows.
    EXPECT_EQ(pointSizes(), (std::vector<float>{0.1875f, 0.25f, 0.25f, 0.3125f}));

    // From the button, the gate under the crosshair is a valid target and its point grows.
    r.frame(0, 1, r.button);
    r.frame(0, 2, gate);
    r.frame(0, 2, gate);
    buildConnectVisuals(r.tool.renderState(), visuals, slots);
    EXPECT_EQ(pointSizes(), (std::vector<float>{0.234375f, 0.25f, 0.25f, 0.25f}));
    r.frame(1, 2, gate);
    r.frame(0, 0, gate);
    ASSERT_FALSE(r.tool.workingState().hasSource());

    // Dragging the driven bearing: one line, from the engine's point to the bearing aimed at; the
    // engine's own line to the dragged bearing is not drawn.
    buildConnectVisuals(r.tool.renderState(), visuals, slots);
    ASSERT_EQ(visuals.lines.size(), 1u);
    r.aim(r.bearings[0]);
    r.frame(0, 1, r.bearings[0]);
    r.frame(0, 2, r.bearings[1]);
    r.frame(0, 2, r.bearings[1]);
    ASSERT_TRUE(r.tool.workingState().hasSource());
    buildConnectVisuals(r.tool.renderState(), visuals, slots);
    ASSERT_EQ(visuals.lines.size(), 1u);
    const ConnectLine& dragLine = visuals.lines[0];
    const auto enginePoint = std::find_if(visuals.points.begin(), visuals.points.end(), [&](const ConnectBillboard& p) {
        return p.position == dragLine.start;
    });
    EXPECT_NE(enginePoint, visuals.points.end()) << "the drag line starts at a connection point";
    EXPECT_EQ(dragLine.endSlot, 5u);
    EXPECT_NEAR(dragLine.end.x(), visuals.markers[1].matrix[3], 1e-4f) << "it ends at the aimed bearing";
}

// Labels number what a seat or a sequence drives: a part by its place among the seat's parts, a
// bearing by its column in the sequence, whose symbol it shows.
TEST(ConnectTool, LabelsNumberASeatsPartsAndASequencesBearings)
{
    ConnectRig r;
    ASSERT_TRUE(r.w.shapes.parsePartList(
        shapetest::json(R"({"partList":[
            {"uuid":"53000000-0000-4000-8000-000000000003","renderable":{},"box":{"x":1,"y":1,"z":1},"seat":{}},
            {"uuid":"53000000-0000-4000-8000-000000000004","renderable":{},"box":{"x":1,"y":1,"z":1},"timedJoint":{}},
            {"uuid":"53000000-0000-4000-8000-000000000005","renderable":{},"box":{"x":1,"y":1,"z":1},"lever":{}}]})"),
        0))
        << r.w.shapes.getLastError();
    const auto seat = r.placePart(uuidFromString("53000000-0000-4000-8000-000000000003"), 3);
    const auto sequence = r.placePart(uuidFromString("53000000-0000-4000-8000-000000000004"), 1);
    ASSERT_TRUE(seat && sequence);
    // Three levers along x, given to the seat out of that order.
    std::map<int, std::shared_ptr<ControllerBase>> levers;
    for (const int x : {5, 7, 9}) levers[x] = r.placePart(uuidFromString("53000000-0000-4000-8000-000000000005"), x);
    r.w.frame();
    for (const int x : {9, 5, 7})
        ASSERT_TRUE(r.w.requests->handleConnect(ConnectRig::record(0x11, seat, levers[x]), kAlice)) << r.w.s.log.dump();
    ASSERT_TRUE(r.w.requests->handleConnect(ConnectRig::record(0x12, sequence, r.bearings[1]), kAlice))
        << r.w.s.log.dump();
    r.w.frame();
    r.aim(r.button);

    ConnectVisuals visuals;
    buildConnectVisuals(r.tool.renderState(), visuals, [](std::int32_t) { return 5u; });
    ASSERT_EQ(visuals.markers.size(), 3u);
    EXPECT_EQ(visuals.markers[1].layer, 3) << "the sequence's symbol";
    // The part labels from left to right (the levers' order along x), then the bearing's label.
    std::map<float, std::int32_t> partLabelsByX;
    std::vector<std::int32_t> bearingLabels;
    for (const ConnectBillboard& label : visuals.labels) {
        if (label.size[0] == connectvisuals::kBearingLabelSize)
            bearingLabels.push_back(label.layer);
        else
            partLabelsByX[float(label.position.x())] = label.layer;
    }
    std::vector<std::int32_t> partLabels;
    for (const auto& [x, layer] : partLabelsByX) partLabels.push_back(layer);
    EXPECT_EQ(partLabels, (std::vector<std::int32_t>{1, 2, 0})) << "the seat's second, third and first part";
    EXPECT_EQ(bearingLabels, std::vector<std::int32_t>{0}) << "the sequence's first column";
}

TEST(ConnectTool, AttackOnADrivenBearingAsksForTheOtherDirectionAndBothActionsCancel)
{
    ConnectRig r;
    r.drag(r.engine, r.bearings[0]);
    r.send();
    ASSERT_EQ(r.bearings[0]->getController(), r.engine);
    r.animations.clear();

    r.aim(r.bearings[0]);
    EXPECT_TRUE(r.frame(1, 0, r.bearings[0]));
    EXPECT_TRUE(r.frame(3, 0, r.bearings[0]));
    EXPECT_EQ(r.send(), std::vector<ConnectRecord>{ConnectRig::record(0x42, r.engine, r.bearings[0])});
    EXPECT_TRUE(r.engine->isJointReversed(r.bearings[0])) << r.w.s.log.dump();
    EXPECT_EQ(r.lastAnimation(), "rotate_in");

    // Pressed on one bearing and released on another, or on a free bearing: nothing.
    r.aim(r.bearings[0]);
    r.frame(1, 0, r.bearings[0]);
    r.frame(2, 0, r.bearings[1]);
    r.frame(2, 0, r.bearings[1]);
    r.frame(3, 0, r.bearings[1]);
    r.aim(r.bearings[1]);
    r.frame(1, 0, r.bearings[1]);
    r.frame(3, 0, r.bearings[1]);
    EXPECT_TRUE(r.send().empty());

    // Create and Attack together drop the selection.
    r.aim(r.button);
    r.frame(0, 1, r.button);
    ASSERT_TRUE(r.tool.workingState().hasSource());
    r.frame(1, 2, r.light);
    r.frame(0, 0, r.light);
    EXPECT_FALSE(r.tool.workingState().hasSource());
    EXPECT_EQ(r.lastAnimation(), "idle");
    EXPECT_TRUE(r.send().empty());
}

TEST(ConnectTool, AFullEngineGetsNoRequestAndShowsItsAlert)
{
    ConnectRig r;
    // Five more bearings fill the engine.
    std::vector<std::shared_ptr<Joint>> more;
    for (int x = 1; x <= 9; x += 2) more.push_back(r.placeBearing(x));
    r.w.frame();
    for (const auto& bearing : more) ASSERT_TRUE(r.w.requests->handleConnect(ConnectRig::record(0x12, r.engine, bearing), kAlice));
    r.w.frame();
    r.drag(r.engine, r.bearings[0]);
    EXPECT_TRUE(r.send().empty());
    EXPECT_EQ(r.lastAnimation(), "use_connect");
    EXPECT_EQ(r.alerts, std::vector<std::string>{"#{ALERT_ENGINE_MAX_BEARINGS}"});
}

TEST(ConnectTool, SoundsFollowSelectionAndRelease)
{
    ConnectRig r;
    r.drag(r.button, r.light);
    EXPECT_EQ(r.sounds, (std::vector<std::string>{"ConnectTool - Selected", "ConnectTool - Released"}));
    // Another player's tool hears "rotate_in" with no first-person sound.
    r.sounds.clear();
    EXPECT_TRUE(r.tool.onToolStateEvent(ToolStateEvent(900, "rotate_in")));
    EXPECT_TRUE(r.sounds.empty());
    // Equipping rebuilds the third-person table every time.
    r.tool.onToolStateEvent(ToolStateEvent(900, "equip"));
    r.tool.thirdPerson().find("idle")->looping = false;
    r.tool.onToolStateEvent(ToolStateEvent(900, "equip"));
    ASSERT_NE(r.tool.thirdPerson().find("idle"), nullptr);
    EXPECT_TRUE(r.tool.thirdPerson().find("idle")->looping);
    EXPECT_EQ(r.tool.thirdPerson().find("use_connect")->nextRole, "idle");
    EXPECT_EQ(r.tool.thirdPerson().movementClip(ToolAnimationController::CrouchBwd), "connecttool_crouch_bwd");
}
