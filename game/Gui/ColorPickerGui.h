#pragma once
// The paint tool's palette window: forty fixed colours (0xAABBGGRR words) in a pop-up grid on the
// "Popup" layer, built from "PaintToolGui.layout" with one "PaintToolItemSlot.layout" per cell.
// The GUI manager owns one picker and rebuilds it when the screen changes; the paint tool shows
// it, hides it and installs the callback that applies a choice.
//
// Without a layout (no GUI in the process) the picker keeps its selection and shown flag itself,
// and the index-based event entry points drive it as the window's clicks would. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace MyGUI {
class Button;
class ItemBox;
class Widget;
struct IBDrawItemInfo;
struct MouseButton;
namespace types {
template <typename T>
struct TCoord;
}  // namespace types
typedef types::TCoord<int> IntCoord;
}  // namespace MyGUI

class ColorPickerGui {
public:
    static constexpr std::size_t kColourCount = 40;
    static const std::array<std::uint32_t, kColourCount> kPalette;
    static constexpr const char* kLayout = "PaintToolGui.layout";
    static constexpr const char* kItemLayout = "PaintToolItemSlot.layout";

    struct Rect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    ColorPickerGui() = default;
    ~ColorPickerGui() = default;
    ColorPickerGui(const ColorPickerGui&) = delete;
    ColorPickerGui& operator=(const ColorPickerGui&) = delete;

    // Builds the hidden window over the rectangle, its cells sized by the GUI scale. Needs a
    // running GUI. A layout without "Background", "Button" or "PaintGrid" leaves the picker
    // without a window (logged).
    void createLayout(const Rect& rect, float scaleX, float scaleY);
    // Builds the window again for a new screen; the chosen colour stays chosen.
    void recreateLayout(const Rect& rect, float scaleX, float scaleY);
    // Destroys the window (the session ends while the GUI lives on).
    void destroyLayout();

    // The in-game windows' frame: the GUI's whole view at a scale of 1 for 1280 x 720 or more,
    // smaller views scaled down. False without a running GUI.
    static bool viewFrame(Rect& rect, float& scale);
    // A picker with its window over the view; null without a running GUI.
    static std::shared_ptr<ColorPickerGui> createForView();
    // recreateLayout over the view as it is now; nothing without a window or a GUI.
    void recreateForView();

    // Selects the first palette item of that colour; a colour outside the palette changes nothing.
    void selectColour(std::uint32_t colour);
    std::uint32_t selectedIndex() const { return m_uSelectedIndex; }
    std::uint32_t selectedColour() const { return kPalette[m_uSelectedIndex]; }

    bool isVisible() const;
    void show();
    void hide();

    // An empty function is replaced by one that does nothing.
    void setPickCallback(std::function<void()> callback);
    void runPickCallback() const { m_pick(); }

    // The window's events by palette index: "Button" closes; a press and a release on the same
    // item choose it, a release elsewhere puts the grid's selection back.
    void onButtonClicked();
    void onItemPressed(std::uint32_t index);
    void onItemReleased(std::uint32_t index);

    // Item size in pixels for a GUI scale.
    static std::int32_t itemSize(float scale) { return static_cast<std::int32_t>(scale * 90.0f); }

    MyGUI::Widget* getRootWidget() const { return m_pRootWidget; }
    MyGUI::ItemBox* getGrid() const { return m_pPaintGrid; }
    // The grid's item widget of a palette index; null without a window or when it is not shown.
    MyGUI::Widget* getItemWidget(std::uint32_t index) const;

private:
    void releaseLayout();
    void notifyButtonClick(MyGUI::Widget* sender);
    void requestCreateWidgetItem(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void requestCoordItem(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void requestDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void notifyItemPressed(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton id);
    void notifyItemReleased(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton id);
    void chooseGridSelection();

    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    MyGUI::Widget* m_pRootWidget = nullptr;
    MyGUI::Button* m_pButton = nullptr;
    MyGUI::Widget* m_pPressedItem = nullptr;
    std::uint32_t m_uSelectedIndex = 0;
    MyGUI::ItemBox* m_pPaintGrid = nullptr;
    std::function<void()> m_pick = [] {};
    // Used while there is no window.
    std::int32_t m_iPressedIndex = -1;
    bool m_bVisible = false;
};
