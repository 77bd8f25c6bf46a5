#pragma once
// The script GUI: client scripts call it from the script phase while the main thread draws and
// drives the GUI, so it never touches a widget itself. A call is answered at once from what the
// queue knows (a window's layout is read when the script loads it, so its widgets can be found by
// name right away) and queued; the main thread carries the queued calls out in order through the
// GUI manager and brings the answers up to date with the widgets.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "VorlixCommon/Scripting/ScriptGui.h"

class GuiManager;

class ScriptGuiQueue : public ScriptGui {
public:
    // folders: the game's own layout folders, searched after the calling content's folder.
    ScriptGuiQueue(GuiManager& manager, std::vector<std::string> folders);

    std::uint32_t loadWindow(const std::string& layout, bool closeOnUse, const std::string& contentFolder) override;
    std::uint32_t findWidget(std::uint32_t id, const std::string& name) override;
    bool exists(std::uint32_t id) const override;
    bool isRoot(std::uint32_t id) const override;
    void destroyWidget(std::uint32_t id) override;
    std::string getName(std::uint32_t id) const override;
    std::string getTypeName(std::uint32_t id) const override;
    bool getCaption(std::uint32_t id, std::string& caption) const override;
    bool setCaption(std::uint32_t id, const std::string& caption) override;
    void setVisible(std::uint32_t id, bool visible) override;
    bool isVisible(std::uint32_t id) const override;
    bool bind(std::uint32_t id, ScriptWidgetEvent event, std::int32_t scriptRef, const std::string& callback) override;

    // Main thread: carries out the queued calls, then refreshes what scripts read.
    void apply();

private:
    // One widget of a window's layout file.
    struct LayoutEntry {
        std::string name;
        std::string type;
        std::string caption;
        int parent = -1;  // index of the enclosing entry; -1 at the top
    };
    // What scripts read of one widget they hold.
    struct View {
        std::uint32_t window = 0;  // the root's id (its own for a root)
        int entry = -1;            // its layout entry; -1 for a root
        bool live = true;
        bool visible = false;
        std::string name;
        std::string type;
        std::string caption;
    };
    struct Window {
        std::vector<LayoutEntry> entries;
        std::map<int, std::uint32_t> found;  // layout entry -> id handed out
    };
    enum class OpKind { Load, Find, Destroy, SetCaption, SetVisible, Bind };
    struct Op {
        OpKind kind;
        std::uint32_t id = 0;
        std::uint32_t parent = 0;
        std::string text;
        bool flag = false;
        ScriptWidgetEvent event = ScriptWidgetEvent::Click;
        std::int32_t scriptRef = -1;
    };

    const View* liveView(std::uint32_t id) const;
    bool isInside(const Window& window, int entry, int ancestor) const;
    void applyOne(const Op& op);

    GuiManager& m_manager;
    std::vector<std::string> m_folders;
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, View> m_views;
    std::map<std::uint32_t, Window> m_windows;
    std::vector<Op> m_ops;
};
