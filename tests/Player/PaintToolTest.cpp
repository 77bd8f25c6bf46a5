// The paint tool against a real session: clicks paint parts and joints at once, drags paint block
// rectangles on release, erasing sends colour 0, and what the tool queues reaches the server's
// handlers through the wire form. Also the colour fade, the smoke counts and the colour picker.
#include "Building/BuildingTestSupport.h"
#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Tools/PaintTool.h"
#include "game/Tools/PaintToolColorPicker.h"

namespace {

using namespace buildingtest;

constexpr float kPaintFrame = 0.01f;
constexpr std::uint32_t kRed = 0xFF0000FFu;

// Paint and tool states leave by separate paths. Paint records queue in world.events until
// deliverPaint drains them to the server's handlers, while state events go through messages and
// are collected by heardStates. A test can therefore look at the queued record first and at its
// effect on the body afterwards.
class PaintToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three blocks in a row along x, with a one-cell part on top of the first. The body is
        // deliberately shorter than the longest drag, so clipping can be seen.
        body = world.w.s.staticBody(registrytest::at(0, 0, 0), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        part = world.w.s.part({0, 0, 1}, {1, 1, 1});
        world.w.s.registry->attachShapeToBody(part, body, true);
        world.w.frame();
        messages.setServerId(1);
        // Stands in for the tool manager: it keeps the state name of each event that parses and
        // ignores a payload that does not.
        messages.registerReceiver(MessageManager::Receiver_ToolManager, [this](BitStream& payload) {
            ToolStateEvent event;
            if (event.readPayload(payload)) states.push_back(event.state);
        });
        tool = std::make_shared<Tool>(7);
        // networkData() casts to this type without a check, so the tool must hold exactly this
        // kind of data before a test uses it.
        tool->setNetworkData(std::make_unique<PaintToolNetworkData>());
        PaintTool::Services services;
        services.playSound = [this](const std::string& name) { sounds.push_back(name); };
        services.playEffect = [this](const std::string& name, const btVector3&, std::uint32_t colour) {
            effects.push_back(name);
            smokeColours.push_back(colour);
        };
        // The tool gets a pointer to the fixture's own picker, so tests can press items on the
        // same object that the tool opens and closes.
        services.picker = [this] { return &picker; };
        paint = std::make_shared<PaintTool>(services);
        paint->initialize(tool);
        paint->onEquip();
        // Both hits point up at a top face above the first cell: z 0.25 is the top of the block, z
        // 0.5 the top of the part. They are built last because they need the body's id and the
        // part's index after it was attached.
        onBlock = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, btTransform::getIdentity(),
                                     {0.1f, 0.1f, 0.25f}, {0, 0, 1});
        onPart = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), part->getCurrentIdx(),
                                    btTransform::getIdentity(), {0.1f, 0.1f, 0.5f}, {0, 0, 1});
    }
    // One frame of input followed by synchronize. The tests pass 0 for no input, 1 for the press,
    // 2 while held and 3 for the release; attack is the erasing input and uses the same numbers.
    void use(std::int32_t create, const RaycastResult& ray, std::int32_t attack = 0)
    {
        paint->onUse(attack, create, ray, kPaintFrame);
        paint->synchronize();
    }
    std::vector<std::string> heardStates()
    {
        // A peer hears its own events in the delivery after the one that sent them.
        nettest::RecordingSend toServer;
        messages.sendBroadcasts(toServer);
        messages.deliverLocal();
        // Hands over the collected states and leaves the list empty, so each call reports only
        // what arrived since the previous one. Some tests call it just to discard earlier events.
        return std::exchange(states, {});
    }
    PaintToolNetworkData& networkData() const { return static_cast<PaintToolNetworkData&>(*tool->getNetworkData()); }

    // The queued paint records through the wire to the server; how many it accepted.
    int deliverPaint()
    {
        int accepted = 0;
        // Draining empties the queue, so records seen after this call were made after it. The
        // first byte selects the handler, and messages with other ids are passed over without
        // being counted.
        for (const std::vector<std::uint8_t>& message : world.drain()) {
            BitStream in(message.data(), message.size());
            std::uint8_t id = 0;
            EXPECT_TRUE(in.read(id));
            if (id == ID_C_PAINT_SHAPE) {
                PaintRecord record;
                EXPECT_TRUE(readRecord(in, record));
                accepted += world.w.requests->handlePaintShape(record, kAlice) ? 1 : 0;
            } else if (id == ID_C_PAINT_JOINT) {
                JointPaintRecord record;
                EXPECT_TRUE(readRecord(in, record));
                accepted += world.w.requests->handlePaintJoint(record, kAlice) ? 1 : 0;
            }
        }
        // Steps the world once after the handlers ran, so callers look at colours only after that
        // frame.
        world.w.frame();
        return accepted;
    }
    std::vector<std::uint32_t> blockColours() const
    {
        std::vector<std::uint32_t> colours;
        for (const auto& shape : body->getShapes())
            if (shape->isBlock()) colours.push_back(shape->getShape()->getColor());
        return colours;
    }

    // Declared first and therefore destroyed last, after the body, part and tool pointers below
    // have let go.
    BuildingWorld world;
    MessageManager messages;
    std::shared_ptr<StaticBody> body;
    std::shared_ptr<ChildShape> part;
    std::shared_ptr<Tool> tool;
    std::shared_ptr<PaintTool> paint;
    ColorPickerGui picker;
    std::vector<std::string> states, sounds, effects;
    std::vector<std::uint32_t> smokeColours;
    RaycastResult onBlock, onPart;
};

TEST_F(PaintToolTest, AClickOnAPartPaintsItAtOnceWithSmokeAndTheServerTakesIt)
{
    networkData().setColor(kRed);
    use(1, onPart);
    ASSERT_EQ(world.events.m_paint.size(), 1u);
    const PaintRecord& sent = world.events.m_paint.front();
    EXPECT_EQ(sent.bodyId, body->getId());
    EXPECT_EQ(sent.childShapeId, part->getId());
    // A part is addressed by its child shape id with kind 4, and its region stays at the default
    // zeros because there is no rectangle of cells to send.
    EXPECT_EQ(sent.targetType, 4);
    EXPECT_EQ(sent.regionMin, GridVec3{});
    EXPECT_EQ(sent.regionMax, GridVec3{});
    EXPECT_EQ(sent.color, kRed);
    // One cell: 2 x 2 x 2 puffs in the colour.
    EXPECT_EQ(effects, std::vector<std::string>(8, "paint_smoke"));
    EXPECT_EQ(smokeColours, std::vector<std::uint32_t>(8, kRed));
    EXPECT_EQ(heardStates(), std::vector<std::string>{"paint"});
    EXPECT_EQ(deliverPaint(), 1);
    EXPECT_EQ(part->getShape()->getColor(), kRed);
}

TEST_F(PaintToolTest, ABlockWaitsForTheReleaseAndTheDragStopsAtSixteenCells)
{
    networkData().setColor(kRed);
    // The press on a block only starts a selection: the tool reports "idle_select" and nothing is
    // queued until the release.
    use(1, onBlock);
    EXPECT_TRUE(world.events.m_paint.empty());
    EXPECT_EQ(heardStates(), std::vector<std::string>{"idle_select"});
    const btVector3 eye(0.1f, 0.1f, 2.0f);
    // The target is 20 cells further along x, which would span 21 cells. The selection stops at
    // 16, and repeating the same held frame five times does not push it past that.
    const RaycastResult dragged = BuildingWorld::dragTo(onBlock, eye, {0.1f + 20 * 0.25f, 0.1f, 0.25f});
    for (int i = 0; i < 5; ++i) use(2, dragged);
    EXPECT_EQ(paint->paintSelection().size(), Vec3i(16, 1, 1));
    EXPECT_TRUE(world.events.m_paint.empty());
    use(3, dragged);
    ASSERT_EQ(world.events.m_paint.size(), 1u);
    // Clipped to the body's three cells.
    const PaintRecord sent = world.events.m_paint.front();
    // Blocks are addressed by region instead of by shape, so the child shape id is 0. The second
    // corner is exclusive: cells 0 to 2 along x give 3.
    EXPECT_EQ(sent.childShapeId, 0);
    EXPECT_EQ(sent.regionMin, (GridVec3{0, 0, 0}));
    EXPECT_EQ(sent.regionMax, (GridVec3{3, 1, 1}));
    EXPECT_EQ(paint->paintSelection().bodyId, -1);
    EXPECT_EQ(heardStates(), std::vector<std::string>{"paint"});
    // Three cells along x: 2 puffs (3 / 2 + 1) on each axis.
    EXPECT_EQ(effects.size(), 8u);
    EXPECT_EQ(deliverPaint(), 1);
}

TEST_F(PaintToolTest, ErasingSendsColourZeroWithoutSmokeAndRestoresTheDatabaseColour)
{
    networkData().setColor(kRed);
    use(1, onPart);
    ASSERT_EQ(deliverPaint(), 1);
    effects.clear();
    // No create input and a fresh attack press. The delivery above emptied the queue, so the
    // single record checked next is the erasing one.
    use(0, onPart, 1);
    ASSERT_EQ(world.events.m_paint.size(), 1u);
    EXPECT_EQ(world.events.m_paint.front().color, 0u);
    EXPECT_TRUE(effects.empty());
    EXPECT_EQ(deliverPaint(), 1);
    // Only the change away from red is checked here, not the exact colour that the database
    // supplies.
    EXPECT_NE(part->getShape()->getColor(), kRed);
}

TEST_F(PaintToolTest, BothInputsTogetherCancelBothSelections)
{
    use(1, onBlock);
    ASSERT_EQ(paint->paintSelection().active, 1u);
    // The create input is still held from the frame before when attack is pressed. Both selections
    // must be dropped, so the later release finds nothing to paint.
    use(2, onBlock, 1);
    EXPECT_EQ(paint->paintSelection().bodyId, -1);
    EXPECT_EQ(paint->eraseSelection().bodyId, -1);
    use(3, onBlock);
    EXPECT_TRUE(world.events.m_paint.empty());
}

TEST_F(PaintToolTest, AJointOfLengthZeroStillGetsEightPuffsAndTheWireFormHolds)
{
    auto joint = world.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
    // The same cell, (1, 0, 1), is passed when the joint is attached and when the shape registers
    // it; the two calls describe one connection from both sides.
    joint->setAttachmentA({1, 0, 1}, {0, 0, 1}, {1, 0, 0}, body->getShape(0));
    body->getShape(0)->addJoint({1, 0, 1}, joint);
    networkData().setColor(kRed);
    // Starts from a valid hit and changes only the type and id, so the tool has to choose the
    // joint path by the hit's type.
    RaycastResult onJoint = onPart;
    onJoint.type = PhysicsProxyType::Joint;
    onJoint.id = joint->getId();
    use(1, onJoint);
    ASSERT_EQ(world.events.m_paintJoint.size(), 1u);
    EXPECT_EQ(effects.size(), 8u);
    // A frame without input ends the first click, so the next 1 is a new press on the part.
    use(0, onJoint);
    use(1, onPart);

    // 149: id byte, then the 8-byte record reversed: colour, joint id (big-endian).
    std::vector<std::uint8_t> jointPaint = {149};
    appendBigEndian(jointPaint, static_cast<std::int32_t>(kRed));
    appendBigEndian(jointPaint, joint->getId());
    // 148: colour, box second corner and minimum (z, y, x), padding and kind, child shape, body.
    std::vector<std::uint8_t> shapePaint = {148};
    appendBigEndian(shapePaint, static_cast<std::int32_t>(kRed));
    // Six 32-bit zeros are the two corners of the box, which a part leaves at zero. With the id
    // byte, colour, kind and two ids the message comes to 41 bytes.
    for (int i = 0; i < 6; ++i) appendBigEndian(shapePaint, 0);
    shapePaint.insert(shapePaint.end(), {0, 0, 0, 4});
    appendBigEndian(shapePaint, part->getId());
    appendBigEndian(shapePaint, body->getId());
    const auto sent = world.drain();
    ASSERT_EQ(sent.size(), 2u);
    // The part's message comes first although the joint was clicked first, so the order of
    // draining is not the order of the clicks.
    EXPECT_EQ(sent[0], shapePaint);
    EXPECT_EQ(sent[1], jointPaint);
}

TEST_F(PaintToolTest, TheToggleOpensThePickerAndClosingItAnnouncesOnePick)
{
    paint->onToggle(false);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(heardStates(), std::vector<std::string>{"open"});
    EXPECT_EQ(sounds, std::vector<std::string>{"PaintTool - Open"});
    // Press and release on the same item make a pick: it stores the colour, marks the network data
    // dirty and closes the picker.
    picker.onItemPressed(8);
    picker.onItemReleased(8);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(networkData().getColor(), ColorPickerGui::kPalette[8]);
    EXPECT_TRUE(networkData().isDirty());
    EXPECT_EQ(heardStates(), std::vector<std::string>{"pick"});
    EXPECT_EQ(sounds.back(), "PaintTool - ColorPick");

    // Open again and close by the toggle: one "pick", the close sound, no colour change.
    sounds.clear();
    paint->onToggle(false);
    EXPECT_EQ(picker.selectedIndex(), 8u);
    // Throws away the "open" event, so the check after closing sees "pick" alone.
    heardStates();
    paint->onToggle(false);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(heardStates(), std::vector<std::string>{"pick"});
    EXPECT_EQ(sounds, (std::vector<std::string>{"PaintTool - Open", "PaintTool - Close"}));

    // Held input: the toggle does nothing but reports the input as taken.
    use(1, onBlock);
    // Discards the state sent by the press itself; the final check is about what the refused
    // toggle sends.
    heardStates();
    EXPECT_TRUE(paint->onToggle(false));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(heardStates().empty());
}

TEST(PaintToolColour, TheModelHoldsTheOldColourThenBlendsOverAFewTenths)
{
    constexpr std::uint32_t kFrom = 0xFF000000u, kTo = 0xFFFFFFFFu;
    struct Case {
        float time;
        std::uint32_t expected;
    };
    // The old colour must still hold at 0.3 s and the new one must be complete by 0.75 s and stay
    // so. The blend between those times is not pinned down.
    const Case cases[] = {{0.0f, kFrom}, {0.3f, kFrom}, {0.75f, kTo}, {5.0f, kTo}};
    for (const Case& c : cases)
        EXPECT_EQ(PaintTool::blendColour(kFrom, kTo, c.time), c.expected) << "at " << c.time << " s";
}

TEST(PaintToolColour, SmokeCountsFollowTheExtent)
{
    EXPECT_EQ(PaintTool::smokeCounts({0, 0, 0}, {1, 1, 1}), Vec3i(2, 2, 2));
    // Each axis gets half its extent plus one, with a minimum of 2: 16 gives 9, 4 gives 3, and 0
    // is raised to 2. A one-cell extent would give 1 in whole numbers, so the minimum is also what
    // yields the eight puffs for a single cell.
    EXPECT_EQ(PaintTool::smokeCounts({0, 0, 0}, {16, 4, 0}), Vec3i(9, 3, 2));
}

TEST(PaintColourPicker, PaletteSelectionAndReleaseRules)
{
    ColorPickerGui picker;
    EXPECT_EQ(ColorPickerGui::kPalette.front(), PaintTool::kDefaultColour);
    EXPECT_EQ(ColorPickerGui::kPalette[19], 0xFF007FDFu);
    EXPECT_EQ(ColorPickerGui::kPalette.back(), 0xFF002847u);
    picker.selectColour(0xFF6767F0u);
    EXPECT_EQ(picker.selectedIndex(), 8u);
    picker.selectColour(0x12345678u);
    EXPECT_EQ(picker.selectedIndex(), 8u) << "a colour outside the palette keeps the selection";
    int picks = 0;
    picker.setPickCallback([&] { ++picks; });
    picker.show();
    picker.onItemPressed(3);
    // Released on a different item than it was pressed on, so nothing is picked: the picker stays
    // open, the selection stays at 8 and the callback is silent.
    picker.onItemReleased(4);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.selectedIndex(), 8u);
    EXPECT_EQ(picks, 0);
    // The button closes the picker and still fires the callback once, without changing the
    // selected colour.
    picker.onButtonClicked();
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(ColorPickerGui::itemSize(1.0f), 90);
    // 90 * 0.75 is 67.5, and the size is cut down to 67 instead of rounded up.
    EXPECT_EQ(ColorPickerGui::itemSize(0.75f), 67);
}

}  // namespace
