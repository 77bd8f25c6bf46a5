/*
 * Checks how a network object's revision decides what a peer is sent: it starts at 0, rises with
 * each counted change and becomes -1 on destruction. Comparing it with the revision a peer holds
 * gives the kind of record. A minimal subclass stands in for real objects, and whether a
 * ServerScope is alive decides if markChanged counts. Assertions are recorded instead of ending
 * the run, so tests can check both that one was raised and that none was. The remaining tests
 * cover the stream texts, the self reference and the base read and write forms.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Overrides just the two type queries. Reading and writing stay with NetObj, which is what lets
// the last test exercise the base forms.
class TestObj : public NetObj {
public:
    explicit TestObj(std::int32_t id) : NetObj(id) {}
    NetObjType getNetObjType() const override { return NetObjType::Lift; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::None; }
};

// Brings an object to a revision through the operations that produce it.
void bringTo(TestObj& obj, std::int32_t revision)
{
    // Counting up cannot reach -1, so the object is changed once and then destroyed. Another
    // negative value would skip the loop below and leave the object at 0.
    if (revision == -1) {
        obj.bumpRevision();
        obj.destroy();
    } else {
        for (std::int32_t i = 0; i < revision; ++i) obj.bumpRevision();
    }
}

struct CompareCase {
    std::int32_t revision;
    // The revision the peer already has, with 0 for a peer that has not seen the object.
    std::int32_t peer;
    NetObjUpdateKind expected;
};

}  // namespace

TEST(NetObj, CompareRevisionDecidesTheRecordKind)
{
    const std::vector<CompareCase> cases = {
        {0, 0, NetObjUpdateKind::None},      // never marked changed: nothing to announce
        {1, 0, NetObjUpdateKind::Create},
        {5, 0, NetObjUpdateKind::Create},
        {5, 3, NetObjUpdateKind::Update},
        {3, 3, NetObjUpdateKind::None},
        {3, 5, NetObjUpdateKind::None},      // a peer ahead of the object gets nothing
        {-1, 3, NetObjUpdateKind::Destroy},
        {-1, 0, NetObjUpdateKind::None},     // destroyed before the peer ever saw it
    };
    for (const CompareCase& c : cases) {
        // Each row needs a fresh object, since bumps add up and a destroyed object does not come
        // back.
        TestObj obj(7);
        bringTo(obj, c.revision);
        ASSERT_EQ(obj.getRevision(), c.revision);
        EXPECT_EQ(obj.compareRevision(c.peer), c.expected) << "revision " << c.revision << " peer " << c.peer;
    }
}

TEST(NetObj, MarkChangedCountsOnlyOnTheServerAndNeverRevivesADestroyedObject)
{
    RecordingConsole log{AssertMode::Record};
    TestObj obj(1);
    // No ServerScope exists yet, so this call runs as on a client and must leave the revision at
    // 0.
    obj.markChanged();
    EXPECT_EQ(obj.getRevision(), 0) << "a client must not raise revisions";
    obj.bumpRevision();
    EXPECT_EQ(obj.getRevision(), 1) << "bumpRevision counts on both sides";

    // From here to the end of the test the process counts as the server, so the two marks below
    // take the revision from 1 to 3.
    ServerScope server;
    obj.markChanged();
    obj.markChanged();
    EXPECT_EQ(obj.getRevision(), 3);
    EXPECT_EQ(obj.compareRevision(0), NetObjUpdateKind::Create);

    obj.destroy();
    EXPECT_TRUE(obj.wantsDestruction());
    // Marking a destroyed object is quietly ignored, while bumpRevision on one raises an
    // assertion, as the next test shows.
    obj.markChanged();
    EXPECT_EQ(obj.getRevision(), -1);
    EXPECT_TRUE(log.asserts.empty());
}

TEST(NetObj, BumpOrDestroyAfterDestroyAssertsAndStaysDestroyed)
{
    RecordingConsole log{AssertMode::Record};
    TestObj obj(1);
    obj.destroy();
    EXPECT_TRUE(log.asserts.empty());

    obj.bumpRevision();
    obj.destroy();
    EXPECT_EQ(obj.getRevision(), -1);
    // One entry for the bump and one for the second destroy; the first destroy raised none. The
    // bump must not lift -1 back to 0, which would look like an unchanged object.
    EXPECT_EQ(log.asserts, (std::vector<std::string>{"!wantsDestruction()", "!wantsDestruction()"}));
}

TEST(NetObj, StreamTextsOfTypesAndKinds)
{
    const std::vector<std::pair<int, std::string>> types = {
        {0, "Body"}, {1, "Shape"}, {2, "Joint"}, {3, "Interactable"}, {4, "Container"},
        {5, "Harvestable"}, {6, "Character"}, {7, "Lift"}, {8, "Tool"}, {9, "NULL"}, {255, "NULL"}};
    // 9 and 255 lie past the last named type, 8, and must still print a text. Among the kinds, 0
    // and 5 share NULL, so the text does not tell them apart.
    for (const auto& [value, text] : types) {
        std::ostringstream stream;
        stream << static_cast<NetObjType>(value);
        EXPECT_EQ(stream.str(), text) << value;
    }
    const std::vector<std::pair<int, std::string>> kinds = {
        {0, "NULL"}, {1, "PU"}, {2, "C"}, {3, "R"}, {4, "U"}, {5, "NULL"}};
    for (const auto& [value, text] : kinds) {
        std::ostringstream stream;
        stream << static_cast<NetObjUpdateKind>(value);
        EXPECT_EQ(stream.str(), text) << value;
    }
}

TEST(NetObj, SelfReferenceHandsOutTheOwningPointer)
{
    auto obj = std::make_shared<TestObj>(4);
    // Creating the object through make_shared does not fill in the self reference; it stays null
    // until setSelf is called.
    EXPECT_EQ(obj->getSelf(), nullptr);
    obj->setSelf(obj);
    EXPECT_EQ(obj->getSelfAs<TestObj>(), obj);
    // The shared allocation has to keep the object on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(obj.get()) % 16, 0u);
}

TEST(NetObj, BaseFormsWriteNothingAndAReadUpdateOnlyCountsIt)
{
    RecordingConsole log{AssertMode::Record};
    TestObj obj(3);
    BitStream out;
    for (bool toDatabase : {false, true}) {
        obj.writeCreationData(out, toDatabase);
        obj.writeDestroyData(out, toDatabase);
        obj.writeUpdateState(out, toDatabase, true);
    }
    obj.writeTickState(out);
    EXPECT_EQ(out.getNumberOfBitsUsed(), 0u);

    // A record follows the payload; the base reads must leave it untouched.
    const std::uint8_t next[] = {0xAB};
    BitStream in(next, sizeof(next));
    obj.readCreationData(in, false);
    obj.readUpdateState(in, false);
    obj.readUpdateState(in, true);
    obj.readDestroyData(in, false);
    obj.readTickState(10, in);
    EXPECT_EQ(in.getReadOffset(), 0u);
    // The two readUpdateState calls count one each, whatever their flag. Reading creation, destroy
    // or tick data adds nothing, and readDestroyData does not set -1 by itself.
    EXPECT_EQ(obj.getRevision(), 2);
}
