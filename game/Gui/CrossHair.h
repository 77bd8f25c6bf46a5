#pragma once
// The in-game crosshair: four arms around the centre of a HUD panel. They move apart with the
// spread (0 at the gap, 1 at the panel's edges) and fade with the opacity; both follow targets at
// fixed rates, so a tool's dispersion and alpha animate.
#include <cstdint>

namespace MyGUI {
class Widget;
}

struct CrossHairArmPositions {
    struct Point {
        int left = 0;
        int top = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    Point left, right, top, bottom;
};

// Arm positions for a panel centre, gap, spread and the arms' own sizes (width, height of the
// left/right arms and of the top/bottom arms alike, as each arm's own size).
struct CrossHairArmSize {
    int width = 0;
    int height = 0;
};
CrossHairArmPositions layoutCrossHairArms(int centreX, int centreY, int gap, float spread, CrossHairArmSize left,
                                          CrossHairArmSize right, CrossHairArmSize top, CrossHairArmSize bottom);

class CrossHair {
public:
    // Loads "CrossHair.layout" into the panel, places the arms and leaves the panel hidden.
    void load(MyGUI::Widget* panel);
    void update(float dt);
    void layoutArms();

    std::int32_t gap = 0;
    float spreadSpeed = 6.0f;
    float opacitySpeed = 20.0f;
    float targetSpread = 0.0f;
    float spread = 0.0f;
    float targetOpacity = 1.0f;
    float opacity = 1.0f;

private:
    void applyOpacity();

    MyGUI::Widget* m_pPanel = nullptr;
    int m_iCentreX = 0;
    int m_iCentreY = 0;
    MyGUI::Widget* m_pLeft = nullptr;
    MyGUI::Widget* m_pRight = nullptr;
    MyGUI::Widget* m_pTop = nullptr;
    MyGUI::Widget* m_pBottom = nullptr;
};

// Moves value towards target by at most step, never past it.
float approach(float value, float target, float step);
