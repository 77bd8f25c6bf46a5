// Records and files of older versions brought to the current layouts.
#include "SaveGame/OldSaveGenerator.h"
#include "SaveGame/SaveTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/DatabaseBlobUpgrader.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"

#include <gtest/gtest.h>

#include <lz4.h>

#include <regex>

namespace {

using Fields = std::function<void(BitStream&)>;

// Flattens a stream into a vector so that two streams can be compared with EXPECT_EQ. It copies
// whole bytes from the start of the buffer and does not use the read position, so it gives the
// same result before and after a read.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

// Writes three consecutive 32-bit integers, 12 bytes. JointValuesMoveIntoTheirControllers and the
// other hand-written layouts count on that size, as does the skip of 16 + 8 + 24 bytes in
// OldJointAxesBecomeRotationBytes.
void vec3(BitStream& s, std::int32_t x, std::int32_t y, std::int32_t z)
{
    const std::int32_t v[3] = {x, y, z};
    s.writeCompound(v, 3);
}

// One record of one kind through the upgrader; the upgraded record's bytes.
std::vector<std::uint8_t> upgradeOne(std::int32_t version, std::uint8_t type, const BitStream& record,
                                     DatabaseBlobUpgrader* shared = nullptr)
{
    // The start version goes to the constructor and again to upgradeObjects, and the two must
    // agree. The table cases each get a new upgrader, so nothing collected from one record can
    // leak into the next.
    DatabaseBlobUpgrader own(version, VORLIX_TEST_FIXTURES "/none");
    DatabaseBlobUpgrader& upgrader = shared ? *shared : own;
    DatabaseBlobUpgrader::Streams in, out;
    // The streams are indexed by object kind: the tests here use 0 for bodies, 1 for child shapes,
    // 2 for joints, 3 for controllers, 4 for containers and 8 for tools. The other kinds stay
    // empty, so a record that needs a value from another kind cannot be tested through this
    // helper.
    in[type] = record;
    upgrader.upgradeObjects(version, in, out);
    return bytesOf(out[type]);
}

// One row of the layout table. old and expected write the fields behind the record header;
// oldsave::record adds the header from type, the type id and the object id. The type id has its
// own before and after value because an upgrade may assign one: shapes go from 0 to 31 or 32.
struct RecordCase {
    const char* name;
    std::int32_t version;
    std::uint8_t type, typeId;
    Fields old;
    std::uint8_t newTypeId;
    Fields expected;
};

// Each case writes an old record by hand, upgrades it alone and compares it byte for byte with a
// hand-written current record. A field that changes width, moves or disappears therefore shows up
// even if its value is still right.
TEST(SaveUpgradeRecords, EachOldLayoutBecomesTheCurrentOne)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    // The version-18 static body stores no area of its own, and these are the bounds its upgraded
    // record must receive. The version-19 dynamic body already carries bounds and keeps them.
    const float bounds[4] = {-704, 704, -704, 704};
    // Elements 12 to 14 hold the translation. The version-18 body stores this whole matrix; its
    // upgraded form must hold the rotation as the quaternion q, here 0, 0, 0, 1, followed by the
    // position 5, 6, 7.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float q[4] = {0, 0, 0, 1};
    // The closures hold the arrays above by reference, so the table must not outlive them. Values
    // such as 77 and 99 are distinct so that a field kept or dropped by mistake is easy to spot.
    // In the container case the 5, the byte and the 64-bit 2 vanish, the count 1 shrinks to 16
    // bits, 65535 and 0xFFFFFFFF are inserted, and 12 shrinks to 16 bits at the end. The
    // thruster's seven 32-bit values, 28 bytes, become 21.
    const std::vector<RecordCase> cases = {
        {"current body passes through", 22, 0, 1,
            [&](BitStream& s) { s.write(std::uint16_t(3)); s.writeCompound(bounds, 4); s.write(std::uint16_t(3)); s.writeCompound(q, 4); s.write(1.f); s.write(2.f); s.write(3.f); s.write(9u); },
            1, [&](BitStream& s) { s.write(std::uint16_t(3)); s.writeCompound(bounds, 4); s.write(std::uint16_t(3)); s.writeCompound(q, 4); s.write(1.f); s.write(2.f); s.write(3.f); s.write(9u); }},
        {"version-18 static body", 18, 0, 1,
            [&](BitStream& s) { s.write(77u); s.writeCompound(identity, 16); s.write(9u); },
            1, [&](BitStream& s) { s.write(std::uint16_t(0)); s.writeCompound(bounds, 4); s.write(std::uint16_t(0)); s.writeCompound(q, 4); s.write(5.f); s.write(6.f); s.write(7.f); s.write(9u); }},
        {"version-19 dynamic body", 19, 0, 2,
            [&](BitStream& s) { s.write(std::uint16_t(1)); s.writeCompound(bounds, 4); s.write(77u); s.write(std::uint16_t(1)); s.writeCompound(q, 4); s.write(1.f); s.write(2.f); s.write(3.f); s.write(std::uint8_t(8)); },
            2, [&](BitStream& s) { s.write(std::uint16_t(1)); s.writeCompound(bounds, 4); s.write(std::uint16_t(1)); for (float v : q) s.write(v); s.write(1.f); s.write(2.f); s.write(3.f); for (int i = 0; i < 6; ++i) s.write(0.f); }},
        {"version-10 part with a built-in legacy id", 10, 1, 0,
            [&](BitStream& s) { s.write(4u); s.write(77u); s.write(20002u); s.write(0u); s.write(4u); vec3(s, 1, 2, 3); s.write(0xFF00FF00u); s.write(std::uint8_t(0x65)); },
            32, [&](BitStream& s) { s.write(4u); s.write(liftUuid); s.write(4u); vec3(s, 1, 2, 3); s.write(0xFF00FF00u); s.write(std::uint8_t(0x65)); }},
        {"version-20 block keeps its layout, gains its type id", 20, 1, 0,
            [&](BitStream& s) { s.write(4u); s.write(liftUuid); s.write(4u); vec3(s, 1, 2, 3); s.write(7u); vec3(s, 2, 2, 2); },
            31, [&](BitStream& s) { s.write(4u); s.write(liftUuid); s.write(4u); vec3(s, 1, 2, 3); s.write(7u); vec3(s, 2, 2, 2); }},
        {"version-19 tool loses its leading value", 19, 8, 0,
            [&](BitStream& s) { s.write(5u); s.write(std::uint16_t(0xABCD)); },
            0, [&](BitStream& s) { s.write(std::uint16_t(0xABCD)); }},
        {"version-18 container", 18, 4, 0,
            [&](BitStream& s) { s.write(5u); s.write(std::uint8_t(1)); s.write(std::uint64_t(2)); s.write(1u); s.write(liftUuid); s.write(12u); },
            0, [&](BitStream& s) { s.write(std::uint16_t(1)); s.write(std::uint16_t(65535)); s.write(liftUuid); s.write(0xFFFFFFFFu); s.write(std::uint16_t(12)); }},
        {"version-21 script controller gains a bit after each joint", 21, 3, 27,
            [&](BitStream& s) { s.write(4u); s.write(std::uint8_t(1)); s.write(4u); s.write(std::uint8_t(1)); s.write(std::uint8_t(0)); s.write(std::uint8_t(2)); s.write(10u); s.write(11u); s.write(true); s.write(99u); },
            27, [&](BitStream& s) { s.write(4u); s.write(std::uint8_t(1)); s.write(4u); s.write(std::uint8_t(1)); s.write(std::uint8_t(0)); s.write(std::uint8_t(2)); s.write(10u); s.write(false); s.write(11u); s.write(false); s.write(true); s.write(99u); }},
        {"version-6 thruster gains and drops its level table", 6, 3, 13,
            [&](BitStream& s) { for (std::uint32_t v : {4u, 1u, 2u, 8u, 8u, 0u, 0u}) s.write(v); },
            13, [&](BitStream& s) { s.write(4u); s.write(std::uint8_t(1)); s.write(4u); s.write(std::uint8_t(1)); s.write(1u); s.write(2u); s.write(std::uint8_t(0)); s.write(std::uint8_t(0)); s.write(std::uint8_t(3)); }},
    };
    for (const RecordCase& c : cases) {
        std::vector<std::uint8_t> actual;
        // A throwing case is reported under its name and the loop goes on, so one broken layout
        // does not hide the results of the cases after it.
        try {
            actual = upgradeOne(c.version, c.type, oldsave::record(c.type, c.typeId, 4, c.old));
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
            continue;
        }
        // Same kind and same object id 4 as the input: an upgrade may change the type id and the
        // fields, but not the identity of the object.
        const BitStream expected = oldsave::record(c.type, c.newTypeId, 4, c.expected);
        EXPECT_EQ(actual, bytesOf(expected)) << c.name;
    }
}

// Shapes of version 10 name their part by a number that must be turned into a UUID. The table
// above covers a number that resolves, 20002; this covers one that does not, which must stop the
// upgrade and not drop the shape or invent a UUID.
TEST(SaveUpgradeRecords, ALegacyIdNobodyListsFailsTheUpgrade)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    const BitStream old = oldsave::record(1, 0, 4, [](BitStream& s) {
        s.write(4u); s.write(77u); s.write(31337u); s.write(0u); s.write(4u); vec3(s, 1, 2, 3); s.write(7u); s.write(std::uint8_t(0x65));
    });
    try {
        upgradeOne(10, 1, old);
        FAIL() << "no exception";
    } catch (const UpgradeFailedException& error) {
        // The whole text is pinned, including the number 31337, which is what tells a reader of
        // the message which part is missing.
        EXPECT_STREQ(error.what(), "Failed to upgrade Shape. Missing UUID for Shape ID 31337");
    }
}

// The stiffness moves from a joint to the controller that hosts on it. Both records must go
// through one upgradeObjects call, because the value leaves stream 2 and has to arrive in stream
// 3.
TEST(SaveUpgradeRecords, JointValuesMoveIntoTheirControllers)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    // stiffness is the last byte of the old joint record. It is a parameter so that the value 4
    // can be followed to the last byte of the expected controller.
    const auto springJoint = [](BitStream& s, std::uint8_t stiffness) {
        s.write(10u); s.write(11u);  // index: child shapes A, B
        s.write(3u);                  // L: the joint's id
        s.write(liftUuid); s.write(10u); s.write(11u); vec3(s, 0, 0, 0); vec3(s, 0, 0, 1);
        s.write(std::uint8_t(0x65)); s.write(std::uint8_t(0x51)); s.write(0xFFu); s.write(stiffness);
    };
    DatabaseBlobUpgrader upgrader(16);
    DatabaseBlobUpgrader::Streams in, out;
    in[2] = oldsave::record(2, 4, 3, [&](BitStream& s) { springJoint(s, 4); });
    // The index names host 3 with host type 2, which is the joint above, and that link is how the
    // controller finds its stiffness. Its own id 9 differs from the joint's id, so mixing up the
    // two would show.
    in[3] = oldsave::record(3, 23, 9, [](BitStream& s) {
        s.write(3u); s.write(std::uint8_t(2));          // index: host joint 3
        s.write(9u); s.write(3u); s.write(std::uint8_t(2)); s.write(0u); s.write(0u);  // L, host, counts
    });
    upgrader.upgradeObjects(16, in, out);
    // The joint loses its repeated id 3 and the stiffness byte; everything between them stays as
    // it was.
    const BitStream joint = oldsave::record(2, 4, 3, [](BitStream& s) {
        s.write(10u); s.write(11u);
        s.write(liftUuid); s.write(10u); s.write(11u); vec3(s, 0, 0, 0); vec3(s, 0, 0, 1);
        s.write(std::uint8_t(0x65)); s.write(std::uint8_t(0x51)); s.write(0xFFu);
    });
    EXPECT_EQ(bytesOf(out[2]), bytesOf(joint));
    // The repeated id 9 goes, the two 32-bit counts shrink to one byte each, and the joint's 4 is
    // appended behind them.
    const BitStream controller = oldsave::record(3, 23, 9, [](BitStream& s) {
        s.write(3u); s.write(std::uint8_t(2));
        s.write(3u); s.write(std::uint8_t(2)); s.write(std::uint8_t(0)); s.write(std::uint8_t(0)); s.write(std::uint8_t(4));
    });
    EXPECT_EQ(bytesOf(out[3]), bytesOf(controller));
}

// Version 11 stores each side's orientation as two axis vectors, which must be packed into one
// byte per side. Both expected bytes fit one rule: a nibble is 4 plus the signed axis number (X 1,
// Y 2, Z 3), with the first axis in the low nibble. +X, +Y gives 5 and 6, so 0x65; -Z, +X gives 1
// and 5, so 0x51.
TEST(SaveUpgradeRecords, OldJointAxesBecomeRotationBytes)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DatabaseBlobUpgrader upgrader(11);
    BitStream payload;
    payload.write(3u); payload.write(liftUuid); payload.write(0u); payload.write(10u); payload.write(11u);
    vec3(payload, 0, 0, 0); vec3(payload, 0, 0, 0);
    vec3(payload, 1, 0, 0); vec3(payload, 0, 1, 0);   // +X, +Y
    vec3(payload, 0, 0, -1); vec3(payload, 1, 0, 0);  // -Z, +X
    payload.write(7u); payload.write(std::uint64_t(1)); payload.write(std::uint64_t(2));
    // upgradeJoint takes the bare payload, without header or index, and rewrites it in place.
    upgrader.upgradeJoint(11, 3, payload);
    // The upgraded payload is read from its start, wherever the upgrade left the read position.
    // The skip covers the UUID (16 bytes), two shape ids (8) and two positions (24); the leading
    // id 3 and the 0 behind the UUID must be gone, or the two bytes read next would be wrong.
    payload.resetReadPointer();
    ASSERT_TRUE(payload.ignoreBytes(16 + 8 + 24));
    std::uint8_t a = 0, b = 0;
    ASSERT_TRUE(payload.read(a) && payload.read(b));
    EXPECT_EQ(a, 0x65);
    EXPECT_EQ(b, 0x51);
}

// One tick is added, with a carry at 40 ticks to the second: 3 s 40 is 160 ticks, and 161 is 4 s
// 1.
TEST(SaveUpgradeRecords, TimersGainOneTick)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    struct Case {
        std::uint8_t seconds, ticks, newSeconds, newTicks;
    };
    // 59 s 40 is the top of the range and stays put instead of reaching 60 s. In the last case the
    // two high bits of the tick byte are set; they must survive, and the addition must touch just
    // the 7 below them.
    for (const Case& c : {Case{3, 40, 4, 1}, Case{59, 40, 59, 40}, Case{0, 5, 0, 6}, Case{1, 0xC0 | 7, 1, 0xC0 | 8}}) {
        DatabaseBlobUpgrader upgrader(20);
        BitStream payload;
        payload.write(4u); payload.write(std::uint8_t(1)); payload.write(std::uint16_t(0));
        payload.write(0u); payload.write(0u); payload.write(c.seconds); payload.write(c.ticks);
        upgrader.upgradeController(20, 21, payload);
        BitStream expected;
        expected.write(4u); expected.write(std::uint8_t(1)); expected.write(std::uint16_t(0));
        // The two 32-bit zeros shrink to a byte each on the way from version 20, ahead of the
        // changed time.
        expected.write(std::uint8_t(0)); expected.write(std::uint8_t(0)); expected.write(c.newSeconds); expected.write(c.newTicks);
        EXPECT_EQ(bytesOf(payload), bytesOf(expected)) << int(c.seconds) << "/" << int(c.ticks);
    }
}

// A sequence controller names its bearings by id, and the upgrade must look each one up to copy
// values out of the joint record. As with the stiffness, joint and controller have to pass through
// the same upgradeObjects call.
TEST(SaveUpgradeRecords, SequenceControllersTakeTheirBearingsValues)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DatabaseBlobUpgrader upgrader(19);
    DatabaseBlobUpgrader::Streams in, out;
    // Joint 6 is the one the controller's single joint entry refers to. Its last four values, 5,
    // 70, 111 and 222, all differ, so the expected record shows which were taken and in what
    // order.
    in[2] = oldsave::record(2, 3, 6, [](BitStream& s) {
        s.write(1u); s.write(2u);
        s.write(6u); s.write(liftUuid); s.write(1u); s.write(2u); vec3(s, 0, 0, 0); vec3(s, 0, 0, 0);
        s.write(std::uint8_t(0x65)); s.write(std::uint8_t(0x65)); s.write(5u); s.write(70u);
        s.write(std::uint64_t(111)); s.write(std::uint64_t(222));
    });
    in[3] = oldsave::record(3, 9, 8, [](BitStream& s) {
        s.write(1u); s.write(std::uint8_t(1));
        s.write(8u); s.write(1u); s.write(std::uint8_t(1));
        s.write(0u);                                          // no controller entries
        s.write(1u); s.write(6u); s.write(0u); s.write(1u); s.write(2u); s.write(3u); s.write(true);  // one joint entry
        s.write(10u); s.write(20u); s.write(30u); s.write(40u); s.write(std::uint64_t(50));
    });
    upgrader.upgradeObjects(19, in, out);
    const BitStream controller = oldsave::record(3, 9, 8, [](BitStream& s) {
        s.write(1u); s.write(std::uint8_t(1));
        s.write(1u); s.write(std::uint8_t(1));
        s.write(std::uint8_t(0));
        s.write(std::uint8_t(1)); s.write(6u); s.write(std::uint8_t(0)); s.write(1u); s.write(2u); s.write(3u); s.write(true);
        // Taken from joint 6: 70 comes first, then the two 64-bit values in reverse order, 222
        // before 111. They sit right behind the entry's flag and ahead of the controller's own
        // trailing values, of which the first, 10, shrinks to a byte.
        s.write(70u); s.write(std::uint64_t(222)); s.write(std::uint64_t(111));
        s.write(std::uint8_t(10)); s.write(20u); s.write(30u); s.write(40u); s.write(std::uint64_t(50));
    });
    EXPECT_EQ(bytesOf(out[3]), bytesOf(controller));
}

TEST(SaveUpgradeRecords, KeyedBlobRecordsGainTheirWorldAndLoseTheirOldSize)
{
    // Builds a record with a 32-bit length in front. The length counts its own four bytes, hence
    // the + 4, so the expected records get a length that matches their new size.
    const auto record32 = [](const Fields& fields) {
        BitStream payload;
        fields(payload);
        BitStream stream;
        stream.write(static_cast<std::uint32_t>(payload.getNumberOfBytesUsed() + 4));
        stream.writeBytes(payload.getData(), payload.getNumberOfBytesUsed());
        return stream;
    };
    // The script record has no world field: a 16-bit 0 must appear behind the id 5, and the 99
    // must go. Its length falls from 20 to 18, so the prefix has to be computed anew and cannot be
    // copied.
    BitStream script = record32([](BitStream& s) { s.write(5u); s.write(std::uint8_t(41)); s.write(std::uint8_t(3)); s.write(99u); s.write(2u); s.write(std::uint16_t(0x1041)); });
    BitStream upgradedScript;
    DatabaseBlobUpgrader::upgradeScriptData(18, script, upgradedScript);
    EXPECT_EQ(bytesOf(upgradedScript), bytesOf(record32([](BitStream& s) { s.write(5u); s.write(std::uint16_t(0)); s.write(std::uint8_t(41)); s.write(std::uint8_t(3)); s.write(2u); s.write(std::uint16_t(0x1041)); })));

    // A version-19 generic record already has its world, 9, which must be kept and not reset to 0.
    // Dropping the 99 takes its length from 22 to 18.
    BitStream generic = record32([](BitStream& s) { s.write(5u); s.write(std::uint16_t(9)); s.write(std::uint8_t(6)); s.write(std::uint8_t(3)); s.write(99u); s.write(2u); s.write(std::uint16_t(0x1041)); });
    BitStream upgradedGeneric;
    DatabaseBlobUpgrader::upgradeGenericData(19, generic, upgradedGeneric);
    EXPECT_EQ(bytesOf(upgradedGeneric), bytesOf(record32([](BitStream& s) { s.write(5u); s.write(std::uint16_t(9)); s.write(std::uint8_t(6)); s.write(std::uint8_t(3)); s.write(2u); s.write(std::uint16_t(0x1041)); })));
}

// A length that runs past the stream ends the walk with a line; the bytes behind it are not
// rewritten as a record. 0x20000004 and more wrapped a bit count kept in 32 bits.
TEST(SaveUpgradeRecords, AKeyedBlobLengthPastItsStreamIsRefused)
{
    // A well-formed record of 18 bytes: 4 for the length, 4 + 2 + 1 + 1 for the key and flags, 4
    // for the data size and 2 of data. It is put before the corrupt one to show that records
    // already walked are still delivered.
    BitStream good;
    good.write(18u);
    good.write(5u); good.write(std::uint16_t(9)); good.write(std::uint8_t(6)); good.write(std::uint8_t(3));
    good.write(2u); good.write(std::uint16_t(0x1041));
    // 0x20000004 bytes times 8 is 0x100000020 bits, which cut to 32 bits is 32 bits, or 4 bytes,
    // and would seem to fit; 0x20000010 likewise becomes 16 bytes. 40 is simply more than the 20
    // bytes left, and 2 is less than the length field itself.
    for (const std::uint32_t corrupt : {0x20000004u, 0x20000010u, 0xFFFFFFFFu, 40u, 2u}) {
        SCOPED_TRACE(corrupt);
        testsupport::RecordingConsole console{testsupport::AssertMode::Record};
        BitStream stream;
        stream.writeBytes(good.getData(), good.getNumberOfBytesUsed());
        stream.write(corrupt);
        for (std::uint32_t i = 0; i < 4; ++i) stream.write(0x01020304u + i);
        for (const auto upgrade : {&DatabaseBlobUpgrader::upgradeScriptData, &DatabaseBlobUpgrader::upgradeGenericData}) {
            // Both upgraders walk the same stream, so the second would start at the place where
            // the first stopped.
            stream.resetReadPointer();
            BitStream out;
            upgrade(22, stream, out);
            EXPECT_EQ(bytesOf(out), bytesOf(good));
        }
        // Two lines, one from each upgrader. The console is created inside the loop, so refusals
        // of earlier lengths are not counted.
        EXPECT_EQ(console.count("Refused a stored blob record of " + std::to_string(corrupt) + " bytes"), 2);
    }
}

// ---- Whole files -----------------------------------------------------------------------------------

struct UpgradeSession {
    // Members are destroyed in reverse order, so the console outlives the manager and can still
    // record what the manager prints while it shuts down.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    // Created before the manager and destroyed after it. It is not passed to the manager, yet
    // opening a file advances it, which the version-21 test reads back through peekNextId.
    UniqueIdProvider ids;
    DatabaseManager manager;
    UpgradeSession() { manager.createDatabase(); }
};

// Lists the file names in the Backup folder, in no particular order. With the error_code overload
// a missing folder gives an empty list and no exception, which the failed-upgrade test needs to
// show that no backup was made.
std::vector<std::string> backups(const savetest::TempFolder& temp)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "Backup", error)) names.push_back(entry.path().filename());
    return names;
}

TEST(SaveUpgradeFiles, AVersion21FileIsRewrittenInPlaceAndBackedUp)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    const float area[4] = {0, 1, 0, 1};
    const float q[4] = {0, 0, 0, 1};
    // The version, 21, is followed by the seed 1234 and the game mode 3, which are read back
    // through readGameInfo below.
    oldsave::makeFile(path, 21, 1234, 3, [&](Database& db) {
        for (std::uint32_t body : {1u, 2u}) {
            const auto data = oldsave::row(0, 1, body, [&](BitStream& s) { s.write(std::uint16_t(0)); s.writeCompound(area, 4); s.write(std::uint16_t(0)); s.writeCompound(q, 4); s.write(1.f); s.write(1.f); s.write(1.f); s.write(0u); });
            db.saveRigidBody(body, 0, Area{0, 1, 0, 1}, data.data(), data.size());
        }
        // Shapes 10 and 11 belong to body 1 and shape 12 to body 2, so that joint 5 below, between
        // 10 and 12, links two bodies.
        for (std::uint32_t shape : {10u, 11u, 12u}) {
            const auto data = oldsave::row(1, 32, shape, [&](BitStream& s) { s.write(shape == 12 ? 2u : 1u); s.write(liftUuid); s.write(1u); vec3(s, 0, 0, 0); s.write(7u); s.write(std::uint8_t(0x65)); });
            db.saveChildShape(shape, shape == 12 ? 2 : 1, data.data(), data.size());
        }
        const auto joint = oldsave::row(2, 28, 5, [](BitStream& s) { s.write(10u); s.write(12u); s.write(std::uint16_t(0x1234)); });
        db.saveJoint(5, 10, 12, joint.data(), joint.size());
        // The stored row repeats its key: the leading bytes agree with id 7, world 0xFFFF and
        // channel 4 passed to saveGenericData, and with the flags 3.
        const std::uint8_t blob[] = {0, 0, 0, 7, 0xFF, 0xFF, 4, 3, 0, 0, 0, 1, 0x10};
        db.saveGenericData(BlobDataKey{7, 0xFFFF, 4}, 3, blob, sizeof(blob));
    });
    const auto before = savetest::rawQuery(path, "SELECT id, data FROM ChildShape ORDER BY id");

    UpgradeSession session;
    EXPECT_FALSE(session.manager.openSaveFile(path));
    SaveGameInfo info;
    session.manager.readGameInfo(info);
    EXPECT_EQ(info.m_iVersion, 22);
    EXPECT_EQ(info.m_iSeed, 1234);
    EXPECT_EQ(info.m_iGameMode, 3);
    // The highest shape id in the file is 12. Were the provider not moved past it, a new shape
    // could take the id of a stored one.
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::ChildShape), 13);
    EXPECT_EQ(session.manager.getDatabase()->queryInt("SELECT COUNT(*) FROM Joint"), 1);
    // Ends the manager's connection before the raw queries open the same file, so they read what
    // is really stored there.
    session.manager.getDatabase()->close();

    // Rows of a version-21 file need no change but their type ids (already current here).
    EXPECT_EQ(savetest::rawQuery(path, "SELECT id, data FROM ChildShape ORDER BY id"), before);
    EXPECT_EQ(savetest::rawQuery(path, "SELECT id, channel, flags FROM GenericData"), std::vector<std::string>{"7|4|3"});
    const auto names = backups(temp);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(World_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.db)"))) << names[0];
    // The backup must still be at version 21: it holds the file as it was before the upgrade, not
    // a copy of the result.
    EXPECT_EQ(savetest::rawQuery(temp / ("Backup/" + names[0]), "SELECT savegameversion FROM Game"),
              std::vector<std::string>{"21"});
    // The / binds tighter than the +, so the temporary folder's path is joined first and then
    // appended to the text.
    EXPECT_TRUE(session.console.contains("Created backup: '" + temp / "Backup/")) << session.console.dump();
    // The upgrade works in a side file with this suffix, which must not stay behind after success;
    // the next test checks the same after a failure.
    EXPECT_FALSE(std::filesystem::exists(path + ".upgrading"));
}

// Version 11 has neither controller in the file, so the upgrade must create them: one for the
// spring joint 3 and one for shape 40, whose UUID is the spot light's. Shape 30 is a plain part
// and must get none.
TEST(SaveUpgradeFiles, AVersion11FileGainsItsSpringAndSpotLightControllers)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    const Uuid spotLight = uuidFromString("ed27f5e2-cac5-4a32-a5d9-49f116acc6af");
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    oldsave::makeFile(path, 11, 5, 1, [&](Database& db) {
        const auto body = oldsave::row(0, 1, 1, [&](BitStream& s) { s.write(1u); s.writeCompound(identity, 16); s.write(0u); });
        db.saveRigidBody(1, 0, Area{}, body.data(), body.size());
        for (std::uint32_t shape : {30u, 40u}) {
            const auto data = oldsave::row(1, 0, shape, [&](BitStream& s) {
                s.write(1u); s.write(shape); s.write(shape == 40 ? spotLight : liftUuid); s.write(1u); vec3(s, 0, 0, 0); s.write(7u); s.write(std::uint8_t(0x65));
            });
            db.saveChildShape(shape, 1, data.data(), data.size());
        }
        // Unlike the version-16 joint in the records test, this one stores no stiffness, so the
        // level in the new controller has to come from the upgrade itself.
        const auto joint = oldsave::row(2, 4, 3, [](BitStream& s) {
            s.write(30u); s.write(40u);
            s.write(3u); s.write(liftUuid); s.write(0xFFu); s.write(0u); s.write(0u); s.write(30u); s.write(40u);
            vec3(s, 0, 0, 0); vec3(s, 0, 0, 0); vec3(s, 1, 0, 0); vec3(s, 0, 1, 0); vec3(s, 1, 0, 0); vec3(s, 0, 1, 0);
        });
        db.saveJoint(3, 30, 40, joint.data(), joint.size());
    });

    UpgradeSession session;
    session.manager.openSaveFile(path);
    session.manager.getDatabase()->close();
    // The columns are id, host and host type: 41 sits on joint 3 (type 2), 42 on shape 40 (type
    // 1). Both ids lie above the highest shape id, 40, so they collide with no stored object.
    EXPECT_EQ(savetest::rawQuery(path, "SELECT id, hostId, hostType FROM Controller ORDER BY id"),
              (std::vector<std::string>{"41|3|2", "42|40|1"}));
    // The spring controller carries the stiffness level 2 its joint got.
    const auto spring = savetest::rawQuery(path, "SELECT hex(data) FROM Controller WHERE id = 41");
    ASSERT_EQ(spring.size(), 1u);
    // Read in hexadecimal, 17 is the type id 23 and 29 is the id 41. Host 3 with type 2 follows
    // twice, once as index and once in the payload, then two zero counts and the level 02.
    EXPECT_EQ(spring[0], "0317010000002900000003020000000302000002") << spring[0];
}

TEST(SaveUpgradeFiles, AFailedUpgradeLeavesTheOriginalWhereItWas)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    // The shape uses the unlisted number 31337 again, this time in a whole file, so the exception
    // comes while openSaveFile is already at work on it.
    oldsave::makeFile(path, 10, 5, 1, [&](Database& db) {
        const auto data = oldsave::row(1, 0, 7, [](BitStream& s) { s.write(1u); s.write(1u); s.write(31337u); s.write(0u); s.write(1u); vec3(s, 0, 0, 0); s.write(7u); s.write(std::uint8_t(0x65)); });
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const auto body = oldsave::row(0, 1, 1, [&](BitStream& s) { s.write(1u); s.writeCompound(identity, 16); s.write(0u); });
        db.saveRigidBody(1, 0, Area{}, body.data(), body.size());
        db.saveChildShape(7, 1, data.data(), data.size());
    });
    // Reads the shape rows and the Game row, which holds the version, so that both a rewritten
    // object and a raised version number would be noticed.
    const auto contents = [&] {
        auto rows = savetest::rawQuery(path, "SELECT id, data FROM ChildShape");
        for (const auto& row : savetest::rawQuery(path, "SELECT * FROM Game")) rows.push_back(row);
        return rows;
    };
    const auto before = contents();
    {
        // The inner scope destroys the manager before the file is read again, so the comparison
        // also covers whatever closing does to it.
        UpgradeSession session;
        EXPECT_THROW(session.manager.openSaveFile(path), UpgradeFailedException);
    }
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(backups(temp).empty());
    EXPECT_FALSE(std::filesystem::exists(path + ".upgrading"));

    // A backup folder that cannot be made: the move fails and the file stays too.
    const std::string other = temp / "Other.db";
    // An otherwise empty version-21 file gives the conversion nothing to fail on, which leaves the
    // backup as the step that throws.
    oldsave::makeFile(other, 21, 1, 1, [](Database&) {});
    { std::ofstream blocker(temp / "Backup"); blocker << "x"; }
    UpgradeSession second;
    try {
        second.manager.openSaveFile(other);
        FAIL() << "no exception";
    } catch (const UpgradeFailedException& error) {
        // rfind with position 0 tests whether the message starts with this text; the part behind
        // the path is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Failed to backup '" + other, 0), 0u) << error.what();
    }
    EXPECT_EQ(savetest::rawQuery(other, "SELECT savegameversion FROM Game"), std::vector<std::string>{"21"});
    EXPECT_FALSE(std::filesystem::exists(other + ".upgrading"));
}

}  // namespace

namespace {

TEST(SaveUpgradeRecords, EveryContainerOfAVersion13FileIsLeftOutAlike)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DatabaseBlobUpgrader upgrader(13, VORLIX_TEST_FIXTURES "/none");
    DatabaseBlobUpgrader::Streams in, out;
    // Three records are written back to back into one stream. Leaving one out must still move past
    // all its bytes, or the next would be read from the wrong place.
    for (std::uint32_t id : {1u, 2u, 3u}) {
        const BitStream record = oldsave::record(4, 0, id, [](BitStream& s) { s.write(1u); s.write(std::uint8_t(0)); });
        in[4].writeBytes(record.getData(), record.getNumberOfBytesUsed());
    }
    upgrader.upgradeObjects(13, in, out);
    // Not even a header may remain for a container that was left out. The count of 3 below shows
    // that each one was reported and that the walk did not end at the first.
    EXPECT_EQ(out[4].getNumberOfBitsUsed(), 0u);
    EXPECT_EQ(console.count("cannot be upgraded and is left out"), 3);
}

// Players have their own record format in version 12. upgradePlayers turns them into generic data
// records, which then take the same path as other records of that kind.
TEST(SaveUpgradeRecords, AVersion12PlayerBecomesAGenericDataRecord)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DatabaseBlobUpgrader upgrader(12, VORLIX_TEST_FIXTURES "/none");
    BitStream players;
    BitStream payload;
    payload.write(std::uint64_t(0x1122334455667788ull));
    vec3(payload, 1, 2, 3);
    vec3(payload, 4, 5, 6);
    payload.write(7u);
    payload.write(8u);
    for (int i = 0; i < 10; ++i) payload.write(liftUuid);  // the hotbar, dropped at 14
    // This prefix has 16 bits and counts its own two bytes: 200 bytes of payload give 202. Keyed
    // blob records use a 32-bit prefix and add 4.
    players.write(static_cast<std::uint16_t>(payload.getNumberOfBytesUsed() + 2));
    players.writeBytes(payload.getData(), payload.getNumberOfBytesUsed());

    BitStream asGeneric, generic;
    // The return value is the version whose generic data layout the output follows. It is the
    // start version for the next call; starting from another one would apply the wrong steps.
    EXPECT_EQ(upgrader.upgradePlayers(12, players, asGeneric), 19);
    DatabaseBlobUpgrader::upgradeGenericData(19, asGeneric, generic);
    std::uint32_t length = 0;
    ASSERT_TRUE(generic.read(length));
    // The length equals the whole stream, prefix included, so the single player gave exactly one
    // record. Reading it also leaves the stream where blob.read has to begin.
    EXPECT_EQ(length, generic.getNumberOfBytesUsed());
    BlobData blob;
    ASSERT_TRUE(blob.read(generic));
    EXPECT_EQ(blob.m_key.id, 1u);
    EXPECT_EQ(blob.m_key.worldId, 0xFFFF);
    EXPECT_EQ(blob.m_key.channel, 4);
    EXPECT_EQ(blob.m_u8Flags, 3);
    std::vector<std::uint8_t> plain(4096);
    // The blob's data is compressed, so it is unpacked before comparing; the compressed bytes
    // themselves are not pinned. The expected content is 58 bytes, far below the 4096 available.
    const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(blob.getData()), reinterpret_cast<char*>(plain.data()),
                                         int(blob.getSize()), int(plain.size()));
    BitStream expected;
    expected.write(0x7FFFFFFFu);
    expected.write(std::uint16_t(0));
    vec3(expected, 1, 2, 3);
    vec3(expected, 4, 5, 6);
    expected.write(7u);
    expected.write(8u);
    // The 64-bit id that opened the old record now follows the two vectors and the values 7 and 8.
    // The ten hotbar UUIDs have left no trace.
    expected.write(std::uint64_t(0x1122334455667788ull));
    expected.write(0u);
    expected.write(0xFFFFFFFFu);
    expected.write(0xFFFFFFFFu);
    // LZ4 returns a negative number on failure, which would turn into a huge size in the resize
    // below, so the test has to stop here.
    ASSERT_GT(size, 0);
    plain.resize(std::size_t(size));
    EXPECT_EQ(plain, bytesOf(expected));
}

}  // namespace
