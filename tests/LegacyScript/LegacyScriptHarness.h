#pragma once
// A machine of the older API over a session of plain records, and the means to hand it values
// and run script text in it as a callback of a chosen side.
#include <memory>
#include <string>

#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacyProjectileSystem.h"
#include "editor/legacyscript/LegacySession.h"
#include "support/TestSupport.h"

namespace legacytest {

enum class Callback { None, Server, Client };

class Harness {
public:
    explicit Harness(const std::string& vmName = "server")
    {
        session.isServer = vmName == "server";
        session.projectiles = &projectiles;
        vm = std::make_unique<LegacyLuaVM>(vmName, &session);
    }

    lua_State* L() const { return vm->state(); }

    // Which callback runs while the next script text runs.
    void inCallback(Callback callback)
    {
        LuaCallContext& context = vm->context();
        context.sandboxPresent = callback != Callback::None;
        context.serverCallback = callback == Callback::Server;
    }

    void setIdValue(const char* global, const char* typeName, std::int32_t id)
    {
        legacy::pushIdUserdata(L(), typeName, id);
        lua_setglobal(L(), global);
    }
    void setCharacter(const char* global, std::int32_t id, std::uint64_t steamId)
    {
        pushLegacyCharacter(L(), id, steamId);
        lua_setglobal(L(), global);
    }
    void setNetwork(const char* global, const LuaNetwork& network)
    {
        luaPushNetwork(L(), network);
        lua_setglobal(L(), global);
    }

    // Runs the text; empty on success, otherwise the error text.
    std::string run(const std::string& text)
    {
        const int top = lua_gettop(L());
        std::string error;
        if (luaL_loadstring(L(), text.c_str()) != 0 || lua_pcall(L(), 0, 0, 0) != 0)
            error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "<error object>";
        lua_settop(L(), top);
        return error.empty() ? std::string() : error;
    }

    // The text form of an expression's value, or "<error: ...>".
    std::string eval(const std::string& expression)
    {
        const int top = lua_gettop(L());
        std::string text;
        if (luaL_loadstring(L(), ("return " + expression).c_str()) == 0 && lua_pcall(L(), 0, 1, 0) == 0)
            text = luaValueToText(L(), -1);
        else
            text = std::string("<error: ") + lua_tostring(L(), -1) + ">";
        lua_settop(L(), top);
        return text;
    }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    LegacySession session;
    LegacyProjectileSystem projectiles;
    std::unique_ptr<LegacyLuaVM> vm;
};

// The message of a wrapper error with its "\n<File.cpp:line:signature> \n" heading checked and
// removed; the heading's signature is returned through the second argument.
inline std::string messageOf(const std::string& error, std::string* signature = nullptr)
{
    const std::size_t open = error.find("\n<");
    const std::size_t close = error.find("> \n", open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return "<no heading> " + error;
    const std::string heading = error.substr(open + 2, close - open - 2);
    const std::size_t lastColon = heading.rfind(':');
    const std::size_t fileColon = heading.find(':');
    if (fileColon == std::string::npos || lastColon == fileColon || heading.find(".cpp:") == std::string::npos)
        return "<bad heading " + heading + "> " + error;
    if (signature)
        *signature = heading.substr(lastColon + 1);
    return error.substr(close + 3);
}

// An error raised with the script library's own form, its "[chunk]:line: " position removed.
inline std::string plainMessage(const std::string& error)
{
    if (error.rfind("[string ", 0) != 0)
        return error;
    const std::size_t end = error.find("]:");
    const std::size_t colon = end == std::string::npos ? end : error.find(": ", end + 2);
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

}  // namespace legacytest
