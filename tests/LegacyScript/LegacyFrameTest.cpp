// The frame every older table shares: error texts, the member view, sandbox rules, identity.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyScriptHarness.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Network/BitStream.h"
#include "editor/legacyscript/LegacyScriptCallbacks.h"

namespace {

using legacytest::Callback;
using legacytest::Harness;
using legacytest::messageOf;
using legacytest::plainMessage;

// A null message means that some error is expected but its text is not fixed; the signature is
// then not compared either.
struct ErrorCase {
    const char* script;
    Callback callback;
    const char* signature;
    const char* message;
};

// Puts a shape and a body in the session and gives Lua values that refer to them by id. The call
// context is set to the same object, script, instance and type as net, so calls through net do not
// fail on a mismatch.
class WithObjects : public Harness {
public:
    WithObjects()
    {
        session.shapes[3] = LegacyChildShape{.id = 3};
        session.bodies[5] = LegacyBody{.id = 5};
        setIdValue("shape", "Shape", 3);
        setIdValue("body", "Body", 5);
        // In order: object id, script reference, instance id, a value the context settings below
        // have no counterpart for, and script type id.
        setNetwork("net", {7, 11, 2, 1, 4});
        LuaCallContext& context = vm->context();
        context.objectId = 7;
        context.scriptRef = 11;
        context.instanceId = 2;
        context.scriptTypeID = 4;
    }
};

TEST(LegacyFrame, WrapperErrorsNameTheFunctionAndTheFault)
{
    // Argument counts include the receiver of a colon call: net:sendToServer() already counts as
    // 1, and with 'a', 1, 2 it counts as 4. A plain table has no userdata type and is reported as
    // -1. In the last row shape.id is a number, so indexing it raises Lua's own error.
    const ErrorCase cases[] = {
        {"vd.Shape.getId()", Callback::None, "getId", "Expected 1 arguments (got 0)"},
        {"vd.Shape.getMass(shape, 1)", Callback::None, "getMass", "Expected 1 arguments (got 2)"},
        {"vd.Shape.getId(body)", Callback::None, "getId", "Expected userdata with typeid 10022 (got 10023)"},
        {"vd.Shape.getId({})", Callback::None, "getId", "Expected userdata with typeid 10022 (got -1)"},
        {"vd.Projectile.shapeFire(body, 'a', vd.Vec3.new(0,0,0), vd.Vec3.new(1,0,0), 1)", Callback::Server,
         "shapeFire", "Expected userdata with typeid 10022 (got 10023)"},
        {"net:sendToServer()", Callback::Client, "sendToServer", "Expected at least 2 arguments (got 1)"},
        {"net:sendToServer('a', 1, 2)", Callback::Client, "sendToServer", "Expected at most 3 arguments (got 4)"},
        {"vd.Character.chat('a')", Callback::Server, "chat", "Expected at least 2 arguments (got 1)"},
        {"vd.Character.getId(shape)", Callback::None, "getId", "Expected userdata with typeid 10021 (got 10022)"},
        {"local x = shape.id.y", Callback::None, nullptr, nullptr},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        WithObjects harness;
        // Set before the script runs, on the side the function belongs to, so that a sandbox
        // refusal does not take the place of the argument error.
        harness.inCallback(c.callback);
        const std::string error = harness.run(c.script);
        if (!c.message) {
            EXPECT_NE(error, "");
            continue;
        }
        std::string signature;
        EXPECT_EQ(messageOf(error, &signature), c.message);
        EXPECT_EQ(signature, c.signature);
    }
}

TEST(LegacyFrame, SandboxRefusesTheWrongSideAndAForeignNetworkValue)
{
    // The callback's side is checked before the machine's: sendToClients on the client reports the
    // client callback when inside one, and reports the client VM only when the callback is a
    // server one.
    const struct {
        const char* vm;
        Callback callback;
        const char* script;
        const char* message;
    } cases[] = {
        {"server", Callback::None, "vd.Shape.setMass(shape, 2)",
         "Callback Sandbox Violation! callback while to cpp while no sandbox is present."},
        {"server", Callback::Client, "vd.Shape.setMass(shape, 2)",
         "Callback Sandbox Violation! calling server function from client callback."},
        {"client", Callback::Server, "vd.Shape.setMass(shape, 2)",
         "Callback Sandbox Violation! calling server function from client VM."},
        {"server", Callback::Server, "net:sendToServer('f')",
         "Callback Sandbox Violation! calling client function from server callback."},
        {"client", Callback::Client, "net:sendToClients('f')",
         "Callback Sandbox Violation! calling server function from client callback."},
        {"client", Callback::Server, "net:sendToClients('f')",
         "Callback Sandbox Violation! calling server function from client VM."},
        {"server", Callback::Client, "other:sendToServer('f')", "Callback Sandbox Violation! mismatching scriptRef."},
        {"server", Callback::Client, "otherId:sendToServer('f')", "Callback Sandbox Violation! mismatching id."},
        {"server", Callback::Client, "otherType:sendToServer('f')",
         "Callback Sandbox Violation! mismatching scriptTypeID."},
        {"server", Callback::Client, "otherInstance:sendToServer('f')",
         "Callback Sandbox Violation! mismatching instanceID."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vm) + ": " + c.script);
        Harness harness(c.vm);
        harness.session.shapes[3] = LegacyChildShape{.id = 3};
        harness.setIdValue("shape", "Shape", 3);
        LuaCallContext& context = harness.vm->context();
        context.objectId = 7;
        context.scriptRef = 11;
        context.instanceId = 2;
        context.scriptTypeID = 4;
        harness.setNetwork("net", {7, 11, 2, 1, 4});
        // Every other field matches: the first mismatch in check order is the one reported.
        harness.setNetwork("other", {7, 12, 2, 1, 4});
        // Several fields differ on purpose to pin the check order. otherId is wrong in id,
        // instance and type, yet the id is reported; otherType is wrong in instance and type, yet
        // the type is reported. The instance is therefore compared after both.
        harness.setNetwork("otherId", {8, 11, 9, 1, 9});
        harness.setNetwork("otherType", {7, 11, 9, 1, 9});
        harness.setNetwork("otherInstance", {7, 11, 9, 1, 4});
        harness.inCallback(c.callback);
        EXPECT_EQ(messageOf(harness.run(c.script)), c.message);
        // A refused call must have no effect: the mass keeps its initial 0 and nothing is queued
        // for sending.
        EXPECT_EQ(harness.session.shapes[3].data.mass, 0.0f);
        EXPECT_TRUE(harness.session.sentToServer.empty() && harness.session.storedBlobs.empty());
    }
}

TEST(LegacyFrame, ServerOnlyFunctionsNameTheMachineTheyRunOn)
{
    // Two different refusals. getAllPlayers fails by machine name even inside a client callback,
    // while setGravity gives the sandbox text.
    Harness client("client");
    client.inCallback(Callback::Client);
    EXPECT_EQ(plainMessage(client.run("vd.Character.getAllPlayers()")), "function is not available on 'client'");
    // The character exists in the session and the callback is a server one, which leaves the
    // client machine as the reason for the refusal.
    client.session.characters[1] = LegacyCharacter{.id = 1};
    client.setCharacter("player", 1, 99);
    client.inCallback(Callback::Server);
    EXPECT_EQ(messageOf(client.run("vd.Character.setGravity(player, 1)")),
              "Callback Sandbox Violation! calling server function from client VM.");
}

TEST(LegacyFrame, MembersReadAndWriteThroughTheSameFunctions)
{
    Harness harness;
    // The colour 0xFF0000FF reads back as the six-digit text ff0000, and the mass 2.5 is exact in
    // binary, so its text can be compared.
    harness.session.shapes[3] = LegacyChildShape{.id = 3, .data = {Uuid(), 0xFF0000FFu, 2.5f}};
    harness.setIdValue("shape", "Shape", 3);
    EXPECT_EQ(harness.eval("shape.id"), "3");
    EXPECT_EQ(harness.eval("shape.mass"), "2.5");
    EXPECT_EQ(harness.eval("shape.color"), "ff0000");
    // Reading id or mass calls the getter and gives its value, whereas getBody gives the function
    // itself. An unknown key reads as nil, but writing to one is an error.
    EXPECT_EQ(harness.eval("type(shape.getBody)"), "function");
    EXPECT_EQ(harness.eval("shape.noSuchKey"), "nil");

    // The setter is the S-marked function: outside a callback it is refused like the call.
    EXPECT_EQ(messageOf(harness.run("shape.mass = 4")),
              "Callback Sandbox Violation! callback while to cpp while no sandbox is present.");
    harness.inCallback(Callback::Server);
    EXPECT_EQ(harness.run("shape.mass = 4"), "");
    EXPECT_EQ(harness.session.shapes[3].data.mass, 4.0f);
    // One change, not two: the assignment refused outside the callback did not touch the shape.
    EXPECT_EQ(harness.session.shapes[3].changeCount, 1);
    // id can be read but has no setter, so a write reports it just like a name that does not
    // exist.
    EXPECT_EQ(plainMessage(harness.run("shape.id = 9")), "Unknown member 'id' on userdata");
    EXPECT_EQ(plainMessage(harness.run("shape.whatever = 9")), "Unknown member 'whatever' on userdata");
    EXPECT_EQ(harness.eval("shape.id"), "3");

    // The Lua value outlives the shape because it refers to it by id. The shape is looked up again
    // on access, so even reading the id now fails.
    harness.session.shapes.erase(3);
    EXPECT_EQ(plainMessage(harness.run("local x = shape.id")), "Shape does not exist");
}

TEST(LegacyFrame, ValuesCompareByIdAndSurviveTheBitStream)
{
    Harness harness;
    harness.setIdValue("a", "Shape", 3);
    harness.setIdValue("b", "Shape", 3);
    harness.setIdValue("c", "Shape", 4);
    // p and r share id 1 and differ only in the lowest bit of the 64-bit number. As doubles, which
    // are 16 apart at this size, both would round to the same value, so p == r would wrongly hold
    // if the comparison went through a Lua number.
    harness.setCharacter("p", 1, 0x0123456789ABCDEFull);
    harness.setCharacter("q", 1, 0x0123456789ABCDEFull);
    harness.setCharacter("r", 1, 0x0123456789ABCDEEull);
    EXPECT_EQ(harness.eval("a == b"), "true");
    EXPECT_EQ(harness.eval("a == c"), "false");
    EXPECT_EQ(harness.eval("p == q"), "true");
    EXPECT_EQ(harness.eval("p == r"), "false");

    lua_State* L = harness.L();
    for (const char* global : {"a", "p"}) {
        SCOPED_TRACE(global);
        // The value stays on top of the stack for print and serialize, which read it at index -1,
        // and is popped only after the copy has been made.
        lua_getglobal(L, global);
        const std::int64_t typeId = luaTypeId(L, -1);
        const LuaUserdataDescriptor* descriptor = harness.vm->vm().getUserdataDescriptor(typeId);
        ASSERT_NE(descriptor, nullptr);
        std::ostringstream text;
        descriptor->print(lua_touserdata(L, -1), text);
        // The 64-bit number must print with all its decimal digits, which a detour through a
        // double would lose.
        EXPECT_EQ(text.str(), typeId == LegacyTypeId::Character ? "{<Character>, id = 1, steamId = 81985529216486895}"
                                                                : "{<Shape>, id = 3}");
        BitStream out;
        descriptor->serialize(lua_touserdata(L, -1), out);
        // Network byte order: the id's most significant byte first.
        if (typeId == LegacyTypeId::Character) {
            // 4 bytes of id, then 8 of the 64-bit number. Id 1 ends at byte 3, and
            // 0x0123456789ABCDEF runs from 0x01 at byte 4 to 0xEF at byte 11.
            ASSERT_EQ(out.getNumberOfBytesUsed(), 12u);
            EXPECT_EQ(out.getData()[3], 1);
            EXPECT_EQ(out.getData()[4], 0x01);
            EXPECT_EQ(out.getData()[11], 0xEF);
        } else {
            ASSERT_EQ(out.getNumberOfBytesUsed(), 4u);
            EXPECT_EQ(out.getData()[3], 3);
        }
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        // A successful read pushes the new value above the original. lua_setglobal takes that one
        // off and the lua_pop after it removes the original; swapping the two would store the
        // wrong value as copy.
        ASSERT_TRUE(descriptor->deserialize(L, in));
        lua_setglobal(L, "copy");
        lua_pop(L, 1);
        EXPECT_EQ(harness.eval(std::string("copy == ") + global), "true");
        // The comma expression pushes copy before luaTypeId is entered, so index -1 refers to it;
        // the pop that follows balances the push.
        EXPECT_EQ(luaTypeId(L, (lua_getglobal(L, "copy"), -1)), typeId);
        lua_pop(L, 1);
        // Two bytes cannot hold even the 4-byte id, so the read must report failure.
        BitStream shortStream(out.getData(), 2);
        EXPECT_FALSE(descriptor->deserialize(L, shortStream));
    }
}

TEST(LegacyFrame, MachineRefusesASecondTypeUnderATakenId)
{
    Harness harness;
    // Takes the type id that Shape already has, with null functions. The first registration must
    // win, or printing and serializing shapes would go through these nulls.
    static const LuaUserdataDescriptor clash = {"Clash", LegacyTypeId::Shape, nullptr, nullptr, nullptr};
    harness.vm->vm().registerUserdataType(clash, nullptr, nullptr);
    EXPECT_STREQ(harness.vm->vm().getUserdataDescriptor(LegacyTypeId::Shape)->name, "Shape");
    // The value tables are here under their older names only.
    EXPECT_EQ(harness.eval("type(vd.Vec3)"), "table");
    EXPECT_EQ(harness.eval("type(vd.vec3)"), "nil");
    EXPECT_EQ(harness.eval("type(vd.Game)"), "table");
    EXPECT_EQ(harness.eval("type(vd.RayCastResult)"), "table");
    EXPECT_EQ(harness.eval("type(vd.raycastResult)"), "nil");
    EXPECT_NE(harness.vm->vm().getUserdataDescriptor(10006), nullptr) << "the raycast result keeps its own type id";
    // The data manager is the machine's own; with no script data store behind it, it refuses.
    EXPECT_EQ(harness.eval("type(vd.dataManager.saveTerrainData)"), "function");
    // The function is there, but calling it raises an error. The text is searched for, since the
    // error may carry more around it.
    EXPECT_NE(harness.run("vd.dataManager.legacyGetData()").find("dataManager.legacyGetData failed!"), std::string::npos);
}

TEST(LegacyFrame, MethodCallRunsTheInstanceAndLogsAFailure)
{
    Harness harness;
    ASSERT_EQ(harness.run("instance = { hits = 0 }\n"
                          "function instance.onUpdate(self, n) self.hits = self.hits + n end\n"
                          "function instance.onBroken(self) error('cracked') end"),
              "");
    lua_State* L = harness.L();
    lua_getglobal(L, "instance");
    // luaL_ref pops the instance and keeps it alive in the registry under an integer, so top is
    // taken with nothing of it left on the stack.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    const int top = lua_gettop(L);

    // The order is pushMethod, then the arguments, then call. The 0 given to call is not the
    // argument count: the pushed 3 still arrives and brings hits from 0 to 3.
    ASSERT_TRUE(harness.vm->pushMethod("onUpdate", ref));
    lua_pushnumber(L, 3);
    EXPECT_TRUE(harness.vm->call(0));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(harness.eval("instance.hits"), "3");

    // After a failed pushMethod there is no function to run, so call must refuse and log it
    // without running anything.
    EXPECT_FALSE(harness.vm->pushMethod("missing", ref));
    EXPECT_FALSE(harness.vm->call(0));
    EXPECT_TRUE(harness.console.contains("LuaVM - trying to make a lua call with no function set."));

    ASSERT_TRUE(harness.vm->pushMethod("onBroken", ref));
    EXPECT_FALSE(harness.vm->call(0));
    // A failing method must also leave the stack at its old height, or every script error would
    // make it grow.
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(harness.console.contains("Lua called 'onBroken' -> "));
    EXPECT_TRUE(harness.console.contains("---- Lua Callstack Traceback ----"));
}

TEST(LegacyFrame, PartCallbacksHandTheirArgumentsToTheInstance)
{
    Harness harness;
    ASSERT_EQ(harness.run("instance = {}\n"
                          "function instance.server_onActive(self, on) self.seen = tostring(on) end\n"
                          "function instance.server_onPower(self, p) self.seen = p end\n"
                          "function instance.client_onInteract(self, ...) self.seen = select('#', ...) end\n"
                          "function instance.server_onProjectile(self, at, a, b, name)\n"
                          "  self.seen = at.x .. ' ' .. a .. ' ' .. b .. ' ' .. name end"),
              "");
    lua_State* L = harness.L();
    lua_getglobal(L, "instance");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // One set of arguments serves all the cases; each handler passes on just the fields its
    // callback needs. The fractions are exact in binary, so Lua prints them as 0.25 and 1.5.
    LegacyPartCallbackArgs args;
    args.active = true;
    args.power = 0.25f;
    args.hitPosition = {1.5f, 0.0f, 0.0f};
    args.hitNumbers = {2.0f, 3.0f};
    args.projectileName = "potato";
    // seen is what the method stored. client_onInteract stores the number of arguments after self,
    // so "0" shows that it gets none.
    const struct {
        const char* name;
        bool server;
        const char* seen;
    } cases[] = {{"server_onActive", true, "true"},
                 {"server_onPower", true, "0.25"},
                 {"client_onInteract", false, "0"},
                 {"server_onProjectile", true, "1.5 2 3 potato"}};
    const int top = lua_gettop(L);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Callbacks are found by the hash of their name; checking the entry's name afterwards
        // shows that hash and name belong together.
        const LegacyPartCallback* callback = findLegacyPartCallback(hashName64(c.name));
        ASSERT_NE(callback, nullptr);
        EXPECT_STREQ(callback->name, c.name);
        EXPECT_EQ(callback->server, c.server ? 1u : 0u);
        EXPECT_TRUE(callback->handler(*harness.vm, ref, callback->name, args));
        EXPECT_EQ(harness.eval("instance.seen"), c.seen);
        EXPECT_EQ(lua_gettop(L), top);
    }
    // An instance without the method is not called.
    EXPECT_FALSE(findLegacyPartCallback(hashName64("client_onProjectile"))->handler(*harness.vm, ref,
                                                                                     "client_onProjectile", args));
    // onCreate is not among the part callbacks. The system callbacks have a table of their own,
    // where the position counts: entry 1 must be onDestroy.
    EXPECT_EQ(findLegacyPartCallback(hashName64("onCreate")), nullptr);
    EXPECT_EQ(g_legacySystemCallbacks[1].hash, hashName64("onDestroy"));
}

TEST(LegacyFrame, FileTimeOfAScriptFile)
{
    testsupport::TempFolder folder;
    const std::string path = folder.path() + "/script.lua";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before its time is read.
    std::ofstream(path) << "-- nothing";
    std::int64_t time = 0;
    EXPECT_TRUE(legacyFileTime(path, time));
    // The time is the raw tick count of the file clock, with no conversion to seconds or to
    // another epoch.
    EXPECT_EQ(time, std::int64_t(std::filesystem::last_write_time(path).time_since_epoch().count()));
    EXPECT_FALSE(legacyFileTime(folder.path() + "/missing.lua", time));
}

}  // namespace
