/*
 * Turns mouse input on two strips and a square, or edits in two row lists, into one colour, and
 * redraws all of them from it. A mouse handler or row callback brings m_hsva up to date, writes
 * RGBA through writeColor into the floats behind editedColor, and calls markChanged. The next
 * update reads those floats back, compares them with the colour and HSVA remembered from the pass
 * before, and moves markers or repaints textures where they differ. The lists are then rebuilt
 * with rows bound to m_rgba, m_hsva and m_hexText, so those members must outlive the rows.
 */
#include "game/Gui/TileEditor/ColorPicker.h"

#include <algorithm>
#include <cstdint>

#include <MyGUI.h>

#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

namespace {

// Creates a texture the CPU can write, four bytes per texel, and hands back a raw pointer. Nothing
// frees it by itself: ~ColorPicker destroys the three made here. Because the name is the key, a
// second live picker would take the textures away from the first.
MyGUI::ITexture* makeTexture(const std::string& name, int width, int height)
{
    MyGUI::RenderManager& render = MyGUI::RenderManager::getInstance();
    // A texture of that name left by an earlier picker is replaced.
    if (MyGUI::ITexture* old = render.getTexture(name)) render.destroyTexture(old);
    MyGUI::ITexture* texture = render.createTexture(name);
    texture->createManual(width, height, MyGUI::TextureUsage::Static | MyGUI::TextureUsage::Write,
                          MyGUI::PixelFormat::R8G8B8A8);
    return texture;
}

// Truncates, then keeps the low eight bits, so it wraps instead of saturating: 229.5 gives 229,
// but 300 gives 44. Callers have to pass values already within 0 to 255.
std::uint8_t lowByte(float v) { return std::uint8_t(std::int32_t(v) & 0xFF); }

float clamp01(float v) { return v <= 0.0f ? 0.0f : v >= 1.0f ? 1.0f : v; }

}  // namespace

// ---- Strips and square ---------------------------------------------------------------------------

ColorPicker::GradientTexture::GradientTexture(const std::string& name) : texture(makeTexture(name, 32, 4)) {}

// Samples the stops once per column and repeats the result on each row. With 32 columns, column x
// is sampled at x / 31, so the first and last columns stand for positions 0 and 1. If the lock
// yields no memory, the old picture stays.
void ColorPicker::GradientTexture::fill(const GradientStops& stops)
{
    const int w = texture->getWidth(), h = texture->getHeight();
    auto* pixels = static_cast<std::uint8_t*>(texture->lock(MyGUI::TextureUsage::Write));
    if (pixels == nullptr) return;
    // Colours darkened by 0.9 so that the strip reads as a strip against the window; alpha kept.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color4 c = sampleGradient(stops, float(x) * (1.0f / float(w - 1)));
            std::uint8_t* texel = pixels + (std::size_t(y) * w + x) * 4;
            // The bytes of a texel run blue, green, red, alpha, so swapping the indices would
            // exchange red and blue on screen.
            texel[0] = lowByte(c.b * 0.9f * 255.0f);
            texel[1] = lowByte(c.g * 0.9f * 255.0f);
            texel[2] = lowByte(c.r * 0.9f * 255.0f);
            texel[3] = lowByte(c.a * 255.0f);
        }
    }
    texture->unlock();
}

// Stacks two image boxes: the checkerboard below, and a child of the same size above it showing
// the strip, so a strip colour with alpha below 1 lets the checkerboard through. The texture
// member is built before this body runs, so its name can already be looked up here.
ColorPicker::GradientImage::GradientImage(MyGUI::ImageBox* imageBox, const std::string& textureName)
    : image(imageBox), texture(textureName)
{
    image->setImageTexture("checkerboard.png");
    image->addItem({0, 0, image->getWidth(), image->getHeight()});
    image->setItemSelect(0);
    gradient = image->createWidget<MyGUI::ImageBox>("ImageBox", MyGUI::IntCoord(0, 0, image->getWidth(), image->getHeight()),
                                                    MyGUI::Align::Default, "");
    gradient->setImageTexture(textureName);
    // Shows texels 1 to 30 across and 1 to 2 down, leaving out the outermost texel on each side.
    gradient->setImageCoord({1, 1, texture.width - 2, texture.height - 2});
    gradient->setNeedKeyFocus(false);
    // The child covers the whole strip. Without this it would take the presses and drags that
    // bindMouse attaches to the image box underneath.
    gradient->setNeedMouseFocus(false);
}

ColorPicker::ColorMatrix::ColorMatrix(MyGUI::ImageBox* imageBox) : image(imageBox)
{
    texture = makeTexture("ColorMatrixImage", 32, 32);
    image->setImageTexture("ColorMatrixImage");
    image->setImageCoord({1, 1, 30, 30});
}

// Paints the square from hueColor if redraw is set. Whoever changes hueColor must therefore set
// the flag too, as update does.
void ColorPicker::ColorMatrix::refresh()
{
    if (!redraw) return;
    redraw = false;
    const int w = texture->getWidth(), h = texture->getHeight();
    auto* pixels = static_cast<std::uint8_t*>(texture->lock(MyGUI::TextureUsage::Write));
    if (pixels == nullptr) return;
    for (int y = 0; y < h; ++y) {
        // The top row has value 1, falling by 1 / h per row; the last of 32 rows still has 1 / 32,
        // so it is not quite black.
        const float v = 1.0f - float(y) / float(h);
        for (int x = 0; x < w; ++x) {
            const float s = float(x) / float(w);
            std::uint8_t* texel = pixels + (std::size_t(y) * w + x) * 4;
            // Mixes white with the hue colour by saturation, then scales by value. For a green of
            // 0 at x = 16, y = 8 of 32, s is 0.5 and v is 0.75, giving (0 + 0.5) * 0.75 * 255 =
            // 95.6, stored as 95.
            texel[0] = lowByte(((hueColor.b * s) + (1.0f - s)) * v * 255.0f);
            texel[1] = lowByte(((hueColor.g * s) + (1.0f - s)) * v * 255.0f);
            texel[2] = lowByte(((hueColor.r * s) + (1.0f - s)) * v * 255.0f);
            texel[3] = 255;
        }
    }
    texture->unlock();
}

// ---- Picker --------------------------------------------------------------------------------------

ColorPicker::ColorPicker(MyGUI::Widget* window, EditorCallbacks callbacks) : m_window(window), m_callbacks(callbacks)
{
    const float sixth = 1.0f / 6.0f;
    // Red, yellow, green, cyan, blue and magenta sit a sixth apart, and red closes the circle at
    // 1. Along each piece a single channel changes, so straight blending between stops gives the
    // fully saturated hues.
    m_hueStops = {{0.0f, {1, 0, 0, 1}},          {sixth, {1, 1, 0, 1}},        {2.0f * sixth, {0, 1, 0, 1}},
                  {0.5f, {0, 1, 1, 1}},          {4.0f * sixth, {0, 0, 1, 1}}, {5.0f * sixth, {1, 0, 1, 1}},
                  {1.0f, {1, 0, 0, 1}}};
    auto* hue = window->findWidget("HueImage")->castType<MyGUI::ImageBox>();
    m_hueImage = std::make_unique<GradientImage>(hue, "HueGradientImage");
    bindMouse(hue, &ColorPicker::onHueMouse);
    m_hueImage->stops = &m_hueStops;
    m_hueImage->texture.fill(m_hueStops);
    m_hueMarker = makeMarker(hue, 4, hue->getHeight());

    auto* alpha = window->findWidget("AlphaImage")->castType<MyGUI::ImageBox>();
    m_alphaImage = std::make_unique<GradientImage>(alpha, "AlphaGradientImage");
    bindMouse(alpha, &ColorPicker::onAlphaMouse);
    m_alphaMarker = makeMarker(alpha, 4, alpha->getHeight());
    // Opaque on the left, transparent on the right; onAlphaMouse and the alpha marker mirror their
    // positions to match. White is a placeholder: update replaces the colours but relies on there
    // being exactly these two stops in this order.
    m_alphaStops = {{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
    m_alphaImage->stops = &m_alphaStops;
    m_alphaImage->texture.fill(m_alphaStops);

    auto* matrix = window->findWidget("ColorMatrixImage")->castType<MyGUI::ImageBox>();
    m_matrix = std::make_unique<ColorMatrix>(matrix);
    // Paints the square once with the default hueColor, so the comparison in update starts from
    // what the texture really holds.
    m_matrix->refresh();
    bindMouse(matrix, &ColorPicker::onMatrixMouse);
    m_matrixMarker = makeMarker(matrix, 4, 4);

    m_hsvList = std::make_unique<WidgetLayout>(window->findWidget("HSVList")->castType<MyGUI::ScrollView>(), callbacks);
    m_rgbList = std::make_unique<WidgetLayout>(window->findWidget("RGBList")->castType<MyGUI::ScrollView>(), callbacks);
}

ColorPicker::~ColorPicker()
{
    MyGUI::RenderManager& render = MyGUI::RenderManager::getInstance();
    for (MyGUI::ITexture* texture : {m_hueImage->texture.texture, m_alphaImage->texture.texture, m_matrix->texture})
        if (texture != nullptr) render.destroyTexture(texture);
    // The values bound to the rows are declared after the layouts, so automatic destruction would
    // end them first. Resetting the layouts here lets them go while m_hexText and the floats still
    // exist.
    m_hsvList.reset();
    m_rgbList.reset();
}

// Press and drag share one handler, so a plain click sets the value just as the first step of a
// drag does.
void ColorPicker::bindMouse(MyGUI::Widget* widget, void (ColorPicker::*handler)(MyGUI::Widget*, int, int, MyGUI::MouseButton))
{
    widget->eventMouseDrag += MyGUI::newDelegate(this, handler);
    widget->eventMouseButtonPressed += MyGUI::newDelegate(this, handler);
}

MyGUI::Widget* ColorPicker::makeMarker(MyGUI::Widget* parent, int width, int height)
{
    MyGUI::Widget* marker =
        parent->createWidget<MyGUI::Widget>("WhiteSkin", MyGUI::IntCoord(0, 0, width, height), MyGUI::Align::Default, "");
    marker->setNeedMouseFocus(false);
    return marker;
}

// Asks the editor anew on each call instead of keeping the pointer, so the target may change
// between calls. Without a callback, or when it returns null, edits go to m_fallbackColor and the
// picker still works.
float* ColorPicker::editedColor()
{
    float* color = m_callbacks.getColor != nullptr ? m_callbacks.getColor() : nullptr;
    return color != nullptr ? color : m_fallbackColor;
}

Color4 ColorPicker::currentColor()
{
    const float* c = editedColor();
    return {c[0], c[1], c[2], c[3]};
}

void ColorPicker::writeColor(const Color4& color)
{
    float* c = editedColor();
    c[0] = color.r;
    c[1] = color.g;
    c[2] = color.b;
    c[3] = color.a;
}

void ColorPicker::markChanged() const
{
    if (m_callbacks.markChanged != nullptr) m_callbacks.markChanged();
}

void ColorPicker::markSelectionDirty() const
{
    if (m_callbacks.markSelectionDirty != nullptr) m_callbacks.markSelectionDirty();
}

// ---- Mouse and rows ------------------------------------------------------------------------------

void ColorPicker::onHueMouse(MyGUI::Widget* sender, int left, int, MyGUI::MouseButton)
{
    // The mouse position is absolute, so the strip's own left edge is taken off first: a strip at
    // 100, 200 wide, pressed at 150 gives hue 0.25. The clamp holds the end value when a drag
    // leaves the strip.
    m_hsva.r = clamp01(float(left - sender->getAbsoluteLeft()) / float(sender->getWidth()));
    writeColor(hsvToRgb(m_hsva.r, m_hsva.g, m_hsva.b, m_hsva.a));
    markChanged();
}

void ColorPicker::onAlphaMouse(MyGUI::Widget* sender, int left, int, MyGUI::MouseButton)
{
    m_hsva.a = 1.0f - clamp01(float(left - sender->getAbsoluteLeft()) / float(sender->getWidth()));
    writeColor(hsvToRgb(m_hsva.r, m_hsva.g, m_hsva.b, m_hsva.a));
    markChanged();
}

void ColorPicker::onMatrixMouse(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton)
{
    m_hsva.g = clamp01(float(left - sender->getAbsoluteLeft()) / float(sender->getWidth()));
    // Screen y grows downwards while value grows upwards, hence the reversal: the top edge gives
    // 1, the bottom edge 0.
    m_hsva.b = 1.0f - clamp01(float(top - sender->getAbsoluteTop()) / float(sender->getHeight()));
    writeColor(hsvToRgb(m_hsva.r, m_hsva.g, m_hsva.b, m_hsva.a));
    markChanged();
    markSelectionDirty();
}

// The H, S and V rows write straight into m_hsva, so just the conversion to RGBA is left to do.
// Alpha has no row in that list and keeps its value.
void ColorPicker::onHsvEdited(void* user)
{
    auto* picker = static_cast<ColorPicker*>(user);
    const Hsva& h = picker->m_hsva;
    picker->writeColor(hsvToRgb(h.r, h.g, h.b, h.a));
    picker->markChanged();
}

// The rows have written m_rgba. The colour goes through HSVA and back before it is stored, so
// strips, square and colour agree on the same m_hsva.
void ColorPicker::onRgbEdited(void* user)
{
    auto* picker = static_cast<ColorPicker*>(user);
    const Color4& c = picker->m_rgba;
    picker->m_hsva = rgbToHsv(c.r, c.g, c.b, c.a);
    const Hsva& h = picker->m_hsva;
    picker->writeColor(hsvToRgb(h.r, h.g, h.b, h.a));
    picker->markChanged();
}

// Stores the parsed colour itself and derives m_hsva from it, the reverse of the order used for
// the other rows.
void ColorPicker::onHexEdited(void* user)
{
    auto* picker = static_cast<ColorPicker*>(user);
    const Color4 c = colorOfHexValue(parseHexColor(picker->m_hexText));
    picker->writeColor(c);
    picker->m_hsva = rgbToHsv(c.r, c.g, c.b, c.a);
    picker->markChanged();
}

// ---- Update --------------------------------------------------------------------------------------

void ColorPicker::update()
{
    const Color4 c = currentColor();
    // HSVA follows the colour only when the colour itself changed, so a hue chosen where it shows
    // no effect (saturation or value 0) survives.
    if (c != m_lastColor) m_hsva = rgbToHsv(c.r, c.g, c.b, c.a);

    // Alpha is left out here and handled below, so a change of alpha alone repaints neither the
    // strip nor the square.
    if (m_hsva.r != m_lastHsva.r || m_hsva.g != m_lastHsva.g || m_hsva.b != m_lastHsva.b) {
        MyGUI::ImageBox* hue = m_hueImage->image;
        const float m = float(m_hueMarker->getWidth());
        // Centres the marker on the hue but keeps it inside the strip. With a strip of 200 and a
        // marker of 4, hue 0.5 gives 98, hue 0 gives 0, and hue 1 gives 196 instead of 198.
        const float hueX = std::clamp(m_hsva.r * float(hue->getWidth()) - m / 2.0f, 0.0f, float(hue->getWidth()) - m);
        m_hueMarker->setPosition(int(hueX), 0);

        MyGUI::ImageBox* matrix = m_matrix->image;
        const float mm = float(m_matrixMarker->getWidth());
        const int mx = int(float(int(float(matrix->getWidth()) * m_hsva.g)) - mm / 2.0f);
        const int my = int((1.0f - m_hsva.b) * float(matrix->getHeight()) - mm / 2.0f);
        m_matrixMarker->setPosition(mx, my);

        m_alphaStops[0].color = {c.r, c.g, c.b, 1.0f};
        m_alphaStops[1].color = {c.r, c.g, c.b, 0.0f};
        m_alphaImage->texture.fill(m_alphaStops);

        const Color4 h = hsvToRgb(m_hsva.r, 1.0f, 1.0f, m_hsva.a);
        // The square depends on the pure hue alone, so moving within it costs no repaint. The
        // comparison must come before hueColor is overwritten, or no change would be seen.
        if (h.r != m_matrix->hueColor.r || h.g != m_matrix->hueColor.g || h.b != m_matrix->hueColor.b) m_matrix->redraw = true;
        m_matrix->hueColor = h;
        m_matrix->refresh();
        markSelectionDirty();
    }
    if (m_hsva.a != m_lastHsva.a) {
        MyGUI::ImageBox* alpha = m_alphaImage->image;
        const float m = float(m_alphaMarker->getWidth());
        // Mirrored, as the strip is opaque on the left: on 200 pixels with a marker of 4, alpha
        // 0.25 gives 150 - 2 = 148.
        const float ax = std::clamp((1.0f - m_hsva.a) * float(alpha->getWidth()) - m / 2.0f, 0.0f, float(alpha->getWidth()) - m);
        m_alphaMarker->setPosition(int(ax), 0);
    }

    static const char* const kRgb[4] = {"R", "G", "B", "A"};
    m_rgbList->begin();
    // Filled before the rows are added, since they receive pointers into m_rgba, which onRgbEdited
    // later reads.
    m_rgba = hsvToRgb(m_hsva.r, m_hsva.g, m_hsva.b, m_hsva.a);
    float* rgba[4] = {&m_rgba.r, &m_rgba.g, &m_rgba.b, &m_rgba.a};
    for (int i = 0; i < 4; ++i) m_rgbList->addNumber(kRgb[i], rgba[i], 1, true, 0.0f, 1.0f, this, &onRgbEdited, false, 1.0f);
    m_rgbList->end();

    // Made from the edited colour on each pass, so text typed in another spelling returns in the
    // standard form. Channels truncate: (1, 0.5, 0, 1) becomes ff7f00ff.
    m_hexText = formatHexColor(hexValueOf(c));

    static const char* const kHsv[3] = {"H", "S", "V"};
    static const char* const kHex = "Hex";
    m_hsvList->begin();
    float* hsv[3] = {&m_hsva.r, &m_hsva.g, &m_hsva.b};
    for (int i = 0; i < 3; ++i) m_hsvList->addNumber(kHsv[i], hsv[i], 1, true, 0.0f, 1.0f, this, &onHsvEdited, false, 1.0f);
    m_hsvList->addTextEdit(kHex, &m_hexText, &onHexEdited, this, false, 1.0f);
    m_hsvList->end();

    // Remembered last, after the comparisons above. Whatever a handler changes from here on shows
    // up as a difference in the next pass.
    m_lastHsva = m_hsva;
    m_lastColor = c;
}

}  // namespace tilebuilder
