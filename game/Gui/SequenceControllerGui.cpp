/*
 * Edits a sequence in a working copy: refresh() reads the rows and play mode from the controller,
 * presses and releases change them through the sequenceedit functions, and close() turns them into
 * one edit request. Widgets hold no values of their own apart from the frame-time slider; the rows
 * list and the cell list nested in each row ask the draw handlers for their content, which comes
 * from m_rows and m_drag. While a cell is held, synchronize() tracks the mouse and redraws, and
 * m_rows changes only on release. build() must have succeeded before anything can be shown, so
 * handlers that can run without a window test their widget pointers first.
 */
#include "game/Gui/SequenceControllerGui.h"

#include <MyGUI.h>

#include <algorithm>

#include "VorlixCommon/Interactables/SequenceController.h"

using sequenceedit::Row;

SequenceControllerGui::SequenceControllerGui(SettingsWindowServices services)
    : ControllerGuiBase(ControllerType_Sequence), m_services(std::move(services))
{
}

SequenceControllerGui::~SequenceControllerGui() = default;

void SequenceControllerGui::build(const GuiFrame& frame)
{
    m_scale = frame.scale;
    // The pointers are cleared before the window is created, because a failed build returns early
    // and the null tests elsewhere must not meet widgets of a destroyed window.
    m_pFrameTime = m_pJointScroll = nullptr;
    m_pJoints = nullptr;
    m_pLoop = nullptr;
    m_pNoConnections = nullptr;
    // Each name looked up further down is in this list, and a missing one makes the result null.
    // That is why the findWidget results below are used without a test.
    m_root = createSettingsWindow(frame, kLayout,
                                  {"OuterBorder", "JointControllerPanel", "Button", "FrameTimeSlider", "JointScroll", "Joints",
                                   "Loop", "NoConnections"});
    if (m_root == nullptr) return;
    // The root covers the view, so a release anywhere ends a drag.
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    m_root->setCoord(0, 0, view.width, view.height);
    MyGUI::Widget* panel = m_root->findWidget("JointControllerPanel");
    // Runs after the layout was scaled, so the panel's final size is what gets centred in the
    // view.
    panel->setPosition((view.width - panel->getWidth()) / 2, (view.height - panel->getHeight()) / 2);
    for (MyGUI::Widget* widget : {m_root, m_root->findWidget("OuterBorder"), panel})
        widget->eventMouseButtonReleased += MyGUI::newDelegate(this, &SequenceControllerGui::notifyReleased);
    m_root->findWidget("Button")->eventMouseButtonClick += MyGUI::newDelegate(this, &SequenceControllerGui::notifyClose);
    m_pFrameTime = m_root->findWidget("FrameTimeSlider")->castType<MyGUI::ScrollBar>();
    // A range of 9 gives the positions 0 to 8.
    m_pFrameTime->setScrollRange(sequenceedit::kFrameTimePositions);
    m_pJointScroll = m_root->findWidget("JointScroll")->castType<MyGUI::ScrollBar>();
    m_pJointScroll->eventScrollChangePosition += MyGUI::newDelegate(this, &SequenceControllerGui::notifyJointScroll);
    m_pJoints = m_root->findWidget("Joints")->castType<MyGUI::ItemBox>();
    // The list obtains its row widgets, their size and their content through these three requests,
    // so they have to be set before the first addItem.
    m_pJoints->requestCreateWidgetItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestCreateRow);
    m_pJoints->requestCoordItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestCoordRow);
    m_pJoints->requestDrawItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestDrawRow);
    m_pLoop = m_root->findWidget("Loop")->castType<MyGUI::Button>();
    m_pLoop->eventMouseButtonClick += MyGUI::newDelegate(this, &SequenceControllerGui::notifyLoop);
    m_pNoConnections = m_root->findWidget("NoConnections");
}

void SequenceControllerGui::initialize(const GuiFrame& frame) { build(frame); }

void SequenceControllerGui::reload(const GuiFrame& frame)
{
    // Visibility and slider position live in the widgets and must be read before destroyWindow().
    // The rows and play mode are members and outlast it.
    const bool visible = isVisible();
    const std::size_t frameTime = m_pFrameTime != nullptr ? m_pFrameTime->getScrollPosition() : 0;
    destroyWindow();
    build(frame);
    // The rows being edited stay; the rebuilt list shows them again.
    if (visible && m_root != nullptr && m_controller) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) m_pJoints->addItem(i);
        m_pNoConnections->setVisible(m_rows.empty());
        m_pFrameTime->setScrollPosition(frameTime);
        colourLoop();
        m_root->setVisible(true);
    }
}

void SequenceControllerGui::refresh()
{
    // The cast also gives null for an empty m_controller, so one test covers both no controller
    // and one of another type; the window is then left as it was.
    const auto* sequence = dynamic_cast<const SequenceController*>(m_controller.get());
    if (sequence == nullptr) return;
    m_rows = sequenceedit::rowsOf(*sequence);
    m_uPlayMode = sequence->getPlayMode();
    // A drag refers to its row by index, and those indices belonged to the rows just replaced.
    m_drag = {};
    if (m_root == nullptr) return;
    m_pJoints->removeAllItems();
    // The item's data is its index in m_rows, which requestDrawRow hands on to the cells.
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_pJoints->addItem(i);
    // How many pixels the rows reach past the view. The row height is cut to an int exactly as in
    // requestCoordRow, so the sum matches what the list lays out. At scale 1, 8 rows in a list 700
    // high give 960 - 700 = 260.
    const int content = int(m_rows.size()) * int(120.0f * m_scale.y) - m_pJoints->getHeight();
    // The range is a count of positions, so 260 hidden pixels need 261 for the last one to be
    // reachable. When all rows fit, the bar has no range and is hidden.
    m_pJointScroll->setScrollRange(content > 0 ? std::size_t(content) + 1 : 0);
    m_pJointScroll->setVisible(content > 0);
    m_pNoConnections->setVisible(m_rows.empty());
    m_pFrameTime->setScrollPosition(sequenceedit::positionForTimePerFrame(sequence->getTimePerFrame()));
    colourLoop();
    m_root->setVisible(true);
    m_services.setPointerVisible(true);
}

bool SequenceControllerGui::close()
{
    // The edit is built from m_rows, which a drag still in progress has not changed, so such a
    // drag is not part of it. Without a slider, position 8 stands in, which is one second a frame.
    if (auto* sequence = dynamic_cast<SequenceController*>(m_controller.get()))
        sequence->requestEdit(sequenceedit::editOf(m_rows, m_uPlayMode, m_pFrameTime != nullptr ? m_pFrameTime->getScrollPosition() : 8));
    m_drag = {};
    m_services.setPointerVisible(false);
    return ControllerGuiBase::close();
}

bool SequenceControllerGui::onKeyEvent(const KeyEvent& event)
{
    // State 0 is a key going down. Any key not bound to Use is reported as not handled.
    if (event.state != 0 || m_services.keyAction(event.key, event.modifiers) != EAction::Use) return false;
    close();
    return true;
}

void SequenceControllerGui::synchronize()
{
    if (!m_controller) return;
    // Taken before the drag code below, which needs the current position both to finish a drag and
    // to draw it.
    if (MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr()) m_iMouseX = input->getMousePosition().left;
    if (!m_drag.active) return;
    // Shift pressed or let go during a drag: what was dragged so far counts, and the drag goes on
    // from here in the other step.
    const bool fine = m_services.shiftHeld();
    if (fine != m_drag.fine) {
        // A copy is needed because releaseDrag() resets m_drag before its row and frame are used
        // again. A bearing dragged 70 pixels coarsely gains 30 degrees here, and the fine drag
        // then counts from zero at the current position; the 4 pixels left over from whole steps
        // are dropped.
        const Drag drag = m_drag;
        releaseDrag(m_iMouseX);
        pressCell(drag.row, drag.frame, m_iMouseX);
    }
    redrawRows();
}

void SequenceControllerGui::pressCell(std::size_t row, std::size_t frame, std::int32_t x)
{
    // Checking both indices here is what lets releaseDrag() and shownValue() index m_rows directly
    // during a drag, since the rows are replaced only in refresh(), which ends the drag.
    if (row >= m_rows.size() || frame >= m_rows[row].frames.size()) return;
    m_drag = {true, row, frame, x, m_services.shiftHeld()};
    m_iMouseX = x;
    m_iLastPreviewed = m_rows[row].frames[frame];
    redrawRows();
}

void SequenceControllerGui::releaseDrag(std::int32_t x)
{
    // Several widgets report releases, also when no cell was pressed; those do nothing.
    if (!m_drag.active) return;
    // The distance is measured from the press to the release itself, not to the last position
    // synchronize() saw.
    sequenceedit::applyDrag(m_rows[m_drag.row], m_drag.frame, x - m_drag.pressX, m_drag.fine);
    m_drag = {};
    redrawRows();
}

// Previews a drag without storing it. It has to follow the same rules as sequenceedit::applyDrag,
// or a cell would jump on release. With a piston's frames at 3 and 5, a coarse drag of 66 pixels
// on the first shows 5 and 7, and the release stores the same. Callers must pass valid indices.
std::int32_t SequenceControllerGui::shownValue(std::size_t row, std::size_t frame) const
{
    const Row& r = m_rows[row];
    const std::int32_t value = r.frames[frame];
    if (!m_drag.active || m_drag.row != row) return value;
    const std::int32_t dx = m_iMouseX - m_drag.pressX;
    if (frame == m_drag.frame) return sequenceedit::draggedValue(r, value, dx, m_drag.fine);
    // A piston's later frames follow a coarse drag.
    if (r.kind == Row::Controller && !m_drag.fine && frame > m_drag.frame) return sequenceedit::draggedValue(r, value, dx, false);
    return value;
}

std::string SequenceControllerGui::cellText(std::size_t row, std::size_t frame) const
{
    if (row >= m_rows.size() || frame >= m_rows[row].frames.size()) return {};
    const std::int32_t v = shownValue(row, frame);
    if (m_rows[row].kind == Row::Controller) return std::to_string(v);
    // Bearings show a signed step: "+15", "-15", or "+-0" for none. A negative number brings its
    // own sign.
    return v > 0 ? "+" + std::to_string(v) : v < 0 ? std::to_string(v) : "+-0";
}

void SequenceControllerGui::onLoopClick()
{
    m_uPlayMode = sequenceedit::toggledLoop(m_uPlayMode);
    colourLoop();
}

void SequenceControllerGui::colourLoop()
{
    // Orange marks play mode 2; any other mode is white.
    if (m_pLoop != nullptr) m_pLoop->setColour(m_uPlayMode == 2 ? MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f) : MyGUI::Colour::White);
}

void SequenceControllerGui::redrawRows()
{
    if (m_pJoints != nullptr) m_pJoints->redrawAllItems();
}

void SequenceControllerGui::notifyClose(MyGUI::Widget*) { close(); }

void SequenceControllerGui::notifyLoop(MyGUI::Widget*) { onLoopClick(); }

void SequenceControllerGui::notifyReleased(MyGUI::Widget*, int left, int, MyGUI::MouseButton) { releaseDrag(left); }

void SequenceControllerGui::notifyCellPressed(MyGUI::Widget* sender, int left, int, MyGUI::MouseButton)
{
    // The sender knows neither its row nor its frame. Going up to the enclosing cell list gives
    // the frame as the sender's index in it, and the row as the data stored with that item.
    MyGUI::Widget* list = sender;
    while (list != nullptr && list->getName() != "SequenceList") list = list->getParent();
    auto* box = list != nullptr ? list->castType<MyGUI::ItemBox>(false) : nullptr;
    if (box == nullptr) return;
    const std::size_t frame = box->getIndexByWidget(sender);
    if (frame == MyGUI::ITEM_NONE) return;
    const std::size_t* row = box->getItemDataAt<std::size_t>(frame, false);
    if (row != nullptr) pressCell(*row, frame, left);
}

void SequenceControllerGui::notifyJointScroll(MyGUI::ScrollBar*, std::size_t position)
{
    // The list's view offset counts down from the top.
    if (m_pJoints != nullptr) m_pJoints->setViewOffset(MyGUI::IntPoint(0, int(position)));
}

void SequenceControllerGui::scrollRows(std::int32_t rel)
{
    if (m_pJoints == nullptr) return;
    const int rowHeight = int(120.0f * m_scale.y);
    const int content = int(m_rows.size()) * rowHeight - m_pJoints->getHeight();
    // The content size may be negative when all rows fit; wheelScrolled() then returns 0.
    const int scrolled = sequenceedit::wheelScrolled(m_pJoints->getViewOffset().top, rel, rowHeight, content);
    m_pJoints->setViewOffset(MyGUI::IntPoint(0, scrolled));
    // The list is moved at once, but the bar is only set in preRender(), the same way as for a
    // wheel turn over a row.
    m_bScrollSyncPending = true;
}

// A row is an item of the rows list, which scrolls itself; a cell belongs to its row's own list.
void SequenceControllerGui::notifyRowWheel(MyGUI::Widget*, int) { m_bScrollSyncPending = true; }

void SequenceControllerGui::notifyCellWheel(MyGUI::Widget*, int rel) { scrollRows(rel); }

void SequenceControllerGui::preRender(float)
{
    // Reads back where the list really is. A negative offset is raised to 0 first, since the cast
    // to an unsigned position would turn it into a huge one.
    if (m_bScrollSyncPending && m_pJointScroll != nullptr && m_pJoints != nullptr)
        m_pJointScroll->setScrollPosition(static_cast<std::size_t>(std::max(0, m_pJoints->getViewOffset().top)));
    m_bScrollSyncPending = false;
}

// Runs when the list needs a new row widget, not once per row of data, as an ItemBox reuses its
// widgets while scrolling. Handlers are therefore connected here, and anything that depends on the
// row belongs in requestDrawRow().
void SequenceControllerGui::requestCreateRow(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(kRowLayout, "", item)) scaleWidgetTree(widget, m_scale);
    item->eventMouseButtonReleased += MyGUI::newDelegate(this, &SequenceControllerGui::notifyReleased);
    item->eventMouseWheel += MyGUI::newDelegate(this, &SequenceControllerGui::notifyRowWheel);
    MyGUI::Widget* list = item->findWidget("SequenceList");
    auto* cells = list != nullptr ? list->castType<MyGUI::ItemBox>(false) : nullptr;
    if (cells == nullptr) return;
    cells->requestCreateWidgetItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestCreateCell);
    cells->requestCoordItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestCoordCell);
    cells->requestDrawItem = MyGUI::newDelegate(this, &SequenceControllerGui::requestDrawCell);
    // The 0 is a placeholder row index that requestDrawRow() overwrites.
    for (std::size_t i = 0; i < kSequenceFrameCount; ++i) cells->addItem(std::size_t(0));
}

void SequenceControllerGui::requestCoordRow(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord.set(0, 0, int(1485.0f * m_scale.x), int(120.0f * m_scale.y));
}

void SequenceControllerGui::requestDrawRow(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const std::size_t* row = sender->getItemDataAt<std::size_t>(info.index, false);
    if (row == nullptr) return;
    if (MyGUI::Widget* number = item->findWidget("Number"))
        if (auto* text = number->castType<MyGUI::TextBox>(false)) text->setCaption(sequenceedit::rowNumber(info.index));
    MyGUI::Widget* list = item->findWidget("SequenceList");
    auto* cells = list != nullptr ? list->castType<MyGUI::ItemBox>(false) : nullptr;
    if (cells == nullptr) return;
    // A reused row widget may still carry another row's index, so each cell gets the current one
    // before it is redrawn.
    for (std::size_t i = 0; i < cells->getItemCount(); ++i) cells->setItemDataAt(i, *row);
    cells->redrawAllItems();
}

void SequenceControllerGui::requestCreateCell(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(kCellLayout, "", item)) scaleWidgetTree(widget, m_scale);
    item->eventMouseButtonPressed += MyGUI::newDelegate(this, &SequenceControllerGui::notifyCellPressed);
    item->eventMouseButtonReleased += MyGUI::newDelegate(this, &SequenceControllerGui::notifyReleased);
    item->eventMouseWheel += MyGUI::newDelegate(this, &SequenceControllerGui::notifyCellWheel);
}

void SequenceControllerGui::requestCoordCell(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord.set(0, 0, int(130.0f * m_scale.x), int(100.0f * m_scale.y));
}

void SequenceControllerGui::requestDrawCell(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const std::size_t* row = sender->getItemDataAt<std::size_t>(info.index, false);
    // Fresh cells carry row 0 even when there are no rows, so the index is checked before use.
    if (row == nullptr || *row >= m_rows.size()) return;
    const bool active = m_drag.active && m_drag.row == *row && m_drag.frame == info.index;
    const bool bearing = m_rows[*row].kind == Row::Bearing;
    if (MyGUI::Widget* selection = item->findWidget("Selection")) selection->setVisible(active);
    // The first match wins: the dragged cell is orange, then frame 0 has its own shade for both
    // kinds, and the other frames are coloured by kind.
    if (MyGUI::Widget* rotation = item->findWidget("Rotation"))
        rotation->setColour(active ? MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f)
                                   : info.index == 0 ? MyGUI::Colour(0.35f, 0.42f, 0.55f, 1.0f)
                                                     : bearing ? MyGUI::Colour(0.25f, 0.3f, 0.4f, 1.0f)
                                                               : MyGUI::Colour(0.3f, 0.25f, 0.4f, 1.0f));
    if (MyGUI::Widget* debug = item->findWidget("DebugText"))
        if (auto* text = debug->castType<MyGUI::TextBox>(false)) {
            text->setCaption(cellText(*row, info.index));
            // Black text is used only for a dragged bearing cell; a dragged piston cell keeps
            // white.
            text->setTextColour(active && bearing ? MyGUI::Colour::Black : MyGUI::Colour::White);
        }
}
