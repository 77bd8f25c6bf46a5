// Bringing live instances up to date after their script file was run again (developer mode):
// each keeps its table, its fields and its reference, takes the metatable of a freshly made
// instance of its class, and has its callback flags and update lists recomputed.
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"

// Brings live instances in step with their class once its file has run again. onRefreshVMCallback
// finds the instances by the path's hash, makes a fresh instance of the class as a donor, hands it
// with each live instance to overloadMetaMethods, and rereads the callback flags.
// updateListMembership then turns each flag's old and new value into an addition, a removal or
// nothing, without listing an instance twice. An instance that fails a step is logged and skipped
// while the rest go on.
void LuaManager::updateListMembership(std::vector<ScriptInstance*>& list, ScriptInstance* instance, bool had, bool has)
{
    const auto found = std::find(list.begin(), list.end(), instance);
    if (had && !has) {
        if (found != list.end())
            list.erase(found);
    } else if (!had && has && found == list.end()) {
        list.push_back(instance);
    }
}

void LuaManager::onRefreshVMCallback(const std::string& path)
{
    lua_State* L = m_luaVM->state();
    LUA_STACK_GUARD(L);
    const auto entry = m_fileIndex.find(hashName64(path));
    if (entry == m_fileIndex.end())
        return;
    // The VM calls this while the file's own run still counts as a load; the refresh runs its
    // calls as the load's successor and hands the load's context back afterwards.
    const LuaCallContext loading = context();
    // From here every path has to reach the function's last line, which puts the saved context
    // back; that is why the loop skips with continue and does not return.
    context().reset();

    // -2 is Lua's LUA_NOREF, a value luaL_ref does not hand out, so it can mean that there is no
    // donor.
    int classRef = -2;
    std::uint64_t currentClass = 0;
    // A copy, so that callbacks run below can change the index's list without disturbing this
    // loop.
    const std::vector<ScriptInstance*> instances = entry->second;
    for (ScriptInstance* instance : instances) {
        const auto className = m_classNames.find(instance->classHash);
        if (className == m_classNames.end()) {
            LOG_ERROR("onRefreshVMCallback - unknown class name with hash: ", instance->classHash, " reload file: '",
                      path, "'");
            continue;
        }
        const std::string& name = className->second;
        // A donor serves a run of neighbouring instances of one class: the order A, A, B, A makes
        // three donors. After a failure classRef is -2, so the next instance of the same class
        // tries again.
        if (instance->classHash != currentClass || classRef == -2) {
            if (classRef != -2)
                luaL_unref(L, LUA_REGISTRYINDEX, classRef);
            classRef = -2;
            if (!context().beginSystemCall("system onRefresh - create class")) {
                LOG_ERROR("onRefreshVMCallback - create class during ongoing callback  '", context().name, "'");
                continue;
            }
            bool made = false;
            if (m_luaVM->pushEnvFunction(name.c_str(), instance->env)) {
                made = m_luaVM->call(1) && lua_istable(L, -1);
                // Taken both when the call failed and when it returned something other than a
                // table; the one value left has to go to keep the stack level.
                if (!made)
                    lua_pop(L, 1);
            }
            context().reset();
            if (!made) {
                LOG_ERROR("onRefreshVMCallback - failed set or call class function '", name, "' reload file: '", path);
                continue;
            }
            // Takes the donor off the stack and keeps the collector from freeing it while later
            // instances still need it.
            classRef = luaL_ref(L, LUA_REGISTRYINDEX);
            currentClass = instance->classHash;
        }
        if (!m_luaVM->pushGlobalFunction("overloadMetaMethods")) {
            LOG_ERROR("onRefreshVMCallback - failed to set overloadMetaMethods with class'", name, "' reload file: '", path);
            continue;
        }
        m_luaVM->pushRef(classRef);
        m_luaVM->pushRef(instance->scriptRef);
        if (!context().beginSystemCall("system - overloadMetaMethods")) {
            LOG_ERROR("Sandbox violation! onRefreshVMCallback - overloadMetaMethods during ongoing callback '",
                      context().name, "'");
            // The call that would have consumed the function, the donor and the instance does not
            // happen, so all three are removed here.
            lua_pop(L, 3);
            continue;
        }
        const bool overloaded = m_luaVM->call(0);
        context().reset();
        if (!overloaded) {
            LOG_ERROR("onRefreshVMCallback - failed to call overloadMetaMethods on class '", name, "' reload file: '", path);
            continue;
        }
        // The old flags have to be saved before readCallbackFlags overwrites them, or no change
        // could be told and the update lists would go stale.
        const bool hadServerFixed = instance->hasServerFixedUpdate;
        const bool hadClientFixed = instance->hasClientFixedUpdate;
        const bool hadClientUpdate = instance->hasClientUpdate;
        m_luaVM->pushRef(instance->scriptRef);
        readCallbackFlags(*instance);
        // A disabled instance gets another chance with the new code, unless it has been stopped.
        instance->disabled = instance->stopped;
        lua_pop(L, 1);
        if (m_bServer)
            updateListMembership(m_serverFixedUpdates, instance, hadServerFixed, instance->hasServerFixedUpdate);
        updateListMembership(m_clientFixedUpdates, instance, hadClientFixed, instance->hasClientFixedUpdate);
        updateListMembership(m_clientUpdates, instance, hadClientUpdate, instance->hasClientUpdate);
        // A client manager runs no server callbacks, this one included.
        if (instance->hasServerRefresh && m_bServer)
            runSystemCallback(*instance, systemCallbacks[4], " onRefresh callback - callback during ongoing callback '");
        if (instance->hasClientRefresh)
            runSystemCallback(*instance, systemCallbacks[5], " onRefresh callback - callback during ongoing callback '");
    }
    // Releases the last donor; earlier ones were released when the class changed.
    if (classRef != -2)
        luaL_unref(L, LUA_REGISTRYINDEX, classRef);
    context() = loading;
}
