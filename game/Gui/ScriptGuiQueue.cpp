/*
 * Answers script calls from m_views and m_windows under m_mutex and records the changes as
 * operations in m_ops. An id is reserved before its widget exists, and applyOne() later registers
 * the real widget under that same id. apply() takes the whole queue in one swap, runs it with the
 * mutex free, then copies the widgets' state into the views and drops the dead ones. liveView()
 * and isInside() take no lock themselves: their callers hold the mutex, which is not recursive, so
 * a public method must not be called from under it.
 */
#include "game/Gui/ScriptGuiQueue.h"

#include <MyGUI.h>

#include <functional>
#include <utility>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/ScriptLayoutNames.h"

namespace {

// The widgets of a layout file in file order, each with the index of the widget it sits in.
template <typename Entry>
bool readScriptLayoutEntries(const std::string& path, std::vector<Entry>& entries)
{
    MyGUI::xml::Document document;
    // A file that does not parse or whose root element is not MyGUI counts as unreadable.
    if (!document.open(path) || document.getRoot() == nullptr || document.getRoot()->getName() != "MyGUI") return false;
    // Walks depth first and stores a widget before its children, so that its index is known when
    // they need it as parent. A holding B, followed by C, gives A, B, C with the parents -1, 0,
    // -1.
    std::function<void(MyGUI::xml::ElementPtr, int)> collect = [&](MyGUI::xml::ElementPtr parent, int parentIndex) {
        MyGUI::xml::ElementEnumerator child = parent->getElementEnumerator();
        while (child.next("Widget")) {
            Entry entry;
            entry.name = child->findAttribute("name");
            entry.type = child->findAttribute("type");
            entry.parent = parentIndex;
            MyGUI::xml::ElementEnumerator property = child->getElementEnumerator();
            // Of the properties only the caption is kept; if it is given twice, the last one wins.
            while (property.next("Property"))
                if (property->findAttribute("key") == "Caption") entry.caption = property->findAttribute("value");
            entries.push_back(entry);
            collect(child.current(), int(entries.size()) - 1);
        }
    };
    collect(document.getRoot(), -1);
    // A layout without widgets is a failure too, and loadWindow() then returns 0.
    return !entries.empty();
}

// The types whose caption scripts may read and set; for others getCaption() and setCaption()
// return false.
bool scriptTypeShowsText(const std::string& type)
{
    return type == "TextBox" || type == "Button" || type == "EditBox" || type == "ComboBox";
}

}  // namespace

ScriptGuiQueue::ScriptGuiQueue(GuiManager& manager, std::vector<std::string> folders)
    : m_manager(manager), m_folders(std::move(folders))
{
}

// Null for an unknown id as well as for a destroyed widget. The pointer leads into m_views, where
// apply() may erase the entry, so it must not be kept after the mutex is released.
const ScriptGuiQueue::View* ScriptGuiQueue::liveView(std::uint32_t id) const
{
    const auto found = m_views.find(id);
    return found != m_views.end() && found->second.live ? &found->second : nullptr;
}

// Climbs the parent indices from the entry. A negative ancestor stands for the window's root,
// which contains everything. An entry is not inside itself: with parents -1, 0, 1, entry 2 is
// inside 0 and 1, but entry 1 is not inside 1.
bool ScriptGuiQueue::isInside(const Window& window, int entry, int ancestor) const
{
    if (ancestor < 0) return true;
    for (int at = window.entries[std::size_t(entry)].parent; at >= 0; at = window.entries[std::size_t(at)].parent)
        if (at == ancestor) return true;
    return false;
}

std::uint32_t ScriptGuiQueue::loadWindow(const std::string& layout, bool closeOnUse, const std::string& contentFolder)
{
    // A plain file name only: a script must not reach files outside the layout folders.
    if (!isPlainLayoutName(layout)) {
        LOG_ERROR("A script asked for the layout '", layout, "', which is no plain file name");
        return 0;
    }
    std::vector<std::string> folders;
    // The calling content's folder comes first, so its layout wins over one of the same name in
    // the other folders.
    if (!contentFolder.empty()) folders.push_back(contentFolder);
    folders.insert(folders.end(), m_folders.begin(), m_folders.end());
    const std::string path = findScriptLayout(layout, folders);
    Window window;
    // The file is read before the mutex is taken, so slow disk access does not hold up apply().
    if (path.empty() || !readScriptLayoutEntries(path, window.entries)) return 0;

    const std::uint32_t id = m_manager.reserveLuaWidgetId();
    std::lock_guard<std::mutex> lock(m_mutex);
    View view;
    view.window = id;
    view.type = "Widget";
    m_views[id] = view;
    m_windows[id] = std::move(window);
    Op op{OpKind::Load};
    op.id = id;
    op.text = path;
    op.flag = closeOnUse;
    m_ops.push_back(op);
    return id;
}

std::uint32_t ScriptGuiQueue::findWidget(std::uint32_t id, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* parent = liveView(id);
    if (parent == nullptr || name.empty()) return 0;
    const std::uint32_t windowId = parent->window;
    const int parentEntry = parent->entry;
    Window& window = m_windows[windowId];
    // Entries are in file order, so among widgets of the same name below the parent the first in
    // the file is taken.
    for (std::size_t i = 0; i < window.entries.size(); ++i) {
        const LayoutEntry& entry = window.entries[i];
        if (entry.name != name || !isInside(window, int(i), parentEntry)) continue;
        // Repeated searches give the same id while it is live; once it is dead, a new one is
        // reserved.
        const auto known = window.found.find(int(i));
        if (known != window.found.end() && liveView(known->second) != nullptr) return known->second;
        const std::uint32_t found = m_manager.reserveLuaWidgetId();
        window.found[int(i)] = found;
        View view;
        view.window = windowId;
        view.entry = int(i);
        view.name = entry.name;
        view.type = entry.type;
        view.caption = entry.caption;
        m_views[found] = view;
        Op op{OpKind::Find};
        op.id = found;
        // The parent's own Load or Find was queued before this, so running the queue in order
        // registers the parent first.
        op.parent = id;
        op.text = name;
        m_ops.push_back(op);
        return found;
    }
    return 0;
}

bool ScriptGuiQueue::exists(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return liveView(id) != nullptr;
}

bool ScriptGuiQueue::isRoot(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    return view != nullptr && view->entry < 0;
}

void ScriptGuiQueue::destroyWidget(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* target = liveView(id);
    if (target == nullptr) return;
    const std::uint32_t windowId = target->window;
    const int targetEntry = target->entry;
    const Window& window = m_windows[windowId];
    // What scripts hold of the subtree is gone at once; the widgets go on the main thread.
    for (auto& [otherId, view] : m_views) {
        if (!view.live || view.window != windowId) continue;
        // Destroying a root ends every view of its window. Otherwise the widget itself and the
        // views below it end; it needs the separate id test because isInside() does not count an
        // entry as inside itself.
        if (otherId == id || targetEntry < 0 || (view.entry >= 0 && isInside(window, view.entry, targetEntry)))
            view.live = false;
    }
    // Calls queued earlier for this widget still run before it is destroyed.
    Op op{OpKind::Destroy};
    op.id = id;
    m_ops.push_back(op);
}

std::string ScriptGuiQueue::getName(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    return view != nullptr ? view->name : std::string();
}

std::string ScriptGuiQueue::getTypeName(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    return view != nullptr ? view->type : std::string();
}

bool ScriptGuiQueue::getCaption(std::uint32_t id, std::string& caption) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    // On failure the caller's string is left untouched.
    if (view == nullptr || !scriptTypeShowsText(view->type)) return false;
    caption = view->caption;
    return true;
}

bool ScriptGuiQueue::setCaption(std::uint32_t id, const std::string& caption)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_views.find(id);
    if (found == m_views.end() || !found->second.live || !scriptTypeShowsText(found->second.type)) return false;
    // Changed in the view at once, so a script reads back its own caption before the main thread
    // has applied it.
    found->second.caption = caption;
    Op op{OpKind::SetCaption};
    op.id = id;
    op.text = caption;
    m_ops.push_back(op);
    return true;
}

void ScriptGuiQueue::setVisible(std::uint32_t id, bool visible)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_views.find(id);
    if (found == m_views.end() || !found->second.live) return;
    found->second.visible = visible;
    Op op{OpKind::SetVisible};
    op.id = id;
    op.flag = visible;
    m_ops.push_back(op);
}

bool ScriptGuiQueue::isVisible(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    return view != nullptr && view->visible;
}

// True means that the binding was queued, not that it is in place; if the widget is gone by the
// time apply() runs, it is skipped.
bool ScriptGuiQueue::bind(std::uint32_t id, ScriptWidgetEvent event, std::int32_t scriptRef, const std::string& callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const View* view = liveView(id);
    if (view == nullptr) return false;
    if (event == ScriptWidgetEvent::SliderChange && view->type != "ScrollBar") return false;
    Op op{OpKind::Bind};
    op.id = id;
    op.event = event;
    op.scriptRef = scriptRef;
    op.text = callback;
    m_ops.push_back(op);
    return true;
}

void ScriptGuiQueue::apply()
{
    std::vector<Op> ops;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap keeps the lock short and leaves the mutex free while the operations run. Were
        // it held, a GUI handler calling back into this queue on the same thread would deadlock.
        ops.swap(m_ops);
    }
    for (const Op& op : ops) applyOne(op);

    // Bring what scripts read up to date: windows the GUI let go of (a resize, a failed load) are
    // gone, and captions and visibility are the widgets' own.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refreshing now would overwrite newer answers with older widget state, and would mark a
    // window dead whose Load is still waiting in the queue.
    if (!m_ops.empty()) return;  // a script queued more meanwhile; the next frame refreshes
    for (auto& [id, view] : m_views) {
        if (!view.live) continue;
        // With the queue empty, each live view should have its widget by now, so one without is
        // lost for good.
        const LuaWidget* handle = m_manager.findLuaWidget(id);
        if (handle == nullptr || handle->widget() == nullptr) {
            view.live = false;
            continue;
        }
        view.visible = handle->widget()->getVisible();
        view.name = handle->getName();
        view.type = handle->getTypeName();
        std::string caption;
        if (handle->getText(caption)) view.caption = caption;
    }
    for (auto view = m_views.begin(); view != m_views.end();) {
        if (view->second.live) {
            ++view;
            continue;
        }
        // A root's id is also the key of its window, so the layout entries go with it.
        if (view->second.entry < 0) m_windows.erase(view->first);
        view = m_views.erase(view);
    }
}

void ScriptGuiQueue::applyOne(const Op& op)
{
    switch (op.kind) {
    case OpKind::Load: {
        MyGUI::Widget* root = m_manager.createLuaGui(op.text, op.flag);
        // If the window could not be created, the id stays unregistered and the refresh in apply()
        // ends its view.
        if (root != nullptr) m_manager.createLuaWidget(root, op.id);
        break;
    }
    case OpKind::Find: {
        const LuaWidget* parent = m_manager.findLuaWidget(op.parent);
        MyGUI::Widget* child = parent != nullptr && parent->widget() != nullptr ? parent->widget()->findWidget(op.text) : nullptr;
        if (child != nullptr) m_manager.createLuaWidget(child, op.id);
        break;
    }
    case OpKind::Destroy: {
        LuaWidget* handle = m_manager.findLuaWidget(op.id);
        MyGUI::Widget* widget = handle != nullptr ? handle->widget() : nullptr;
        if (widget == nullptr) break;
        // Asked before the release, so the answer does not depend on what the release does to the
        // handle.
        const bool root = m_manager.isLuaGuiRoot(handle);
        m_manager.releaseLuaWidget(widget, true);
        // A window's root went with its window.
        if (!root) MyGUI::WidgetManager::getInstance().destroyWidget(widget);
        break;
    }
    case OpKind::SetCaption:
        if (LuaWidget* handle = m_manager.findLuaWidget(op.id)) handle->setText(op.text);
        break;
    case OpKind::SetVisible:
        if (LuaWidget* handle = m_manager.findLuaWidget(op.id))
            if (handle->widget() != nullptr) handle->widget()->setVisible(op.flag);
        break;
    case OpKind::Bind:
        if (LuaWidget* handle = m_manager.findLuaWidget(op.id)) {
            switch (op.event) {
            case ScriptWidgetEvent::Click: handle->bindClick(op.scriptRef, op.text); break;
            case ScriptWidgetEvent::SliderChange: handle->bindSliderChange(op.scriptRef, op.text); break;
            case ScriptWidgetEvent::Close: handle->bindClose(op.scriptRef, op.text); break;
            case ScriptWidgetEvent::Resize: handle->bindResize(op.scriptRef, op.text); break;
            case ScriptWidgetEvent::Destroy: handle->bindDestroy(op.scriptRef, op.text); break;
            }
        }
        break;
    }
}
