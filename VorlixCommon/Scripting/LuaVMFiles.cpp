// Script files: which paths may run, running them under the error handler, and the developer-mode
// reload of changed files.
#include <cstring>
#include <filesystem>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

void logScriptFileError(const std::string& text)
{
    logWrite(text, LogColour::Error, LogFlag::Error | LogFlag::Lua);
}

// The error_code overload keeps a missing or unreadable file from throwing. Such a file gives 0
// with found false, so callers look at found before they trust the time.
std::int64_t fileWriteTime(const std::string& resolvedPath, bool& found)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(expandEnginePath(resolvedPath), error);
    found = !error;
    return found ? std::int64_t(time.time_since_epoch().count()) : 0;
}

// The chunk name errors show: at most 46 characters of the resolved path, cut after the first '/'.
std::string chunkNameOf(const std::string& resolvedPath)
{
    std::string name = resolvedPath;
    // A path of 60 characters becomes "..." and its last 43, 46 in all. The cut at the first '/'
    // then drops the dots together with the partly cut folder name; a short
    // "$MOD_A/Scripts/ui/main.lua" shows as "Scripts/ui/main.lua".
    if (name.size() > 46)
        name = "..." + name.substr(name.size() - 43);
    const std::size_t slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Backslashes count too: paths are split at '/' alone, so "..\x" would otherwise pass as one
// harmless-looking segment. Reading bytes as unsigned lets those from 0x80 up, as in UTF-8 names,
// through.
bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '\\')
            return true;
    }
    return false;
}

}  // namespace

// --- Files ----------------------------------------------------------------------------------------

std::string LuaVM::resolveScriptPath(const std::string& path, const Uuid& env) const
{
    std::string full = path;
    // A path naming the file system's root is never relative to the running file.
    if (!full.empty() && full[0] == '/') {
        logScriptFileError("LuaVM: Invalid file location: '" + path + "'");
        return {};
    }
    // A path without a leading '$' is taken from the folder of the file now running, which runFile
    // keeps at the back of m_dequeFileDirs. With "$MOD_A/Scripts/ui" there, "x.lua" becomes
    // "$MOD_A/Scripts/ui/x.lua"; with no file running there is nothing to start from.
    if (full.empty() || full[0] != '$') {
        if (m_dequeFileDirs.empty()) {
            logScriptFileError("LuaVM: Absolute path not supported: '" + path + "'");
            return {};
        }
        full = m_dequeFileDirs.back() + "/" + full;
    }
    // The message quotes the path as the caller wrote it, not the joined one. An empty string is
    // the sign of refusal that doFile tests for.
    const auto invalid = [&]() {
        logScriptFileError("LuaVM: Invalid file location: '" + path + "'");
        return std::string();
    };
    if (hasControlCharacter(full))
        return invalid();

    // Split into segments: "." and empty segments go, ".." refuses the path outright, so a file
    // can never name anything outside the folder of its variable.
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The bound includes full.size(), so a path ending in '/' yields one last empty segment, which
    // is dropped. After the last segment start is size + 1 and the loop ends.
    // "$MOD_A/Scripts//./x.lua" leaves "$MOD_A", "Scripts" and "x.lua".
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string segment = full.substr(start, end - start);
        if (segment == "..")
            return invalid();
        if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        start = end + 1;
    }
    if (segments.size() < 2)
        return invalid();
    const std::string& variable = segments[0];
    // Two kinds of folder may hold scripts: a variable ending in "_DATA" with at least two
    // characters before it, or a "$MOD_" variable with something after the prefix. The second also
    // needs "Scripts" as its next segment and a name below that.
    const bool dataFolder = variable.size() > 6 && variable.compare(variable.size() - 5, 5, "_DATA") == 0;
    const bool modScripts = variable.rfind("$MOD_", 0) == 0 && variable.size() > 5 && segments.size() >= 3 &&
                            segments[1] == "Scripts";
    if (!dataFolder && !modScripts)
        return invalid();
    if (!g_vorlixDirectoryManager || g_vorlixDirectoryManager->getPathVariable(variable).empty())
        return invalid();
    // A mod's files are content code: they never run as the game's own.
    if (modScripts && env.isNil()) {
        logScriptFileError("LuaVM: Content script run without a content key: '" + path + "'");
        return {};
    }
    // Rebuilt from the kept segments, so different spellings of one path give the same text.
    // doFile's hash and the key of the compiled chunks both depend on that.
    std::string resolved;
    for (const std::string& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    // The text names a file inside the folder; links decide where it really is. A file that is a
    // link, or lies in a linked folder, is run only when its target is inside the folder too.
    const std::string folder = g_vorlixDirectoryManager->getPathVariable(variable) + (modScripts ? "/Scripts" : "");
    if (!isPathInsideFolder(expandEnginePath(resolved), folder))
        return invalid();
    return resolved;
}

// Returns true without running a file already in m_vecLoadedFiles. Records get there through
// update, in developer mode; a file still waiting in m_vecNewFiles runs again when asked for. What
// the script returns stays on the Lua stack for the caller.
bool LuaVM::doFile(const std::string& path, const Uuid& env)
{
    const std::string resolved = resolveScriptPath(path, env);
    if (resolved.empty())
        return false;
    const std::uint64_t hash = hashName64(resolved);
    for (const ScriptFileRecord& record : m_vecLoadedFiles) {
        if (record.hash == hash)
            return true;
    }
    ScriptFileRecord record{path, resolved, env, hash, 0};
    return runFile(record, true);
}

// Leaves the compiled function on the stack and returns true, or leaves nothing and returns false.
// The file must not be empty, since its first byte is read; runFile handles empty files before
// coming here.
bool LuaVM::pushChunk(const ScriptFileRecord& record, const std::shared_ptr<FileRead>& file)
{
    lua_State* L = m_pLuaState;
    // The environment is part of the key because it is set on the function itself: one function
    // shared by two contents would run in the wrong globals.
    const std::pair<Uuid, std::string> key{record.env, record.resolvedPath};
    if (!m_options.developerMode) {
        const auto found = m_compiledChunks.find(key);
        const FileRead* compiled = found != m_compiledChunks.end() ? found->second.file.get() : nullptr;
        // Size and bytes are compared, not times, so a file whose content changed is compiled
        // again. A match already has its environment set.
        if (compiled && compiled->size == file->size && std::memcmp(compiled->data, file->data, file->size) == 0) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, found->second.ref);
            return true;
        }
    }
    // Text only: precompiled chunks bypass the checks the compiler makes and are refused.
    if (file->data[0] == '\x1b') {
        logScriptFileError("On parsing: " + chunkNameOf(record.resolvedPath) + ": precompiled chunks are not accepted");
        return false;
    }
    if (luaL_loadbuffer(L, file->data, file->size, chunkNameOf(record.resolvedPath).c_str()) != 0) {
        logScriptFileError(std::string("On parsing: ") + lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    if (!record.env.isNil()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, getEnvironment(record.env));
        lua_setfenv(L, -2);
    }
    if (!m_options.developerMode) {
        CompiledChunk& chunk = m_compiledChunks[key];
        // A changed file replaces its entry, and the old function's registry reference must be
        // released or it would never be collected.
        if (chunk.ref != LUA_NOREF)
            luaL_unref(L, LUA_REGISTRYINDEX, chunk.ref);
        // luaL_ref pops what it stores, so a copy is pushed to leave the function for the caller.
        // Holding the FileRead keeps the bytes alive for the next comparison.
        lua_pushvalue(L, -1);
        chunk.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        chunk.file = file;
    }
    return true;
}

// Releases the compiled functions of one environment, which otherwise keep that environment alive
// through the registry. erase returns the next entry, so the iterator advances by itself only when
// nothing was removed.
void LuaVM::forgetCompiledChunks(const Uuid& env)
{
    for (auto it = m_compiledChunks.begin(); it != m_compiledChunks.end();) {
        if (it->first.first == env) {
            luaL_unref(m_pLuaState, LUA_REGISTRYINDEX, it->second.ref);
            it = m_compiledChunks.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs one file with its folder, environment and call name in place, and puts the previous ones
// back at the end, since a script may run another file from inside its own run. An empty file
// succeeds without being recorded; an unreadable one fails, also unrecorded.
bool LuaVM::runFile(ScriptFileRecord& record, bool registerRecord)
{
    lua_State* L = m_pLuaState;
    m_dequeFileDirs.push_back(getParentPath(record.resolvedPath));
    const Uuid previousEnv = m_currentEnv;
    std::string previousName = m_pCallName;
    m_currentEnv = record.env;
    bool result = false;

    // Developer mode reads without UseCache, so that a reload sees the edited file.
    const std::uint32_t flags = m_options.developerMode ? FileReadFlag::Store
                                                        : (FileReadFlag::UseCache | FileReadFlag::Store);
    const std::shared_ptr<FileRead> file = readFileToMemory(expandEnginePath(record.resolvedPath), flags);
    if (!file->data) {
        logScriptFileError("LuaVM: Failed to read file: '" + record.resolvedPath + "'");
    } else if (file->size == 0) {
        result = true;
    } else if (m_fileRunFilter && !m_fileRunFilter(record)) {
        if (m_onFileRunFinished)
            m_onFileRunFinished(false);
    } else {
        // Text only: precompiled chunks bypass the checks the compiler makes and are refused.
        bool ok = false;
        if (pushChunk(record, file)) {
            setCallName(std::string("dofile"));
            const int status = protectedCall(0, LUA_MULTRET);
            if (status != 0)
                lua_pop(L, 1);
            ok = status == 0;
        }
        bool found = false;
        // A failed file is recorded even if its write time cannot be read. Its time is then 0, and
        // in developer mode the next readable time differs from it, so correcting the file runs it
        // again.
        if (!ok) {
            record.fileTime = fileWriteTime(record.resolvedPath, found);
            if (registerRecord)
                m_vecNewFiles.push_back(record);
        } else if (m_options.developerMode) {
            record.fileTime = fileWriteTime(record.resolvedPath, found);
            if (found) {
                if (registerRecord)
                    m_vecNewFiles.push_back(record);
                else if (m_onFileReloaded)
                    m_onFileReloaded(record);
            }
        }
        // The finish callback pairs with the filter: it follows a run the filter let through, with
        // the outcome, and is not called here when no filter is set.
        if (m_onFileRunFinished && m_fileRunFilter)
            m_onFileRunFinished(ok);
        result = ok;
    }
    m_dequeFileDirs.pop_back();
    m_currentEnv = previousEnv;
    setCallName(std::move(previousName));
    return result;
}

void LuaVM::update(float dt)
{
    if (!m_options.developerMode)
        return;
    m_fReloadTimer_s -= dt;
    if (m_fReloadTimer_s <= 0.0f) {
        m_fReloadTimer_s = m_fReloadInterval_s;
        for (std::size_t i = 0; i < m_vecLoadedFiles.size(); ++i) {
            bool found = false;
            const std::int64_t time = fileWriteTime(m_vecLoadedFiles[i].resolvedPath, found);
            if (found && time != m_vecLoadedFiles[i].fileTime) {
                // Works on a copy and writes it back after the run. The time stored is the one
                // read before the run, so a file saved again meanwhile differs at the next check,
                // while a failed reload waits for another edit.
                ScriptFileRecord record = m_vecLoadedFiles[i];
                const int top = lua_gettop(m_pLuaState);
                runFile(record, false);
                // Drops whatever the reloaded script returned, as nobody takes it here.
                lua_settop(m_pLuaState, top);
                record.fileTime = time;
                m_vecLoadedFiles[i] = record;
            }
        }
    }
    // New records join after the scan. A file recorded twice since the last update is added once,
    // because the second record is checked against a list that already holds the first.
    for (ScriptFileRecord& record : m_vecNewFiles) {
        bool known = false;
        for (const ScriptFileRecord& loaded : m_vecLoadedFiles)
            known = known || (loaded.path == record.path && loaded.resolvedPath == record.resolvedPath);
        if (!known)
            m_vecLoadedFiles.push_back(std::move(record));
    }
    m_vecNewFiles.clear();
}
