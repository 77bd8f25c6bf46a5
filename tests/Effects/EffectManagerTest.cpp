// The effect manager, its handles and its messages: budgets per set, the hand-over from the
// simulation step to the main thread, stops and destroys that end every part, and effect messages
// written byte for byte and read without trusting their counts or keys; effects bound to a part
// go where it goes and end with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <json/json.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Constants/CameraShake.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "support/JsonText.h"
#include "support/TestSupport.h"

namespace {

// One frame as the session runs it: the simulation step's plays, the synchronisation point, then
// the next pre-render.
struct EffectFrames {
    // Three sets cover the cases the tests need: "Shake" has a budget of two and ends after half a
    // second, "Endless" names neither a budget nor a duration and so shakes until it is ended, and
    // "Nothing" has no parts.
    EffectFrames()
    {
        manager.addEffectSets(testsupport::parseJsonText(R"({
            "Shake": {"maxInstances": 2, "parameterList": {"shakeStrength": 1, "shakeRadius": 10},
                      "effectList": [{"type": "cameraShake", "duration": 0.5}]},
            "Endless": {"parameterList": {"shakeStrength": 1, "shakeRadius": 10},
                        "effectList": [{"type": "cameraShake"}]},
            "Nothing": {"effectList": []}
        })"));
        // The callback is the tests' only view of a running shake: each call adds one entry, so
        // the vector's size counts shakes and its back is the latest one. It captures this, so the
        // object must stay where it was built.
        g_cameraShakeCallback = [this](const Vec3f& position, float strength, float radius) {
            shakes.push_back({position, strength, radius});
        };
    }
    // The callback is global and points into this object. The destructor's body runs before the
    // members go, so nothing can reach the shakes vector after it is freed, and the next test
    // starts with the default callback.
    ~EffectFrames() { resetCameraShakeCallback(); }

    // The order matters: synchronising first hands over the plays made since the last frame, so
    // the pre-render that follows already updates them. At the default step, a half-second shake
    // needs about five calls to run out.
    void frame(float dt = 0.1f)
    {
        manager.synchronize();
        manager.preRender(dt);
    }

    struct Shake {
        Vec3f position;
        float strength, radius;
    };
    // Declared before the manager, and so destroyed after it: the console still records while the
    // manager is torn down.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    EffectManager manager;
    std::vector<Shake> shakes;
};

// A part's controller with nothing to do but carry effects.
class EffectHost : public ControllerBase {
public:
    // The id is what ties an effect to this controller: createEffectOnHost takes the same number.
    explicit EffectHost(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
};

// Copies the used bytes, so the result does not depend on the stream's lifetime. Braces around two
// pointers pick the vector's range constructor, as a pointer cannot become a byte.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// Builds the expected wire form without the stream's own writer. Shifting from 24 down to 0 puts
// the highest byte first on any host: 2.0f has the bits 0x40000000 and gives 40 00 00 00.
std::vector<std::uint8_t> bigEndianFloats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> out;
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(bits >> shift));
    }
    return out;
}

}  // namespace

TEST(EffectManager, UndefinedSetsAreRefusedWithoutGrowingTheBudgetTable)
{
    EffectFrames f;
    EXPECT_EQ(f.manager.playEffect("Nowhere", {}, {}, {}), nullptr);
    // No value is different from a value of zero: zero would mean a known set whose budget is used
    // up.
    EXPECT_FALSE(f.manager.remainingInstances(hashName64("Nowhere")).has_value());
    EXPECT_TRUE(f.manager.hasEffectSet("Shake"));
    EXPECT_FALSE(f.manager.hasEffectSet("shake")) << "set names are case-sensitive";
    // "Endless" states no maxInstances, so this is the default budget, untouched by the refused
    // play.
    EXPECT_EQ(f.manager.remainingInstances(hashName64("Endless")), 16384u);
}

TEST(EffectManager, BudgetHoldsAndReturnsAsInstancesRetire)
{
    EffectFrames f;
    ASSERT_NE(f.manager.playEffect("Shake", {1, 2, 3}, {}, {}), nullptr);
    ASSERT_NE(f.manager.playEffect("Shake", {}, {}, {}), nullptr);
    // No frame has run yet, so the budget must be taken by the play itself and not at the
    // hand-over.
    EXPECT_EQ(f.manager.playEffect("Shake", {}, {}, {}), nullptr) << "a third play while two run";
    f.frame();
    EXPECT_EQ(f.manager.activeInstanceCount(), 2u);
    ASSERT_EQ(f.shakes.size(), 2u);
    // The test leaves the order in which the two instances update open, so either shake may be the
    // one placed at 1, 2, 3.
    const bool placed = f.shakes[0].position == Vec3f{1, 2, 3} || f.shakes[1].position == Vec3f{1, 2, 3};
    EXPECT_TRUE(placed);
    EXPECT_FLOAT_EQ(f.shakes.front().radius, 10.0f);
    // With the frame above this makes six steps of 0.1, or 0.6 seconds against a duration of 0.5.
    for (int i = 0; i < 5; ++i) f.frame();
    EXPECT_EQ(f.manager.activeInstanceCount(), 0u) << "the shakes outlived their half second";
    EXPECT_EQ(f.manager.remainingInstances(hashName64("Shake")), 2u);
    EXPECT_NE(f.manager.playEffect("Shake", {}, {}, {}), nullptr);
    EXPECT_TRUE(f.console.asserts.empty());
}

TEST(EffectManager, APlayUpdatesInTheFrameAfterItsStep)
{
    EffectFrames f;
    // The synchronisation comes before the play here, so the play is still waiting when the
    // pre-render below runs and no shake may be seen. The full frame afterwards hands it over and
    // yields exactly one.
    f.manager.synchronize();
    f.manager.playEffect("Shake", {}, {}, {});  // the simulation step of frame N
    f.manager.preRender(0.1f);                  // frame N's pre-render overlaps the next step
    EXPECT_TRUE(f.shakes.empty());
    f.frame();
    EXPECT_EQ(f.shakes.size(), 1u);
}

TEST(EffectManager, StopAndDestroyEndUnlimitedShakesAndReturnTheBudget)
{
    // Each pass builds its own EffectFrames, so the second starts with a full budget and an empty
    // handle table.
    for (const bool destroy : {false, true}) {
        EffectFrames f;
        std::shared_ptr<Effect> effect = f.manager.createEffect("Endless");
        effect->start();
        // A second start does not replace the first: one handle now has two instances running, and
        // the single stop or destroy below must end both.
        effect->start();
        EXPECT_TRUE(effect->isPlaying());
        f.frame();
        f.frame();
        EXPECT_EQ(f.manager.activeInstanceCount(), 2u);
        destroy ? effect->destroy() : effect->stop();
        EXPECT_FALSE(effect->isPlaying()) << "not playing as soon as it is told";
        // Both calls take effect in two stages. The handle stops reporting itself as playing at
        // once, but it stays in the table and its instances go on counting until a frame has run.
        EXPECT_EQ(f.manager.getEffect(effect->getId()), effect);
        f.frame();
        EXPECT_EQ(f.manager.activeInstanceCount(), 0u) << (destroy ? "destroy" : "stop");
        EXPECT_EQ(f.manager.remainingInstances(hashName64("Endless")), 16384u);
        EXPECT_EQ(f.manager.getEffect(effect->getId()) == nullptr, destroy)
            << "a destroyed handle leaves the table at the pre-render after the synchronisation point";
        // This separates the two calls: a stopped handle can be started again, a destroyed one
        // ignores the start even though the test still holds a pointer to it.
        effect->start();
        EXPECT_EQ(effect->isPlaying(), !destroy) << "a destroyed handle starts nothing";
    }
}

TEST(EffectManager, HandleParametersAndTransforms)
{
    EffectFrames f;
    std::shared_ptr<Effect> effect = f.manager.createEffect("Endless");
    // The set's default strength is 1, so a 4 in the recorded shake can only come from the handle.
    effect->setParameter("shakeStrength", makeNumberValue(4.0f));
    effect->setPosition({5, 0, 0});
    effect->start();
    f.frame();
    ASSERT_FALSE(f.shakes.empty());
    EXPECT_FLOAT_EQ(f.shakes.back().strength, 4.0f) << "set before the start";
    EXPECT_EQ(f.shakes.back().position, (Vec3f{5, 0, 0}));
    effect->setParameter("shakeStrength", makeNumberValue(7.0f));
    effect->setPosition({6, 0, 0});
    // A pre-render without a synchronisation before it must go on with the old strength of 4. The
    // full frame below then brings the new strength and position in together.
    f.manager.preRender(0.1f);
    EXPECT_FLOAT_EQ(f.shakes.back().strength, 4.0f) << "changes wait for the synchronisation point";
    f.frame();
    EXPECT_FLOAT_EQ(f.shakes.back().strength, 7.0f);
    EXPECT_EQ(f.shakes.back().position, (Vec3f{6, 0, 0}));

    std::shared_ptr<Effect> bound = f.manager.createEffectOnHost("Endless", 77);
    bound->setPosition({9, 9, 9});
    bound->setOffsetPosition({0, 0, 2});
    bound->start();
    const std::size_t before = f.shakes.size();
    f.frame();
    ASSERT_GT(f.shakes.size(), before);
    EXPECT_NE(f.shakes.back().position, (Vec3f{9, 9, 9})) << "a bound handle ignores positions";
    // Ids grow in the order the handles were made.
    EXPECT_LT(effect->getId(), bound->getId());
}

TEST(EffectManager, BoundEffectsFollowTheirPartAndEndWithIt)
{
    EffectFrames f;
    registrytest::ServerSession session(false);
    auto body = session.registry->createDynamicBody(registrytest::at(1, 2, 3), 0);
    auto part = session.part({0, 0, 0}, {1, 1, 1});
    session.registry->attachShapeToBody(part, body, true);
    auto host = std::make_shared<EffectHost>(77);
    host->setSelf(host);
    part->setController(host);
    session.registry->addController(host);
    // Reads the part's matrix anew at each call, so the same expression gives the expected place
    // before and after the body moves.
    const auto originOf = [&] {
        const btVector3 origin = host->getWorldMatrix().getOrigin();
        return Vec3f{origin.x(), origin.y(), origin.z()};
    };

    std::shared_ptr<Effect> bound = f.manager.createEffectOnHost("Endless", 77);
    bound->start();
    f.frame();
    ASSERT_FALSE(f.shakes.empty());
    EXPECT_EQ(f.shakes.back().position, originOf());
    // Only the body is moved and the handle is told nothing, so the new place must be picked up
    // from the part during the frame.
    body->setTransform(registrytest::at(-4, 0, 8));
    f.frame();
    EXPECT_EQ(f.shakes.back().position, originOf()) << "the shake moved with its part";

    // The part goes: the handle is destroyed at the next synchronisation, its shake ends and its
    // budget returns.
    session.registry->removeController(host);
    // The test keeps its own pointer to the host, so the object is still alive. The effect ends
    // because the controller has been taken off the registry and the part, not because its memory
    // went.
    part->setController(nullptr);
    f.frame();
    f.frame();
    EXPECT_FALSE(bound->isPlaying());
    EXPECT_EQ(f.manager.activeInstanceCount(), 0u);
    // The later start is judged by this count: one more call of the callback would raise it.
    const std::size_t shaken = f.shakes.size();
    bound->start();
    f.frame();
    EXPECT_EQ(f.shakes.size(), shaken) << "a handle whose part is gone starts nothing";
}

TEST(EffectManager, MessagesAreWrittenFieldByField)
{
    BitStream stream;
    EffectManager::writeEffectMessage(stream, 0x0102030405060708ull, {{0xAAull, makeNumberValue(2.0f)}}, {1, 2, 3},
                                      glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Eight bytes of set key, four of entry count, then the entry: eight bytes of parameter key,
    // and a tag byte of 3 before the number.
    std::vector<std::uint8_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xAA, 3};
    for (std::uint8_t byte : bigEndianFloats({2.0f})) expected.push_back(byte);
    // Ten floats close the message. The position 1, 2, 3 is written last component first, and the
    // 1 of the identity rotation stands fourth among the seven floats after it.
    for (std::uint8_t byte : bigEndianFloats({3, 2, 1, 0, 0, 0, 1, 0, 0, 0})) expected.push_back(byte);
    EXPECT_EQ(bytesOf(stream), expected);
}

// The full round trip: the position is reversed on the wire, so getting 4, 5, 6 back shows that
// the reader undoes it. Strength is not in the message and has to come from the set.
TEST(EffectManager, ReceivedMessagesPlayWithTheirParameters)
{
    EffectFrames f;
    BitStream stream;
    EffectManager::writeEffectMessage(stream, hashName64("Endless"), {{hashName64("shakeRadius"), makeNumberValue(3.0f)}},
                                      {4, 5, 6}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    f.manager.onEffectMessage(stream);
    f.frame();
    ASSERT_EQ(f.shakes.size(), 1u);
    EXPECT_EQ(f.shakes[0].position, (Vec3f{4, 5, 6}));
    EXPECT_FLOAT_EQ(f.shakes[0].radius, 3.0f);
    EXPECT_FLOAT_EQ(f.shakes[0].strength, 1.0f) << "the set's default";
}

TEST(EffectManager, HostileMessagesCostNoMoreThanTheirPayload)
{
    EffectFrames f;
    // A count of four billion in a message that holds nothing more: reading as many entries as
    // it states would hang here, until the test program's time limit ends it.
    BitStream huge;
    huge.write(hashName64("Endless"));
    huge.write(std::uint32_t(0xFFFFFFFFu));
    // The message is cut short but names a known set, so it still starts an instance, which the
    // count near the end of the test includes.
    f.manager.onEffectMessage(huge);

    // A text value longer than the 14 bytes a value holds is skipped; the next entry still reads.
    BitStream text;
    text.write(hashName64("Endless"));
    text.write(std::uint32_t(2));
    text.write(std::uint64_t(1));
    text.write(std::uint8_t(8));
    // The length byte says 40 and 40 bytes follow. The reader has to step over all of them
    // although it drops the value, or the next key would be read from the middle of the text.
    text.write(std::uint8_t(40));
    for (int i = 0; i < 40; ++i) text.write(std::uint8_t('x'));
    text.write(hashName64("shakeRadius"));
    writeTaggedValue(makeNumberValue(9.0f), text);
    // The same ten closing floats that writeEffectMessage produces, here for the origin and no
    // rotation.
    const float place[10] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    text.writeCompound(place, 10);
    f.manager.onEffectMessage(text);

    // Unknown set keys play nothing and leave no budget entries behind.
    for (std::uint64_t key = 1; key < 1000; ++key) {
        BitStream unknown;
        EffectManager::writeEffectMessage(unknown, key * 7919, {}, {}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        f.manager.onEffectMessage(unknown);
    }
    // Checked in a second loop, after all 999 messages, so that an entry added late for an earlier
    // key would show too.
    for (std::uint64_t key = 1; key < 1000; ++key)
        EXPECT_FALSE(f.manager.remainingInstances(key * 7919).has_value());

    f.frame();
    // The two are the cut-short message and the one with the long text. None of the unknown keys
    // may add to them.
    ASSERT_EQ(f.manager.activeInstanceCount(), 2u);
    bool sawRadius = false;
    // Collected over all shakes, because the other instance keeps the set's radius of 10 and may
    // come first.
    for (const auto& shake : f.shakes) sawRadius |= shake.radius == 9.0f;
    EXPECT_TRUE(sawRadius) << "the entry after the overlong text";
}

TEST(EffectManager, RedefiningASetKeepsRunningInstancesOnTheBudget)
{
    EffectFrames f;
    f.manager.playEffect("Shake", {}, {}, {});
    f.manager.playEffect("Shake", {}, {}, {});
    f.frame();
    // Redefined while both instances run. If they were forgotten, the budget would read 3 now and
    // climb to 5 as they retire.
    f.manager.addEffectSets(testsupport::parseJsonText(R"({"Shake": {"maxInstances": 3, "effectList": [{"type": "cameraShake", "duration": 0.5}]}})"));
    EXPECT_EQ(f.manager.remainingInstances(hashName64("Shake")), 1u) << "two of the new three still run";
    // With the frame above this is 0.9 seconds, well past the half second, so both have given
    // their place back: 1 + 2 = 3.
    for (int i = 0; i < 8; ++i) f.frame();
    EXPECT_EQ(f.manager.remainingInstances(hashName64("Shake")), 3u) << "never above the new limit";
}
