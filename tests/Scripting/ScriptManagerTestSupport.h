#pragma once
// Script managers over a temporary $GAME_DATA folder, with a script type of their own that
// needs no game objects: object id n gets the instance, and its table gets the field id = n.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"
#include "support/TestSupport.h"

namespace managertest {

namespace fs = std::filesystem;

inline constexpr std::uint8_t kTestType = 7;

// Object id -> scriptRef of the instances of the test type, per process (the type's functions
// are plain function pointers).
inline std::map<std::uint32_t, std::int32_t>& testRefs()
{
    static std::map<std::uint32_t, std::int32_t> refs;
    return refs;
}

inline bool setupTestScript(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t)
{
    if (objectId == 0)
        return false;
    lua_State* L = manager.getCurrentVM()->state();
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    lua_pushnumber(L, objectId);
    lua_setfield(L, -2, "id");
    lua_pop(L, 1);
    testRefs()[objectId] = scriptRef;
    return true;
}

inline std::int32_t testScriptRefOf(std::uint32_t objectId)
{
    const auto found = testRefs().find(objectId);
    return found == testRefs().end() ? -1 : found->second;
}

inline bool invokeWithoutArguments(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    return manager.callLuaCallback(record, callback);
}

inline const ScriptCallback kTestCallbacks[] = {
    ScriptCallback{kTestType, "client_onPoke", hashName64("client_onPoke"), invokeWithoutArguments, false},
    ScriptCallback{kTestType, "server_onPoke", hashName64("server_onPoke"), invokeWithoutArguments, true},
    ScriptCallback{}};

inline bool registerTestType(LuaManager& manager)
{
    static ScriptType type;
    type.name = "Test";
    type.scriptTypeID = kTestType;
    type.setup = setupTestScript;
    type.scriptRefOf = testScriptRefOf;
    type.callbacks = kTestCallbacks;
    manager.registerScriptType(type);
    return true;
}

class ManagerWorld {
public:
    ManagerWorld()
    {
        testRefs().clear();
        fs::create_directories(root() / "Data" / "Scripts");
        m_directories.addPathVariable("$GAME_DATA", (root() / "Data").string());
    }

    fs::path root() const { return fs::path(m_folder.path()); }

    // A content folder under the variable "$MOD_<key>", whose scripts run in their own environment.
    void addMod(const std::string& variable, const std::string& folder)
    {
        fs::create_directories(root() / folder / "Scripts");
        m_directories.addPathVariable(variable, (root() / folder).string());
    }

    void writeAt(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    void write(const std::string& relative, const std::string& text)
    {
        const fs::path path = root() / "Data" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A manager of the side with the test and Shape types and the game's API lists.
    std::unique_ptr<LuaManager> make(bool server, bool developer = false, ScriptBlobStore* store = nullptr,
                                     std::size_t memoryCap = 0, std::uint64_t instructionBudget = 0)
    {
        static const ScriptTypeRegistration types[] = {
            {"Test", registerTestType}, {"Shape", registerShapeScriptType}, {nullptr, nullptr}};
        static const LuaRegistration* const serverLists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations,
                                                             g_storageLuaRegistrations, nullptr};
        static const LuaRegistration* const clientLists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations, nullptr};
        auto manager = std::make_unique<LuaManager>();
        LuaVMOptions options;
        options.developerMode = developer;
        if (memoryCap > 0)
            options.limits.memoryCap = memoryCap;
        if (instructionBudget > 0)
            options.limits.instructionBudget = instructionBudget;
        manager->initialize(server, types, server ? serverLists : clientLists, options);
        manager->setBlobStore(store);
        return manager;
    }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};

private:
    testsupport::TempFolder m_folder;
    DirectoryManager m_directories;
};

// Lines printed by scripts (print writes to the log), in order.
inline std::vector<std::string> printed(const testsupport::RecordingConsole& console, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& text : console.texts()) {
        if (text.rfind(prefix, 0) == 0)
            out.push_back(text.substr(prefix.size()));
    }
    return out;
}

// Runs the manager's tick at least `ticks` times, and on (400 at most) until `line` is logged: a
// stop's line comes once the collector's slices, paced by the clock, have freed what the content
// held, which takes more ticks on a slow or busy machine. The ticks run. A line still missing
// after them fails the test as that, with whether a drain was still pending.
template <class Manager>
std::size_t tickUntilLogged(Manager& manager, const testsupport::RecordingConsole& console, const std::string& line,
                            std::size_t ticks)
{
    constexpr std::size_t kMostTicks = 400;
    std::size_t ran = 0;
    while (ran < ticks || (ran < kMostTicks && console.count(line) == 0)) {
        manager.fixedUpdate();
        ++ran;
    }
    if (console.count(line) == 0)
        ADD_FAILURE() << "'" << line << "' was not logged in " << ran << " ticks"
                      << (manager.drainsPending() ? ": a stopped content's memory was still being freed" : "");
    return ran;
}

// Runs the manager's tick on while a stopped content's memory is still being freed (4,000 ticks
// at most), `eachTick` after each: the stop's line is written only once the collector's slices,
// paced by the clock, are done, which on a slow or busy machine (the thread sanitizer's build
// among them) takes more ticks than a test's fixed count. The extra ticks run. A drain still
// pending after them fails the test as that, not as the stop's missing line.
template <class Manager, class EachTick>
std::size_t tickWhileDraining(Manager& manager, EachTick eachTick)
{
    constexpr std::size_t kMostTicks = 4000;
    std::size_t ran = 0;
    for (; manager.drainsPending() && ran < kMostTicks; ++ran) {
        manager.fixedUpdate();
        eachTick();
    }
    if (manager.drainsPending())
        ADD_FAILURE() << "a stopped content's memory was still being freed after " << kMostTicks
                      << " more ticks: its stop's line is not written yet";
    return ran;
}
template <class Manager>
std::size_t tickWhileDraining(Manager& manager)
{
    return tickWhileDraining(manager, [] {});
}

// Runs `code` on the state as an expression, or as a statement where it is none, with the
// environment the registry reference names where one is given; the value's text form or
// "error: <message>". The stack is left as it was.
inline std::string evalLuaText(lua_State* L, const std::string& code, int environment = LUA_NOREF)
{
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, ("return " + code).c_str()) != 0) {
        lua_pop(L, 1);
        luaL_loadstring(L, code.c_str());
    }
    if (environment != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, environment);
        lua_setfenv(L, -2);
    }
    const std::string text =
        lua_pcall(L, 0, 1, 0) == 0 ? luaValueToText(L, -1) : std::string("error: ") + lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

// evalLuaText as a script call of the manager's: the sandbox present, on the server's side where
// asked, and both cleared after.
inline std::string evalInCall(LuaManager& manager, const std::string& code, bool serverCallback = false,
                              int environment = LUA_NOREF)
{
    LuaCallContext& context = manager.context();
    context.sandboxPresent = true;
    context.serverCallback = serverCallback;
    const std::string text = evalLuaText(manager.getCurrentVM()->state(), code, environment);
    context.sandboxPresent = false;
    context.serverCallback = false;
    return text;
}

inline bool textEndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace managertest
