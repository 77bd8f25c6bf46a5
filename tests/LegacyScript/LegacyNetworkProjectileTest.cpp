// vd.Network sends, vd.Projectile shots and the unresolvable vd.Container.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LegacyScriptHarness.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"

namespace {

using legacytest::Callback;
using legacytest::Harness;
using legacytest::messageOf;
using legacytest::plainMessage;

// Harness preset as script instance 7/11/2/4, with the script global "net" carrying the same
// numbers. The tests read these numbers back from the sent blobs and packet bytes, so a change
// here must be followed there.
class Instance : public Harness {
public:
    explicit Instance(const char* vmName, Callback callback) : Harness(vmName)
    {
        LuaCallContext& context = vm->context();
        context.objectId = 7;
        context.scriptRef = 11;
        context.instanceId = 2;
        context.scriptTypeID = 4;
        // Apart from the 3, these values repeat the context set above. The send test finds 7 as
        // the key's id, 2 as its channel, 3 as its world id and 4 as the sixth packet byte.
        setNetwork("net", {7, 11, 2, 3, 4});
        inCallback(callback);
    }
};

// A string value that makes the packet "f" carries exactly `bytes` long.
std::string payloadFor(Instance& harness, std::size_t bytes)
{
    // Builds the packet once with an empty string, takes its size as the fixed cost and fills the
    // rest with 'x'. This relies on one packet byte per character. `bytes` must not be less than
    // that cost, since the unsigned subtraction would wrap to a huge length.
    lua_State* L = harness.L();
    lua_pushstring(L, "");
    const std::size_t overhead = buildScriptDataPacket(L, "f", 4, lua_gettop(L)).size();
    // Leaves the stack as it was found, so the helper can be called between other pushes.
    lua_pop(L, 1);
    return std::string(bytes - overhead, 'x');
}

// Runs both directions through the same checks: the flag picks the machine's name, the callback
// side, the script call and the session list in which the blob lands.
TEST(LegacyNetwork, SendsBelowThePacketLimitOnly)
{
    for (const bool toServer : {true, false}) {
        SCOPED_TRACE(toServer ? "sendToServer" : "sendToClients");
        Instance harness(toServer ? "client" : "server", toServer ? Callback::Client : Callback::Server);
        const std::string call = toServer ? "net:sendToServer('f', data)" : "net:sendToClients('f', data)";
        auto& sent = toServer ? harness.session.sentToServer : harness.session.storedBlobs;
        // The limit itself is refused: 65436 bytes pass and 65437 fail.
        for (const std::size_t size : {std::size_t(65436), std::size_t(65437)}) {
            lua_pushstring(harness.L(), payloadFor(harness, size).c_str());
            lua_setglobal(harness.L(), "data");
            std::string signature;
            const std::string error = harness.run(call);
            if (size == 65436) {
                EXPECT_EQ(error, "");
            } else {
                // messageOf must run before the signature is compared, because it fills
                // `signature` while removing the heading.
                EXPECT_EQ(messageOf(error, &signature),
                          "Failed to send data. the packet is larged then the 65437 bytes limit.");
                EXPECT_EQ(signature, "createNetworkCallback");
            }
        }
        // One record after two calls shows that the refused packet stored nothing. It is an
        // assertion because the lines below index sent[0].
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].data.size(), 65436u);
        EXPECT_EQ(sent[0].key.id, 7u);
        EXPECT_EQ(sent[0].key.worldId, 3u);
        EXPECT_EQ(sent[0].key.channel, 2u);
        EXPECT_EQ(sent[0].flags, toServer ? 0 : 4);
        // Name length (big-endian), the name, the sender's script type.
        EXPECT_EQ(std::vector<std::uint8_t>(sent[0].data.begin(), sent[0].data.begin() + 6),
                  (std::vector<std::uint8_t>{0, 0, 0, 1, 'f', 4}));

        // A session result of 2 becomes a script error whose text depends on the direction. The
        // data argument is left out here, and the call still gets as far as the session.
        harness.session.blobResult = 2;
        EXPECT_EQ(messageOf(harness.run(toServer ? "net:sendToServer('f')" : "net:sendToClients('f')")),
                  toServer ? "Failed to send data to server." : "Failed to send data to clients.");
    }
    // This error comes in the script library's own form, without the heading that messageOf
    // demands, hence plainMessage.
    Instance harness("server", Callback::Server);
    EXPECT_EQ(plainMessage(harness.run("net.anything = 1")), "Unknown member 'anything' on userdata");
}

// Reads four bytes, lowest first, by shifting, so the result does not depend on the host's byte
// order. The caller must ensure that offset + 4 lies within the vector.
float readFloat(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    float value = 0.0f;
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= std::uint32_t(bytes[offset + i]) << (8 * i);
    std::memcpy(&value, &raw, sizeof(value));
    return value;
}

TEST(LegacyProjectile, FireRecordBytesAndSpawnedShot)
{
    Instance harness("server", Callback::Server);
    harness.projectiles.id = 0x1122334455667788ull;
    harness.projectiles.worldId = 6;
    // The highest 16-bit value: the shot takes 0xFFFF into its key, and the counter then returns
    // to 0.
    harness.projectiles.fireCounter = 0xFFFF;
    harness.projectiles.types[hashName64("potato")] = {{"", ""}, 2.0f, 4.0f};
    harness.session.currentTick = 100;
    // The player is looked up by the projectile system's id. Its 0x0042 becomes the upper half of
    // the blob key and the counter the lower half: 0x0042FFFF.
    harness.session.players[harness.projectiles.id] = LegacyPlayer{0x0042, 1};
    // A negative id makes the widening to eight bytes visible in the record.
    harness.setIdValue("gun", "Shape", -2);
    // The direction has length 3, so an unnormalised copy would show up as 3 instead of 1 in the
    // record.
    ASSERT_EQ(harness.run("vd.Projectile.shapeFire(gun, 'potato', vd.Vec3.new(1, 2, 3), vd.Vec3.new(0, 3, 0), 8, 5)"),
              "");

    ASSERT_EQ(harness.session.storedBlobs.size(), 1u);
    const LegacyBlob& blob = harness.session.storedBlobs[0];
    EXPECT_EQ(blob.flags, 4);
    EXPECT_EQ(blob.key.id, 0x0042FFFFu);
    EXPECT_EQ(blob.key.worldId, 6);
    EXPECT_EQ(blob.key.channel, 3);
    EXPECT_EQ(harness.projectiles.fireCounter, 0);  // wraps
    const std::vector<std::uint8_t>& bytes = blob.data;
    // The fixed offsets below reach up to byte 55, so the test must stop here if the record is
    // shorter.
    ASSERT_EQ(bytes.size(), 56u);
    const std::uint8_t head[24] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // system id, low word first
                                   0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // shape -2, sign-extended
                                   0, 0, 0, 0, 0, 0, 0, 0};
    // Compares 16 of the 24 bytes. The zeros at the end of `head` merely hold the place of the
    // type name's hash, which is put together and checked separately below.
    EXPECT_EQ(std::memcmp(bytes.data(), head, 16), 0);
    std::uint64_t hash = 0;
    for (int i = 0; i < 8; ++i)
        hash |= std::uint64_t(bytes[16 + i]) << (8 * i);
    EXPECT_EQ(hash, hashName64("potato"));
    EXPECT_EQ(bytes[24], 105);  // tick 100 + delay 5
    // Three floats of position start at 28 and three of direction at 40, so 36 is the position's z
    // and 44 the direction's y.
    EXPECT_EQ(readFloat(bytes, 28), 1.0f);
    EXPECT_EQ(readFloat(bytes, 36), 3.0f);
    EXPECT_EQ(readFloat(bytes, 44), 1.0f);  // the direction, normalised
    EXPECT_EQ(readFloat(bytes, 52), 8.0f);

    ASSERT_EQ(harness.projectiles.projectiles.size(), 1u);
    const LegacyProjectile& shot = harness.projectiles.projectiles[0];
    EXPECT_EQ(shot.startTick, 105);
    // The direction's z is 0, for which angleFactor gives 1.
    EXPECT_FLOAT_EQ(shot.angleFactor, 1.0f);
    EXPECT_FLOAT_EQ(shot.firstDerived, 4.0f);   // 8 * 1 / 2
    EXPECT_FLOAT_EQ(shot.secondDerived, 0.5f);  // 4 / 4 * 0.5
}

TEST(LegacyProjectile, AngleFactorAndRefusedShots)
{
    // The factor follows the cosine of z times a quarter turn, but does not drop below 0.5: z 0.7
    // would give about 0.454 and yields 0.5.
    const struct {
        float z;
        float factor;
    } angles[] = {{1.0f, 0.5f}, {0.0f, 1.0f}, {-1.0f, 0.5f}, {0.5f, std::cos(0.5f * 1.5707964f)}, {0.7f, 0.5f}};
    for (const auto& a : angles)
        EXPECT_FLOAT_EQ(LegacyProjectileSystem::angleFactor(a.z), a.factor) << a.z;

    Instance client("client", Callback::Client);
    client.session.tickOffset = 3;
    EXPECT_EQ(messageOf(client.run("vd.Projectile.playerFire('x', vd.Vec3.new(0,0,0), vd.Vec3.new(0,0,0), 1)")),
              "Expected a direction of non-zero length");
    // The direction is zero here as well, yet the count is reported, so the number of arguments is
    // checked first.
    EXPECT_EQ(messageOf(client.run("vd.Projectile.playerFire('x', vd.Vec3.new(0,0,0), vd.Vec3.new(0,0,0))")),
              "Expected at least 4 arguments (got 3)");
    EXPECT_EQ(messageOf(client.run("vd.Projectile.shapeFire(1, 'x', vd.Vec3.new(0,0,0), vd.Vec3.new(1,0,0), 1)")),
              "Callback Sandbox Violation! calling server function from client callback.");
    EXPECT_TRUE(client.session.sentToServer.empty());
    // An unknown name fires with an empty type and no derived values.
    EXPECT_EQ(client.run("vd.Projectile.playerFire('x', vd.Vec3.new(0,0,0), vd.Vec3.new(0,0,2), 1)"), "");
    ASSERT_EQ(client.session.sentToServer.size(), 1u);
    // The tick offset goes into the record sent to the server, while the local shot below keeps
    // start tick 0.
    EXPECT_EQ(client.session.sentToServer[0].data[24], 3);  // tick 0 + the offset
    ASSERT_EQ(client.projectiles.projectiles.size(), 1u);
    EXPECT_EQ(client.projectiles.projectiles[0].startTick, 0);
    // The direction (0, 0, 2) is normalised to z 1, which gives the lowest factor.
    EXPECT_FLOAT_EQ(client.projectiles.projectiles[0].angleFactor, 0.5f);
    EXPECT_EQ(client.projectiles.projectiles[0].firstDerived, 0.0f);
    // Firing an unknown name leaves an entry for its hash in the type table.
    EXPECT_EQ(client.projectiles.types.count(hashName64("x")), 1u);
}

TEST(LegacyContainerTable, EveryFunctionFindsNoContainer)
{
    Harness harness;
    harness.setIdValue("box", "Container", 4);
    // `count` is the exact number of arguments, with the container itself as the first.
    const struct {
        const char* call;
        int count;
    } calls[] = {{"id", 1}, {"type", 1}, {"itemUuid", 1}, {"quantity", 1}, {"getTotalQuantity", 2},
                 {"beginTransaction", 1}, {"endTransaction", 1}, {"canSetItem", 4}, {"canCollect", 4},
                 {"canSpend", 4}, {"canSwap", 4}, {"setItem", 4}, {"collect", 4}, {"spend", 4}, {"swap", 4},
                 {"transferSlotToSlot", 2}, {"transferSlotToAny", 2}, {"transferAnyToSlot", 2},
                 {"transferAnyToAny", 2}, {"getCollectItemRemaining", 2}, {"getSpendItemRemaining", 2}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        std::string arguments = "box";
        // Starts at 1 because "box" is already there: a count of 4 gives "box, 1, 1, 1".
        for (int i = 1; i < c.count; ++i)
            arguments += ", 1";
        EXPECT_EQ(plainMessage(harness.run(std::string("vd.Container.") + c.call + "(" + arguments + ")")),
                  "Container does not exist");
        // One argument too many is reported instead of the missing container, so the count is
        // checked before the lookup.
        EXPECT_EQ(messageOf(harness.run(std::string("vd.Container.") + c.call + "(" + arguments + ", 1)")),
                  "Expected " + std::to_string(c.count) + " arguments (got " + std::to_string(c.count + 1) + ")");
    }
    EXPECT_EQ(plainMessage(harness.run("local q = box.quantity")), "Container does not exist");
}

}  // namespace
