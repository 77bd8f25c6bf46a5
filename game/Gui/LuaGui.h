#pragma once
// Windows that client scripts load from layout files, and the script-side handles of the widgets
// in them. The GUI manager owns both and drives them on the main thread; a handle's events only
// queue the bound script methods, which run later in the script phase.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VorlixCommon/Scripting/ScriptGui.h"
#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
class ScrollBar;
}

// Receives a bound script method to run: (method name, script object reference).
using ScriptCallbackSink = std::function<void(const std::string& callback, std::int32_t scriptRef)>;

class LuaWidget {
public:
    struct Binding {
        ScriptWidgetEvent event;
        std::int32_t scriptRef;
        std::string callback;
    };

    LuaWidget(MyGUI::Widget* widget, std::uint32_t id, ScriptCallbackSink sink);
    LuaWidget(const LuaWidget&) = delete;
    LuaWidget& operator=(const LuaWidget&) = delete;

    MyGUI::Widget* widget() const { return m_widget; }
    std::uint32_t id() const { return m_id; }
    const std::vector<Binding>& bindings() const { return m_bindings; }

    // Empty when the widget is gone.
    std::string getName() const;
    std::string getTypeName() const;
    // False unless the widget is a text box (or derived from one).
    bool getText(std::string& text) const;
    // The caption as given, without tag replacement; false unless the widget is a text box.
    bool setText(const std::string& text);

    void bindClick(std::int32_t scriptRef, const std::string& callback);
    // False unless the widget is a scroll bar.
    bool bindSliderChange(std::int32_t scriptRef, const std::string& callback);
    void bindClose(std::int32_t scriptRef, const std::string& callback);
    void bindResize(std::int32_t scriptRef, const std::string& callback);
    void bindDestroy(std::int32_t scriptRef, const std::string& callback);
    // Queues every method bound to the event, in binding order.
    void fire(ScriptWidgetEvent event) const;

private:
    void onClick(MyGUI::Widget* sender);
    void onSliderChange(MyGUI::ScrollBar* sender, std::size_t position);

    MyGUI::Widget* m_widget;
    std::uint32_t m_id;
    ScriptCallbackSink m_sink;
    std::vector<Binding> m_bindings;
};

class LuaGui {
public:
    explicit LuaGui(bool closeOnUse) : m_closeOnUse(closeOnUse) {}
    ~LuaGui() = default;

    // Builds the hidden window from the layout file at path inside the frame; true when the
    // layout made at least one widget. A failed load leaves no widget behind.
    bool load(const std::string& path, const GuiFrame& frame);
    // Fires the close callbacks of its visible widgets, then hides the window.
    void close();

    const std::string& layoutName() const { return m_layoutName; }
    bool closeOnUse() const { return m_closeOnUse; }
    MyGUI::Widget* root() const { return m_root; }
    void clearRoot() { m_root = nullptr; }
    bool isVisible() const;
    std::vector<LuaWidget*>& widgets() { return m_widgets; }

private:
    std::string m_layoutName;
    bool m_closeOnUse;
    MyGUI::Widget* m_root = nullptr;
    std::vector<LuaWidget*> m_widgets;
};
