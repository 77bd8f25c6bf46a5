// The tool object's records, message 172, tool state events and the tool database, through the
// engine's tool manager.
#include <gtest/gtest.h>

#include <cstdio>

#include "Network/NetworkTestSupport.h"
#include "Tools/ToolTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

using nettest::fromHex;
using nettest::toHex;
using namespace tooltest;

namespace {

// The members are built in the order they are declared, so the replication manager is in place
// before the tool manager and before the constructor body loads the database. Destruction runs the
// other way, and the tools go first.
class ToolServerTest : public ::testing::Test {
protected:
    ToolServerTest() { tools.parseToolDatabase(writeDatabase(folder, basicDatabase())); }

    // Gives null when the player has no paint tool.
    std::shared_ptr<Tool> paintOfPlayer(std::int32_t player) const { return tools.findPlayerTool(uuidFromString(kPaintUuid), player); }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::TempFolder folder;
    UniqueIdProvider ids;
    NetObjManager replication;  // makes this process the server
    TestToolManager tools;
};

}  // namespace

TEST(ToolStateEventTest, PayloadBytesAndTextForms)
{
    BitStream payload;
    ToolStateEvent(5, "equip").writePayload(payload);
    // valid byte, tool id (big-endian), state length, state bytes
    EXPECT_EQ(toHex(payload), "0100000005056571756970");
    EXPECT_EQ(ToolStateEvent(5, "equip").toString(), "Tool: 5 state=equip");
    EXPECT_EQ(ToolStateEvent().toString(), "INVALID_EVENT");

    BitStream invalid;
    ToolStateEvent().writePayload(invalid);
    // An invalid event is a single zero byte with no id or state behind it. Reading it succeeds,
    // so a caller has to look at valid as well as at the returned result.
    EXPECT_EQ(toHex(invalid), "00");
    ToolStateEvent read(9, "x");
    ASSERT_TRUE(read.readPayload(invalid));
    EXPECT_FALSE(read.valid);

    // Every cut of a valid payload fails and leaves the event as it was.
    const auto bytes = fromHex(toHex(payload));
    // Runs from 0 to 10 of the 11 bytes. The preset 77 and kept would reveal a reader that stores
    // the id before it finds the state cut short.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        BitStream cut(bytes.data(), size);
        ToolStateEvent event(77, "kept");
        EXPECT_FALSE(event.readPayload(cut)) << size;
        EXPECT_EQ(event.toString(), "Tool: 77 state=kept") << size;
    }
}

// A client gets its tools in whatever order replication brings them: a player's tools still come
// in the order the server made them (by id), so the inventory's tool column keeps its order.
TEST_F(ToolServerTest, APlayersToolsComeInTheOrderOfTheirIdsWhateverOrderTheyArrivedIn)
{
    // Tool 13 belongs to player 5 and arrives between the others, so the result has to be both
    // filtered by owner and sorted: 12, 10, 11 becomes 10, 11, 12.
    for (const std::int32_t id : {12, 10, 13, 11}) {
        auto tool = std::make_shared<Tool>(id, uuidFromString(kConnectUuid));
        tool->setOwner(id == 13 ? 5 : 4);
        tools.addTool(tool);
    }
    std::vector<std::int32_t> ids;
    for (const auto& tool : tools.getPlayerTools(4)) ids.push_back(tool->getId());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{10, 11, 12}));
}

TEST_F(ToolServerTest, CreatedToolsWriteTheirKindOwnerAndValues)
{
    tools.createPlayerTools(4);
    // One tool for each kind in the database.
    ASSERT_EQ(tools.getPlayerTools(4).size(), 3u);
    const std::shared_ptr<Tool> paint = paintOfPlayer(4);
    const std::shared_ptr<Tool> connect = tools.findPlayerTool(uuidFromString(kConnectUuid), 4);
    ASSERT_TRUE(paint && connect);
    EXPECT_GT(paint->getRevision(), 0);
    // The owner was set once, from no owner.
    EXPECT_EQ(tools.ownerChanges.size(), 3u);
    // An entry pairs the tool's id with its previous owner, and -1 means that it had none.
    EXPECT_EQ(tools.ownerChanges[0].second, -1);
    EXPECT_FALSE(tools.findPlayerTool(uuidFromString(kConnectUuid), 5));

    BitStream creation;
    paint->writeCreationData(creation, false);
    // The creation data is the 16 bytes of the kind's uuid and nothing more; the owner travels in
    // the update state.
    EXPECT_EQ(creation.getNumberOfBitsUsed(), 128u);
    EXPECT_EQ(toHex(creation), "c676b91c9205c59719432bfc27960bc6");
    struct Case {
        std::shared_ptr<Tool> tool;
        bool toDatabase;
        const char* hex;
    };
    // The first four bytes are the owner. Paint adds its colour, ffeeeeee, for clients but not for
    // the database, and connect has no values of its own to add.
    for (const Case& c : {Case{paint, false, "00000004ffeeeeee"}, Case{paint, true, "00000004"},
                          Case{connect, false, "00000004"}}) {
        BitStream update;
        c.tool->writeUpdateState(update, c.toDatabase, false);
        EXPECT_EQ(toHex(update), c.hex);
    }
}

TEST_F(ToolServerTest, AReplicaTellsTheManagerOfItsNewOwnerOnce)
{
    Tool replica(12, uuidFromString(kConnectUuid));
    BitStream update;
    update.write(std::int32_t(6));
    // Copied before the first read, so the second stream starts at its beginning and carries the
    // same owner again. Only the first read changes the owner, and so only it may be reported.
    BitStream again = update;
    replica.readUpdateState(update, false);
    replica.readUpdateState(again, false);
    ASSERT_EQ(tools.ownerChanges.size(), 1u);
    EXPECT_EQ(tools.ownerChanges[0], (std::pair<std::uint32_t, std::int32_t>{12, -1}));
    EXPECT_EQ(replica.getPlayerId(), 6);
}

// All messages are sent as player 2. A refused one must leave both tools' colours and the revision
// of the sender's own tool as they were, since a partly applied value would be replicated.
TEST_F(ToolServerTest, ToolValuesAreTakenOnlyFromTheOwnerAndOnlyWhole)
{
    tools.createPlayerTools(2);
    tools.createPlayerTools(3);
    const std::shared_ptr<Tool> own = paintOfPlayer(2);
    const std::shared_ptr<Tool> other = paintOfPlayer(3);
    const auto message = [](std::uint32_t id, const std::string& valuesHex) {
        const auto bytes = fromHex(valuesHex);
        BitStream stream(bytes.data(), bytes.size());
        return std::make_pair(id, stream);
    };
    struct Case {
        const char* name;
        std::uint32_t toolId;
        std::string values;
        bool taken;
        const char* line;
    };
    // The accepted case has to come last: it changes the colour of the player's own tool, which
    // the cases before it expect to be the initial one. A colour takes exactly four bytes, so two
    // and five are both refused.
    const std::vector<Case> cases = {
        {"another player's tool", std::uint32_t(other->getId()), "ff0000ff", false, "belongs to player 3"},
        {"an unknown tool", 999, "ff0000ff", false, "no tool 999"},
        {"values cut short", std::uint32_t(own->getId()), "ff00", false, "malformed values"},
        {"values with more behind", std::uint32_t(own->getId()), "ff0000ff00", false, "malformed values"},
        {"own tool", std::uint32_t(own->getId()), "ff0000ff", true, nullptr},
    };
    for (const Case& c : cases) {
        console.clear();
        const std::int32_t revisionBefore = own->getRevision();
        auto [id, stream] = message(c.toolId, c.values);
        EXPECT_EQ(tools.readToolState(id, stream, 2), c.taken) << c.name;
        if (c.line) EXPECT_TRUE(console.contains(c.line)) << c.name;
        EXPECT_EQ(paintOf(other)->getColor(), PaintToolNetworkData::kInitialColor) << c.name;
        EXPECT_EQ(paintOf(own)->getColor(), c.taken ? 0xff0000ffu : PaintToolNetworkData::kInitialColor) << c.name;
        // The revision must grow when values are taken and stay put when they are not.
        EXPECT_EQ(own->getRevision() > revisionBefore, c.taken) << c.name;
    }
}

// Each tick queues every dirty tool again, and sending clears the dirty flag but not the other
// entries. An entry can therefore outlive its tool, and the writer has to cope with that.
TEST_F(ToolServerTest, DirtyValuesGoOutAs172OnlyForToolsThatStillExist)
{
    tools.createPlayerTools(2);
    const std::shared_ptr<Tool> paint = paintOfPlayer(2);
    paintOf(paint)->setColor(0x11223344u);
    paintOf(paint)->setDirty(true);
    tools.onGameTick(1);
    tools.onGameTick(1);  // still dirty: queued twice
    ASSERT_TRUE(tools.hasDirtyTools());
    BitStream first;
    // The caller writes the message id, ac in hex, and writeNextDirtyTool adds the tool id and the
    // values behind it.
    first.write(std::uint8_t(ID_C_TOOL_STATE));
    ASSERT_TRUE(tools.writeNextDirtyTool(first));
    // Eight hex digits and the terminating zero.
    char id[9];
    std::snprintf(id, sizeof(id), "%08x", unsigned(paint->getId()));
    EXPECT_EQ(toHex(first), std::string("ac") + id + "11223344");
    EXPECT_FALSE(paintOf(paint)->isDirty());

    // The tool goes before its second entry is sent: nothing is written, no message may go.
    paint->destroy();
    // This tick removes the destroyed tool from the manager, while its queue entry stays.
    tools.onGameTick(1);
    EXPECT_FALSE(tools.getTool(std::uint32_t(paint->getId())));
    BitStream second;
    // The stale entry is dropped without writing a bit, which leaves the queue empty. A false
    // result tells the caller to send nothing.
    EXPECT_FALSE(tools.writeNextDirtyTool(second));
    EXPECT_EQ(second.getNumberOfBitsUsed(), 0u);
    EXPECT_FALSE(tools.hasDirtyTools());
}

TEST_F(ToolServerTest, StateRecordsAreAcceptedForTheSendersOwnToolAlone)
{
    tools.createPlayerTools(2);
    tools.createPlayerTools(3);
    const auto own = std::uint32_t(paintOfPlayer(2)->getId());
    const auto other = std::uint32_t(paintOfPlayer(3)->getId());
    // Builds a record from a good event, less cutBits at its end, plus any extra bytes. A cut of 8
    // bits takes the last letter of the state while its length byte still says 3.
    const auto payload = [](const ToolStateEvent& event, std::size_t cutBits, const std::string& extraHex) {
        BitStream full;
        event.writePayload(full);
        BitStream out;
        out.writeRawBits(full.getData(), full.getNumberOfBitsUsed() - cutBits);
        for (std::uint8_t byte : fromHex(extraHex)) out.write(byte);
        return out;
    };
    struct Case {
        const char* name;
        BitStream record;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"own tool", payload(ToolStateEvent(own, "use"), 0, ""), true},
        {"another player's tool", payload(ToolStateEvent(other, "use"), 0, ""), false},
        {"an unknown tool", payload(ToolStateEvent(4242, "use"), 0, ""), false},
        {"an invalid event", payload(ToolStateEvent(), 0, ""), false},
        {"cut short", payload(ToolStateEvent(own, "use"), 8, ""), false},
        {"bytes after the event", payload(ToolStateEvent(own, "use"), 0, "00"), false},
    };
    for (const Case& c : cases) {
        std::string refusal;
        EXPECT_EQ(tools.acceptToolStateRecord(c.record, 2, refusal), c.accepted) << c.name;
        // A reason is given exactly when the record is refused.
        EXPECT_EQ(refusal.empty(), c.accepted) << c.name;
    }
}

TEST_F(ToolServerTest, TheDatabaseKeepsGoodEntriesAndSkipsBadOnes)
{
    TestToolManager loaded;
    const std::string text = std::string(R"({"toolList": [
        {"uuid": ")") + kConnectUuid + R"(", "connect": {"first": true}},
        {"uuid": "not-a-uuid", "paint": {}},
        {"uuid": 17, "paint": {}},
        {"paint": {}},
        {"uuid": ")" + kPaintUuid + R"(", "paint": {}},
        {"uuid": ")" + kConnectUuid + R"(", "connect": {"second": true}}
    ]})";
    // The fixture has already parsed a database, so older lines must not enter the count below.
    console.clear();
    loaded.parseToolDatabase(writeDatabase(folder, text));
    const std::vector<Uuid> uuids = loaded.getToolUuids();
    ASSERT_EQ(uuids.size(), 2u);
    // A repeated uuid keeps its place and takes the later content.
    EXPECT_EQ(uuids[0], uuidFromString(kConnectUuid));
    EXPECT_TRUE((*loaded.findDefinition(uuids[0]))["connect"].isMember("second"));
    // One line each for the malformed text, the number and the entry without a uuid. None of them
    // stops the entries behind it from loading.
    EXPECT_EQ(console.count("Invalid uuid in "), 3);

    TestToolManager missing;
    console.clear();
    missing.parseToolDatabase(folder.path() + "/none.json");
    EXPECT_TRUE(console.contains("Unable to read file: " + folder.path() + "/none.json"));
    TestToolManager broken;
    broken.parseToolDatabase(writeDatabase(folder, "{\"toolList\": ["));
    EXPECT_TRUE(console.contains("Unable to parse file: "));
    EXPECT_TRUE(broken.getToolUuids().empty());
}

TEST_F(ToolServerTest, BehavioursBindOnceAndHearOfTheirEndAtCleanUp)
{
    tools.createPlayerTools(2);
    const std::shared_ptr<Tool> connect = tools.findPlayerTool(uuidFromString(kConnectUuid), 2);
    const std::shared_ptr<Tool> lift = tools.findPlayerTool(uuidFromString(kLiftUuid), 2);
    const auto bound = tools.bindImplementation(connect);
    ASSERT_TRUE(bound);
    // A second bind returns the existing behaviour instead of making another.
    EXPECT_EQ(tools.bindImplementation(connect), bound);
    // A kind without a behaviour stays without one.
    console.clear();
    EXPECT_FALSE(tools.bindImplementation(lift));
    EXPECT_EQ(console.asserts, std::vector<std::string>{"pToolImplementation"});
    tools.cleanUp();
    // The test's own pointer keeps the behaviour alive after cleanUp, so its counter can still be
    // read. A count of 1 shows it was told once.
    EXPECT_EQ(std::static_pointer_cast<RecordingToolImpl>(bound)->destroyed, 1);
    EXPECT_FALSE(connect->getImplementation());
    EXPECT_EQ(tools.getToolCount(), 0u);
}

// Without a NetObjManager the process counts as a client. The database is loaded all the same, so
// the refusal cannot come from an unknown uuid.
TEST(ToolClientTest, CreatingAToolOnAClientIsRefused)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::TempFolder folder;
    TestToolManager tools;
    tools.parseToolDatabase(writeDatabase(folder, basicDatabase()));
    EXPECT_FALSE(tools.createTool(uuidFromString(kPaintUuid), 1));
    EXPECT_TRUE(console.contains("Attempted to run ToolManagerBase::createTool on client O.o"));
    EXPECT_EQ(tools.getToolCount(), 0u);
}
