#pragma once
// The floating name over another player's character: a GUI text box in the "Wallpaper" layer,
// placed every frame where the character's hips project on the screen, shrinking and fading with
// distance, hidden behind the camera, behind walls and beyond 60 units.
#include <cstdint>
#include <functional>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace MyGUI {
class Gui;
class TextBox;
class Widget;
}  // namespace MyGUI

class CharacterNameTag {
public:
    // Beyond this distance from the camera a tag is not shown.
    static constexpr float kMaxDistance = 60.0f;
    static constexpr int kMaxFontHeight = 30;

    struct Camera {
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
        float viewWidth = 0.0f;
        float viewHeight = 0.0f;
    };

    struct Placement {
        bool shown = false;
        // Screen pixels: the tag's centre x and its baseline y (font height above the anchor).
        float x = 0.0f;
        float y = 0.0f;
        int fontHeight = kMaxFontHeight;
        float alpha = 1.0f;
    };

    // Whether the ray from the camera to the anchor reaches it: true when it hits nothing or
    // only the character itself.
    using SightTest = std::function<bool(const glm::vec3& eye, const glm::vec3& toAnchor)>;
    // Where the world-overlay set registers and drops the widget; the GUI hides the set while
    // the HUD is hidden. Either may be empty.
    struct Overlay {
        std::function<void(MyGUI::Widget*)> add;
        std::function<void(MyGUI::Widget*)> remove;
    };

    // What a player's name shows as: framed by one space on each side, with every '#' doubled
    // so that the GUI shows colour codes and language tags in a name as the text they are.
    static std::string caption(const std::string& playerName);
    // 30 pixels up to 8 units away, shrinking towards 15 far away; rounded half away from zero.
    static int fontHeightAt(float distance);
    // 1 up to 50 units, fading to 0 at 60.
    static float alphaAt(float distance);
    // The tag of a character at `position` anchored at `anchor` (both world): hidden when the
    // character is farther than 60 from the camera, the anchor lies behind it or the sight test
    // fails.
    static Placement place(const Camera& camera, const glm::vec3& position, const glm::vec3& anchor, const SightTest& sight);

    CharacterNameTag() = default;
    ~CharacterNameTag();
    CharacterNameTag(const CharacterNameTag&) = delete;
    CharacterNameTag& operator=(const CharacterNameTag&) = delete;

    // Makes the widget (skin "VDTextBox_NoBackground", font "PlayerName", white with a shadow)
    // and registers it; a widget made before is destroyed first. Without a GUI there is no
    // widget and every call below does nothing.
    void create(MyGUI::Gui* gui, Overlay overlay);
    void destroy();
    void hide();
    void show(const Placement& placement, const std::string& playerName);

    MyGUI::TextBox* getWidget() const { return widget(); }
    std::uint32_t getBuilds() const { return m_builds; }

private:
    // The widget, while the GUI that made it still runs: a GUI that was shut down took its
    // widgets with it.
    MyGUI::TextBox* widget() const;

    MyGUI::Gui* m_gui = nullptr;
    MyGUI::TextBox* m_widget = nullptr;
    Overlay m_overlay;
    std::uint32_t m_builds = 0;
};
