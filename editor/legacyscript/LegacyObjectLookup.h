#pragma once
// The start every object function of the older tables shares: the argument count check, then the
// object argument 1 names, looked up in the machine's session. Setters first pass the sandbox and
// server-machine checks, so a client script learns it may not call them before anything else.
#include <lua.hpp>

#include <cstdint>

#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacySession.h"

namespace legacy {

inline LegacySession& sessionOf(lua_State* L) { return *LegacyLuaVM::fromState(L)->session(); }

// The table of one object type: its type id, its name in "<name> does not exist" and its lookup.
template <typename Object>
struct ObjectTable {
    std::uint32_t typeId;
    const char* typeName;
    Object* (*find)(LegacySession& session, std::int32_t id);

    // The object argument 1 names, null when the session has none of that id.
    Object* lookup(lua_State* L, const Site& site) const
    {
        const std::int32_t id = idOf(L, 1, typeId, site);
        LegacySession* session = LegacyLuaVM::fromState(L)->session();
        return session ? find(*session, id) : nullptr;
    }

    Object& resolve(lua_State* L, const Site& site) const
    {
        Object* object = lookup(L, site);
        if (!object)
            raiseMissing(L, typeName);
        return *object;
    }

    // A getter: `count` arguments, the first an existing object.
    Object& self(lua_State* L, int count, const Site& site) const
    {
        checkArgCount(L, count, site);
        return resolve(L, site);
    }

    // As a getter, but a missing object gives null, to answer with nil.
    Object* selfOrNull(lua_State* L, int count, const Site& site) const
    {
        checkArgCount(L, count, site);
        return lookup(L, site);
    }

    // A setter: a server function on the server's machine, then as a getter.
    Object& serverSelf(lua_State* L, int count, const Site& site) const
    {
        checkServerFunction(L, site);
        requireServerVm(L);
        return self(L, count, site);
    }
};

}  // namespace legacy
