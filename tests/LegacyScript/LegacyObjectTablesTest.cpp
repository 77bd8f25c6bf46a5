// vd.Character, vd.Shape, vd.Body, vd.Controller, vd.Harvestable and vd.World over a session.
#include <gtest/gtest.h>

#include <cstring>

#include "LegacyScriptHarness.h"
#include "VorlixCommon/Scripting/LuaArgs.h"

namespace {

using legacytest::Callback;
using legacytest::Harness;
using legacytest::messageOf;
using legacytest::plainMessage;

// The one block entered in the shape database; a shape with another Uuid has no default colour or
// material there.
const Uuid kBlock = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");
// Greater than 2^53, so a double cannot hold it exactly. The steamId check below therefore also
// shows that scripts receive the id with its last digit intact.
constexpr std::uint64_t kSteam = 76561198000000001ull;

// Server-side harness with one character and two clients. The global "player" joins character 1 to
// the client kSteam, and the tests depend on both records being present.
class Server : public Harness {
public:
    Server()
    {
        inCallback(Callback::Server);
        session.characters[1] = LegacyCharacter{.id = 1};
        session.clientCommunication.clients[kSteam] = std::make_shared<LegacyClient>(LegacyClient{kSteam, "00ff00"});
        // The second client makes it visible whether a chat message reaches one client or both.
        session.clientCommunication.clients[kSteam + 1] =
            std::make_shared<LegacyClient>(LegacyClient{kSteam + 1, "0000ff"});
        setCharacter("player", 1, kSteam);
        session.shapeDatabase[kBlock] = {"Wood", 0xFF336699u};
    }
};

// The steps share one harness and build on each other: the chat queue is not emptied between them,
// so the expected sizes add up.
TEST(LegacyCharacter, KeepsTheOlderApisFixedBehaviours)
{
    Server harness;
    // Gravity is stored doubled.
    EXPECT_EQ(harness.run("vd.Character.setGravity(player, 1)"), "");
    EXPECT_EQ(harness.eval("player.gravity"), "2");
    // Every player has the same placeholder name, and only that name reaches anybody in chat.
    EXPECT_EQ(harness.eval("player.name"), "hej");
    EXPECT_EQ(harness.run("vd.Character.chat('a', 'b', 'someone')"), "");
    EXPECT_TRUE(harness.session.clientCommunication.chatQueue.empty());
    EXPECT_EQ(harness.run("vd.Character.chat('a', 'b', 'hej')"), "");
    // Both clients answer to the name "hej", so a single call queues two messages.
    EXPECT_EQ(harness.session.clientCommunication.chatQueue.size(), 2u);
    EXPECT_EQ(harness.run("vd.Character.chat('a', 'b')"), "");
    ASSERT_EQ(harness.session.clientCommunication.chatQueue.size(), 3u);
    // Without a recipient name one message is queued for recipient 0, not one per client, which
    // brings the total to 3.
    EXPECT_EQ(harness.session.clientCommunication.chatQueue.back().recipient, 0u);
    // The player list is always empty, and positions are not kept.
    EXPECT_EQ(harness.eval("#vd.Character.getAllPlayers()"), "0");
    // The assignment is accepted without an error, although the value read back stays zero.
    EXPECT_EQ(harness.run("player.position = vd.Vec3.new(1, 2, 3)"), "");
    EXPECT_EQ(harness.eval("player.position.x + player.position.y"), "0");
    EXPECT_EQ(harness.eval("player.steamId"), std::to_string(kSteam));

    EXPECT_EQ(harness.run("vd.Character.kick(player)"), "");
    EXPECT_EQ(harness.session.clientCommunication.kickQueue, std::vector<std::uint64_t>{kSteam});

    // Character 1 exists, but there is no client with id 5. Reading the colour needs the client
    // and reports the character as missing.
    harness.setCharacter("gone", 1, 5);
    EXPECT_EQ(plainMessage(harness.run("local c = gone.color")), "Character does not exist");
}

TEST(LegacyCharacter, ColourTakesSixHexDigitsOnly)
{
    // The accepted texts are stored as written: "#A0b1C2" keeps its '#' and its mixed case.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"ff0000", true}, {"#A0b1C2", true}, {"abc", false}, {"ff00000", false},
                 {"12zz56", false}, {"<b>hi</b>", false}, {"", false}, {"#", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new harness per case, so the colour starts at "00ff00" and a refused text must leave
        // exactly that.
        Server harness;
        // Handing the text over as a global avoids quoting it inside the script.
        lua_pushstring(harness.L(), c.text);
        lua_setglobal(harness.L(), "text");
        const std::string error = harness.run("player.color = text");
        EXPECT_EQ(harness.session.clientCommunication.clients[kSteam]->color, c.accepted ? c.text : "00ff00");
        if (c.accepted)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(messageOf(error).rfind("Expected a colour of six hexadecimal digits", 0), 0u) << error;
    }
}

TEST(LegacyShape, ColourTextAndDefaults)
{
    // Unlike a character's colour, a bad text is not refused here: "abc" gives white. An empty
    // text takes the block's database colour. Red lands in the lowest byte and alpha in the
    // highest, so "#ff0000" becomes 0xFF0000FF.
    const struct {
        const char* text;
        std::uint32_t stored;
    } cases[] = {{"", 0xFF336699u}, {"#ff0000", 0xFF0000FFu}, {"abc", 0xFFFFFFFFu}, {"00ff00", 0xFF00FF00u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Server harness;
        // The starting colour differs from each expected one, so a setter that did nothing would
        // fail.
        harness.session.shapes[3] = LegacyChildShape{.id = 3, .data = {kBlock, 0x12345678u, 1.0f}};
        harness.setIdValue("shape", "Shape", 3);
        lua_pushstring(harness.L(), c.text);
        lua_setglobal(harness.L(), "text");
        EXPECT_EQ(harness.run("vd.Shape.setColor(shape, text)"), "");
        EXPECT_EQ(harness.session.shapes[3].data.color, c.stored);
        EXPECT_EQ(harness.session.shapes[3].changeCount, 1);
    }
    // The Uuid is not in the database, so the empty text finds no default: the colour becomes 0
    // and the material reads as empty text.
    Server harness;
    harness.session.shapes[4] = LegacyChildShape{.id = 4, .data = {Uuid(), 0x12345678u, 1.0f}};
    harness.setIdValue("unknown", "Shape", 4);
    EXPECT_EQ(harness.run("vd.Shape.setColor(unknown, '')"), "");
    EXPECT_EQ(harness.session.shapes[4].data.color, 0u);
    EXPECT_EQ(harness.eval("unknown.material"), "");
}

// Sets up one complete chain, shape 3 on body 5 with a proxy, beside broken ones: shape 6 without
// a body, body 8 without a proxy, controller 9 without a host shape and controller 99 without a
// record.
TEST(LegacyShapeAndBody, MissingParentOrProxyGivesNil)
{
    Server harness;
    harness.session.shapes[3] = LegacyChildShape{.id = 3, .gridPosition = {4, 0, 8}, .bodyId = 5};
    harness.session.shapes[6] = LegacyChildShape{.id = 6, .controllerId = 9};
    harness.session.shapes[7] = LegacyChildShape{.id = 7, .bodyId = 8};
    // Turned a quarter about z (x -> y), then moved by (10, 0, 0).
    LegacyTransform world;
    world.rotation = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
    world.translation = {10.0f, 0.0f, 0.0f};
    // Bodies 5 and 8 name each other as jointed, so a walk over the joints meets a cycle and must
    // not count a body twice.
    harness.session.bodies[5] = LegacyBody{.id = 5, .world = world, .shapeIds = {3}, .jointedBodies = {8}};
    harness.session.bodies[8] = LegacyBody{.id = 8, .shapeIds = {7}, .jointedBodies = {5}};
    harness.session.bodyProxies[5] = world;
    harness.session.controllers[9] = LegacyController{.id = 9, .type = 20};  // on a joint: no host shape
    harness.setIdValue("placed", "Shape", 3);
    harness.setIdValue("loose", "Shape", 6);
    harness.setIdValue("body", "Body", 5);
    harness.setIdValue("unplaced", "Body", 8);
    harness.setIdValue("jointPart", "Controller", 9);
    harness.setIdValue("noController", "Controller", 99);

    // A grid cell is a quarter unit: (4, 0, 8) is (1, 0, 2), turned to (0, 1, 2) and moved to (10,
    // 1, 2). Three decimals hide the rounding of the rotation.
    EXPECT_EQ(harness.eval("string.format('%.3f %.3f %.3f', placed.position.x, placed.position.y, placed.position.z)"),
              "10.000 1.000 2.000");
    EXPECT_EQ(harness.eval("loose.position"), "nil");
    // getBody returns a body value even for a shape without one; the error comes when its id is
    // read.
    EXPECT_EQ(harness.eval("loose:getBody().id"), "<error: [string \"return loose:getBody().id\"]:1: Body does not exist>");
    EXPECT_EQ(harness.eval("vd.Shape.getInteractable(placed)"), "nil");
    EXPECT_EQ(harness.eval("loose:getInteractable().id"), "9");

    EXPECT_EQ(harness.eval("body.position.x"), "10");
    EXPECT_EQ(harness.eval("unplaced.position"), "nil");
    // Writing the position of a body without a proxy is silently ignored and must not create a
    // proxy.
    EXPECT_EQ(harness.run("unplaced.position = vd.Vec3.new(1, 1, 1)"), "");
    EXPECT_EQ(harness.session.bodyProxies.count(8), 0u);
    EXPECT_EQ(harness.run("body.position = vd.Vec3.new(1, 2, 3)"), "");
    EXPECT_EQ(harness.session.bodyProxies[5].translation, (std::array<float, 3>{1, 2, 3}));
    // Setting the position replaces the translation and keeps the rotation.
    EXPECT_EQ(harness.session.bodyProxies[5].rotation, world.rotation);
    // Shapes are gathered across the joint: two in total, the body's own shape 3 first, and two
    // bodies in the tree.
    EXPECT_EQ(harness.eval("#body:getAllShapes() .. ' ' .. body:getAllShapes()[1].id .. ' ' .. #body:getBodyTree()"),
              "2 3 2");

    // Shape 6 names controller 9, but the way from controller to shape does not follow that link.
    EXPECT_EQ(harness.eval("jointPart:getShape()"), "nil");
    EXPECT_EQ(harness.eval("jointPart:getBody()"), "nil");
    EXPECT_EQ(harness.eval("noController:getShape()"), "nil");
    EXPECT_EQ(harness.eval("noController:getParents()"), "nil");
}

// The iType check below shows type 4 as "Seat" and type 20 as "Scriptable". The seat refuses the
// script settings by name, while the scripted controller takes them.
TEST(LegacyController, SettersNeedAScriptedController)
{
    Server harness;
    harness.session.controllers[1] = LegacyController{.id = 1, .type = 4};
    harness.session.controllers[2] = LegacyController{.id = 2, .type = 20};
    harness.session.controllers[3] = LegacyController{.id = 3, .type = 13};
    harness.setIdValue("seat", "Controller", 1);
    harness.setIdValue("scripted", "Controller", 2);
    harness.setIdValue("logic", "Controller", 3);

    EXPECT_EQ(messageOf(harness.run("seat.power = 1")), "cannot set 'power' for interactable type 'Seat'");
    EXPECT_EQ(messageOf(harness.run("seat:setInteractText('a', 'b')")),
              "cannot set 'interactText' for interactable type 'Seat'");
    EXPECT_EQ(messageOf(harness.run("local n = seat.maxChildCount")),
              "cannot get 'maxChildCount' for interactable type 'Seat'");
    EXPECT_EQ(messageOf(harness.run("seat:setConnectionFlagsOut(1)")),
              "cannot change connections for interactable type 'Seat'");
    EXPECT_EQ(harness.eval("seat.iType .. ' ' .. scripted.iType"), "Seat Scriptable");

    // The number 0 counts as false, although Lua itself treats it as true. The values alternate so
    // that successive cases ask for opposite states.
    const struct {
        const char* value;
        bool active;
    } actives[] = {{"true", true}, {"0", false}, {"1", true}, {"false", false}};
    for (const auto& c : actives) {
        EXPECT_EQ(harness.run(std::string("scripted.active = ") + c.value), "");
        EXPECT_EQ(harness.session.controllers[2].active, c.active) << c.value;
    }
    // Both counts are clamped to 0..255 rather than cut to a byte, which would turn 300 into 44.
    EXPECT_EQ(harness.run("scripted.maxChildCount = 300; scripted.maxParentCount = -4"), "");
    EXPECT_EQ(harness.session.controllers[2].maxChildCount, 255);
    EXPECT_EQ(harness.session.controllers[2].maxParentCount, 0);

    // Connecting a controller to itself raises no error and queues no edit, so the edit at index 0
    // below belongs to the real connection.
    EXPECT_EQ(harness.run("scripted:connect(scripted)"), "");
    EXPECT_TRUE(harness.session.clientCommunication.connectionEdits.empty());
    EXPECT_EQ(harness.run("scripted:connect(logic)"), "");
    EXPECT_EQ(harness.eval("#scripted:getChildren() .. ' ' .. logic:getParents()[1].id"), "1 2");
    EXPECT_EQ(harness.session.clientCommunication.connectionEdits.at(0).flags, 0x11u);
    EXPECT_EQ(harness.run("scripted:disconnect(logic)"), "");
    EXPECT_EQ(harness.eval("#scripted:getChildren()"), "0");

    EXPECT_EQ(harness.eval("vd.Controller.types[17] .. ' ' .. vd.Controller.types[18] .. ' ' .. #vd.Controller.types"),
              "PointLight SpotLight 22");
    EXPECT_EQ(harness.eval("vd.Controller.flags.Seated + vd.Controller.flags.Length"), "24");
}

TEST(LegacyHarvestableAndWorld, IdsOnly)
{
    // No harvestable record is added to the session, so the values below come from the id alone.
    Server harness;
    harness.setIdValue("tree", "Harvestable", 12);
    harness.setIdValue("world", "World", 2);
    EXPECT_EQ(harness.eval("tree.id .. ' ' .. tree.name .. ' ' .. tree.amount .. ' ' .. tree.type"),
              "12 harvestable 0 Harvestable");
    // A fresh material value is all zeros, even where freed values left their bytes behind.
    lua_State* L = harness.L();
    // Fills each material with 0xAB and frees it, so that later allocations may be given dirty
    // memory. The value must leave both the stack and the global before the full collection, or it
    // would stay alive and nothing would be freed.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(harness.run("material = tree.material"), "");
        lua_getglobal(L, "material");
        std::memset(lua_touserdata(L, -1), 0xAB, 16);
        lua_pop(L, 1);
        harness.run("material = nil");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    const unsigned char zeros[16] = {};
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(harness.run("material = tree.material"), "");
        lua_getglobal(L, "material");
        // Must hold before memcmp reads 16 bytes from the value.
        ASSERT_EQ(lua_objlen(L, -1), 16u);
        EXPECT_EQ(std::memcmp(lua_touserdata(L, -1), zeros, 16), 0);
        EXPECT_EQ(luaTypeId(L, -1), LegacyTypeId::Harvestable);
        lua_pop(L, 1);
    }

    // Existence is looked up when the id is read: the same script value fails now and works once 2
    // is in the session's set.
    EXPECT_EQ(plainMessage(harness.run("local id = world.id")), "World does not exist");
    harness.session.worlds.insert(2);
    EXPECT_EQ(harness.eval("world.id"), "2");
}

}  // namespace
