// Wiring requests a hostile client can send: each is refused with a log line and leaves every
// connection as it was, unless the sender may change both ends and the parts have room.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"

using namespace requesttest;

namespace {

// Sends connect records to the request handler for small rows of parts built by two players, Alice
// and Bob. One test takes a text snapshot of every link before each refused record and compares it
// with the state afterwards, so a refusal that half applied would show. The other follows one
// engine and one bearing through connecting, two reversals and a disconnect by the other player.
// The engine part has to be registered with addWiringEngine before a WiredRow is built, because
// each row places two of them.
const Uuid kWiringEngine = uuidFromString("53000000-0000-4000-8000-000000000002");

// A block with parts and bearings, built by one player at one place.
struct WiredRow {
    // Places a block 12 cells long and fills the layer above it: button, light and two engines at
    // x + 0 to x + 3, then bearings at x + 4 to x + 10. The block must come first, since the parts
    // are attached to the body it creates.
    WiredRow(RequestWorld& w, std::uint64_t builder, std::uint8_t targetType, std::int32_t targetId, const Vec3i& at)
    {
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(targetType, targetId, at, {12, 1, 1}), builder));
        // The block just built is taken to be the last entry of the shape map, so nothing else may
        // be built between the request and this lookup.
        body = std::dynamic_pointer_cast<RigidBody>(w.s.registry->getChildShapeMap().valueAt(
                                                        w.s.registry->getChildShapeMap().count() - 1)
                                                        ->getParentBody());
        const Vec3i top = at + Vec3i(0, 0, 1);
        button = part(w, builder, kButton, top);
        light = part(w, builder, kLight, top + Vec3i(1, 0, 0));
        engine = part(w, builder, kWiringEngine, top + Vec3i(2, 0, 0));
        otherEngine = part(w, builder, kWiringEngine, top + Vec3i(3, 0, 0));
        // Seven bearings: five fill the engine's limit, the sixth tests going over it.
        for (int x = 4; x < 11; ++x) {
            BuildRecord bearing = RequestWorld::part(kBearing, body->getId(), top + Vec3i(x, 0, 0));
            // The bearing names the body as its target and the block, the body's first shape, as
            // its host. Its joint position is the same cell the part is placed in.
            bearing.hostChildShapeId = body->getShape(0)->getId();
            bearing.jointPosition = {top.x + x, top.y, top.z};
            EXPECT_TRUE(w.requests->handleBuildShape(bearing, builder));
            const auto& joints = w.s.registry->getJointMap();
            bearings.push_back(joints.valueAt(joints.count() - 1));
        }
        w.frame();
    }
    // Returns the controller of the body's last shape, which is the new part only if the build
    // succeeded. A failed build prints the log and does not stop the row, so the tests assert the
    // engines they wire.
    std::shared_ptr<ControllerBase> part(RequestWorld& w, std::uint64_t builder, const Uuid& uuid, const Vec3i& at)
    {
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(uuid, body->getId(), at), builder)) << w.s.log.dump();
        return body->getShapes().back()->getController();
    }
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<ControllerBase> button, light, engine, otherEngine;
    std::vector<std::shared_ptr<Joint>> bearings;
};

// Puts the controller first and its target, a part or a joint, second. Both pointers are
// dereferenced, so a record naming an id that does not exist has to be written out by hand.
ConnectRecord wiringRecord(std::uint8_t flags, const std::shared_ptr<NetObj>& a, const std::shared_ptr<NetObj>& b)
{
    return {flags, static_cast<std::uint32_t>(a->getId()), static_cast<std::uint32_t>(b->getId())};
}

// Registers the engine under the same uuid as kWiringEngine; the two texts must stay equal or the
// rows cannot place it.
void addWiringEngine(RequestWorld& w)
{
    EXPECT_TRUE(w.shapes.parsePartList(
        shapetest::json(R"({"partList":[{"uuid":"53000000-0000-4000-8000-000000000002","renderable":{},
            "box":{"x":1,"y":1,"z":1},"electricEngine":{"gears":[{"velocity":90,"power":100}]}}]})"),
        0))
        << w.shapes.getLastError();
}

// Every link and drive in the world, as text, to see that a refusal changed nothing.
std::string wiringOf(RequestWorld& w)
{
    // One line per controller, even one without links. A controller 7 that drives joint 9 in
    // reverse reads "7: j9r". Order counts too, so a reordered list also shows as a change.
    std::string text;
    const auto& controllers = w.s.registry->getControllerMap();
    for (std::uint32_t i = 0; i < controllers.count(); ++i) {
        const auto& c = controllers.valueAt(i);
        text += std::to_string(c->getId()) + ":";
        for (const auto& child : c->getChildren()) text += " c" + std::to_string(child->getId());
        for (const auto& joint : c->getJoints()) {
            text += " j" + std::to_string(joint->getId());
            if (c->isJointReversed(joint)) text += "r";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(WiringRefusals, HostileWiringIsRefusedWithALogLineAndChangesNothing)
{
    RequestWorld w;
    addWiringEngine(w);
    WiredRow mine(w, kAlice, 2, 0, {0, -12, 4});
    auto bobsLift = w.s.registry->createLift(kBob, btVector3(0, 0, 0), 0);
    ASSERT_TRUE(bobsLift);
    WiredRow bobs(w, kBob, 5, bobsLift->getId(), {0, 0, 8});
    ASSERT_TRUE(mine.engine && bobs.engine);
    // Alice's engine drives five bearings (its limit) and not the sixth.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.requests->handleConnect(wiringRecord(0x12, mine.engine, mine.bearings[i]), kAlice));
    // Bob's link exists before Alice tries to remove it, so the disconnect case has something to
    // lose.
    ASSERT_TRUE(w.requests->handleConnect(wiringRecord(0x12, bobs.engine, bobs.bearings[0]), kBob));

    struct Case {
        const char* what;
        ConnectRecord record;
        const char* logged;
    };
    // Each record is meant to break one rule. The sixth bearing has no driver yet, so only the
    // engine's limit stands in the way, while the second engine drives nothing, so only the
    // bearing's present driver does.
    const std::vector<Case> cases = {
        {"parts on another player's lift", wiringRecord(0x11, bobs.button, bobs.light), "another player's lift"},
        {"a bearing on another player's lift", wiringRecord(0x22, bobs.engine, bobs.bearings[0]), "another player's lift"},
        {"a connection over capacity", wiringRecord(0x12, mine.engine, mine.bearings[5]), "do not allow"},
        {"a bearing another engine drives", wiringRecord(0x12, mine.otherEngine, mine.bearings[0]), "already has a driver"},
        {"reversing a bearing it does not drive", wiringRecord(0x42, mine.otherEngine, mine.bearings[0]), "does not drive"},
        {"an operation no kind has", wiringRecord(0x82, mine.engine, mine.bearings[0]), "no kind has"},
        {"an unknown joint", {0x12, static_cast<std::uint32_t>(mine.engine->getId()), 99999u}, "no such joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = wiringOf(w);
        w.s.log.clear();
        // The limiter is reset for each case so that lines logged by an earlier case cannot hold
        // back the one looked for here.
        LogRateLimiter::resetAll();
        EXPECT_FALSE(w.requests->handleConnect(c.record, kAlice));
        EXPECT_TRUE(w.s.log.contains(c.logged)) << w.s.log.dump();
        EXPECT_EQ(wiringOf(w), before);
    }
}

TEST(WiringRefusals, TheDriverReversesItsBearingAndEitherOwnerUnwires)
{
    RequestWorld w;
    addWiringEngine(w);
    WiredRow row(w, kAlice, 2, 0, {0, 0, 4});
    ASSERT_TRUE(row.engine && row.bearings.size() == 7u);
    ASSERT_TRUE(w.requests->handleConnect(wiringRecord(0x12, row.engine, row.bearings[0]), kAlice));
    // The record carries no direction: the first one reverses the bearing, and the same record
    // sent again turns it back.
    EXPECT_TRUE(w.requests->handleConnect(wiringRecord(0x42, row.engine, row.bearings[0]), kAlice));
    EXPECT_TRUE(row.engine->isJointReversed(row.bearings[0]));
    EXPECT_TRUE(w.requests->handleConnect(wiringRecord(0x42, row.engine, row.bearings[0]), kAlice));
    EXPECT_FALSE(row.engine->isJointReversed(row.bearings[0]));
    // Bob stands within reach too: nothing here is on a lift, so he may unwire it.
    EXPECT_TRUE(w.requests->handleConnect(wiringRecord(0x22, row.engine, row.bearings[0]), kBob));
    // The joint no longer points to a controller, so the link is gone from the bearing's side as
    // well.
    EXPECT_FALSE(row.bearings[0]->getController());
}
