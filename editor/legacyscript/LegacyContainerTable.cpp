// vd.Container: item containers. No container can be looked up by id in this API, so every
// function refuses after its argument count and type check; the arguments each one takes are
// what a lookup would hand to the container's trial operations.
#include <ostream>

#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"

namespace {

// This one string serves the "does not exist" error, the printed form, the descriptor and the
// metatable lookup in readId, so these uses have to keep the same spelling.
constexpr const char* kContainer = "Container";

// Shared body of all the functions below; Count is the number of values the script has to pass,
// the container included. It has no return statement because raiseMissing never comes back.
template <int Count>
int unresolved(lua_State* L, const char* signature)
{
    // The count comes first, so a short call is reported as such before argument 1 is looked at.
    // checkSetItem called with three values raises "Expected 4 arguments (got 3)".
    legacy::checkArgCount(L, Count, LEGACY_SITE(signature));
    // Called for its type check alone. The returned block is dropped, since no id is needed when
    // nothing will be looked up.
    legacy::getUserdata(L, 1, LegacyTypeId::Container, LEGACY_SITE(signature));
    // Reached only with the right count and a real container value, so a script can tell a
    // malformed call from a container that cannot be found.
    legacy::raiseMissing(L, kContainer);
}

// The C++ name is also turned into the text shown in errors. A script that calls canSpend
// therefore sees checkSpendItem in the error header.
#define LEGACY_CONTAINER_FUNCTION(signature, count) \
    int signature(lua_State* L) { return unresolved<count>(L, #signature); }

// The count includes the container, which a colon call passes as argument 1. The four getters used
// in kMembers must stay at 1, because getUserdataValue calls them with nothing but the userdata on
// the stack.
LEGACY_CONTAINER_FUNCTION(getId, 1)
LEGACY_CONTAINER_FUNCTION(getType, 1)
LEGACY_CONTAINER_FUNCTION(getItemUuid, 1)
LEGACY_CONTAINER_FUNCTION(getQuantity, 1)
LEGACY_CONTAINER_FUNCTION(getTotalQuantity, 2)
LEGACY_CONTAINER_FUNCTION(beginTransaction, 1)
LEGACY_CONTAINER_FUNCTION(endTransaction, 1)
LEGACY_CONTAINER_FUNCTION(checkSetItem, 4)
LEGACY_CONTAINER_FUNCTION(checkCollectItem, 4)
LEGACY_CONTAINER_FUNCTION(checkSpendItem, 4)
LEGACY_CONTAINER_FUNCTION(checkSwapItem, 4)
LEGACY_CONTAINER_FUNCTION(requestItemSet, 4)
LEGACY_CONTAINER_FUNCTION(requestItemCollect, 4)
LEGACY_CONTAINER_FUNCTION(requestItemSpend, 4)
LEGACY_CONTAINER_FUNCTION(requestItemSwap, 4)
LEGACY_CONTAINER_FUNCTION(requestItemTransferSlotToSlot, 2)
LEGACY_CONTAINER_FUNCTION(requestItemTransferSlotToAny, 2)
LEGACY_CONTAINER_FUNCTION(requestItemTransferAnyToSlot, 2)
LEGACY_CONTAINER_FUNCTION(requestItemTransferAnyToAny, 2)
LEGACY_CONTAINER_FUNCTION(getCollectItemRemaining, 2)
LEGACY_CONTAINER_FUNCTION(getSpendItemRemaining, 2)

#undef LEGACY_CONTAINER_FUNCTION

const LuaUserdataMemberReg kMembers[] = {{"id", getId, nullptr},
                                         {"type", getType, nullptr},
                                         {"itemUuid", getItemUuid, nullptr},
                                         {"quantity", getQuantity, nullptr},
                                         {nullptr, nullptr, nullptr}};

// The four member names end in the "does not exist" error, as their getters do. Other string keys
// are looked up raw in the metatable and may give nil.
int index(lua_State* L) { return legacy::getUserdataValue(L, kMembers); }
// No member has a setter, so an assignment with a string key ends in the "Unknown member" error.
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, kMembers); }
// Compares the stored ids without a lookup, so two values with id 7 are equal even though reading
// their id member raises.
int equal(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::Container); }

void print(const void* data, std::ostream& out) { legacy::printId(kContainer, data, out); }
bool deserialize(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kContainer); }

// writeId and deserialize have to stay a pair: one writes 32 bits, the other reads 32 bits and
// builds a new value from them.
const LuaUserdataDescriptor kDescriptor = {kContainer, LegacyTypeId::Container, print, legacy::writeId,
                                           deserialize};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {"__eq", equal}, {nullptr, nullptr}};
// What a container value offers as methods; the function table has each of them too.
#define LEGACY_CONTAINER_METHODS                                                                    \
    {"getTotalQuantity", getTotalQuantity}, {"canSetItem", checkSetItem},                           \
        {"canCollect", checkCollectItem}, {"canSpend", checkSpendItem}, {"canSwap", checkSwapItem}, \
        {"setItem", requestItemSet}, {"collect", requestItemCollect}, {"spend", requestItemSpend},  \
        {"swap", requestItemSwap}, {"getCollectItemRemaining", getCollectItemRemaining},            \
        {"getSpendItemRemaining", getSpendItemRemaining}

// The script names differ from the C++ names here, for instance canSetItem runs checkSetItem. The
// null pair ends the array.
const luaL_Reg kMethods[] = {LEGACY_CONTAINER_METHODS, {nullptr, nullptr}};
// Transactions and transfers are listed here only, so they are called through vd.Container and are
// not in the method list.
const luaL_Reg kFunctions[] = {{"id", getId},
                               {"type", getType},
                               {"itemUuid", getItemUuid},
                               {"quantity", getQuantity},
                               LEGACY_CONTAINER_METHODS,
                               {"beginTransaction", beginTransaction},
                               {"endTransaction", endTransaction},
                               {"transferSlotToSlot", requestItemTransferSlotToSlot},
                               {"transferSlotToAny", requestItemTransferSlotToAny},
                               {"transferAnyToSlot", requestItemTransferAnyToSlot},
                               {"transferAnyToAny", requestItemTransferAnyToAny},
                               {nullptr, nullptr}};

#undef LEGACY_CONTAINER_METHODS

}  // namespace

bool registerLegacyContainerTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Container", kFunctions);
    return true;
}
