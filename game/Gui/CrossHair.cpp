/*
 * Animates and places the four arms of the crosshair. load finds the arms and the panel's centre,
 * and update then moves spread and opacity towards their targets, touching the widgets only while
 * a value still differs. The arm pointers are either all set or all null, which the layout step
 * relies on. Changing gap or spread directly shows only after layoutArms runs.
 */
#include "game/Gui/CrossHair.h"

#include <cmath>

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"

float approach(float value, float target, float step)
{
    // The last step lands on the target itself, not a rounding error short of it.
    if (std::abs(target - value) <= step * (1.0f + 1e-5f)) return target;
    if (value < target) return value + std::min(step, target - value);
    if (value > target) return value - std::min(step, value - target);
    return value;
}

CrossHairArmPositions layoutCrossHairArms(int cx, int cy, int g, float s, CrossHairArmSize left, CrossHairArmSize right,
                                          CrossHairArmSize top, CrossHairArmSize bottom)
{
    CrossHairArmPositions p;
    // The left arm's position at spread 0; the spread takes away a share of it until the arm
    // touches the edge. With centre 100, width 20 and gap 5 this is 75: spread 0.5 gives 75 - 37 =
    // 38, spread 1 gives 0.
    const int a = cx - left.width - g;
    p.left = {static_cast<int>(static_cast<float>(a) - std::floor(s * static_cast<float>(a))), cy - left.height / 2};
    const int b = cy - top.height - g;
    p.top = {cx - top.width / 2, static_cast<int>(static_cast<float>(b) - std::floor(s * static_cast<float>(b)))};
    // The distance the right arm can travel from its place at the gap to the panel's edge. With
    // the same numbers, spread 0.5 gives 105 + 37 = 142. Both inner edges are then 42 from the
    // centre, because the same floored offset is used on both sides.
    const int c = cx - right.width - g;
    p.right = {static_cast<int>(static_cast<float>(cx + g) + std::floor(s * static_cast<float>(c))), cy - right.height / 2};
    const int d = cy - bottom.height - g;
    p.bottom = {cx - bottom.width / 2, static_cast<int>(static_cast<float>(cy + g) + std::floor(s * static_cast<float>(d)))};
    return p;
}

void CrossHair::load(MyGUI::Widget* panel)
{
    if (panel == nullptr) return;
    MyGUI::LayoutManager::getInstance().loadLayout("CrossHair.layout", "", panel);
    m_pPanel = panel;
    // The centre is taken once, so a panel resized later needs another load.
    m_iCentreX = panel->getWidth() / 2;
    m_iCentreY = panel->getHeight() / 2;
    m_pLeft = panel->findWidget("Left");
    m_pRight = panel->findWidget("Right");
    m_pTop = panel->findWidget("Top");
    m_pBottom = panel->findWidget("Bottom");
    if (m_pLeft == nullptr || m_pRight == nullptr || m_pTop == nullptr || m_pBottom == nullptr) {
        // Without all four arms the crosshair stays unplaced and unfaded rather than half drawn.
        LOG_ERROR("CrossHair.layout lacks one of the arms Left, Right, Top and Bottom");
        m_pLeft = m_pRight = m_pTop = m_pBottom = nullptr;
    }
    applyOpacity();
    layoutArms();
    panel->setVisible(false);
}

void CrossHair::update(float dt)
{
    // The exact comparison does end, because approach returns the target itself on its last step.
    // At the default speed of 6 a spread from 0 to 1 takes a sixth of a second.
    if (spread != targetSpread) {
        spread = approach(spread, targetSpread, spreadSpeed * dt);
        layoutArms();
    }
    if (opacity != targetOpacity) {
        opacity = approach(opacity, targetOpacity, opacitySpeed * dt);
        applyOpacity();
    }
}

void CrossHair::applyOpacity()
{
    for (MyGUI::Widget* arm : {m_pLeft, m_pRight, m_pTop, m_pBottom})
        if (arm != nullptr) arm->setAlpha(opacity);
}

void CrossHair::layoutArms()
{
    // Testing one arm is enough, since load clears all four if one is missing.
    if (m_pLeft == nullptr) return;
    auto size = [](MyGUI::Widget* w) { return CrossHairArmSize{w->getWidth(), w->getHeight()}; };
    const CrossHairArmPositions p =
        layoutCrossHairArms(m_iCentreX, m_iCentreY, gap, spread, size(m_pLeft), size(m_pRight), size(m_pTop), size(m_pBottom));
    m_pLeft->setPosition(p.left.left, p.left.top);
    m_pRight->setPosition(p.right.left, p.right.top);
    m_pTop->setPosition(p.top.left, p.top.top);
    m_pBottom->setPosition(p.bottom.left, p.bottom.top);
}
