/*
 * Builds a throwaway folder tree and a LuaVM over it, so that a test can write script files, run
 * them under a chosen key and read Lua expressions back as text. The constructor fills the folders
 * and registers the path variables before it creates the VM. The run methods write a file through
 * its variable and hand the VM the same path, still with the variable in it. Each method that
 * touches the Lua stack restores its height, so calls can follow one another in one test while Lua
 * globals persist between them.
 */
#pragma once
// A VM over temporary $GAME_DATA and $MOD_ folders, with the log recorded.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "support/TestSupport.h"

namespace scripttest {

namespace fs = std::filesystem;

inline const Uuid kModKey = uuidFromString("5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91");
inline const Uuid kOtherModKey = uuidFromString("0b9f3c4e-1d2a-4e5f-8a6b-7c8d9e0f1a2b");
// Built from the keys above, which therefore have to stay defined first in this header.
inline const std::string kModVariable = "$MOD_" + kModKey.toString();
inline const std::string kOtherModVariable = "$MOD_" + kOtherModKey.toString();

class ScriptWorld {
public:
    explicit ScriptWorld(LuaVMOptions options = {})
    {
        fs::create_directories(root() / "Data" / "Scripts");
        fs::copy(fs::path(VORLIX_DATA_DIR) / "Data" / "Scripts", root() / "Data" / "Scripts",
                 fs::copy_options::recursive);
        fs::create_directories(root() / "Mods" / "SandboxMod");
        fs::copy(fs::path(VORLIX_TEST_FIXTURES) / "mods" / "SandboxMod", root() / "Mods" / "SandboxMod",
                 fs::copy_options::recursive);
        fs::create_directories(root() / "Mods" / "Other" / "Scripts");
        fs::create_directories(root() / "Blueprints" / "b" / "Scripts");
        m_directories.addPathVariable("$GAME_DATA", (root() / "Data").string());
        m_directories.addPathVariable(kModVariable, (root() / "Mods" / "SandboxMod").string());
        m_directories.addPathVariable(kOtherModVariable, (root() / "Mods" / "Other").string());
        m_directories.addPathVariable("$BLUEPRINT_b", (root() / "Blueprints" / "b").string());
        // Created last, when the scripts are on disk and the four path variables are known.
        vm = std::make_unique<LuaVM>(nullptr, options);
    }

    fs::path root() const { return fs::path(m_folder.path()); }

    // Writes a file below a variable's folder: write("$GAME_DATA", "Scripts/a.lua", text).
    void write(const std::string& variable, const std::string& relative, const std::string& text)
    {
        const fs::path path = fs::path(m_directories.getPathVariable(variable)) / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before doFile opens it. Binary mode keeps line endings as given.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs text as a file of the mod (its key) and returns what doFile returned.
    bool runMod(const std::string& text, const Uuid& key = kModKey, const std::string& variable = kModVariable)
    {
        write(variable, "Scripts/run.lua", text);
        const int top = lua_gettop(vm->state());
        const bool ok = vm->doFile(variable + "/Scripts/run.lua", key);
        // Drops whatever the run left on the stack, a result or an error message, so only the bool
        // tells how it went.
        lua_settop(vm->state(), top);
        return ok;
    }

    // Runs text as the game's own code.
    bool runGame(const std::string& text)
    {
        write("$GAME_DATA", "Scripts/run.lua", text);
        const int top = lua_gettop(vm->state());
        // The default Uuid takes the place of a content key here; runMod passes a real one.
        const bool ok = vm->doFile("$GAME_DATA/Scripts/run.lua", Uuid());
        lua_settop(vm->state(), top);
        return ok;
    }

    // Evaluates a Lua expression as trusted code and returns its text form.
    std::string eval(const std::string& expression)
    {
        lua_State* L = vm->state();
        const int top = lua_gettop(L);
        std::string text = "<error>";
        // The prefix makes the value the chunk's result, so the text must be an expression: "x =
        // 1" would not compile. Success and failure both leave one thing on top, the value or the
        // message.
        if (luaL_loadstring(L, ("return " + expression).c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            text = luaValueToText(L, -1);
        else
            text = std::string("<error> ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return text;
    }

    // Declared before vm, so it is recording before the VM is created and is destroyed after it.
    testsupport::RecordingConsole console;
    std::unique_ptr<LuaVM> vm;

private:
    testsupport::TempFolder m_folder;
    DirectoryManager m_directories;
};

}  // namespace scripttest
