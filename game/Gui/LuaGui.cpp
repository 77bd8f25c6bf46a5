/*
 * Lets scripts load a window from a layout file and attach callbacks to its widgets. LuaWidget
 * wraps one widget and keeps a list of bindings; GUI events go through onClick or onSliderChange
 * to fire, which passes the matching callbacks to the sink. LuaGui builds the layout under a
 * hidden root widget and fires the close bindings itself when the window closes.
 */
#include "game/Gui/LuaGui.h"

#include <MyGUI.h>
#include <MyGUI_ResourceLayout.h>

#include <utility>

#include "VorlixCommon/Framework/Console.h"

LuaWidget::LuaWidget(MyGUI::Widget* widget, std::uint32_t id, ScriptCallbackSink sink)
    : m_widget(widget), m_id(id), m_sink(std::move(sink))
{
}

std::string LuaWidget::getName() const { return m_widget != nullptr ? m_widget->getName() : std::string(); }

std::string LuaWidget::getTypeName() const { return m_widget != nullptr ? m_widget->getTypeName() : std::string(); }

bool LuaWidget::getText(std::string& text) const
{
    // With false, castType returns null for another widget type instead of throwing. Buttons and
    // edit boxes derive from TextBox, so their captions work here too.
    auto* box = m_widget != nullptr ? m_widget->castType<MyGUI::TextBox>(false) : nullptr;
    if (box == nullptr) return false;
    text = box->getCaption().asUTF8();
    return true;
}

bool LuaWidget::setText(const std::string& text)
{
    auto* box = m_widget != nullptr ? m_widget->castType<MyGUI::TextBox>(false) : nullptr;
    if (box == nullptr) return false;
    box->setCaption(MyGUI::UString(text));
    return true;
}

// The GUI event holds one delegate for all click bindings, and fire goes through the list: two
// bindings mean one delegate and two calls to the sink. The delegate keeps this object's address,
// so the object must not move or die while the widget can still be clicked.
void LuaWidget::bindClick(std::int32_t scriptRef, const std::string& callback)
{
    if (m_widget == nullptr) return;
    if (m_widget->eventMouseButtonClick.empty())
        m_widget->eventMouseButtonClick += MyGUI::newDelegate(this, &LuaWidget::onClick);
    m_bindings.push_back({ScriptWidgetEvent::Click, scriptRef, callback});
}

bool LuaWidget::bindSliderChange(std::int32_t scriptRef, const std::string& callback)
{
    auto* bar = m_widget != nullptr ? m_widget->castType<MyGUI::ScrollBar>(false) : nullptr;
    if (bar == nullptr) return false;
    if (bar->eventScrollChangePosition.empty())
        bar->eventScrollChangePosition += MyGUI::newDelegate(this, &LuaWidget::onSliderChange);
    m_bindings.push_back({ScriptWidgetEvent::SliderChange, scriptRef, callback});
    return true;
}

void LuaWidget::bindClose(std::int32_t scriptRef, const std::string& callback)
{
    // No GUI event is connected for this; the binding waits until LuaGui::close fires it.
    if (m_widget != nullptr) m_bindings.push_back({ScriptWidgetEvent::Close, scriptRef, callback});
}

void LuaWidget::bindResize(std::int32_t scriptRef, const std::string& callback)
{
    if (m_widget != nullptr) m_bindings.push_back({ScriptWidgetEvent::Resize, scriptRef, callback});
}

void LuaWidget::bindDestroy(std::int32_t scriptRef, const std::string& callback)
{
    if (m_widget != nullptr) m_bindings.push_back({ScriptWidgetEvent::Destroy, scriptRef, callback});
}

// Callbacks run in the order they were bound.
void LuaWidget::fire(ScriptWidgetEvent event) const
{
    if (!m_sink) return;
    for (const Binding& binding : m_bindings)
        if (binding.event == event) m_sink(binding.callback, binding.scriptRef);
}

void LuaWidget::onClick(MyGUI::Widget*) { fire(ScriptWidgetEvent::Click); }

void LuaWidget::onSliderChange(MyGUI::ScrollBar*, std::size_t) { fire(ScriptWidgetEvent::SliderChange); }

bool LuaGui::load(const std::string& path, const GuiFrame& frame)
{
    const std::size_t slash = path.find_last_of('/');
    // Keeps the part after the last slash, so "Gui/Layouts/Main.layout" becomes "Main.layout"; a
    // path without a slash is kept whole.
    m_layoutName = slash == std::string::npos ? path : path.substr(slash + 1);
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return false;
    MyGUI::xml::Document document;
    if (!document.open(path) || document.getRoot() == nullptr || document.getRoot()->getName() != "MyGUI") {
        LOG_ERROR("The script window's layout '", m_layoutName, "' could not be read: ", document.getLastError());
        return false;
    }
    // Made before the layout, whose widgets need it as their parent, and only once the document
    // has proved readable.
    m_root = gui->createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                              MyGUI::Align::Default, "Overlapped");
    MyGUI::ResourceLayout layout(document.getRoot(), path);
    const MyGUI::VectorWidgetPtr made = layout.createLayout("", m_root);
    m_root->setVisible(false);
    // A layout that yields no widgets counts as a failure, and the root just made is destroyed so
    // that no empty window stays behind.
    if (made.empty()) {
        gui->destroyWidget(m_root);
        m_root = nullptr;
        return false;
    }
    return true;
}

void LuaGui::close()
{
    // Fired before the root is hidden, so callbacks still find the window on screen. Widgets that
    // are not visible themselves are passed over.
    for (const LuaWidget* widget : m_widgets)
        if (widget->widget() != nullptr && widget->widget()->getVisible()) widget->fire(ScriptWidgetEvent::Close);
    if (m_root != nullptr) m_root->setVisible(false);
}

bool LuaGui::isVisible() const { return m_root != nullptr && m_root->getVisible(); }
