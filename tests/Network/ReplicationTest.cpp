// Replication records byte for byte, the server's change detection and record order per client,
// and the client's receiver: it keeps its place past a record of the wrong size and stops at one
// it cannot apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetObjReceiver.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

// An object whose payloads are runs of 0xAB of a chosen length; its update state is the one
// withCreate bit.
class FakeObject : public NetObj {
public:
    // The default payload of 0 bytes leaves records with nothing but their header (plus the one
    // state bit in updates), so tests about order or kinds need not care about size.
    FakeObject(std::int32_t id, NetObjType type, NetObjTypeId typeId, std::size_t payloadBytes = 0, std::int32_t priority = 0)
        : NetObj(id), m_type(type), m_typeId(typeId), m_payloadBytes(payloadBytes), m_priority(priority)
    {
    }
    NetObjType getNetObjType() const override { return m_type; }
    NetObjTypeId getTypeId() const override { return m_typeId; }
    std::int32_t getTickStatePriority() const override { return m_priority; }
    void writeCreationData(BitStream& stream, bool) const override { writePayload(stream); }
    // One bit is the smallest state there is, so an update record shows both the withCreate flag
    // and the padding: the bit lands at the top of a byte of its own, 0x80 when set and 0x00 when
    // clear.
    void writeUpdateState(BitStream& stream, bool, bool withCreate) const override { stream.write(withCreate); }
    void writeTickState(BitStream& stream) const override { writePayload(stream); }

private:
    void writePayload(BitStream& stream) const
    {
        // The size is exact, so a test can place a record on a chosen limit: payload bytes plus
        // the header give the record size.
        const std::vector<std::uint8_t> bytes(m_payloadBytes, 0xAB);
        stream.writeBytes(bytes.data(), bytes.size());
    }
    NetObjType m_type;
    NetObjTypeId m_typeId;
    std::size_t m_payloadBytes;
    std::int32_t m_priority;
};

// Each fake gets the DynamicBody type id whatever its NetObjType, so a Shape made here is not a
// consistent pair. The tests that use it compare type, kind and id, never the type id. setSelf()
// hands the object its own shared pointer, which can only be done once make_shared has returned.
std::shared_ptr<FakeObject> fake(std::int32_t id, NetObjType type, std::size_t payloadBytes = 0, std::int32_t priority = 0)
{
    auto object = std::make_shared<FakeObject>(id, type, NetObjTypeId::DynamicBody, payloadBytes, priority);
    object->setSelf(object);
    return object;
}

// Copies from the start of the buffer and ignores the read position, so it can be used on a stream
// that was only written.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// ---- Record layout ------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    NetObjUpdateKind kind;
    bool withCreate;
    std::vector<std::uint8_t> expected;
};

class UpdateRecordLayout : public ::testing::TestWithParam<LayoutCase> {};

// The same object serves every kind, so the cases differ only by what the kind adds after the nine
// header bytes. The id 0x01020304 has four different bytes, which makes a wrong byte order
// visible: it must come out as 1, 2, 3, 4. The return value is checked against the whole record in
// bytes, the same number the record carries in its first two.
TEST_P(UpdateRecordLayout, IsSizeTypeClassKindIdThenThePaddedPayload)
{
    const LayoutCase& c = GetParam();
    FakeObject object(0x01020304, NetObjType::Body, NetObjTypeId::DynamicBody, 3);
    BitStream stream;
    EXPECT_EQ(ReplicationRecords::writeUpdateRecord(stream, object, c.kind, c.withCreate), c.expected.size());
    EXPECT_EQ(bytesOf(stream), c.expected);
}

// The size field counts itself and the header: Create is 2 + 1 + 1 + 1 + 4 = 9 header bytes plus 3
// of payload, so 12. An update holds 9 bytes and one bit, 73 bits, padded to 80, so 10. Destroy
// and PreUpdate stay at 9 even though the object has a payload to offer, since neither kind
// carries one.
INSTANTIATE_TEST_SUITE_P(
    Replication, UpdateRecordLayout,
    ::testing::Values(
        LayoutCase{"Create", NetObjUpdateKind::Create, false, {0, 12, 0, 2, 2, 1, 2, 3, 4, 0xAB, 0xAB, 0xAB}},
        LayoutCase{"UpdateAfterCreate", NetObjUpdateKind::Update, true, {0, 10, 0, 2, 4, 1, 2, 3, 4, 0x80}},
        LayoutCase{"Update", NetObjUpdateKind::Update, false, {0, 10, 0, 2, 4, 1, 2, 3, 4, 0x00}},
        LayoutCase{"Destroy", NetObjUpdateKind::Destroy, false, {0, 9, 0, 2, 3, 1, 2, 3, 4}},
        LayoutCase{"PreUpdate", NetObjUpdateKind::PreUpdate, false, {0, 9, 0, 2, 1, 1, 2, 3, 4}}),
    [](const auto& info) { return info.param.name; });

// Without the kind byte the header is 8 bytes, so a payload of 2 gives size 10 and the id starts
// at byte 4 instead of 5. A reader of one record layout cannot be used on the other.
TEST(ReplicationRecords, TickStateRecordHasNoKindByte)
{
    FakeObject object(7, NetObjType::Interactable, NetObjTypeId::LogicController, 2);
    BitStream stream;
    EXPECT_EQ(ReplicationRecords::writeTickStateRecord(stream, object), 10u);
    EXPECT_EQ(bytesOf(stream), (std::vector<std::uint8_t>{0, 10, 3, 20, 0, 0, 0, 7, 0xAB, 0xAB}));
}

TEST(ReplicationRecords, ARecordOfTheLargestSizeIsWrittenAndALargerOneTakenBackWhole)
{
    RecordingConsole log(AssertMode::Record);
    BitStream stream;
    FakeObject before(1, NetObjType::Body, NetObjTypeId::DynamicBody, 1);
    // The stream was empty before this call, so the returned size, 9 + 1 = 10, is also the byte
    // offset at which the next record starts. The checks of the size bytes below index with it.
    const std::uint32_t first = ReplicationRecords::writeUpdateRecord(stream, before, NetObjUpdateKind::Create, false);
    const std::size_t end = stream.getWriteOffset();

    // The payload is 65535 - 9 = 65526 bytes, so header and payload together just fill the 16-bit
    // size field, and both size bytes must read 0xFF.
    FakeObject largest(2, NetObjType::Body, NetObjTypeId::DynamicBody, 0xFFFF - ReplicationRecords::kUpdateHeaderBytes);
    EXPECT_EQ(ReplicationRecords::writeUpdateRecord(stream, largest, NetObjUpdateKind::Create, false), 0xFFFFu);
    EXPECT_EQ(stream.getData()[first], 0xFF);
    EXPECT_EQ(stream.getData()[first + 1], 0xFF);
    // Drops the largest record again, so the oversized one is tried right behind the small record
    // and the offset to return to is known.
    stream.setWriteOffset(end);

    // 65536 bytes of payload alone exceed what the size field can hold. The writer must return 0
    // and put the write offset back where it was: a header left behind would be read as a record
    // by the receiver and cost it the rest of the message.
    FakeObject tooLarge(3, NetObjType::Body, NetObjTypeId::DynamicBody, 0x10000);
    EXPECT_EQ(ReplicationRecords::writeUpdateRecord(stream, tooLarge, NetObjUpdateKind::Create, false), 0u);
    EXPECT_EQ(stream.getWriteOffset(), end);
    // The console has been recording since the start of the test, so a count of 1 also shows that
    // the record of exactly 0xFFFF bytes raised no error.
    EXPECT_EQ(log.errorCount(), 1) << log.dump();
}

// ---- The server's queues ------------------------------------------------------------------------

struct Header {
    NetObjType type;
    NetObjUpdateKind kind;
    std::int32_t id;
    // Compares type, kind and id together, which lets whole vectors of headers be checked for
    // content and order at once.
    friend bool operator==(const Header&, const Header&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Header. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Header& h, std::ostream* out) { *out << h.type << " " << h.kind << " " << h.id; }

// Walks update records only, since it expects the kind byte that tick state records lack. The
// stream is taken by value, so rewinding and reading it here leaves the caller's read position
// alone.
std::vector<Header> headersOf(BitStream stream)
{
    std::vector<Header> headers;
    stream.resetReadPointer();
    std::uint16_t size = 0;
    while (stream.read(size)) {
        // The size has just been read, so the record began 16 bits back. The size counts from
        // there, not from the current position.
        const std::size_t start = stream.getReadOffset() - 16;
        Header h{};
        std::uint8_t typeId = 0;
        std::uint32_t id = 0;
        EXPECT_TRUE(stream.read(h.type) && stream.read(typeId) && stream.read(h.kind) && stream.read(id));
        h.id = std::int32_t(id);
        headers.push_back(h);
        // Jumping by the size passes over payload and padding unread. A 10-byte update that began
        // at bit 0 puts the next read at bit 80, though the headers took only 72 bits.
        stream.setReadOffset(start + std::size_t(size) * 8);
    }
    return headers;
}

// The objects are offered as Shape, Body, Interactable, Character, Container, which is not the
// expected order, so sending in order of arrival would fail. A body's create goes out before the
// shapes and its update only after them, while the other types have create and update side by
// side. A new object yields both records from a single offer.
TEST(NetObjUserTest, RecordsLeaveInTheFixedOrderOfKinds)
{
    RecordingConsole log(AssertMode::Record);
    ServerScope server;
    std::vector<std::shared_ptr<FakeObject>> objects = {
        fake(1, NetObjType::Shape), fake(2, NetObjType::Body), fake(3, NetObjType::Interactable),
        fake(4, NetObjType::Character), fake(5, NetObjType::Container)};
    NetObjUser user(9);
    for (auto& object : objects) {
        object->markChanged();
        user.onNetObjChanged(object);
    }
    BitStream stream;
    ASSERT_TRUE(user.writeUpdates(stream));
    using T = NetObjType;
    using K = NetObjUpdateKind;
    const std::vector<Header> expected = {
        {T::Container, K::Create, 5}, {T::Container, K::Update, 5}, {T::Character, K::Create, 4},
        {T::Character, K::Update, 4}, {T::Body, K::Create, 2},      {T::Shape, K::Create, 1},
        {T::Shape, K::Update, 1},     {T::Body, K::Update, 2},      {T::Interactable, K::Create, 3},
        {T::Interactable, K::Update, 3}};
    EXPECT_EQ(headersOf(stream), expected);

    // Everything went out: the queues are empty and nothing changed since.
    for (auto& object : objects) user.onNetObjChanged(object);
    // A repeated offer of unchanged objects must queue nothing. The false return and the zero bits
    // belong together: a caller can tell from the result that there is no message to send.
    BitStream again;
    EXPECT_FALSE(user.writeUpdates(again));
    EXPECT_EQ(again.getNumberOfBitsUsed(), 0u);
}

struct RevisionCase {
    const char* name;
    bool seenBefore;  // the user already got the object's create
    std::vector<char> steps;  // 'c' changed, 'd' destroyed, 'o' offered
    std::vector<NetObjUpdateKind> expected;
};

class RevisionRecords : public ::testing::TestWithParam<RevisionCase> {};

// Runs the steps on one object and one user and compares only the kinds, since type and id cannot
// vary. writeUpdates() must return true exactly when a record is expected.
TEST_P(RevisionRecords, FollowWhatTheUserHasSeen)
{
    const RevisionCase& c = GetParam();
    RecordingConsole log(AssertMode::Record);
    ServerScope server;
    auto object = fake(4, NetObjType::Body);
    NetObjUser user(9);
    // Brings the user up to date first: the create goes into a stream that is thrown away, so the
    // queue is empty and the steps start from an object the user knows.
    if (c.seenBefore) {
        object->markChanged();
        user.onNetObjChanged(object);
        BitStream sent;
        user.writeUpdates(sent);
    }
    for (char step : c.steps) {
        if (step == 'c') object->markChanged();
        if (step == 'd') object->destroy();
        if (step == 'o') user.onNetObjChanged(object);
    }
    BitStream stream;
    EXPECT_EQ(user.writeUpdates(stream), !c.expected.empty());
    std::vector<NetObjUpdateKind> kinds;
    for (const Header& h : headersOf(stream)) kinds.push_back(h.kind);
    EXPECT_EQ(kinds, c.expected);
}

using K = NetObjUpdateKind;
// Offers are what queue records, and each is judged against what this user was given before. In
// the first case the first offer queues Create and Update and the second, after another change,
// one more Update, so three records. An object destroyed before its first offer leaves no trace,
// as the user never knew it. Two offers after a destroy still give a single Destroy.
INSTANTIATE_TEST_SUITE_P(
    Replication, RevisionRecords,
    ::testing::Values(RevisionCase{"CreatedThenChangedAgain", false, {'c', 'o', 'c', 'o'}, {K::Create, K::Update, K::Update}},
                      RevisionCase{"CreatedAndDestroyedInOneTick", false, {'c', 'd', 'o'}, {}},
                      RevisionCase{"UnchangedSinceSeen", true, {'o'}, {}},
                      RevisionCase{"ChangedSinceSeen", true, {'c', 'o'}, {K::Update}},
                      RevisionCase{"DestroyedAfterSeen", true, {'d', 'o', 'o'}, {K::Destroy}}),
    [](const auto& info) { return info.param.name; });

TEST(NetObjUserTest, ACharacterThatDoesNotFitWaitsAndGainsPriority)
{
    RecordingConsole log(AssertMode::Record);
    ServerScope server;
    // 144 bytes per message for characters: a 100-byte record fits once, two do not.
    auto first = fake(1, NetObjType::Character, 100 - ReplicationRecords::kTickStateHeaderBytes, 1000);
    // Both have the same priority, 1000, and the same size, 92 bytes of payload plus 8 of header,
    // so nothing but the waiting itself can decide who goes in the second message.
    auto second = fake(2, NetObjType::Character, 100 - ReplicationRecords::kTickStateHeaderBytes, 1000);
    NetObjUser user(9);
    for (auto& object : {first, second}) {
        object->markChanged();
        user.onNetObjChanged(object);
    }
    std::vector<std::int32_t> sentIds;
    for (int message = 0; message < 2; ++message) {
        // Each message gets a fresh stream, so whatever makes the left-out character go next has
        // to be kept by the user between the calls.
        BitStream stream;
        ASSERT_TRUE(user.writeTickStates(stream));
        ASSERT_EQ(stream.getNumberOfBytesUsed(), 100u);
        std::uint32_t id = 0;
        // 32 bits skip the size (16), the type (8) and the type id (8); the id follows at once
        // because tick state records have no kind byte.
        stream.setReadOffset(32);
        ASSERT_TRUE(stream.read(id));
        sentIds.push_back(std::int32_t(id));
    }
    // The one left out first is the one sent next.
    EXPECT_EQ(sentIds.size(), 2u);
    // Which of the two equals goes first is left open. Only that the second message does not
    // repeat the first one's character is required.
    EXPECT_NE(sentIds[0], sentIds[1]);
}

// ---- The client's receiver ----------------------------------------------------------------------

// A static body's create record from the real writer; extraBytes lengthen the record past
// what the body's reader takes.
BitStream staticBodyCreate(std::uint32_t id, std::size_t extraBytes = 0)
{
    StaticBody body(std::int32_t(id), 0, btTransform::getIdentity());
    BitStream record;
    ReplicationRecords::writeUpdateRecord(record, body, NetObjUpdateKind::Create, false);
    for (std::size_t i = 0; i < extraBytes; ++i) record.write(std::uint8_t(0xEE));
    // Rewrites the size so that it includes the extra bytes: the record is then well framed and
    // only its payload is longer than the reader expects. Only the low byte of the big-endian
    // field is set, so the record has to stay below 256 bytes.
    record.getData()[1] = static_cast<std::uint8_t>(record.getNumberOfBytesUsed());
    return record;
}

// Records are whole bytes, so they can be laid end to end with no separator; the size at the head
// of each is the only thing that marks where the next begins.
BitStream message(std::initializer_list<BitStream> records)
{
    BitStream out;
    for (const BitStream& record : records) out.writeBytes(record.getData(), record.getNumberOfBytesUsed());
    return out;
}

BitStream bodyUpdate(std::uint32_t id)
{
    BitStream record;
    // 9 header bytes plus the 4 of the payload below. The two must be changed together, or the
    // record is no longer well framed. The payload's content does not matter as long as the id
    // names a body that does not exist.
    record.write(std::uint16_t(13));
    record.write(NetObjType::Body);
    record.write(NetObjTypeId::StaticBody);
    record.write(NetObjUpdateKind::Update);
    record.write(id);
    record.write(std::uint32_t(0xDEADBEEF));
    return record;
}

BitStream withKind(BitStream record, std::uint8_t kind)
{
    // Byte 4 is the kind: it follows two bytes of size, the type and the type id. Everything else
    // in the record stays valid, so a failure can only come from the kind.
    record.getData()[4] = kind;
    return record;
}

struct ReceiverCase {
    const char* name;
    std::vector<BitStream> records;
    std::vector<std::int32_t> bodies;  // created, in any order
    // The recorded assertion texts must match exactly and in order; an empty list means that none
    // may be raised.
    std::vector<std::string> asserts;
    std::string summary;
};

class ReceiverKeepsItsPlace : public ::testing::TestWithParam<ReceiverCase> {};

// A record that cannot be applied ends its message; one whose payload is off keeps its place.
TEST_P(ReceiverKeepsItsPlace, AfterEveryKindOfBadRecord)
{
    const ReceiverCase& c = GetParam();
    RecordingConsole log(AssertMode::Record);
    // The receiver is not handed this registry, yet the bodies it creates are looked up here, so
    // the registry has to exist before the records are received.
    GOMBase registry;
    NetObjReceiver receiver(std::make_shared<TickLag>());
    BitStream in;
    for (const BitStream& record : c.records) in.writeBytes(record.getData(), record.getNumberOfBytesUsed());
    receiver.receiveUpdates(in);
    std::vector<std::int32_t> bodies;
    for (std::uint32_t i = 0; i < registry.getBodyMap().count(); ++i) bodies.push_back(registry.getBodyMap().keyAt(i));
    // The map's order is not part of the contract, so the ids are sorted before they are compared
    // with the case's ascending list.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, c.bodies) << log.dump();
    EXPECT_EQ(log.asserts, c.asserts);
    EXPECT_TRUE(log.contains(c.summary)) << log.dump();
    for (std::uint32_t i = 0; i < registry.getBodyMap().count(); ++i) registry.getBodyMap().valueAt(i)->destroy();
    registry.cleanUp();
}

// Most bad records stop the message: after the unknown body 99, the unknown kind 9 or the second
// create for id 5, body 7 is not created, and the summary marks the spot. The overlong payload is
// the exception: three bytes stay unread, an assertion reports it, and reading resumes where the
// size says the record ends, so body 7 still appears. A taken id stops the message without an
// assertion.
INSTANTIATE_TEST_SUITE_P(
    Replication, ReceiverKeepsItsPlace,
    ::testing::Values(
        ReceiverCase{"AllGood", {staticBodyCreate(5), staticBodyCreate(6)}, {5, 6}, {}, "Updates: C 2 Body:[5 6]."},
        ReceiverCase{"MissingObject",
                     {staticBodyCreate(5), bodyUpdate(99), staticBodyCreate(7), staticBodyCreate(8)},
                     {5},
                     {"0 && \"RigidBody not found!\""},
                     "Updates: C 1 Body:[5], U 1 Body:[99] <- ERROR HERE! ."},
        ReceiverCase{"MissingObjectFirst", {bodyUpdate(99), staticBodyCreate(7)}, {}, {"0 && \"RigidBody not found!\""},
                     "Updates: U 1 Body:[99] <- ERROR HERE! ."},
        ReceiverCase{"UnknownKind", {staticBodyCreate(4), withKind(staticBodyCreate(5), 9), staticBodyCreate(7)}, {4},
                     {"0 && \"No!\""}, "Updates: C 1 Body:[4], NULL 1 Body:[5] <- ERROR HERE! ."},
        ReceiverCase{"PayloadLongerThanItsReader", {staticBodyCreate(5, 3), staticBodyCreate(7)}, {5, 7},
                     {"bs.GetReadOffset() == bitOffset + size*8"}, "Updates: C 2 Body:[5 7]."},
        ReceiverCase{"TakenId", {staticBodyCreate(5), staticBodyCreate(5), staticBodyCreate(7)}, {5}, {},
                     "Updates: C 2 Body:[5 5] <- ERROR HERE! ."}),
    [](const auto& info) { return info.param.name; });

TEST(NetObjReceiverTest, ASizeBeyondTheMessageDropsTheRestOnly)
{
    RecordingConsole log(AssertMode::Record);
    GOMBase registry;
    NetObjReceiver receiver(nullptr);
    BitStream broken = staticBodyCreate(7);
    // The size now claims 200 bytes where far fewer are left. It cannot be used to find a next
    // record, so the rest is dropped with one logged error, while body 5, already applied, stays.
    // The summary names only body 5 and carries no error mark.
    broken.getData()[1] = 200;
    BitStream in = message({staticBodyCreate(5), broken});
    receiver.receiveUpdates(in);
    EXPECT_EQ(registry.getBodyMap().count(), 1u);
    EXPECT_TRUE(registry.getBody(5) != nullptr);
    EXPECT_EQ(log.errorCount(), 1) << log.dump();
    EXPECT_TRUE(log.contains("Updates: C 1 Body:[5].")) << log.dump();
    registry.getBody(5)->destroy();
    registry.cleanUp();
}

TEST(NetObjReceiverTest, TickStatesWaitForTheFrameAndEachMessageAddsALagSample)
{
    RecordingConsole log(AssertMode::Record);
    GOMBase registry;
    auto lag = std::make_shared<TickLag>();
    NetObjReceiver receiver(lag);
    for (std::uint32_t serverTick : {100u, 101u}) {
        BitStream in;
        in.write(serverTick);
        in.write(std::uint32_t(40));  // our tick the server echoes
        // A record of an object this client does not have is passed over by its size.
        FakeObject unknown(3, NetObjType::Body, NetObjTypeId::DynamicBody, 5);
        ReplicationRecords::writeTickStateRecord(in, unknown);
        receiver.queueTickStates(in);
    }
    EXPECT_EQ(receiver.pendingTickStateMessages(), 2u);
    // Each message's lag is the tick given here minus the echoed one, 50 - 40 = 10. Taking the
    // samples now and not on arrival means that the wait in the queue counts as lag too.
    receiver.processTickStates(50);
    EXPECT_EQ(receiver.pendingTickStateMessages(), 0u);
    // Two samples of 10 ticks round trip.
    EXPECT_EQ(lag->estimateLag(), 7u);
    EXPECT_TRUE(log.asserts.empty());

    // A message without a single bit is reported by an assertion and must not be queued, or the
    // next frame would try to read ticks from it.
    BitStream empty;
    receiver.queueTickStates(empty);
    EXPECT_EQ(receiver.pendingTickStateMessages(), 0u);
    EXPECT_EQ(log.asserts, std::vector<std::string>{"bs.GetNumberOfUnreadBits() > 0"});
}

}  // namespace
