#pragma once
// The tile editor's colour editor over the window "ColorEditor": a hue strip, an alpha strip over
// a checkerboard, a saturation/value square, and two row lists (H, S, V, Hex and R, G, B, A). The
// picker does not own the colour: it edits the four floats the editor's getColor hands it and
// tells the editor, which calls update on its next frame to bring strips, markers and lists in
// line. The strips and the square are small textures painted on the CPU. One picker at a time:
// its three texture names are global in the GUI's render manager.
#include <memory>
#include <string>

#include <MyGUI_MouseButton.h>

#include "game/Gui/TileEditor/ColorConversions.h"
#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class ITexture;
class ImageBox;
class Widget;
}  // namespace MyGUI

namespace tilebuilder {

class WidgetLayout;

class ColorPicker {
public:
    // A strip's texture: 32 x 4 texels, painted from a stop list, borders never shown.
    struct GradientTexture {
        explicit GradientTexture(const std::string& name);
        void fill(const GradientStops& stops);
        MyGUI::ITexture* texture = nullptr;
        int width = 32;
        int height = 4;
    };

    struct GradientImage {
        GradientImage(MyGUI::ImageBox* image, const std::string& textureName);
        MyGUI::ImageBox* image;
        GradientTexture texture;
        const GradientStops* stops = nullptr;
        MyGUI::ImageBox* gradient = nullptr;
    };

    // Saturation across, value downwards, for the hue colour; repainted only when that changed.
    struct ColorMatrix {
        explicit ColorMatrix(MyGUI::ImageBox* image);
        void refresh();
        MyGUI::ImageBox* image;
        MyGUI::ITexture* texture = nullptr;
        Color4 hueColor{1.0f, 0.0f, 1.0f, 1.0f};
        bool redraw = true;
    };

    ColorPicker(MyGUI::Widget* window, EditorCallbacks callbacks);
    ~ColorPicker();
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    void update();

    MyGUI::Widget* window() const { return m_window; }
    const Hsva& hsva() const { return m_hsva; }
    const std::string& hexText() const { return m_hexText; }
    MyGUI::Widget* hueMarker() const { return m_hueMarker; }
    MyGUI::Widget* alphaMarker() const { return m_alphaMarker; }
    MyGUI::Widget* matrixMarker() const { return m_matrixMarker; }
    WidgetLayout& hsvList() const { return *m_hsvList; }
    WidgetLayout& rgbList() const { return *m_rgbList; }

    static void onHsvEdited(void* picker);
    static void onRgbEdited(void* picker);
    static void onHexEdited(void* picker);

private:
    void onHueMouse(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void onAlphaMouse(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void onMatrixMouse(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void bindMouse(MyGUI::Widget* widget, void (ColorPicker::*handler)(MyGUI::Widget*, int, int, MyGUI::MouseButton));
    static MyGUI::Widget* makeMarker(MyGUI::Widget* parent, int width, int height);
    // The colour being edited: the editor's, or the picker's own when the editor gives none.
    float* editedColor();
    Color4 currentColor();
    void writeColor(const Color4& color);
    void markChanged() const;
    void markSelectionDirty() const;

    MyGUI::Widget* m_window;
    EditorCallbacks m_callbacks;
    std::unique_ptr<GradientImage> m_hueImage;
    MyGUI::Widget* m_hueMarker = nullptr;
    GradientStops m_hueStops;
    std::unique_ptr<GradientImage> m_alphaImage;
    MyGUI::Widget* m_alphaMarker = nullptr;
    GradientStops m_alphaStops;
    std::unique_ptr<ColorMatrix> m_matrix;
    MyGUI::Widget* m_matrixMarker = nullptr;
    std::unique_ptr<WidgetLayout> m_hsvList;
    std::unique_ptr<WidgetLayout> m_rgbList;

    float m_fallbackColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::string m_hexText;
    Color4 m_lastColor;
    Hsva m_hsva;
    Hsva m_lastHsva;
    Color4 m_rgba;
};

}  // namespace tilebuilder
