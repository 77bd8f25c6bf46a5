/*
 * Computes where a name tag goes on the screen and drives the text box that shows it. place works
 * on its arguments alone and yields a Placement, which show applies to the widget. Once created,
 * the box is reached through widget(), which gives null when the GUI that made it is no longer the
 * running one.
 */
#include "game/ObjectModel/CharacterNameTag.h"

#include <algorithm>
#include <cmath>

#include <MyGUI.h>
#include <glm/glm.hpp>

std::string CharacterNameTag::caption(const std::string& playerName)
{
    std::string out = " ";
    out.reserve(playerName.size() + 2);
    for (char c : playerName) {
        out += c;
        if (c == '#') out += '#';
    }
    out += ' ';
    return out;
}

int CharacterNameTag::fontHeightAt(float distance)
{
    // At 16 units the scale is 0.5 + 1/4 = 0.75, and 22.5 rounds to 23. The inner max keeps a
    // distance of 0 from dividing by zero.
    const float scale = std::min(1.0f, 0.5f + 1.0f / std::max(1.0f, distance * 0.25f));
    return int(std::round(float(kMaxFontHeight) * scale));
}

// At 55 units the result is 0.5. The clamp matters because place limits the distance to the
// character, while the anchor may be slightly farther.
float CharacterNameTag::alphaAt(float distance) { return 1.0f - std::clamp(distance - 50.0f, 0.0f, 10.0f) * 0.1f; }

CharacterNameTag::Placement CharacterNameTag::place(const Camera& camera, const glm::vec3& position, const glm::vec3& anchor,
                                                    const SightTest& sight)
{
    Placement placement;
    const glm::mat4 cameraWorld = glm::inverse(camera.view);
    const glm::vec3 eye(cameraWorld[3]);
    const glm::vec3 forward = -glm::vec3(cameraWorld[2]);
    // Far away the tag is hidden outright, so that one seen last before a teleport does not stay.
    if (glm::length(position - eye) > kMaxDistance) return placement;
    const glm::vec3 toAnchor = anchor - eye;
    // The negated comparison also rejects NaN.
    if (!(glm::dot(toAnchor, forward) > 0.0f)) return placement;
    if (sight && !sight(eye, toAnchor)) return placement;
    const float distance = glm::length(toAnchor);
    const glm::vec4 clip = camera.projection * camera.view * glm::vec4(anchor, 1.0f);
    if (!(clip.w != 0.0f)) return placement;
    placement.shown = true;
    placement.fontHeight = fontHeightAt(distance);
    placement.alpha = alphaAt(distance);
    // Maps -1..1 to pixels with y pointing down: 0.5 across a width of 1920 gives 1440.
    placement.x = (clip.x / clip.w + 1.0f) * 0.5f * camera.viewWidth;
    placement.y = (1.0f - clip.y / clip.w) * 0.5f * camera.viewHeight - float(placement.fontHeight);
    return placement;
}

CharacterNameTag::~CharacterNameTag() { destroy(); }

MyGUI::TextBox* CharacterNameTag::widget() const
{
    return m_widget != nullptr && MyGUI::Gui::getInstancePtr() == m_gui ? m_widget : nullptr;
}

void CharacterNameTag::create(MyGUI::Gui* gui, Overlay overlay)
{
    // Has to run before m_overlay is replaced: the old widget is unregistered through the overlay
    // it was added to.
    destroy();
    m_overlay = std::move(overlay);
    ++m_builds;
    if (gui == nullptr) return;
    m_gui = gui;
    m_widget = gui->createWidget<MyGUI::TextBox>("VDTextBox_NoBackground", MyGUI::IntCoord(0, 0, 150, 15), MyGUI::Align::Default,
                                                 "Wallpaper", "");
    m_widget->setFontName("PlayerName");
    m_widget->setTextColour(MyGUI::Colour::White);
    m_widget->setTextShadow(true);
    m_widget->setVisible(true);
    if (m_overlay.add) m_overlay.add(m_widget);
}

void CharacterNameTag::destroy()
{
    // Fetched before the members are cleared, since widget() depends on both.
    MyGUI::TextBox* tag = widget();
    m_widget = nullptr;
    m_gui = nullptr;
    if (tag == nullptr) return;
    if (m_overlay.remove) m_overlay.remove(tag);
    tag->setVisible(false);
    MyGUI::WidgetManager::getInstance().destroyWidget(tag);
}

void CharacterNameTag::hide()
{
    if (MyGUI::TextBox* tag = widget()) tag->setVisible(false);
}

void CharacterNameTag::show(const Placement& placement, const std::string& playerName)
{
    MyGUI::TextBox* const tag = widget();
    if (tag == nullptr) return;
    if (!placement.shown) {
        hide();
        return;
    }
    tag->setCaption(MyGUI::UString(caption(playerName)));
    tag->setFontHeight(placement.fontHeight);
    tag->setAlpha(placement.alpha);
    // Text size depends on caption and font height, so it is read after both are set. A 100 by 20
    // text at (640, 240) gets its corner at (590, 230).
    const MyGUI::IntSize size = tag->getTextSize();
    tag->setSize(size);
    tag->setPosition(int(placement.x - float(size.width) * 0.5f), int(placement.y - float(size.height) * 0.5f));
    tag->setVisible(true);
}
