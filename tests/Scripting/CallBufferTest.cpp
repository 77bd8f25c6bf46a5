// The call buffer, the refusals of the flush and the delivery of script data messages.
#include <gtest/gtest.h>

#include <cstring>

#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using managertest::testRefs;

// Pushes five records and pops them in the same order. Even ones carry four bytes and odd ones
// none: record 2 has hash 102, isServer 0 and payload 0xA2, while record 3 has hash 103, isServer
// 1 and no payload.
TEST(LuaCallBuffer, RecordsComeBackInQueueOrderWithTheirPayloads)
{
    LuaCallBuffer buffer;
    for (std::int32_t i = 0; i < 5; ++i) {
        LuaCallRecord record;
        record.callbackHash = 100 + i;
        record.scriptRef = i;
        record.scriptTypeID = std::uint8_t(i);
        record.isServer = std::uint8_t(i & 1);
        // This variable is gone after each round, so the values read back later prove that push
        // copied the bytes.
        const std::uint32_t payload = 0xA0u + std::uint32_t(i);
        record.payloadSize = i % 2 == 0 ? 4 : 0;
        // A pointer is passed for odd records as well; the size of 0 decides that nothing is
        // stored, and pop then gives a null payload.
        buffer.push(record, &payload);
    }
    LuaCallRecord out;
    for (std::int32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(buffer.pop(out));
        EXPECT_EQ(out.callbackHash, std::uint64_t(100 + i));
        EXPECT_EQ(out.scriptRef, i);
        EXPECT_EQ(out.scriptTypeID, i);
        EXPECT_EQ(out.isServer, i & 1);
        if (i % 2 == 0) {
            ASSERT_NE(out.payload, nullptr);
            std::uint32_t payload = 0;
            // Copied out byte by byte, since a payload inside a byte buffer need not be aligned
            // for a 32-bit read.
            std::memcpy(&payload, out.payload, 4);
            EXPECT_EQ(payload, 0xA0u + std::uint32_t(i));
        } else {
            EXPECT_EQ(out.payload, nullptr);
        }
    }
    EXPECT_FALSE(buffer.pop(out));
    // A pop from an empty buffer returns false and also resets the record, so the last call's
    // reference does not linger in it.
    EXPECT_EQ(out.scriptRef, -1);
}

TEST(LuaCallBuffer, ARecordExactlyFillingTheCapacityDoublesIt)
{
    LuaCallBuffer buffer;
    // Header and payload together come to exactly kInitialCapacity. The buffer grows already at
    // that point, not only when a record would exceed it.
    std::vector<std::uint8_t> payload(LuaCallBuffer::kInitialCapacity - LuaCallBuffer::kHeaderSize, 0x5A);
    LuaCallRecord record;
    record.payloadSize = std::uint32_t(payload.size());
    record.scriptRef = 3;
    buffer.push(record, payload.data());
    EXPECT_EQ(buffer.capacity(), 2 * LuaCallBuffer::kInitialCapacity);
    LuaCallRecord out;
    ASSERT_TRUE(buffer.pop(out));
    // The last byte is the one that would be lost if the record were cut at the old capacity.
    EXPECT_EQ(out.payload[payload.size() - 1], 0x5A);
}

// Every method except the empty client_onUpdate prints an "ev" line with the instance's id, so a
// test can tell whether a refused call ran after all.
constexpr const char* kPokeScript = R"lua(
Part = class()
function Part.client_onPoke(self) print("ev", self.id, "client_onPoke") end
function Part.server_greet(self, data, player) print("ev", self.id, "server_greet", tostring(data), tostring(player)) end
function Part.client_greet(self, data) print("ev", self.id, "client_greet", tostring(data)) end
function Part.ping(self, value) print("ev", self.id, "ping", tostring(value)) end
function Part.client_onUpdate(self) end
)lua";

TEST(LuaCallBuffer, BlacklistedNamesAreRefusedByName)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    const std::int32_t ref = testRefs()[4];
    // Two of these names exist in Part and two do not, yet all get the same line: the name is
    // refused before any method is looked up.
    for (const char* name : {"server_onCreate", "client_onUpdate", "client_onInteract", "client_onPoke"}) {
        world.console.clear();
        manager->pushGenericCallback(name, ref);
        manager->update(0.0f);
        EXPECT_TRUE(world.console.contains(std::string("pushGenericCallback - mehtod name '") + name +
                                           "' is blacklisted"))
            << name;
        EXPECT_TRUE(printed(world.console, "ev ").empty()) << name;
    }
    // The counterpart to the loop: an ordinary name gets through on the same path, and with no
    // argument queued its value is nil.
    manager->pushGenericCallback("ping", ref);
    manager->update(0.0f);
    EXPECT_EQ(printed(world.console, "ev 4 "), std::vector<std::string>{"ping nil"});
}

TEST(LuaCallBuffer, RecordsThatFailTheirChecksAreDroppedWithTheirLine)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    const std::int32_t ref = testRefs()[4];
    struct Case {
        LuaCallRecord record;
        const char* message;
    };
    // Sets just the three fields the checks look at; the others keep their defaults, so the
    // records have no payload.
    const auto make = [](std::uint64_t hash, std::int32_t scriptRef, std::uint8_t type) {
        LuaCallRecord r;
        r.callbackHash = hash;
        r.scriptRef = scriptRef;
        r.scriptTypeID = type;
        return r;
    };
    // Each record fails a different check of the flush: a negative reference, a destroy or a
    // callback for an instance that does not exist, a blacklisted name, a hash with no known name,
    // an unknown type, a type other than the instance's, and a method the class lacks.
    const std::vector<Case> cases = {
        {make(managertest::kTestCallbacks[0].hash, -2, kTestType), "Lua call buffer - call has an invalid scriptRef: -2"},
        {make(hashName64("client_onDestroy"), 999, 0),
         "Lua call buffer - onDestroy failed to find script instance with script ref: 999"},
        {make(hashName64("server_onCreate"), ref, 0),
         "Lua call buffer - generic method attempted to call blacklisted method name "},
        {make(hashName64("neverNamed"), ref, 0), "Lua call buffer - generic method cound not find its method name with hash: "},
        {make(managertest::kTestCallbacks[0].hash, ref, 55), "Lua call buffer - callback to unknown script type: 55"},
        {make(managertest::kTestCallbacks[0].hash, 999, kTestType),
         "Lua call buffer - callback to unknown instance with script ref: 999"},
        {make(hashName64("client_onInteract"), ref, 1),
         "Lua call buffer - callback and instance is miss matching script types. Call type: 1 != instance type: 7"},
        {make(hashName64("client_onElse"), ref, kTestType), "could not be found"},
    };
    for (const Case& c : cases) {
        world.console.clear();
        // Pushed straight into the buffer, past the manager's own queueing calls, so that the
        // checks made while flushing are the ones that answer.
        manager->callBuffer().push(c.record, nullptr);
        manager->update(0.0f);
        EXPECT_TRUE(world.console.contains(c.message)) << c.message;
        EXPECT_TRUE(printed(world.console, "ev ").empty()) << c.message;
    }
    // None of the bad records, the destroy for reference 999 included, may take the real instance
    // with it.
    EXPECT_EQ(manager->instanceCount(), 1u);
}

// Script data as the Network value builds it.
std::vector<std::uint8_t> packet(lua_State* L, const std::string& name, std::uint8_t type, const char* value = nullptr)
{
    // The value is a Lua expression. Its result is left on top of the stack, the packet is built
    // from that index, and only then is it popped. Index 0 stands for no value.
    if (value) {
        luaL_dostring(L, (std::string("return ") + value).c_str());
        auto bytes = buildScriptDataPacket(L, name, type, lua_gettop(L));
        lua_pop(L, 1);
        return bytes;
    }
    return buildScriptDataPacket(L, name, type, 0);
}

// One delivery and its outcome. Empty printedLines means that no method may run, and a null
// message means that no log line is looked for.
struct DeliveryCase {
    const char* name;
    bool toServer;
    std::string method;
    std::uint8_t type;
    const char* value;
    std::vector<std::string> printedLines;
    const char* message;
};

class ScriptDataDelivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(ScriptDataDelivery, ChecksNameTypeAndTarget)
{
    const DeliveryCase& c = GetParam();
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    // Drops what creating the instance logged, so the checks see this delivery alone.
    world.console.clear();
    const auto bytes = packet(manager->getCurrentVM()->state(), c.method, c.type, c.value);
    // The last argument is the sender's id: on the server path it reaches the method as the Player
    // with id 17, after the data, and the data stays nil if there was none. The client path passes
    // the data alone.
    manager->deliverScriptData(4, bytes.data(), bytes.size(), c.toServer,
                               c.toServer ? "lua server request" : "lua client request", 17);
    EXPECT_EQ(printed(world.console, "ev 4 "), c.printedLines) << c.name;
    if (c.message)
        EXPECT_TRUE(world.console.contains(c.message)) << c.name;
}

// The first three cases run a method; the other four are refused, each by a different check and
// with a line that starts with the path's own label.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptDataDelivery,
    ::testing::Values(
        DeliveryCase{"sender passed as player", true, "server_greet", kTestType, "'hi'",
                     {"server_greet hi {<Player>, id = 17}"}, nullptr},
        DeliveryCase{"no value still passes the sender", true, "server_greet", kTestType, nullptr,
                     {"server_greet nil {<Player>, id = 17}"}, nullptr},
        DeliveryCase{"client path", false, "client_greet", kTestType, "5", {"client_greet 5"}, nullptr},
        DeliveryCase{"system callback", true, "client_onUpdate", kTestType, nullptr, {},
                     "lua server request - attempt to call blacklisted method: 'client_onUpdate'"},
        DeliveryCase{"client method from a client", true, "client_greet", kTestType, nullptr, {},
                     "lua server request - attempt to call a non-server method: 'client_greet'"},
        DeliveryCase{"unknown type", false, "client_greet", 42, nullptr, {},
                     "lua client request - call to 'client_greet' has unknown script type ID: 42"},
        DeliveryCase{"missing method", false, "client_missing", kTestType, nullptr, {},
                     "lua client request - callback does not exist: 'client_missing'"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "client path" becomes
        // "client_path". The results must stay distinct, or the registration fails.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ScriptDataDelivery, DamagedOrOversizedDataIsRefused)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    // A name length far beyond the data.
    const std::uint8_t lying[] = {0xFF, 0xFF, 0xFF, 0xF0, 's', 'e'};
    manager->deliverScriptData(4, lying, sizeof(lying), true, "lua server request", 3);
    EXPECT_TRUE(world.console.contains("lua server request - malformed script data"));
    // One byte over the limit, the smallest size that must be refused.
    std::vector<std::uint8_t> huge(kMaxScriptDataPacket + 1, 0);
    manager->deliverScriptData(4, huge.data(), huge.size(), true, "lua server request", 3);
    EXPECT_TRUE(world.console.contains("lua server request - data larger than the packet limit refused"));
    EXPECT_TRUE(printed(world.console, "ev ").empty());
}

TEST(ScriptDataDelivery, OneClientCannotFloodTheHost)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    MemoryScriptBlobStore hostStore(true);
    MemoryScriptBlobStore clientStore(false);
    // The 9 is the id the host knows this client by, and the one its log line names.
    hostStore.connectClient(clientStore, 9);
    auto manager = world.make(true, false, &hostStore);
    ScriptDataLimits limits;
    limits.maxMessagesPerFrame = 3;
    manager->setScriptDataLimits(limits);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    const auto bytes = packet(manager->getCurrentVM()->state(), "server_greet", kTestType, "1");
    // All ten sends succeed, because the limit applies when the host takes messages in, not when
    // they are sent. The channel is 120 plus the script type, here 120 + 7 = 127.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(clientStore.sendToServer(ScriptBlobKey{4, 0, std::uint8_t(120 + kTestType)}, bytes));
    manager->update(0.0f);
    // Three of the ten run in this update. The other seven are dropped and share a single log line
    // instead of getting one each.
    EXPECT_EQ(printed(world.console, "ev 4 server_greet").size(), 3u);
    EXPECT_EQ(world.console.count("rate limit reached, messages of client 9 dropped"), 1);
    // Messages on channels nobody drains are refused at the door.
    EXPECT_FALSE(clientStore.sendToServer(ScriptBlobKey{4, 0, 7}, bytes));
}

// A joined client sending well-formed blobs whose script data is garbage of every kind, 40 a
// frame (more than the frame's share, so that the rate line comes too) for 61 seconds of frames.
// The log takes the first refusals and a count of the rest: a few KB, not a line a message.
TEST(ScriptDataDelivery, AMinuteOfGarbageFromAClientLogsAFewLines)
{
    std::uint64_t now = 1'000'000'000ull;
    // The limiter reads this variable by reference, so a minute passes without waiting. The clock
    // has to be reset before the variable goes out of scope.
    LogRateLimiter::setClock([&now] { return now; });
    ManagerWorld world;
    world.write("Scripts/part.lua", kPokeScript);
    MemoryScriptBlobStore hostStore(true);
    MemoryScriptBlobStore clientStore(false);
    hostStore.connectClient(clientStore, 9);
    auto manager = world.make(true, false, &hostStore);
    ScriptDataLimits limits;
    limits.maxMessagesPerFrame = 30;
    manager->setScriptDataLimits(limits);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    lua_State* L = manager->getCurrentVM()->state();
    // A valid packet with stray bytes after its name and type, so that only the reading of the
    // values can fail.
    auto damagedValues = packet(L, "server_greet", kTestType);
    for (std::uint8_t junk : {0xAB, 0xCD, 0x01, 0x63, 0x00})
        damagedValues.push_back(junk);
    auto cutValues = packet(L, "server_greet", kTestType, "{a = 1, b = 'two'}");
    // The name stays whole while the table is cut off three bytes before its end.
    cutValues.resize(cutValues.size() - 3);
    struct Garbage {
        std::uint32_t object;
        std::vector<std::uint8_t> bytes;
    };
    // Eight kinds, each stopped at its own point: a false name length, stray bytes, a cut value, a
    // system callback, a method that is not a server one, an unknown type, an object with no
    // instance, and a missing method.
    const std::vector<Garbage> kinds = {
        {4, {0xFF, 0xFF, 0xFF, 0xF0, 's', 'e'}},
        {4, damagedValues},
        {4, cutValues},
        {4, packet(L, "server_onCreate", kTestType)},
        {4, packet(L, "ping", kTestType)},
        {4, packet(L, "server_greet", 99)},
        {5, packet(L, "server_greet", kTestType)},
        {4, packet(L, "server_missing", kTestType)},
    };
    world.console.clear();

    // 61 seconds at 60 frames a second; with 40 messages a frame that makes 146400 in all.
    constexpr int kFrames = 3660;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < 40; ++i) {
            // 40 is a multiple of 8, so each frame starts again at the first kind and sends five
            // of each. The 30 that fit the frame's limit therefore still cover every kind.
            const Garbage& kind = kinds[std::size_t(frame * 40 + i) % kinds.size()];
            ASSERT_TRUE(clientStore.sendToServer(ScriptBlobKey{kind.object, 0, std::uint8_t(120 + kTestType)},
                                                 kind.bytes));
        }
        manager->update(1.0f / 60.0f);
        // Whole-number division gives 16666666 ns a frame, so the clock ends just short of 61
        // seconds, still well past a minute.
        now += 1'000'000'000ull / 60;
    }
    // Removes the clock while the variable it captured is still alive, so later tests do not call
    // into a dead one.
    LogRateLimiter::setClock({});

    std::size_t bytes = 0;
    for (const std::string& line : world.console.texts())
        bytes += line.size() + 1;
    // Each line counts one byte extra for its line break. The bound is on the whole run, so a
    // single line per message would exceed it many times over.
    EXPECT_LT(bytes, 4096u) << world.console.lines().size() << " lines";
    EXPECT_TRUE(world.console.contains("lua server request - malformed script data")) << world.console.dump();
    EXPECT_TRUE(world.console.contains("more suppressed")) << world.console.dump();
    // Damaged values never reach the method as nil.
    EXPECT_TRUE(printed(world.console, "ev 4 server_greet").empty());
}

}  // namespace
