// Joint records and the arithmetic the kinds share with no physics behind them: the update state
// bytes, axis nibbles, frames, footprints, and the motor, spring and piston formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

namespace {

// Copies just the bytes written so far, through a const reference, so the same stream can still be
// read from its start afterwards.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

template <typename Kind>
std::shared_ptr<Kind> make(std::int32_t id)
{
    auto joint = std::make_shared<Kind>(id);
    // A constructor cannot see the shared pointer that will own the object, so the joint is handed
    // its own pointer right after it is made.
    joint->setSelf(joint);
    return joint;
}

}  // namespace

TEST(JointRecord, UnattachedUpdateStateBytesAndReadBack)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto joint = make<RotationalJoint>(7);
    BitStream stream;
    joint->writeUpdateState(stream, false, false);
    // With nothing attached, both shape ids go out as -1 (8 bytes of FF) and both positions as
    // zeros (24 bytes). Then come two axis bytes of 0x44, the code for zero vectors, and a white
    // colour: 38 bytes in all.
    std::vector<std::uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), 24, 0x00);
    expected.insert(expected.end(), {0x44, 0x44, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(bytesOf(stream), expected);

    // A bearing's record is read into a spring on purpose: the kinds share this layout. The -1 ids
    // come back as null shapes, and a successful read raises the revision from 0 to 1.
    auto copy = make<SpringJoint>(7);
    copy->readUpdateState(stream, false);
    EXPECT_EQ(copy->getRevision(), 1);
    EXPECT_EQ(copy->getChildShapeA(), nullptr);
    EXPECT_EQ(copy->getChildShapeB(), nullptr);
    EXPECT_EQ(copy->getColor(), 0xFFFFFFFFu);
}

// For these axes a nibble is 4 + x + 2y + 3z, with side B in the high one. Side A (0, 0, -1) gives
// 1 and side B (0, 0, 1) gives 7, so 0x71; the offset of 4 keeps negative axes within a nibble.
TEST(JointRecord, AxisBytesCarrySideAInTheLowNibble)
{
    struct Case {
        Vec3i a, b;
        std::uint8_t packed;
    };
    const std::vector<Case> cases = {
        {{0, 0, -1}, {0, 0, 1}, 0x71},
        {{1, 0, 0}, {0, -1, 0}, 0x25},
        {{0, 0, 0}, {0, 0, 0}, 0x44},
        {{0, 1, 0}, {-1, 0, 0}, 0x36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packJointAxes(c.a, c.b), c.packed);
        // No axis has a component of 9, so a vector that unpacking left alone can be told from one
        // it wrote.
        Vec3i a{9, 9, 9}, b{9, 9, 9};
        unpackJointAxes(c.packed, a, b);
        if (c.packed != 0x44) {
            EXPECT_EQ(a, c.a);
            EXPECT_EQ(b, c.b);
        } else {
            // Code 0 leaves the vectors as they were.
            EXPECT_EQ(a, Vec3i(9, 9, 9));
        }
    }
}

TEST(JointRecord, PositionsAndAxesSurviveTheUpdateState)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto joint = make<PistonJoint>(3);
    joint->setAttachmentA({1, -2, 3}, {0, 0, -1}, {1, 0, 0}, nullptr);
    joint->setAttachmentB({-4, 5, 6}, {0, 1, 0}, {0, 0, 1}, nullptr);
    BitStream stream;
    joint->writeUpdateState(stream, true, false);
    // An assertion, because the iterators and indexes below would run past the end of a shorter
    // record.
    ASSERT_EQ(stream.getNumberOfBytesUsed(), 38u);
    // Positions go out z, y, x, each big-endian; then the z-axis byte and the x-axis byte.
    const std::vector<std::uint8_t> bytes = bytesOf(stream);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 1}));
    // The z axes: side A (0, 0, -1) is 1 and side B (0, 1, 0) is 6. The next byte holds the x
    // axes, 5 for (1, 0, 0) and 7 for (0, 0, 1). Swapping the two bytes or the two sides would
    // change these values.
    EXPECT_EQ(bytes[32], 0x61);
    EXPECT_EQ(bytes[33], 0x75);

    auto copy = make<PistonJoint>(3);
    copy->readUpdateState(stream, true);
    EXPECT_EQ(copy->getPositionA(), Vec3i(1, -2, 3));
    EXPECT_EQ(copy->getPositionB(), Vec3i(-4, 5, 6));
    EXPECT_EQ(copy->getZAxisA(), Vec3i(0, 0, -1));
    EXPECT_EQ(copy->getXAxisA(), Vec3i(1, 0, 0));
    EXPECT_EQ(copy->getZAxisB(), Vec3i(0, 1, 0));
    EXPECT_EQ(copy->getXAxisB(), Vec3i(0, 0, 1));
}

TEST(JointRecord, ShortUpdateRecordChangesNothing)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto joint = make<SpringJoint>(3);
    joint->setAttachmentA({1, 2, 3}, {0, 0, 1}, {1, 0, 0}, nullptr);
    BitStream full;
    // The record comes from an unattached joint, so its positions are zeros. Cut to 20 of its 38
    // bytes it still holds all of position A; a reader that stored fields as it went would turn
    // (1, 2, 3) into zeros before noticing the end.
    make<SpringJoint>(4)->writeUpdateState(full, false, false);
    BitStream cut(full.getData(), 20);
    joint->readUpdateState(cut, false);
    EXPECT_EQ(joint->getPositionA(), Vec3i(1, 2, 3));
    EXPECT_EQ(joint->getRevision(), 0);
}

TEST(JointRecord, UnknownShapeUuidThrowsWithItsText)
{
    auto joint = make<RotationalJoint>(1);
    BitStream stream;
    const Uuid uuid = uuidFromString("12345678-9abc-4def-8123-456789abcdef");
    stream.write(uuid);
    try {
        joint->readCreationData(stream, true);
        FAIL() << "no exception";
    } catch (const InvalidShapeException& e) {
        EXPECT_NE(std::string(e.what()).find("Shape ID: 12345678-9abc-4def-8123-456789abcdef"), std::string::npos);
    }
    // A stream too short to hold a uuid ends in the same exception type as an unknown uuid, so a
    // caller needs one handler for both.
    BitStream empty;
    EXPECT_THROW(joint->readCreationData(empty, false), InvalidShapeException);
    joint->setAttachmentA({}, {}, {}, nullptr);
}

// The middle column is z cross x, which keeps the basis right-handed: (0, 0, -1) x (1, 0, 0) = (0,
// -1, 0). The origin is the centre of the cell, (cell + 0.5) * 0.25, so cell 2 gives 0.625 and
// cell -1 gives -0.125.
TEST(JointFrames, LocalFrameColumnsAreXThenZCrossXThenZ)
{
    const btTransform frame = Joint::localFrame({2, 0, -1}, {0, 0, -1}, {1, 0, 0});
    const btMatrix3x3& basis = frame.getBasis();
    EXPECT_EQ(basis.getColumn(0), btVector3(1, 0, 0));
    EXPECT_EQ(basis.getColumn(1), btVector3(0, -1, 0));
    EXPECT_EQ(basis.getColumn(2), btVector3(0, 0, -1));
    EXPECT_EQ(frame.getOrigin(), btVector3(0.625f, 0.125f, -0.125f));
}

// The faces mask sets bits k and k + 3 for axis k: 9 for x, 18 for y, 36 for z. Along a negative
// axis the size is negative and the box starts one cell further up, so a spring of 3 pointing down
// from cell 5 starts at 6 and covers cells 5, 4 and 3. A bearing has no thickness.
TEST(JointFrames, CellBoxFollowsTheDominantAxisAndLength)
{
    struct Case {
        const char* name;
        std::uint32_t springLength;  // 0: a bearing
        Vec3i position, zAxis;
        Vec3i size;
        std::uint8_t faces;
        Vec3i boxPosition;
    };
    const std::vector<Case> cases = {
        {"spring down", 3, {5, 5, 5}, {0, 0, -1}, {1, 1, -3}, 36, {5, 5, 6}},
        {"spring up", 2, {5, 5, 5}, {0, 0, 1}, {1, 1, 2}, 36, {5, 5, 5}},
        {"bearing along -y", 0, {1, 2, 3}, {0, -1, 0}, {1, 0, 1}, 18, {1, 3, 3}},
        {"tie goes to x", 1, {0, 0, 0}, {1, 1, 0}, {1, 1, 1}, 9, {0, 0, 0}},
        {"tie y before z", 1, {0, 0, 0}, {0, -1, 1}, {1, -1, 1}, 18, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Joint> joint;
        if (c.springLength == 0) {
            joint = make<RotationalJoint>(1);
        } else {
            auto spring = make<SpringJoint>(1);
            spring->setSpringLength(c.springLength);
            joint = spring;
        }
        joint->setAttachmentA(c.position, c.zAxis, {1, 0, 0}, nullptr);
        CellBox box;
        Vec3i position;
        joint->getCellBox(box, position);
        EXPECT_EQ(box.size, c.size);
        EXPECT_EQ(box.faces, c.faces);
        EXPECT_EQ(position, c.boxPosition);
    }
    // A piston fills one cell along its axis whatever its length; the 6 set here must not reach
    // the box.
    auto piston = make<PistonJoint>(1);
    piston->setPistonLength(6);
    piston->setAttachmentA({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, nullptr);
    CellBox box;
    Vec3i position;
    piston->getCellBox(box, position);
    EXPECT_EQ(box.size, Vec3i(1, 1, 1));
}

TEST(BearingMotor, TargetAngleTakesTheShortWayAtTheSpeedLimit)
{
    struct Case {
        double current, target, velocity, expected;
    };
    const std::vector<Case> cases = {
        {3.0, -3.0, 40.0, (-3.0 + 2 * M_PI - 3.0) * 40.0},
        {0.0, 0.5, 4.0, 4.0},
        {0.0, 0.05, 4.0, 2.0},
        {0.0, -0.5, 4.0, -4.0},
        {-3.0, 3.0, 40.0, (3.0 - 2 * M_PI + 3.0) * 40.0},
        {0.0, 2 * M_PI + 0.05, 4.0, 2.0},
        {1.0, 1.0, 4.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RotationalJoint::targetAngleVelocity(c.current, c.target, c.velocity), c.expected, 1e-6)
            << c.current << " -> " << c.target;
    }
}

TEST(BearingMotor, AngleReadBackUnwrapsAcrossTheSeam)
{
    EXPECT_NEAR((RotationalJoint::unwrapAngle(3.1, -3.1) - 3.1) * 40.0, (-3.1 + 2 * M_PI - 3.1) * 40.0, 1e-9);
    EXPECT_NEAR(RotationalJoint::unwrapAngle(-3.1, 3.1), 3.1 - 2 * M_PI, 1e-9);
    EXPECT_DOUBLE_EQ(RotationalJoint::unwrapAngle(0.5, -0.2), -0.2);
    EXPECT_DOUBLE_EQ(RotationalJoint::unwrapAngle(1.0, 1.2), 1.2);
}

TEST(BearingMotor, DisconnectClearsTheCommandOnBothSides)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto joint = make<RotationalJoint>(1);
    joint->motorState() = {3.0, 50.0f, true, 1.25};
    // Copies the command into the applied state, so that the disconnect below has two filled
    // copies to clear.
    joint->synchronize();
    EXPECT_EQ(joint->getAppliedMotorState().velocity, 3.0);
    joint->setController(nullptr);
    EXPECT_FALSE(joint->isMotorEnabled());
    const RotationalJoint::MotorState& command = joint->motorState();
    // Both copies must be cleared at once, without another synchronize, or the applied one would
    // still hold the old speed. The target angle keeps its 1.25; with its flag off it is no longer
    // asked for.
    for (const RotationalJoint::MotorState* state : {&command, &joint->getAppliedMotorState()}) {
        EXPECT_EQ(state->velocity, 0.0);
        EXPECT_EQ(state->maxImpulse, 0.0f);
        EXPECT_FALSE(state->hasTargetAngle);
        EXPECT_EQ(state->targetAngle, 1.25);
    }
}

// Travel runs from one cell to the full length, so extension is (distance - 0.25) / ((length - 1)
// * 0.25), clamped to 0..1, and compression is the rest: 0.625 at length 4 gives 0.375 / 0.75 =
// 0.5. Lengths 0 and 1 have no travel, and there both fractions are 0 instead of adding up to 1.
TEST(SpringAndPiston, TravelFractionsNeverDivideByZero)
{
    struct Case {
        const char* name;
        float distance;
        std::uint32_t length;
        float compression, extension;
    };
    const std::vector<Case> cases = {
        {"full length", 1.0f, 4, 0.0f, 1.0f},
        {"one cell", 0.25f, 4, 1.0f, 0.0f},
        {"half way", 0.625f, 4, 0.5f, 0.5f},
        {"beyond full", 3.0f, 4, 0.0f, 1.0f},
        {"inside one cell", 0.1f, 4, 1.0f, 0.0f},
        {"length one at one cell", 0.25f, 1, 0.0f, 0.0f},
        {"length one stretched", 0.5f, 1, 0.0f, 0.0f},
        {"length zero", 0.3f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(SpringJoint::compressionAt(c.distance, c.length), c.compression);
        EXPECT_FLOAT_EQ(PistonJoint::extensionAt(c.distance, c.length), c.extension);
    }
}

TEST(SpringAndPiston, SpringRestLengthAndLocalTransform)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto spring = make<SpringJoint>(1);
    spring->setAttachmentA({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, nullptr);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 0.5f);
    EXPECT_EQ(spring->getLocalTransform().getOrigin(), spring->getLocalFrameA().getOrigin());
    EXPECT_FALSE(spring->needsConstraintRebuild());
    // The rest length is one cell more than the spring's length, (4 + 1) * 0.25 = 1.25. The new
    // length also marks the constraint for rebuilding and moves the local origin to the middle of
    // the four cells, z = 0.5.
    spring->setSpringLength(4);
    EXPECT_TRUE(spring->needsConstraintRebuild());
    EXPECT_FLOAT_EQ(spring->getRestLength(), 1.25f);
    EXPECT_NEAR(spring->getLocalTransform().getOrigin().z(), 0.125f + 0.375f, 1e-6);
    // The largest length guards the added cell: in 32-bit unsigned arithmetic it would wrap to 0
    // and give a rest length of 0.
    spring->setSpringLength(0xFFFFFFFFu);
    EXPECT_GT(spring->getRestLength(), 1e9f);
}

// The error is clamped to 0.666666 and scaled by 1.5000015, so full speed, speed * 0.25, holds
// until the piston is near its target and then falls in proportion: 0.3 at speed 4 gives 0.45.
// Errors up to and including 0.01 give no motion, which keeps a piston at its target from
// creeping.
TEST(SpringAndPiston, PistonDriveVelocity)
{
    struct Case {
        float error, speed, velocity;
    };
    const std::vector<Case> cases = {
        {2.0f, 2.0f, 2.0f * 0.25f * 0.666666f * 1.5000015f},
        {-2.0f, 2.0f, -2.0f * 0.25f * 0.666666f * 1.5000015f},
        {0.3f, 4.0f, 4.0f * 0.25f * 0.3f * 1.5000015f},
        {0.005f, 4.0f, 0.0f},
        {-0.01f, 4.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PistonJoint::driveVelocity(c.error, c.speed), c.velocity) << c.error;
}
