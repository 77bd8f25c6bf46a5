// vd.gui and the Widget value: client scripts open windows from layout files, find the widgets in
// them by name, read and set captions, show and hide them, and bind their own methods to clicks,
// slider moves, closing, resizing and destruction. A Widget holds only the widget's number; the
// GUI behind g_vorlixScriptGui owns the widgets. A window is kept for the content whose code
// loaded it, counted against its bound, until it is destroyed or the handle load gave is
// collected (a stopped content's handles are): the window goes with that handle.
#include <ostream>
#include <sstream>

#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/ScriptGui.h"

// Null until a GUI is installed. guiLoad then reports a failed load and liveWidget raises an
// error, so the functions that go through liveWidget use the pointer without testing it again.
ScriptGui* g_vorlixScriptGui = nullptr;

namespace {

// The one name under which handles are pushed and type-checked. It also appears in the error text
// of liveWidget.
constexpr const char* kWidget = "Widget";
constexpr std::uint32_t kWidgetTypeId = 20006;

// The value stored inside the Lua userdata. Several handles may carry the same id, since
// widgetFind makes a new one per call, but only one made by guiLoad can have ownsWindow set.
struct LuaWidgetHandle {
    std::uint32_t id = 0;
    // Set on the handle vd.gui.load gave: the window goes when it is collected.
    bool ownsWindow = false;
};

// What a window costs the host (estimated): its views and layout entries here, and the widgets
// and skins the GUI makes for it.
constexpr std::size_t kWindowHeldBytes = 16 * 1024;

// Puts a tag in the top byte and the widget id in the low 32 bits: id 5 becomes
// 0x0200000000000005. Keeping and letting go must both build the key here, or they would not
// match.
std::uint64_t keptKey(std::uint32_t id)
{
    return (std::uint64_t(2) << 56) | id;
}

bool windowStillLive(std::uint64_t key)
{
    // The cast drops the tag that keptKey added and leaves the id. Without a GUI no window counts
    // as live.
    return g_vorlixScriptGui != nullptr && g_vorlixScriptGui->exists(std::uint32_t(key));
}

// Gives back what guiLoad registered through keepEngineObject. Without a manager nothing was
// registered, so there is nothing to do.
void letGoWindow(lua_State* L, std::uint32_t id)
{
    if (LuaManager* manager = LuaManager::fromState(L))
        manager->letGoEngineObject(keptKey(id));
}

// Checks only that the value is a Widget, not that the widget still exists, so it also works on a
// handle whose widget is gone.
std::uint32_t widgetHandleId(lua_State* L, int index)
{
    return static_cast<const LuaWidgetHandle*>(luaL_checkudata(L, index, kWidget))->id;
}

// The widget of argument 1, which must still exist.
std::uint32_t liveWidget(lua_State* L, int arguments)
{
    clientOnly(L);
    luaCheckArgCount(L, arguments);
    const std::uint32_t id = widgetHandleId(L, 1);
    // luaL_error does not return, so a caller that gets an id back knows that the GUI is present
    // and that the widget existed at this moment.
    if (g_vorlixScriptGui == nullptr || !g_vorlixScriptGui->exists(id)) luaL_error(L, "%s does not exist", kWidget);
    return id;
}

// For handles that merely refer to a widget: collecting one leaves the widget open.
void pushWidget(lua_State* L, std::uint32_t id) { pushLuaValue(L, kWidget, LuaWidgetHandle{id, false}); }

// Opens the window first, then asks the manager to keep it for the calling content, and only then
// pushes the handle. Both failures end in a Lua error, so a script never receives a nil window.
int guiLoad(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 1, 2);
    const std::string name = luaToString(L, 1);
    const bool closeOnUse = luaIsAbsent(L, 2) ? false : luaToBoolean(L, 2);
    std::string contentFolder;
    Uuid content;
    if (LuaVM* vm = LuaVM::fromState(L)) {
        // The caller's environment identifies the content, which supplies the folder handed to
        // loadWindow and is later charged for the window. Without a manager the folder stays
        // empty.
        content = vm->callerEnvironment(L);
        if (g_vorlixLuaManager != nullptr) contentFolder = g_vorlixLuaManager->getContentFolder(content);
    }
    // Id 0 stands for failure, and a missing GUI is folded into the same case.
    const std::uint32_t id = g_vorlixScriptGui != nullptr ? g_vorlixScriptGui->loadWindow(name, closeOnUse, contentFolder) : 0;
    if (id == 0) luaL_error(L, "Failed to load gui layout by name: '%s'", name.c_str());
    std::string refusal;
    LuaManager* manager = LuaManager::fromState(L);
    // Charges the content 16384 bytes for the window. windowStillLive goes along so that the
    // manager can ask whether the window behind a key still exists.
    if (manager && !manager->keepEngineObject(content, ScriptObjectKind::Window, keptKey(id), kWindowHeldBytes,
                                              windowStillLive, refusal)) {
        // The window is already open when the manager refuses it. It is destroyed before the error
        // is raised, because no handle would exist to close it.
        g_vorlixScriptGui->destroyWidget(id);
        luaL_error(L, "Failed to load gui layout by name: '%s'. %s", name.c_str(), refusal.c_str());
    }
    // The handle owns the window only if a manager keeps it. Without one, collecting the handle
    // leaves the window open.
    pushLuaValue(L, kWidget, LuaWidgetHandle{id, manager != nullptr});
    return 1;
}

// Skips liveWidget on purpose of use: it serves both getId and the id property, and a handle still
// answers with its number after its widget is destroyed. A double holds every 32-bit id exactly.
int widgetGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(widgetHandleId(L, 1)));
    return 1;
}

int widgetFind(lua_State* L)
{
    const std::uint32_t id = liveWidget(L, 2);
    const std::uint32_t found = g_vorlixScriptGui->findWidget(id, luaToString(L, 2));
    // Returning no values makes a missing name read as nil in Lua, so scripts can test for it
    // without catching an error.
    if (found == 0) return 0;
    pushWidget(L, found);
    return 1;
}

int widgetIsRoot(lua_State* L)
{
    lua_pushboolean(L, g_vorlixScriptGui->isRoot(liveWidget(L, 1)));
    return 1;
}

// Accepts any live widget, not just a loaded window. The id is read before the destruction because
// letGoWindow still needs it afterwards.
int widgetDestroy(lua_State* L)
{
    const std::uint32_t id = liveWidget(L, 1);
    g_vorlixScriptGui->destroyWidget(id);
    letGoWindow(L, id);
    return 0;
}

// The handle load gave takes its window with it.
int widgetGc(lua_State* L)
{
    const LuaWidgetHandle& handle = *static_cast<const LuaWidgetHandle*>(luaL_checkudata(L, 1, kWidget));
    // Handles from widgetFind stop here; otherwise dropping a temporary handle to a button would
    // destroy the button.
    if (!handle.ownsWindow)
        return 0;
    // The script may have called destroy already, or the GUI may be gone, so existence is tested
    // here instead of through liveWidget, which would raise an error during collection. The entry
    // is let go in either case.
    if (g_vorlixScriptGui != nullptr && g_vorlixScriptGui->exists(handle.id))
        g_vorlixScriptGui->destroyWidget(handle.id);
    letGoWindow(L, handle.id);
    return 0;
}

int widgetGetName(lua_State* L)
{
    const std::string name = g_vorlixScriptGui->getName(liveWidget(L, 1));
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int widgetGetTypeName(lua_State* L)
{
    const std::string name = g_vorlixScriptGui->getTypeName(liveWidget(L, 1));
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int widgetGetCaption(lua_State* L)
{
    const std::uint32_t id = liveWidget(L, 1);
    std::string caption;
    // A false answer means that the widget gave no caption, which becomes a Lua error naming the
    // widget; an empty caption is still a normal result.
    if (!g_vorlixScriptGui->getCaption(id, caption))
        luaL_error(L, "Unable to get caption from widget: %s", g_vorlixScriptGui->getName(id).c_str());
    lua_pushlstring(L, caption.data(), caption.size());
    return 1;
}

int widgetSetCaption(lua_State* L)
{
    const std::uint32_t id = liveWidget(L, 2);
    if (!g_vorlixScriptGui->setCaption(id, luaToString(L, 2)))
        luaL_error(L, "Unable to set caption on widget: %s", g_vorlixScriptGui->getName(id).c_str());
    return 0;
}

int widgetSetVisible(lua_State* L)
{
    const std::uint32_t id = liveWidget(L, 2);
    g_vorlixScriptGui->setVisible(id, luaToBoolean(L, 2));
    return 0;
}

int widgetIsVisible(lua_State* L)
{
    lua_pushboolean(L, g_vorlixScriptGui->isVisible(liveWidget(L, 1)));
    return 1;
}

// The calling script instance's method named by argument 2.
bool bindWidget(lua_State* L, ScriptWidgetEvent event)
{
    const std::uint32_t id = liveWidget(L, 2);
    const std::string callback = luaToString(L, 2);
    // Starting at -1 lets one test cover both a state without a VM and a VM with no script
    // instance running.
    std::int32_t scriptRef = -1;
    if (LuaVM* vm = LuaVM::fromState(L)) scriptRef = vm->context().scriptRef;
    if (scriptRef < 0) luaL_error(L, "Widget callbacks bind to a script instance; none is running");
    // The binding records the instance reference and the method name, not a Lua function value.
    // The result goes back to the caller, which decides whether a refusal matters.
    return g_vorlixScriptGui->bind(id, event, scriptRef, callback);
}

// The comma discards the result of bindWidget and returns 0, the number of Lua results. A refused
// binding is therefore silent for these four events, while the slider version raises an error.
int widgetBindClick(lua_State* L) { return bindWidget(L, ScriptWidgetEvent::Click), 0; }
int widgetBindClose(lua_State* L) { return bindWidget(L, ScriptWidgetEvent::Close), 0; }
int widgetBindResize(lua_State* L) { return bindWidget(L, ScriptWidgetEvent::Resize), 0; }
int widgetBindDestroy(lua_State* L) { return bindWidget(L, ScriptWidgetEvent::Destroy), 0; }

int widgetBindSliderChange(lua_State* L)
{
    if (!bindWidget(L, ScriptWidgetEvent::SliderChange))
        luaL_error(L, "Failed to bind slider change function on widget: %s",
                   g_vorlixScriptGui->getName(widgetHandleId(L, 1)).c_str());
    return 0;
}

// The id has a getter and no setter, unlike the components of Vec3.
const LuaProperty kWidgetProperties[] = {{"id", widgetGetId, nullptr}, {nullptr, nullptr, nullptr}};
int widgetIndex(lua_State* L) { return luaPropertyIndex(L, kWidgetProperties); }
int widgetNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kWidgetProperties); }
int widgetEq(lua_State* L) { return luaHandleEq(L, kWidget); }
void widgetPrint(const void* data, std::ostream& out) { luaPrintHandle(kWidget, data, out); }

int widgetToString(lua_State* L)
{
    std::ostringstream text;
    widgetPrint(luaL_checkudata(L, 1, kWidget), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

// The two null slots are where the Vec3 descriptor has its serialize and deserialize functions; a
// widget handle supplies neither.
const LuaUserdataDescriptor kWidgetDescriptor = {kWidget, kWidgetTypeId, widgetPrint, nullptr, nullptr};
// The __gc entry ties a window's life to the handle from load. Without it, a dropped handle would
// leave its window open.
const luaL_Reg kWidgetMeta[] = {{"__index", widgetIndex}, {"__newindex", widgetNewIndex}, {"__eq", widgetEq},
                                {"__tostring", widgetToString}, {"__gc", widgetGc}, {nullptr, nullptr}};
const luaL_Reg kWidgetMethods[] = {{"getId", widgetGetId},
                                   {"find", widgetFind},
                                   {"isRoot", widgetIsRoot},
                                   {"destroy", widgetDestroy},
                                   {"getName", widgetGetName},
                                   {"getTypeName", widgetGetTypeName},
                                   {"getCaption", widgetGetCaption},
                                   {"setCaption", widgetSetCaption},
                                   {"setVisible", widgetSetVisible},
                                   {"isVisible", widgetIsVisible},
                                   {"bindClick", widgetBindClick},
                                   {"bindSliderChange", widgetBindSliderChange},
                                   {"bindClose", widgetBindClose},
                                   {"bindResize", widgetBindResize},
                                   {"bindDestroy", widgetBindDestroy},
                                   {nullptr, nullptr}};
// Loading is the only free function; everything else is a method on the Widget it returns.
const luaL_Reg kGuiFunctions[] = {{"load", guiLoad}, {nullptr, nullptr}};

}  // namespace

// The Widget type is registered before the table that exposes load, since load pushes values of
// that type.
bool registerGuiTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kWidgetDescriptor, kWidgetMeta, kWidgetMethods);
    luaRegisterFunctionTable(vm, "gui", kGuiFunctions);
    return true;
}
