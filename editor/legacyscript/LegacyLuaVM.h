#pragma once
// The script machine of the older API. Its userdata type ids (10021 to 10028) are taken by other
// types in the game's machine, and a machine refuses a second registration of an id, so the
// older tables always live in a machine of their own: this one, which registers nothing else of
// the game's object API. It is a LuaVM underneath (the same libraries, limits and base functions)
// with the value tables under their older capitalised names.
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "VorlixCommon/Scripting/LuaVM.h"

class LegacySession;

// The two registration lists: the value tables the older API reads and its object tables.
extern const LuaRegistration g_legacyCommonLuaRegistrations[];
extern const LuaRegistration g_legacyObjectLuaRegistrations[];

class LegacyLuaVM {
public:
    // name: "server" or "client"; the server check of the API compares it. The session may be
    // null: every lookup then misses.
    LegacyLuaVM(std::string name, LegacySession* session, LuaVMOptions options = {});
    LegacyLuaVM(const LegacyLuaVM&) = delete;
    LegacyLuaVM& operator=(const LegacyLuaVM&) = delete;

    // The machine a state belongs to; null for a state of any other machine.
    static LegacyLuaVM* fromState(lua_State* L);

    lua_State* state() const { return m_vm.state(); }
    LuaVM& vm() { return m_vm; }
    const std::string& name() const { return m_strName; }
    LegacySession* session() const { return m_pSession; }
    // The script manager's state of the callback that runs: whether one runs, its side, the
    // machine's side and the running instance's identity.
    LuaCallContext& context() { return m_vm.context(); }

    // Prepares registry[scriptRef][name] with the instance table as its self. Unlike the game's
    // machine it sets no environment: the older scripts share the globals.
    bool pushMethod(const char* name, int scriptRef);
    // Runs the prepared method with the values above it under the traceback handler and the
    // machine's limits; false (the error logged) when nothing is prepared or the call fails.
    bool call(int results);
    const std::string& calledMethod() const { return m_strMethod; }

    static int tracebackHandler(lua_State* L);

private:
    // Declared first: the registry entries below point at this object.
    std::string m_strName;
    LegacySession* m_pSession;
    LuaVM m_vm;
    int m_iFunctionIndex = -1;
    std::string m_strMethod;
};

// The last-write time of a file under a path variable, in ticks of the file system clock (only
// ever compared with an earlier reading), or false when it is not found.
bool legacyFileTime(const std::string& path, std::int64_t& fileTime);
