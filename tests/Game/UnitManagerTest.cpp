// The session's units: the host restores a unit from its save record with a new character, walks
// it to the nearest player and lets it attack; a unit set to go lasts five seconds; clients make
// a client script for every unit record they receive, pass it the unit's events and its end.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ObjectModel/NetObjTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "game/Session/GenericDataStore.h"
#include "game/Session/Managers/ClientUnitManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;

constexpr std::uint32_t kUnitId = 5;
constexpr std::int32_t kSavedCharacter = 900;
constexpr float kPi = 3.14159265f;
// How far a unit may turn in one tick: a full turn per second times 0.025 s, about 0.157 rad or 9
// degrees.
constexpr float kTurnStep = 2.0f * kPi * 0.025f;

// Unit records are bound to no world, so the id and the channel alone tell them apart. The world a
// unit stands in is inside its save record.
DataKey unitKey(std::uint32_t id, std::uint8_t channel) { return {id, GenericDataChannel::kNoWorld, channel}; }

// Takes the place of the network and keeps a copy of each packet's bytes, so that a test can count
// the packets or replay them later. Recipient and channel are dropped, and every send reports
// success.
class RecordingSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t*, const void* data, std::uint32_t count, std::uint8_t) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        packets.emplace_back(bytes, bytes + count);
        return true;
    }
    bool send(const std::uint64_t* userId, const void* data, std::uint32_t count, std::uint8_t channel, bool) override
    {
        // Forwarded to the overload above, so a packet is recorded once whichever of the two the
        // sender calls.
        return send(userId, data, count, channel);
    }
    std::vector<std::vector<std::uint8_t>> packets;
};

// A unit's save record as the save file hands it over when the session starts.
void deliverSavedUnit(GenericDataStore& data, std::uint32_t id, const btVector3& at, std::uint16_t world = 0)
{
    // The saved character id is only a stale number here: no character is made for it, and the
    // host has to create one when it restores the unit.
    ActorBase unit(id, kSavedCharacter);
    unit.setPlace(world, {float(at.x()), float(at.y()), float(at.z())}, {}, 0.0f, 0.0f);
    BitStream record;
    // true writes the save form of the record; the client test below writes the network form with
    // false.
    unit.write(record, true);
    const DataKey key = unitKey(id, GenericDataChannel::UnitSave);
    ASSERT_EQ(data.setData(key, 3, record.getData(), std::uint32_t(record.getNumberOfBytesUsed())),
              GenericDataManager::Result::Success);
    // The blob is stored anew from what the store holds, not from the record above, so its bytes
    // keep the form setData gave them. Key and flags stay the same too.
    const auto stored = data.blobs().findBlob({key.id, key.world, key.channel});
    ASSERT_TRUE(stored);
    data.blobs().storeBlob(true, std::make_shared<BlobData>(stored->m_key, stored->m_u8Flags, stored->getData(), stored->getSize()));
}

// The host: a world, its registry, the generic data and the players.
struct HostUnits : registrytest::ServerSession {
    HostUnits()
    {
        // Unit events are counted where the clients' unit managers would hear them.
        units.initialize();
        messages.setServerId(1);
        // This has to follow units.initialize: the receiver type is taken from its present holder
        // and given to the lambda. From then on an event the host broadcasts ends up in heard and
        // does not reach the host's own client units.
        messages.unregisterReceiver(MessageManager::Receiver_ClientUnitManager);
        messages.registerReceiver(MessageManager::Receiver_ClientUnitManager, [this](BitStream& payload) {
            std::uint32_t id = 0;
            std::uint8_t event = 0;
            // A payload too short for both values is not counted. The frame number is that of the
            // frame delivering the event, which lets a test measure the gap between two attacks.
            if (payload.read(id) && payload.read(event)) heard.push_back({id, event, frame});
        });
    }

    std::uint16_t world() const { return worlds->getSessionWorld()->getWorldId(); }
    std::shared_ptr<Character> addPlayer(std::uint64_t user, const btVector3& at)
    {
        // The player has to be added first, since the lookup two lines below is used without a
        // null check. The character id set there is the link from the player to the character that
        // units can walk to.
        players.addPlayer(user);
        auto character = registry->createCharacter(world(), user, "", at);
        players.getPlayerByUserId(user)->setCharacterId(character->getId());
        return character;
    }
    // One frame of one tick as the session runs it.
    void frames(int count)
    {
        // The frame counter is a member and runs on over several calls, so the numbers in heard
        // stay comparable within one host.
        for (int i = 0; i < count; ++i, ++frame) {
            // No session loop runs here, so the global tick state is set by hand before anything
            // that may read it.
            g_physicsTickState.ticksThisFrame = 1;
            g_physicsTickState.tickNumber += 1;
            g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
            registry->onGameTick(1);
            units.onGameTick(1);
            // The frame's broadcasts leave, and come back to the sender's own managers.
            messages.sendPending(sent);
            // The packets handed to sent are merely recorded. The local delivery is what brings a
            // broadcast back to the receiver registered in the constructor; without it heard would
            // stay empty.
            messages.deliverLocal();
            registry->synchronizedUpdate(kPhysicsTickSeconds);
            // The units are updated before the movement update and the physics step, and
            // synchronized once both are done. Tests that step the manager without this helper
            // keep the same order of update, then synchronize.
            units.update(kPhysicsTickSeconds);
            registry->updateMovement(kPhysicsTickSeconds);
            physics().execute(kPhysicsTickSeconds);
            physics().updateInterpolation();
            registry->synchronize(kPhysicsTickSeconds, 1);
            units.synchronize();
        }
    }
    std::shared_ptr<Character> unitCharacter(std::uint32_t id = kUnitId) const
    {
        // An unknown unit and a unit without a character both give null, so one assertion on the
        // result covers the two cases.
        const ActorBase* actor = units.getActor(id);
        return actor != nullptr ? actor->getCharacter() : nullptr;
    }

    struct Heard {
        std::uint32_t unit;
        std::uint8_t event;
        int frame;
    };
    // The order of the members counts. The console is built before the others and destroyed after
    // them, so it can record what they log at either end. The units are destroyed before the
    // players, the data and the messages declared ahead of them.
    RecordingConsole log{AssertMode::Record};
    UniqueIdProvider ids;
    MessageManager messages;
    GenericDataStore data;
    PlayerManager players;
    ClientUnitManager units;
    RecordingSend sent;
    std::vector<Heard> heard;
    int frame = 0;
};

TEST(HostUnits, ASavedUnitComesBackWithANewCharacterWhereItWasAndIsPublished)
{
    HostUnits host;
    deliverSavedUnit(host.data, kUnitId, {3, 4, 1}, host.world());
    // Stored directly, past setData, so the eleven characters reach the manager as they are. Unit
    // 6 has to be refused with a log line while unit 5 from the same pass still loads.
    host.data.blobs().storeBlob(true, std::make_shared<BlobData>(BlobDataKey{6, 0xffff, GenericDataChannel::UnitSave},
                                                                 3, "not a block", 11));
    host.units.receiveUnits();

    ASSERT_EQ(host.units.getUnits().size(), 1u) << host.log.dump();
    const std::shared_ptr<Character> character = host.unitCharacter();
    ASSERT_TRUE(character);
    // The saved id 900 belongs to an earlier session and must not be taken over.
    EXPECT_NE(character->getId(), kSavedCharacter);
    EXPECT_EQ(character->getOwnerId(), 0u);
    EXPECT_LT(character->getPosition().distance(btVector3(3, 4, 1)), 1e-4f);
    EXPECT_TRUE(host.log.contains("Loaded unit 5"));
    EXPECT_TRUE(host.log.contains("UnitBaseManager received invalid data for unit: 6")) << host.log.dump();
    EXPECT_EQ(host.units.unitCount(), 1u);

    // Both records name the new character; the network record is the character id alone.
    for (std::uint8_t channel : {GenericDataChannel::UnitSave, GenericDataChannel::UnitNetwork}) {
        const auto blob = host.data.blobs().findBlob({kUnitId, 0xffff, channel});
        ASSERT_TRUE(blob) << int(channel);
        // The save record keeps the flags 3 it was delivered with. The network record is the
        // host's own, with the flags 13 that the client test also publishes with.
        EXPECT_EQ(blob->m_u8Flags, channel == GenericDataChannel::UnitSave ? 3 : 13);
    }
    EXPECT_TRUE(host.units.hasPublishedUnit(kUnitId));
    // The host runs the clients' part too: its own client unit waits for its script.
    ASSERT_NE(host.units.getUnit(kUnitId), nullptr);
    // No LuaManager exists in this test, so the client unit stays without a script. The next test
    // creates one and expects a valid id.
    EXPECT_EQ(host.units.getScriptId(kUnitId), ClientUnit::kNoScript);
    // The broken record's decompression is the only report.
    EXPECT_EQ(host.log.asserts, (std::vector<std::string>{"original > 0"}));
}

TEST(HostUnits, TheHostRunsTheUnitsScriptAndItsOwnClientScriptUntilTheUnitGoes)
{
    DirectoryManager directories;
    // The path variable is set before Lua starts, so that script paths under it can be resolved by
    // the time the units' scripts are loaded.
    directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    HostUnits host;
    LuaManager lua;
    lua.initialize(true);
    deliverSavedUnit(host.data, kUnitId, {0, 0, 1}, host.world());
    host.units.receiveUnits();
    // The script ids are checked only after a Lua update, as a client unit first waits for its
    // script.
    lua.update(0.016f);
    EXPECT_GE(host.units.getScriptId(kUnitId), 0) << host.log.dump();
    EXPECT_GE(host.units.getUnitScriptRef(kUnitId), 0) << host.log.dump();

    ASSERT_TRUE(host.units.queueUnitDestruction(kUnitId));
    // One update of 5 s uses up the whole delay at once. Then synchronize removes the host's unit,
    // the game tick removes the client unit, and the last Lua update lets both scripts write their
    // closing lines.
    host.units.update(5.0f);
    host.units.synchronize();
    host.units.onGameTick(1);
    lua.update(0.016f);
    std::vector<std::string> lines;
    for (const std::string& text : host.log.texts())
        if (text.find("SimpleUnit: ") == 0 || text.find("SimpleClientUnit ") == 0) lines.push_back(text);
    EXPECT_EQ(lines, (std::vector<std::string>{"SimpleUnit: on duty", "SimpleClientUnit 5: created", "SimpleUnit: off duty",
                                               "SimpleClientUnit 5: destroyed"}))
        << host.log.dump();
}

TEST(HostUnits, TheUnitWalksToTheNearestPlayerStopsWithinReachAndAttacksEveryThreeSeconds)
{
    HostUnits host;
    deliverSavedUnit(host.data, kUnitId, {0, 0, 1}, host.world());
    host.units.receiveUnits();
    const auto near = host.addPlayer(71, {7, 3, 1});
    const auto far = host.addPlayer(72, {-12, -4, 1});
    const auto unit = host.unitCharacter();
    ASSERT_TRUE(unit);

    // 480 ticks of 0.025 s are 12 s, enough for the walk of about 7.6 to the nearer player and for
    // at least two attacks. The other player is about 12.6 away at the start.
    host.frames(40 * 12);
    SCOPED_TRACE(host.log.dump());
    const float reached = unit->getPosition().distance(near->getPosition());
    EXPECT_LE(reached, 1.5f) << "the unit stops within reach of the nearer player";
    EXPECT_GT(reached, 0.6f) << "and does not walk into it";
    EXPECT_FALSE(host.units.getUnits()[0]->getMovementState().flags & MovementFlag::Moving);
    // Shows that the unit went the right way: the players stand about 20.2 apart, so within 1.5 of
    // the near one it is at least 18.7 from the far one. At its starting point it would be only
    // 12.6 away.
    EXPECT_GT(unit->getPosition().distance(far->getPosition()), 15.0f);
    // Facing the player it reached, within a turn step.
    const btVector3 d = (near->getPosition() - unit->getPosition()).normalized();
    // atan2 measures from +x while heading 0 looks along +y, hence the quarter turn taken off. The
    // remainder below removes whole turns, so headings just either side of zero count as close.
    const float facing = std::atan2(float(d.y()), float(d.x())) - kPi * 0.5f + 2.0f * kPi;
    EXPECT_NEAR(std::remainder(host.units.getUnits()[0]->getHeading() - facing, 2.0f * kPi), 0.0f, kTurnStep);

    ASSERT_GE(host.heard.size(), 2u) << "attacks while the player stands within reach";
    for (std::size_t i = 0; i < host.heard.size(); ++i) {
        EXPECT_EQ(host.heard[i].unit, kUnitId);
        // Event 2 is the attack, the number the client script reports as "event 2 (attack)".
        EXPECT_EQ(host.heard[i].event, 2);
        if (i > 0) EXPECT_GE(host.heard[i].frame - host.heard[i - 1].frame, 120) << "at most every 3 s";
    }
}

TEST(HostUnits, WithNoPlayerInSightTheUnitStandsStill)
{
    HostUnits host;
    deliverSavedUnit(host.data, kUnitId, {0, 0, 1}, host.world());
    host.units.receiveUnits();
    host.addPlayer(71, {16, 0, 1});
    // A few frames pass before the start is measured, so that any settling of the new character is
    // not taken for walking.
    host.frames(10);
    const btVector3 start = host.unitCharacter()->getPosition();
    host.frames(80);
    EXPECT_LT(host.unitCharacter()->getPosition().distance(start), 0.01f);
    EXPECT_FALSE(host.units.getUnits()[0]->getMovementState().flags & MovementFlag::Moving);
    EXPECT_TRUE(host.heard.empty());
}

// One step from a given heading with one player placed nearby. The expected heading is compared
// modulo a full turn, so 0 and 2 pi are the same.
struct TurnCase {
    const char* name;
    float heading;
    // The player, from the unit; within 0.75 the unit only turns.
    btVector3 player;
    float expected;
    bool walks;
};

TEST(HostUnits, AStepTurnsAtMostTwoPiPerSecondTheShorterWayAndKeepsTheHeadingInOneTurn)
{
    // With a step of 0.157, the turn from 6.2 across zero is only 0.083 and is finished at once,
    // as is the 0.071 from 1.5 to a quarter turn. A quarter turn itself is too far: to the left it
    // ends at 0.157, and to the right at -0.157, kept as 6.126.
    const TurnCase cases[] = {
        {"already facing (+y)", 0.0f, {0, 0.5f, 0}, 0.0f, false},
        {"right (+x) is a quarter turn clockwise", 0.0f, {0.5f, 0, 0}, 2.0f * kPi - kTurnStep, false},
        {"across zero the short way", 6.2f, {0, 0.5f, 0}, 0.0f, false},
        {"a small difference is made up at once", 1.5f, {-0.5f, 0, 0}, kPi * 0.5f, false},
        {"left (-x), from a quarter turn away", 0.0f, {-0.6f, 0, 0}, kTurnStep, false},
        {"a far target is walked to", 0.0f, {8, 0, 0}, 2.0f * kPi - kTurnStep, true},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostUnits host;
        deliverSavedUnit(host.data, kUnitId, {0, 0, 1}, host.world());
        host.units.receiveUnits();
        host.addPlayer(71, btVector3(0, 0, 1) + c.player);
        Unit& unit = *host.units.getUnits()[0];
        // Set after receiveUnits, which creates the unit. The single update that follows is called
        // directly, without frames, so exactly one turn step lies between this heading and the one
        // checked.
        unit.setHeading(c.heading);
        ASSERT_TRUE(unit.update(0.025f, host.units));
        const float heading = unit.getHeading();
        // The range is checked apart from the direction, because the remainder below would also
        // accept a heading that is a whole turn off.
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, 2.0f * kPi);
        EXPECT_NEAR(std::remainder(heading - c.expected, 2.0f * kPi), 0.0f, 1e-4f);
        EXPECT_EQ(bool(unit.getMovementState().flags & MovementFlag::Moving), c.walks);
    }
}

TEST(UnitWalkHeading, OpenSpaceBendsThePathAndNoOpenSpaceKeepsTheHeading)
{
    struct Case {
        const char* name;
        btVector3 toTarget;
        btVector3 open;
        float expected;
    };
    // In the bent case the walk direction is (1, 6): atan2 gives 1.406, less the quarter turn
    // -0.165, so the unit heads almost along +y and slightly to the right. The target behind on
    // the left gives -3.785, the same as 2.498 and so a turn to the left of less than half a
    // circle.
    const Case cases[] = {
        // Open ahead of a unit walking its way: straight on (0 faces +y).
        {"open along the way", {0, 1, 0}, {0, 5.2f, 0}, 0.0f},
        // The target to the right (+x), open space only ahead (+y): bent toward +y.
        {"bent toward the open side", {1, 0, 0}, {0, 2, 0}, std::atan2(6.0f, 1.0f) - kPi * 0.5f},
        // Open space ahead and the target straight behind: the unit turns to the target rather
        // than walk on away from it.
        {"the target behind", {0, -1, 0}, {0, 5.2f, 0}, kPi},
        {"the target behind on the left", {-0.6f, -0.8f, 0}, {0, 5.2f, 0}, std::atan2(-0.8f, -0.6f) - kPi * 0.5f},
        // Every sweep blocked where it starts: no direction, the heading stays.
        {"every sweep blocked", {1, 0, 0}, {0, 0, 0}, 1.0f},
        {"a vanishing sum", {1, 0, 0}, {1e-9f, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        // The last argument is the present heading, which must come back unchanged when the open
        // space gives no direction.
        const float heading = unitWalkHeading(c.toTarget, c.open, 1.0f);
        // Normalizing a zero vector would yield NaN; this names that failure directly instead of
        // leaving it to the comparison below.
        EXPECT_FALSE(std::isnan(heading)) << c.name;
        EXPECT_NEAR(std::remainder(heading - c.expected, 2.0f * kPi), 0.0f, 1e-5f) << c.name;
    }
}

TEST(HostUnits, AUnitSetToGoLastsFiveSecondsAndTakesItsCharacterAndRecords)
{
    HostUnits host;
    deliverSavedUnit(host.data, kUnitId, {0, 0, 1}, host.world());
    deliverSavedUnit(host.data, kUnitId + 1, {4, 0, 1}, host.world());
    host.units.receiveUnits();
    ASSERT_EQ(host.units.getUnits().size(), 2u);
    // The characters are held here because the units that lead to them are gone by the time
    // wantsDestruction is asked.
    const auto first = host.unitCharacter(kUnitId);
    const auto second = host.unitCharacter(kUnitId + 1);
    // An unknown id is refused, and so is a unit already set to go. The call for all units returns
    // how many it queued.
    EXPECT_FALSE(host.units.queueUnitDestruction(99));
    EXPECT_EQ(host.units.queueAllUnitsForDestruction(), 2u);
    EXPECT_FALSE(host.units.queueUnitDestruction(kUnitId)) << "set to go once";

    // Nine steps of 0.5 s make 4.5 s and the tenth reaches 5 s. Halves are exact in floating
    // point, so the limit is met without a rounding error.
    for (int i = 0; i < 9; ++i) {
        host.units.update(0.5f);
        host.units.synchronize();
    }
    EXPECT_EQ(host.units.getUnits().size(), 2u) << "4.5 s after";
    host.units.update(0.5f);
    host.units.synchronize();
    EXPECT_TRUE(host.units.getUnits().empty());
    EXPECT_TRUE(first->wantsDestruction());
    EXPECT_TRUE(second->wantsDestruction());
    for (std::uint32_t id : {kUnitId, kUnitId + 1}) {
        // Both records have to go: a save record left behind could bring the unit back, and a
        // network record would keep it alive for clients.
        EXPECT_FALSE(host.data.hasData(unitKey(id, GenericDataChannel::UnitSave)));
        EXPECT_FALSE(host.data.hasData(unitKey(id, GenericDataChannel::UnitNetwork)));
        EXPECT_EQ(host.units.getActor(id), nullptr);
    }
    // The host's own client units go one per tick.
    host.units.onGameTick(1);
    EXPECT_EQ(host.units.clientUnitCount(), 1u);
    host.units.onGameTick(1);
    EXPECT_EQ(host.units.clientUnitCount(), 0u);
    // The message after << is evaluated only when the expectation fails, which means the list has
    // a first entry.
    EXPECT_TRUE(host.log.asserts.empty()) << host.log.asserts.front();
}


// A unit event record as the message manager carries it: receiver type, payload bits, payload.
BitStream unitEventRecord(std::uint32_t unitId, std::uint8_t event, bool cut = false)
{
    BitStream payload;
    payload.write(unitId);
    // A cut record lacks the event byte, leaving 32 payload bits instead of 40. The length written
    // below is that of the cut payload, so the record stays well formed and only its content is
    // too short.
    if (!cut) payload.write(event);
    BitStream record;
    record.write(std::uint8_t(MessageManager::Receiver_ClientUnitManager));
    record.write(std::uint32_t(payload.getNumberOfBitsUsed()));
    BitStream source(payload);
    record.writeFrom(source, payload.getNumberOfBitsUsed());
    return record;
}

TEST(ClientUnits, AReceivedUnitGetsItsScriptHearsItsEventsAndEndsWithItsRecord)
{
    RecordingConsole log(AssertMode::Record);
    RecordingSend send;
    {
        // The host publishes the unit's network record and later withdraws it.
        testsupport::ServerScope server;
        GenericDataStore data;
        // The store sends to the clients it knows, so one has to be added before anything is
        // published.
        data.addClient(77);
        ActorBase unit(kUnitId, 31);
        BitStream record;
        unit.write(record, false);
        ASSERT_EQ(data.setData(unitKey(kUnitId, GenericDataChannel::UnitNetwork), 13, record.getData(),
                               std::uint32_t(record.getNumberOfBytesUsed())),
                  GenericDataManager::Result::Success);
        // Sent once with the record present and once after its removal, so that packet 0 brings
        // the unit and packet 1 ends it. The client half below replays them one at a time, outside
        // the server scope.
        data.sendToClients(send);
        data.removeData(unitKey(kUnitId, GenericDataChannel::UnitNetwork));
        data.sendToClients(send);
    }
    ASSERT_EQ(send.packets.size(), 2u);

    DirectoryManager directories;
    directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    MessageManager messages;
    GenericDataStore data;
    LuaManager lua;
    lua.initialize(false);
    ClientUnitManager units;
    units.initialize();
    auto receive = [&](std::size_t packet) {
        // The packet's first byte is skipped, as receiveFromServer is given only what follows it.
        BitStream stream(send.packets[packet].data() + 1, send.packets[packet].size() - 1);
        data.receiveFromServer(stream);
    };
    auto scriptLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& text : log.texts())
            if (text.rfind("SimpleClientUnit", 0) == 0) lines.push_back(text);
        return lines;
    };

    receive(0);
    // Receiving only fills the store; the unit is looked for after the tick, and its script after
    // the Lua update.
    units.onGameTick(1);
    ASSERT_NE(units.getUnit(kUnitId), nullptr);
    EXPECT_EQ(units.getUnit(kUnitId)->actor->getCharacterId(), 31);
    lua.update(0.016f);
    EXPECT_GE(units.getScriptId(kUnitId), 0) << log.dump();

    // Only a whole event of a known unit reaches the script.
    BitStream events;
    // Three records go into one stream: a whole event, one for the unknown unit 99 and a cut one.
    // Only the first may leave a line in the script's log.
    for (const BitStream& record : {unitEventRecord(kUnitId, 2), unitEventRecord(99, 2), unitEventRecord(kUnitId, 1, true)}) {
        BitStream copy(record);
        events.writeFrom(copy, record.getNumberOfBitsUsed());
    }
    messages.dispatch(events);
    // The event has to reach the script before the unit's end is received, so that its line comes
    // between "created" and "destroyed".
    lua.update(0.016f);

    receive(1);
    units.onGameTick(1);
    EXPECT_EQ(units.getUnit(kUnitId), nullptr);
    // The id is already gone here, although the script writes its last line only by the end of the
    // next Lua update.
    EXPECT_EQ(units.getScriptId(kUnitId), ClientUnit::kNoScript);
    lua.update(0.016f);
    EXPECT_EQ(scriptLines(), (std::vector<std::string>{"SimpleClientUnit 5: created", "SimpleClientUnit 5: event 2 (attack)",
                                                       "SimpleClientUnit 5: destroyed"}))
        << log.dump();
    // The two events that are dropped must not be logged as errors either.
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

}  // namespace
