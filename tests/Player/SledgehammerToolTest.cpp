// The sledgehammer in a session: a press swings, the hit is tested 0.14 s into the swing and its
// record reaches the server through the wire form, where it pushes the body; a second press from
// 0.25 s into a swing queues the next one; hits beyond the hammer's reach send nothing.
#include "Building/BuildingTestSupport.h"
#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Tools/SledgehammerTool.h"

namespace {

using namespace buildingtest;

// The step sets the frame counts below: at 0.02 s, the hit time of 0.14 s is 7 frames and a whole
// swing of 0.5 s is 25.
constexpr float kHammerFrame = 0.02f;
constexpr float kSwingLength = 0.5f;

// The fixture plays both ends. State events the hammer sends loop back through the message manager
// to the hammer itself, while its hits collect in world.events until a test drains them and hands
// them to the server's request handler.
class SledgehammerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        body = world.w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
        world.w.frame();
        const PlayerBase* me = nullptr;
        {
            // Players are made by the server only.
            NetObjManager replication;
            me = players.createPlayer(kAlice);
        }
        ASSERT_NE(me, nullptr);
        tool = std::make_shared<Tool>(9);
        // The owner must be the player that MyPlayer stands for, here kAlice. Otherwise the
        // isLocal() assertion below fails and the presses would not be those of a local player.
        tool->setOwner(static_cast<std::int32_t>(me->getId()));
        SledgehammerTool::Services services;
        services.playSound = [this](const std::string& name) { sounds.push_back(name); };
        services.playEffect = [this](const std::string& name, const btVector3&, const btVector3&) { effects.push_back(name); };
        // Attack clips last 0.5 s and the others, the guard's among them, 0.3 s. The tests choose
        // their frame counts to outlast these lengths.
        services.clipLength = [](const std::string& clip) {
            return clip.find("attack") != std::string::npos ? kSwingLength : 0.3f;
        };
        hammer = std::make_shared<SledgehammerTool>(services);
        hammer->initialize(tool);
        messages.setServerId(1);
        // The receiver stands in for the tool manager. Because it fills states on delivery, that
        // list shows events that made the trip through the wire form and back, not just calls to
        // send.
        messages.registerReceiver(MessageManager::Receiver_ToolManager, [this](BitStream& payload) {
            ToolStateEvent event;
            if (!event.readPayload(payload)) return;
            states.push_back(event.state);
            hammer->onToolStateEvent(event);
        });
        ASSERT_TRUE(hammer->isLocal());
        // These two events are handed over directly, not through the message manager, so states is
        // still empty when a test starts.
        hammer->onToolStateEvent(ToolStateEvent(9, "equip"));
        hammer->onToolStateEvent(ToolStateEvent(9, "idle"));
        const btTransform frame = body->getBodyProxy()->getInterpolatedWorldTransform();
        onBody = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, frame, {0.0f, 0.125f, 0.125f}, {-1, 0, 0});
        // 0.2 of the ray's length lies within the hammer's reach, which ends at a third. The test
        // for hits beyond it uses 0.4.
        onBody.fraction = 0.2f;
    }
    // One frame as the player runs it: input, then the animation step, then the main thread.
    void frame(std::int32_t create, const RaycastResult& ray, std::int32_t attack = 0)
    {
        hammer->onUse(attack, create, ray, kHammerFrame);
        hammer->update(kHammerFrame);
        hammer->synchronizedUpdate(kHammerFrame);
        // Sending has to come before the local delivery. The send step takes up the new records
        // and deliverLocal() then hands them out, so a press is heard within the same call of
        // frame(). The other way round, it would be heard one frame later.
        nettest::RecordingSend toServer;
        messages.sendBroadcasts(toServer);
        messages.deliverLocal();
    }
    const std::string& role() { return hammer->firstPerson().getCurrentRole(); }

    BuildingWorld world;
    PlayerManager players;
    MyPlayer local{kAlice};
    MessageManager messages;
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<Tool> tool;
    std::shared_ptr<SledgehammerTool> hammer;
    std::vector<std::string> states, sounds, effects;
    RaycastResult onBody;
};

TEST_F(SledgehammerTest, ASwingHitsAtItsHitTimeAndTheServerPushesTheBody)
{
    frame(1, onBody);
    EXPECT_EQ(states, std::vector<std::string>{"sledgehammer_attack1"});
    EXPECT_EQ(sounds, std::vector<std::string>{"Sledgehammer - Swing"});
    EXPECT_EQ(role(), "sledgehammer_attack1");
    EXPECT_TRUE(hammer->isBlockingSprint());
    // The press frame above is not counted, so a hit on the seventh frame of the swing gives 6
    // here, or 0.12 s. The tolerance of two and a half frames, 0.05 s, covers that.
    int framesToHit = 0;
    // The button is up from here on, so the swing must run to its hit without being held. The
    // limit of 50 frames, 1 s, ends the loop if no hit comes.
    while (world.events.m_hit.empty() && framesToHit < 50) {
        frame(0, onBody);
        ++framesToHit;
    }
    ASSERT_EQ(world.events.m_hit.size(), 1u);
    // 0.14 s at 0.02 s a frame, the first frame of the swing included.
    EXPECT_NEAR(framesToHit * kHammerFrame, SledgehammerTool::kHitTime, 2.5f * kHammerFrame);
    EXPECT_GT(hammer->hitStop(), 0.0f);
    const HitRecord sent = world.events.m_hit.front();
    EXPECT_EQ(sent.targetType, 4);
    // For a body the target is the shape that was hit, so the id is the shape's and not the
    // body's.
    EXPECT_EQ(sent.targetId, body->getShape(0)->getId());

    // 153: the id byte, then the 64-byte record reversed as a whole: strength first, target last.
    const auto messagesSent = world.drain();
    ASSERT_EQ(messagesSent.size(), 1u);
    const std::vector<std::uint8_t>& wire = messagesSent[0];
    ASSERT_EQ(wire.size(), 65u);
    EXPECT_EQ(wire[0], 153);
    std::vector<std::uint8_t> idTail;
    appendBigEndian(idTail, sent.targetId);
    // The record ends at byte 64, so the target's id fills bytes 61 to 64, the twelve zeros before
    // it bytes 49 to 60, and the kind is byte 48.
    EXPECT_EQ(std::vector<std::uint8_t>(wire.end() - 4, wire.end()), idTail);
    EXPECT_EQ(std::vector<std::uint8_t>(wire.end() - 16, wire.end() - 4), std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(wire[65 - 17], 4) << "the target kind";

    BitStream in(wire.data(), wire.size());
    std::uint8_t id = 0;
    // The id byte has to be read off first, so that readRecord() starts at the record itself.
    ASSERT_TRUE(in.read(id));
    HitRecord read;
    ASSERT_TRUE(readRecord(in, read));
    EXPECT_EQ(read, sent);
    btRigidBody& rigid = *body->getBodyProxy()->getRigidBody();
    // The body is brought to rest first, so any speed measured afterwards comes from the hit. The
    // handler gets the record read from the wire, not the one kept from the sending side.
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    EXPECT_TRUE(world.w.requests->handleHit(read, kAlice));
    EXPECT_GT(rigid.getLinearVelocity().length(), 1e-3f);
}

TEST_F(SledgehammerTest, APressFromAQuarterSecondIntoTheSwingQueuesTheNextOne)
{
    frame(1, onBody);
    // Pressed again early: not queued yet.
    frame(1, onBody);
    EXPECT_FALSE(hammer->isSwingQueued());
    while (hammer->cooldown() >= kSwingLength - SledgehammerTool::kQueueAfter) frame(0, onBody);
    // The loop above has waited until less than 0.25 s of the 0.5 s swing is left. State 2, a
    // button held down, is then enough to queue.
    frame(2, onBody);
    EXPECT_TRUE(hammer->isSwingQueued());
    states.clear();
    // 40 frames are 0.8 s, well past the rest of the swing. The loop stops at the first event,
    // before another could join the list.
    for (int i = 0; i < 40 && states.empty(); ++i) frame(0, onBody);
    EXPECT_EQ(states, std::vector<std::string>{"sledgehammer_attack2"});
    EXPECT_EQ(hammer->attackIndex(), 1);
    // One sound for each swing: the early second press must not have started one of its own.
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(SledgehammerTest, HitsBeyondAThirdOfTheRaySendNothing)
{
    RaycastResult far = onBody;
    far.fraction = 0.4f;
    frame(1, far);
    // 30 frames are 0.6 s, longer than the swing, so its hit time has surely passed when the
    // checks run.
    for (int i = 0; i < 30; ++i) frame(0, far);
    EXPECT_TRUE(world.events.m_hit.empty());
    EXPECT_EQ(hammer->hitStop(), 0.0f);
}

TEST_F(SledgehammerTest, ReleasingTheGuardSendsOneExit)
{
    frame(0, onBody, 1);
    EXPECT_EQ(states, std::vector<std::string>{"guard_into"});
    // The 0.6 s outlast the 0.3 s clip of "guard_into", so the animation has moved on to the idle
    // role while the button stays held.
    for (int i = 0; i < 30; ++i) frame(0, onBody, 2);
    EXPECT_EQ(role(), "guard_idle");
    states.clear();
    frame(0, onBody, 3);
    // Released (3) and up (0) both mean that the guard is no longer held, but only the first of
    // them may send the exit.
    frame(0, onBody, 0);
    EXPECT_EQ(states, std::vector<std::string>{"guard_exit"});
}

TEST_F(SledgehammerTest, HitRecordsByTarget)
{
    RaycastResult onCharacter = onBody;
    onCharacter.type = PhysicsProxyType::Character;
    onCharacter.id = 77;
    RaycastResult onNothing = onBody;
    onNothing.type = PhysicsProxyType::Vision;
    struct Case {
        const char* what;
        RaycastResult ray;
        std::uint8_t kind;
        std::int32_t id;
        float size;
    };
    // A character's record carries the id from the ray. A type with no target of its own falls
    // back to kind 1 with id -1, yet keeps the same mass and push.
    const Case cases[] = {
        {"a character", onCharacter, 6, 77, 2000.0f},
        {"anything else", onNothing, 1, -1, 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitRecord record;
        std::string effect;
        ASSERT_TRUE(SledgehammerTool::makeHitRecord(c.ray, record, effect));
        EXPECT_EQ(record.targetType, c.kind);
        EXPECT_EQ(record.targetId, c.id);
        EXPECT_EQ(record.impactMass, c.size);
        EXPECT_NEAR(record.pushDirection.x, 1.0f, 1e-5f) << "the unit swing direction";
    }
    RaycastResult gone = onBody;
    // The ray still says it hit a body, but no body has this id, so there is no shape to name and
    // no record is made.
    gone.id = 123456;
    HitRecord record;
    std::string effect;
    EXPECT_FALSE(SledgehammerTool::makeHitRecord(gone, record, effect));
}

}  // namespace
