/*
 * Pins down how script callbacks are named, looked up and fed with data. A callback's name is
 * hashed to 64 bits, the hash finds its table entry, and the entry says which script type it
 * belongs to and whether it runs on the server. Class tables are walked up to a closing entry with
 * a null name, while the system callbacks form a table of their own. Event arguments travel as
 * flat byte payloads, and a decoder answers with an empty result when the size does not fit.
 */
#include "VorlixCommon/Constants/ScriptCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(HashName64, ReferenceValues)
{
    EXPECT_EQ(hashName64(""), 0u);
    // Each step multiplies by 101 and adds the next byte: 97, then 97 * 101 + 98 = 9895, then 9895
    // * 101 + 99 = 999494.
    EXPECT_EQ(hashName64("abc"), 999494u);
    // A byte of 128 or more counts as negative: 0xE9 is -23.
    EXPECT_EQ(hashName64("\xE9"), std::uint64_t(0) - 23u);
    // 97 * 101 - 23 = 9774; reading the byte as 233 would give 10030 instead.
    EXPECT_EQ(hashName64("a\xE9"), 97u * 101u - 23u);
    EXPECT_EQ(hashName64(static_cast<const char*>(nullptr)), 0u);
    // Long names wrap modulo 2^64 instead of saturating; worked out with arbitrary-precision
    // integers reduced once at each step.
    EXPECT_EQ(hashName64(std::string(64, 'z')), 3454298254840314240u);
    // Each of these bytes counts as -1, so the value wraps from the very first step, to 2^64 - 1.
    EXPECT_EQ(hashName64(std::string(12, '\xFF')), 2710327716838830764u);
    EXPECT_EQ(hashName64("server_onCreate"), 13366180668923186143u);
}

TEST(ScriptCallbacks, TablesDescribeEveryCallback)
{
    // The callback is held by reference, so the row examines the entry itself, together with the
    // values it must carry.
    struct Row {
        const ScriptCallback& callback;
        std::uint32_t type;
        const char* name;
        bool server;
    };
    const Row rows[] = {
        {shapeOnInteract, 1, "client_onInteract", false},
        {shapeClientOnProjectile, 1, "client_onProjectile", false},
        {shapeServerOnProjectile, 1, "server_onProjectile", true},
        {shapeOnSledgehammer, 1, "server_onSledgehammer", true},
        {shapeOnExplosion, 1, "server_onExplosion", true},
        {shapeOnCollision, 1, "server_onCollision", true},
        {toolOnEquip, 2, "client_onEquip", false},
        {toolOnUnequip, 2, "client_onUnequip", false},
        {toolOnPrimaryUse, 2, "client_onPrimaryUse", false},
        {toolOnSecondaryUse, 2, "client_onSecondaryUse", false},
        {toolOnToggle, 2, "client_onToggle", false},
        {toolOnReload, 2, "client_onReload", false},
        {clientUnitOnEvent, 9, "client_onEvent", false},
    };
    std::set<std::uint64_t> hashes;
    for (const Row& row : rows) {
        EXPECT_EQ(row.callback.scriptTypeID, row.type) << row.name;
        // Names are C strings, so the text is compared and not the pointer.
        EXPECT_STREQ(row.callback.name, row.name);
        EXPECT_EQ(row.callback.hash, hashName64(row.name)) << row.name;
        EXPECT_EQ(row.callback.server, row.server) << row.name;
        // The lookup result is dereferenced on the next line, so a null has to stop the test here.
        // Comparing the name afterwards shows that the hash led to the right entry and not to
        // another with the same hash.
        ASSERT_NE(findScriptCallback(row.callback.hash), nullptr) << row.name;
        EXPECT_STREQ(findScriptCallback(row.callback.hash)->name, row.name);
        hashes.insert(row.callback.hash);
    }
    // System callbacks belong to no script type and have no invoke function. Their server flag has
    // to agree with the name's prefix.
    for (const ScriptCallback& system : systemCallbacks) {
        EXPECT_EQ(system.scriptTypeID, 0u);
        EXPECT_EQ(system.invoke, nullptr);
        EXPECT_EQ(system.server, std::strncmp(system.name, "server_", 7) == 0) << system.name;
        hashes.insert(system.hash);
    }
    // The 13 rows above and nine system callbacks make 22. A shared hash would shrink the set, and
    // the lookup by hash could then no longer tell the two apart.
    EXPECT_EQ(hashes.size(), 22u);  // no two names share a hash
    EXPECT_STREQ(systemCallbacks.front().name, "server_onCreate");
    EXPECT_STREQ(systemCallbacks.back().name, "client_onUpdate");
    EXPECT_EQ(findScriptCallback(hashName64("client_onUnknown")), nullptr);
}

TEST(ScriptCallbacks, ClassTablesEndWithAllZeroEntry)
{
    // The size includes the closing entry, so it is one more than the number of names.
    struct Table {
        const ScriptCallback* entries;
        std::size_t size;
        std::vector<std::string> names;
    };
    const Table tables[] = {
        {shapeCallbacks.data(), shapeCallbacks.size(),
            {"client_onInteract", "client_onProjectile", "server_onProjectile", "server_onSledgehammer",
                "server_onExplosion", "server_onCollision"}},
        {toolCallbacks.data(), toolCallbacks.size(),
            {"client_onEquip", "client_onUnequip", "client_onPrimaryUse", "client_onSecondaryUse", "client_onToggle",
                "client_onReload"}},
        {clientUnitCallbacks.data(), clientUnitCallbacks.size(), {"client_onEvent"}},
    };
    for (const Table& table : tables) {
        // Walk as the registration does: until the entry whose name is null.
        std::vector<std::string> walked;
        const ScriptCallback* entry = table.entries;
        for (; entry->name; ++entry)
            walked.push_back(entry->name);
        EXPECT_EQ(walked, table.names);
        // The walk must stop on the very last element. For the unit table with its one name that
        // is entries + 1 of 2; an earlier null name would cut off the callbacks behind it.
        EXPECT_EQ(entry, table.entries + table.size - 1);
        EXPECT_EQ(entry->hash, 0u);
        EXPECT_EQ(entry->scriptTypeID, 0u);
        EXPECT_EQ(entry->invoke, nullptr);
        EXPECT_FALSE(entry->server);
    }
}

TEST(ScriptPayload, LayoutsAndBadSizes)
{
    using namespace ScriptPayload;

    // The projectile's text travels inside the payload, so it survives the raiser's buffer.
    std::string text = "potato";
    // The fixed part comes first and the six characters of "potato" follow it.
    auto bytes = encode(Projectile{{1.0f, 2.0f, 3.0f}, 4.5f, -1.0f, text});
    text.assign("xxxxxx");
    ASSERT_EQ(bytes.size(), kProjectileFixedSize + 6);
    float f = 0;
    // The first float after the position sits at byte 16, not at byte 12 where the position ends.
    // Reading raw offsets catches a layout change that encode and decode would make together.
    std::memcpy(&f, bytes.data() + 16, 4);
    EXPECT_EQ(f, 4.5f);
    std::memcpy(&f, bytes.data() + 8, 4);
    EXPECT_EQ(f, 3.0f);
    const auto projectile = decodeProjectile(bytes.data(), bytes.size());
    ASSERT_TRUE(projectile);
    EXPECT_EQ(projectile->text, "potato");
    EXPECT_EQ(projectile->second, -1.0f);
    EXPECT_FALSE(decodeProjectile(bytes.data(), bytes.size() - 1));  // length disagrees
    // Ten bytes do not even cover the position, so the size must be checked before any field is
    // read.
    EXPECT_FALSE(decodeProjectile(bytes.data(), 10));

    // Four bytes of id and twelve of position make 16, with the id in front.
    bytes = encode(Sledgehammer{7, {1.0f, 2.0f, 3.0f}});
    ASSERT_EQ(bytes.size(), 16u);
    std::int32_t id = 0;
    std::memcpy(&id, bytes.data(), 4);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(decodeSledgehammer(bytes.data(), 16)->position[2], 3.0f);
    EXPECT_FALSE(decodeSledgehammer(bytes.data(), 15));

    bytes = encode(Explosion{{0.0f, 0.0f, 1.0f}, -5});
    // An explosion is as long as a sledgehammer payload, so the size cannot tell them apart; the
    // receiver has to choose the decoder by the event.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(decodeExplosion(bytes.data(), 16)->value, -5);

    Collision collision;
    collision.kind = 2;
    collision.id = 99;
    collision.vectors[3] = {7.0f, 8.0f, 9.0f};
    bytes = encode(collision);
    // Four vectors of 12 bytes take 48 of the 56, which leaves eight in front for kind and id. The
    // last vector therefore starts at 8 + 3 * 12 = 44.
    ASSERT_EQ(bytes.size(), 56u);
    std::memcpy(&f, bytes.data() + 44, 4);
    EXPECT_EQ(f, 7.0f);
    const auto back = decodeCollision(bytes.data(), 56);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, 2);
    EXPECT_EQ(back->id, 99);
    EXPECT_EQ(back->vectors[3][2], 9.0f);
    // A null pointer is refused even when the size is right.
    EXPECT_FALSE(decodeCollision(nullptr, 56));
}
