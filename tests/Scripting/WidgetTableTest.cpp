// vd.gui and the Widget value in a client's script manager, over a GUI that records what scripts
// ask of it: the arguments reach the GUI as given, the calling instance is the one bound, and
// every refusal becomes its script error.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/ScriptGui.h"

namespace {

using managertest::textEndsWith;

// Ties the environment that eval uses for content code to the folder registered under the same
// key.
const Uuid kWidgetContent = uuidFromString("6c2d3e4f-5061-4728-93a4-b5c6d7e8f901");

class RecordingScriptGui : public ScriptGui {
public:
    struct Widget {
        std::string name;
        std::string type;
        std::string caption;
        bool root = false;
        bool visible = false;
    };
    struct Bound {
        std::uint32_t id;
        ScriptWidgetEvent event;
        std::int32_t scriptRef;
        std::string callback;
    };

    std::uint32_t loadWindow(const std::string& layout, bool closeOnUse, const std::string& contentFolder) override
    {
        // Noted before the name is checked, so refused loads show up too. A closing flag gives
        // "Window.layout closeOnUse", a content folder "Window.layout in /mods/windowed".
        loads.push_back(layout + (closeOnUse ? " closeOnUse" : "") + (contentFolder.empty() ? "" : " in " + contentFolder));
        if (layout != "Window.layout") return 0;
        // The ids are fixed, so loading again resets the same three widgets instead of adding
        // more.
        widgets[1] = {"", "Widget", "", true};
        widgets[2] = {"Button", "Button", "Press", false};
        widgets[3] = {"Slider", "ScrollBar", "", false};
        return 1;
    }
    // The parent id is ignored because there is only one window. The root is skipped, so a search
    // never returns the window itself.
    std::uint32_t findWidget(std::uint32_t, const std::string& name) override
    {
        for (const auto& [id, widget] : widgets)
            if (!widget.root && widget.name == name) return id;
        return 0;
    }
    bool exists(std::uint32_t id) const override { return widgets.count(id) != 0; }
    // at() throws for an id that is not in the map, here and in the getters and setters below.
    // Callers therefore have to ask exists first.
    bool isRoot(std::uint32_t id) const override { return widgets.at(id).root; }
    // Removes the given id alone: after window 1 is destroyed, entries 2 and 3 are still in the
    // map.
    void destroyWidget(std::uint32_t id) override
    {
        destroyed.push_back(id);
        widgets.erase(id);
    }
    std::string getName(std::uint32_t id) const override { return widgets.at(id).name; }
    std::string getTypeName(std::uint32_t id) const override { return widgets.at(id).type; }
    bool getCaption(std::uint32_t id, std::string& caption) const override
    {
        // Only buttons have a caption here. False tells the caller that there is none, which
        // differs from an empty caption.
        if (widgets.at(id).type != "Button") return false;
        caption = widgets.at(id).caption;
        return true;
    }
    bool setCaption(std::uint32_t id, const std::string& caption) override
    {
        if (widgets.at(id).type != "Button") return false;
        widgets.at(id).caption = caption;
        return true;
    }
    void setVisible(std::uint32_t id, bool visible) override { widgets.at(id).visible = visible; }
    bool isVisible(std::uint32_t id) const override { return widgets.at(id).visible; }
    bool bind(std::uint32_t id, ScriptWidgetEvent event, std::int32_t scriptRef, const std::string& callback) override
    {
        // The slider event is the one tied to a widget type; click and destroy bind to any widget.
        // The refusal comes before the push, so bound lists accepted bindings only.
        if (event == ScriptWidgetEvent::SliderChange && widgets.at(id).type != "ScrollBar") return false;
        bound.push_back({id, event, scriptRef, callback});
        return true;
    }

    std::map<std::uint32_t, Widget> widgets;
    std::vector<std::string> loads;
    std::vector<std::uint32_t> destroyed;
    std::vector<Bound> bound;
};

class WidgetTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = files.make(false);
        L = manager->getCurrentVM()->state();
        // Scripts reach the GUI through this global, so it has to be set before the first
        // vd.gui.load.
        g_vorlixScriptGui = &gui;
        g_vorlixLuaManager = manager.get();
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so neither global is left
        // pointing at a dead object.
        g_vorlixScriptGui = nullptr;
        g_vorlixLuaManager = nullptr;
    }

    // Code run in a client callback of the script instance with reference 77, as the game's own
    // code or as the content's; its text form or "error: <message>".
    std::string eval(const std::string& expression, bool asContent = false)
    {
        LuaCallContext& context = manager->context();
        context.sandboxPresent = true;
        context.scriptRef = 77;
        const int top = lua_gettop(L);
        // Tried first as an expression. "return W = ..." does not compile, so an assignment is
        // loaded again as a plain statement. It returns nothing, and lua_pcall fills the one
        // requested result with nil, which is why assignments evaluate to "nil" in the tests.
        if (luaL_loadstring(L, ("return " + expression).c_str()) != 0) {
            // Removes the message of the failed attempt, so that only the chunk loaded next lies
            // above top.
            lua_pop(L, 1);
            luaL_loadstring(L, expression.c_str());
        }
        // Gives the chunk the content's globals in place of the game's. A global set by game code,
        // such as W, is not put into that table.
        if (asContent) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, manager->getCurrentVM()->getEnvironment(kWidgetContent));
            lua_setfenv(L, -2);
        }
        const std::string text =
            lua_pcall(L, 0, 1, 0) == 0 ? luaValueToText(L, -1) : std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        // Leaves the callback again, so the reference 77 is not taken for the caller by anything
        // run between two evals.
        context.sandboxPresent = false;
        context.scriptRef = -1;
        return text;
    }

    managertest::ManagerWorld files;
    // Declared before manager and so destroyed after it.
    RecordingScriptGui gui;
    std::unique_ptr<LuaManager> manager;
    lua_State* L = nullptr;
};

TEST_F(WidgetTable, AWindowIsLoadedFoundIntoCaptionedAndBoundToTheCallingInstance)
{
    // The result is nil because this is a statement; W stays a Lua global for the later evals.
    ASSERT_EQ(eval("W = vd.gui.load('Window.layout', true)"), "nil");
    EXPECT_EQ(gui.loads, std::vector<std::string>{"Window.layout closeOnUse"});
    EXPECT_EQ(eval("W:isRoot()"), "true");
    EXPECT_EQ(eval("W:getTypeName()"), "Widget");
    ASSERT_EQ(eval("B = W:find('Button')"), "nil");
    EXPECT_EQ(eval("B:getName()"), "Button");
    EXPECT_EQ(eval("B:isRoot()"), "false");
    // Each find may build a new userdata, so the comparison has to go by the widget and not by the
    // object in memory.
    EXPECT_EQ(eval("B == W:find('Button')"), "true") << "the same widget is the same value";
    EXPECT_EQ(eval("W:find('Nothing')"), "nil");
    EXPECT_EQ(eval("B:getCaption()"), "Press");
    eval("B:setCaption('Pressed')");
    EXPECT_EQ(gui.widgets[2].caption, "Pressed");
    eval("W:setVisible(true)");
    EXPECT_EQ(eval("W:isVisible()"), "true");

    eval("B:bindClick('client_onPress')");
    eval("W:find('Slider'):bindSliderChange('client_onSlide')");
    eval("W:bindDestroy('client_onGone')");
    // Checked with ASSERT because the lines below index the list, which keeps the order of the
    // three bind calls.
    ASSERT_EQ(gui.bound.size(), 3u);
    EXPECT_EQ(gui.bound[0].id, 2u);
    EXPECT_EQ(gui.bound[0].event, ScriptWidgetEvent::Click);
    EXPECT_EQ(gui.bound[0].scriptRef, 77);
    EXPECT_EQ(gui.bound[0].callback, "client_onPress");
    EXPECT_EQ(gui.bound[1].event, ScriptWidgetEvent::SliderChange);
    EXPECT_EQ(gui.bound[2].event, ScriptWidgetEvent::Destroy);

    eval("W:destroy()");
    EXPECT_EQ(gui.destroyed, std::vector<std::uint32_t>{1});
    // W is still a value in Lua, but its id is gone from the GUI, so using it raises an error.
    EXPECT_TRUE(textEndsWith(eval("W:getName()"), "Widget does not exist"));
}

TEST_F(WidgetTable, RefusalsBecomeScriptErrors)
{
    // The error quotes the name just as the script gave it, folder part included.
    EXPECT_TRUE(textEndsWith(eval("vd.gui.load('../Window.layout')"), "Failed to load gui layout by name: '../Window.layout'"));
    EXPECT_TRUE(textEndsWith(eval("vd.gui.load('Mods/Window.layout')"), "Failed to load gui layout by name: 'Mods/Window.layout'"));
    eval("W = vd.gui.load('Window.layout')");
    // The caption errors end with the widget's name. The root's name is empty, so its two messages
    // stop after the colon and space, while the slider message ends in "Button". In setCaption()
    // the one argument counted is the widget itself.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"W:getCaption()", "Unable to get caption from widget: "},
        {"W:setCaption('x')", "Unable to set caption on widget: "},
        {"W:find('Button'):bindSliderChange('client_onSlide')", "Failed to bind slider change function on widget: Button"},
        {"W:find('Button'):setCaption()", "Expected 2 arguments (got 1)"},
        {"vd.gui.load()", "Expected at least 1 arguments (got 0)"},
    };
    // The text after the check is built only on failure, so on a pass each call runs once.
    for (const auto& c : cases) EXPECT_TRUE(textEndsWith(eval(c.code), c.error)) << c.code << " -> " << eval(c.code);
    EXPECT_TRUE(gui.bound.empty());
    // The widgets vanish on the GUI's side, without any destroy call from the script. The value
    // held in W has to notice that as well.
    gui.widgets.clear();
    EXPECT_TRUE(textEndsWith(eval("W:getName()"), "Widget does not exist"));
}

TEST_F(WidgetTable, AContentLooksInItsOwnFolderAndAGameWithoutGuiLoadsNothing)
{
    // Registers the folder under the key whose environment eval uses next. The folder that reaches
    // the GUI is thus found through the calling code, since the script names only the layout.
    manager->addContentFolder("/mods/windowed", kWidgetContent);
    EXPECT_EQ(eval("vd.gui.load('Window.layout') ~= nil", true), "true");
    ASSERT_EQ(gui.loads.size(), 1u);
    EXPECT_EQ(gui.loads[0], "Window.layout in /mods/windowed");

    // With no GUI at all, the script gets the same error as for a layout that cannot be loaded, so
    // it needs no separate case.
    g_vorlixScriptGui = nullptr;
    EXPECT_TRUE(textEndsWith(eval("vd.gui.load('Window.layout')"), "Failed to load gui layout by name: 'Window.layout'"));
}

}  // namespace
