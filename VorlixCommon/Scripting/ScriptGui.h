#pragma once
// The in-game GUI as client scripts see it: windows loaded from layouts and the widgets in them,
// each known to scripts by a number. Scripts call in from the simulation chore while the main
// thread draws the GUI, so the GUI behind this answers at once from what it knows and does the
// widget work on the main thread.
#include <cstdint>
#include <string>

// What a script binds to a widget.
enum class ScriptWidgetEvent : std::int32_t { Click = 0, SliderChange = 1, Close = 2, Resize = 3, Destroy = 4 };

class ScriptGui {
public:
    virtual ~ScriptGui() = default;

    // A new hidden window from the layout file (a plain file name, looked up in the game's GUI
    // folder, then in contentFolder when given). The root's id, or 0 when the name is refused or
    // no such layout exists.
    virtual std::uint32_t loadWindow(const std::string& layout, bool closeOnUse, const std::string& contentFolder) = 0;
    // The id of the widget of that name below the given one; 0 when there is none.
    virtual std::uint32_t findWidget(std::uint32_t id, const std::string& name) = 0;
    virtual bool exists(std::uint32_t id) const = 0;
    virtual bool isRoot(std::uint32_t id) const = 0;
    // Destroys the widget (a window with its root) after its destroy callbacks, children first.
    virtual void destroyWidget(std::uint32_t id) = 0;
    virtual std::string getName(std::uint32_t id) const = 0;
    virtual std::string getTypeName(std::uint32_t id) const = 0;
    // False when the widget shows no text.
    virtual bool getCaption(std::uint32_t id, std::string& caption) const = 0;
    virtual bool setCaption(std::uint32_t id, const std::string& caption) = 0;
    virtual void setVisible(std::uint32_t id, bool visible) = 0;
    virtual bool isVisible(std::uint32_t id) const = 0;
    // The calling script instance's method of that name runs on the event. A slider binding is
    // refused (false) on a widget that is no scroll bar.
    virtual bool bind(std::uint32_t id, ScriptWidgetEvent event, std::int32_t scriptRef, const std::string& callback) = 0;
};

// The session's script GUI while a play session with a GUI runs; else null.
extern ScriptGui* g_vorlixScriptGui;
