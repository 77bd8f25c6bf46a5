/*
 * Shows a fixed colour palette in a popup grid and reports a choice through a callback without
 * arguments; the receiver reads the chosen colour from the picker. The chosen index in
 * m_uSelectedIndex is what counts, while the grid's own selection is a highlight that may move on
 * a press and is put back when the press does not end in a choice. Clicks arrive either through
 * the MyGUI delegates or through the index-based on... methods, and both routes store the index,
 * hide the window and then run the callback. Widget pointers may be null at any time outside
 * createLayout, so most methods check them and carry on with the stored state.
 */
#include "game/Gui/ColorPickerGui.h"

#include <MyGUI.h>

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/GuiSystem.h"

// Position in this table is the item index used throughout: the grid is filled in the same order,
// and m_uSelectedIndex points straight into it. Reordering entries changes which colour a stored
// index means.
const std::array<std::uint32_t, ColorPickerGui::kColourCount> ColorPickerGui::kPalette = {
    0xFFEEEEEE, 0xFF71F0F5, 0xFF6FF6CB, 0xFF88FF68, 0xFFEDED7E, 0xFFE36F4C, 0xFFF079AE, 0xFFF07BEE, 0xFF6767F0, 0xFF5CAFEE,
    0xFF7F7F7F, 0xFF13DBE2, 0xFF00EAA0, 0xFF53E719, 0xFFE6E62C, 0xFFE23E0A, 0xFFED1475, 0xFFD211CF, 0xFF2525D0, 0xFF007FDF,
    0xFF4A4A4A, 0xFF007C81, 0xFF077D57, 0xFF31800E, 0xFF878711, 0xFF912E0F, 0xFFA60A50, 0xFF740A72, 0xFF00007C, 0xFF003B67,
    0xFF222222, 0xFF003032, 0xFF005037, 0xFF234006, 0xFF44440A, 0xFF5A1D0A, 0xFF6C0835, 0xFF530652, 0xFF020256, 0xFF002847};

namespace {

// The layout is authored for a GUI scale of 1.
void scalePickerCoords(MyGUI::Widget* widget, float scaleX, float scaleY)
{
    // Child coordinates are relative to their parent, so every level is multiplied by the same
    // factor. Fractions are cut off: a width of 35 at scale 0.75 gives 26.25, stored as 26.
    const MyGUI::IntCoord c = widget->getCoord();
    widget->setCoord(int(float(c.left) * scaleX), int(float(c.top) * scaleY), int(float(c.width) * scaleX),
                     int(float(c.height) * scaleY));
    for (std::size_t i = 0; i < widget->getChildCount(); ++i) scalePickerCoords(widget->getChildAt(i), scaleX, scaleY);
}

}  // namespace

void ColorPickerGui::createLayout(const Rect& rect, float scaleX, float scaleY)
{
    // Stored before any item is added, because the grid's callbacks for creating and measuring
    // cells read both scales.
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    // The root takes the rectangle as given, in view pixels; only the widgets loaded beneath it
    // are scaled.
    m_pRootWidget = MyGUI::Gui::getInstance().createWidgetT("Widget", "", MyGUI::IntCoord(rect.x, rect.y, rect.width, rect.height),
                                                           MyGUI::Align::Default, "Popup", "");
    const MyGUI::VectorWidgetPtr roots = MyGUI::LayoutManager::getInstance().loadLayout(kLayout, "", m_pRootWidget);
    for (MyGUI::Widget* widget : roots) scalePickerCoords(widget, scaleX, scaleY);

    MyGUI::Widget* background = m_pRootWidget->findWidget("Background");
    MyGUI::Widget* button = m_pRootWidget->findWidget("Button");
    MyGUI::Widget* grid = m_pRootWidget->findWidget("PaintGrid");
    // castType(false) gives null for a widget of another type instead of throwing, so a wrongly
    // typed widget ends up in the same error branch as an absent one.
    m_pButton = button != nullptr ? button->castType<MyGUI::Button>(false) : nullptr;
    m_pPaintGrid = grid != nullptr ? grid->castType<MyGUI::ItemBox>(false) : nullptr;
    if (background == nullptr || m_pButton == nullptr || m_pPaintGrid == nullptr) {
        // A window without these could neither show the colours nor close.
        LOG_ERROR("'", kLayout, "' lacks \"Background\", \"Button\" or \"PaintGrid\"; the colour picker has no window");
        // Destroying the root takes its loaded children with it, so the button and grid pointers
        // have to be dropped together with it.
        MyGUI::WidgetManager::getInstance().destroyWidget(m_pRootWidget);
        releaseLayout();
        return;
    }
    // Centres the background by its already scaled size: a width of 800 in a rectangle of 1280
    // starts at 240.
    background->setPosition((rect.width - background->getWidth()) / 2, (rect.height - background->getHeight()) / 2);

    m_pButton->eventMouseButtonClick += MyGUI::newDelegate(this, &ColorPickerGui::notifyButtonClick);
    // The request delegates hold one handler and are assigned, while events collect handlers with
    // +=. All three must be in place before the first addItem, which may call them.
    m_pPaintGrid->requestCreateWidgetItem = MyGUI::newDelegate(this, &ColorPickerGui::requestCreateWidgetItem);
    m_pPaintGrid->requestCoordItem = MyGUI::newDelegate(this, &ColorPickerGui::requestCoordItem);
    m_pPaintGrid->requestDrawItem = MyGUI::newDelegate(this, &ColorPickerGui::requestDrawItem);
    // Each item carries its colour word as item data, which requestDrawItem reads back to tint the
    // cell.
    for (const std::uint32_t colour : kPalette) m_pPaintGrid->addItem(colour);

    // Must follow the loop above, since the index has to name an existing item. This also brings
    // back an earlier choice after a rebuild.
    m_pPaintGrid->setIndexSelected(m_uSelectedIndex);
    m_pRootWidget->setVisible(false);
    m_bVisible = false;
}

// The choice survives because m_uSelectedIndex is not part of what releaseLayout clears. The new
// window starts hidden, even if the old one was showing.
void ColorPickerGui::recreateLayout(const Rect& rect, float scaleX, float scaleY)
{
    // Between clicks the grid's highlight and the stored index must agree; a difference here is
    // reported before the old grid is destroyed.
    if (m_pPaintGrid != nullptr && m_uSelectedIndex != m_pPaintGrid->getIndexSelected())
        assertFailed("m_selectedIndex == m_paintGrid->getIndexSelected()", "ColorPickerGui", __LINE__);
    if (m_pRootWidget != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(m_pRootWidget);
    releaseLayout();
    createLayout(rect, scaleX, scaleY);
    if (m_pPaintGrid != nullptr) m_pPaintGrid->setIndexSelected(m_uSelectedIndex);
}

void ColorPickerGui::destroyLayout()
{
    // Without the GUI system the widgets are not touched and the pointers are merely forgotten.
    if (m_pRootWidget != nullptr && g_vorlixGuiSystem != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(m_pRootWidget);
    releaseLayout();
    m_bVisible = false;
}

// Leaves both outputs untouched when there is no GUI. With an empty view they are written, but the
// result is still false.
bool ColorPickerGui::viewFrame(Rect& rect, float& scale)
{
    if (g_vorlixGuiSystem == nullptr || g_vorlixGuiSystem->getGui() == nullptr) return false;
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    rect = {0, 0, view.width, view.height};
    // The tighter axis decides and the scale never exceeds 1: a 960 x 720 view gives min(1, 0.75,
    // 1) = 0.75, and a 1920 x 1080 view gives 1.
    scale = std::min({1.0f, float(view.width) / 1280.0f, float(view.height) / 720.0f});
    return view.width > 0 && view.height > 0;
}

std::shared_ptr<ColorPickerGui> ColorPickerGui::createForView()
{
    Rect rect;
    float scale = 1.0f;
    if (!viewFrame(rect, scale)) return nullptr;
    auto picker = std::make_shared<ColorPickerGui>();
    picker->createLayout(rect, scale, scale);
    return picker;
}

void ColorPickerGui::recreateForView()
{
    Rect rect;
    float scale = 1.0f;
    if (m_pRootWidget != nullptr && viewFrame(rect, scale)) recreateLayout(rect, scale, scale);
}

// Only forgets the pointers; the caller destroys the widgets first where that is needed. The
// selection, the shown flag and the callback stay.
void ColorPickerGui::releaseLayout()
{
    m_pRootWidget = nullptr;
    m_pButton = nullptr;
    m_pPaintGrid = nullptr;
    m_pPressedItem = nullptr;
}

void ColorPickerGui::selectColour(std::uint32_t colour)
{
    for (std::uint32_t i = 0; i < kColourCount; ++i) {
        // The whole word is compared, alpha included, so 0x00EEEEEE does not match the entry
        // 0xFFEEEEEE.
        if (kPalette[i] == colour) {
            m_uSelectedIndex = i;
            if (m_pPaintGrid != nullptr) m_pPaintGrid->setIndexSelected(i);
            return;
        }
    }
}

bool ColorPickerGui::isVisible() const { return m_pRootWidget != nullptr ? m_pRootWidget->getVisible() : m_bVisible; }

void ColorPickerGui::show()
{
    m_bVisible = true;
    if (m_pRootWidget != nullptr) m_pRootWidget->setVisible(true);
}

void ColorPickerGui::hide()
{
    m_bVisible = false;
    if (m_pRootWidget != nullptr) m_pRootWidget->setVisible(false);
}

void ColorPickerGui::setPickCallback(std::function<void()> callback)
{
    // m_pick must always be callable, because runPickCallback invokes it without a check.
    m_pick = callback ? std::move(callback) : std::function<void()>([] {});
}

// Closing by the button keeps the earlier choice but still runs the callback, so a callback does
// not imply that the colour changed. The window is hidden first, so the callback already sees it
// closed.
void ColorPickerGui::onButtonClicked()
{
    hide();
    runPickCallback();
}

// A press only moves the grid's highlight; m_uSelectedIndex waits for the matching release.
void ColorPickerGui::onItemPressed(std::uint32_t index)
{
    m_iPressedIndex = static_cast<std::int32_t>(index);
    if (m_pPaintGrid != nullptr && index < m_pPaintGrid->getItemCount()) m_pPaintGrid->setIndexSelected(index);
}

void ColorPickerGui::onItemReleased(std::uint32_t index)
{
    // A press on 3 and a release on 3 choose item 3; a release on 7, or one without a press,
    // restores the highlight. The pressed index is cleared either way, so one press serves one
    // release.
    const bool same = m_iPressedIndex >= 0 && static_cast<std::uint32_t>(m_iPressedIndex) == index;
    m_iPressedIndex = -1;
    if (!same || index >= kColourCount) {
        if (m_pPaintGrid != nullptr) m_pPaintGrid->setIndexSelected(m_uSelectedIndex);
        return;
    }
    m_uSelectedIndex = index;
    hide();
    runPickCallback();
}

MyGUI::Widget* ColorPickerGui::getItemWidget(std::uint32_t index) const
{
    return m_pPaintGrid != nullptr && index < m_pPaintGrid->getItemCount() ? m_pPaintGrid->getWidgetByIndex(index)
                                                                           : nullptr;
}

void ColorPickerGui::notifyButtonClick(MyGUI::Widget*) { onButtonClicked(); }

void ColorPickerGui::requestCreateWidgetItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    // The cell layout is authored for a 90 x 90 cell.
    item->setSize(itemSize(m_fScaleX), itemSize(m_fScaleY));
    for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(kItemLayout, "", item))
        scalePickerCoords(widget, m_fScaleX, m_fScaleY);
    // Attached once when the cell widget is created. The handlers identify a cell by its widget,
    // not by a palette index.
    item->eventMouseButtonPressed += MyGUI::newDelegate(this, &ColorPickerGui::notifyItemPressed);
    item->eventMouseButtonReleased += MyGUI::newDelegate(this, &ColorPickerGui::notifyItemReleased);
}

void ColorPickerGui::requestCoordItem(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    // Must match the size given in requestCreateWidgetItem. At a scale of 0.75 both yield 67
    // pixels, cut from 67.5.
    coord.set(0, 0, itemSize(m_fScaleX), itemSize(m_fScaleY));
}

void ColorPickerGui::requestDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    // Only indices the grid reports are read.
    const std::uint32_t* colour = sender->getItemDataAt<std::uint32_t>(info.index, false);
    if (MyGUI::Widget* background = item->findWidget("ItemBackground"))
        if (auto* image = background->castType<MyGUI::ImageBox>(false)) image->setItemName(info.select ? "Selected" : "None");
    if (MyGUI::Widget* swatch = item->findWidget("Colour"); swatch != nullptr && colour != nullptr) {
        // The lowest byte is red: 0xFF71F0F5 gives red 0xF5, green 0xF0 and blue 0x71, each
        // divided by 255. The alpha byte is ignored and the swatch drawn opaque.
        const auto byte = [&](int i) { return float((*colour >> (8 * i)) & 0xFFu) / 255.0f; };
        swatch->setColour(MyGUI::Colour(byte(0), byte(1), byte(2), 1.0f));
    }
}

void ColorPickerGui::notifyItemPressed(MyGUI::Widget* sender, int, int, MyGUI::MouseButton) { m_pPressedItem = sender; }

void ColorPickerGui::notifyItemReleased(MyGUI::Widget* sender, int, int, MyGUI::MouseButton)
{
    if (m_pPaintGrid == nullptr) return;
    // A release on another cell than the pressed one cancels, so the grid's highlight goes back to
    // the stored choice.
    if (sender != m_pPressedItem) {
        m_pPaintGrid->setIndexSelected(m_uSelectedIndex);
        return;
    }
    chooseGridSelection();
}

// Takes the grid's current selection as the choice. The grid must exist, which notifyItemReleased
// has checked.
void ColorPickerGui::chooseGridSelection()
{
    const std::size_t index = m_pPaintGrid->getIndexSelected();
    // Also catches ITEM_NONE, the largest size_t value, which the grid reports when nothing is
    // selected.
    if (index >= kColourCount) {
        m_pPaintGrid->setIndexSelected(m_uSelectedIndex);
        return;
    }
    m_uSelectedIndex = static_cast<std::uint32_t>(index);
    hide();
    runPickCallback();
}
