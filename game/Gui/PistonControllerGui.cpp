/*
 * Edits a piston's range and speed level through two scroll bars. refresh copies the controller's
 * values into the bars and marks the GUI as open; a move by the player goes through
 * notifySliderMoved to onSliderMoved, which requests both values. close undoes the open mark and
 * releases the player's use before the base class closes the window.
 */
#include "game/Gui/PistonControllerGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Interactables/PistonController.h"

PistonControllerGui::PistonControllerGui(SettingsWindowServices services)
    : ControllerGuiBase(ControllerType_Piston), m_services(std::move(services))
{
}

PistonControllerGui::~PistonControllerGui() = default;

void PistonControllerGui::initialize(const GuiFrame& frame)
{
    m_root = createSettingsWindow(frame, kLayout, {"Background", "SLIDER_Length", "SLIDER_Speed", "Button"});
    m_pLength = m_pSpeed = nullptr;
    if (m_root == nullptr) return;
    m_pLength = m_root->findWidget("SLIDER_Length")->castType<MyGUI::ScrollBar>();
    m_pSpeed = m_root->findWidget("SLIDER_Speed")->castType<MyGUI::ScrollBar>();
    // Both bars share one handler, since a request carries both values anyway. The track size is
    // scaled by the frame and truncated: 25 at a scale of 1.5 becomes 37.
    for (MyGUI::ScrollBar* bar : {m_pLength, m_pSpeed}) {
        bar->eventScrollChangePosition += MyGUI::newDelegate(this, &PistonControllerGui::notifySliderMoved);
        bar->setTrackSize(static_cast<int>(float(bar->getTrackSize()) * frame.scale.x));
    }
    m_root->findWidget("Button")->eventMouseButtonClick += MyGUI::newDelegate(this, &PistonControllerGui::notifyClose);
}

void PistonControllerGui::reload(const GuiFrame& frame)
{
    const bool visible = isVisible();
    // The window is rebuilt from its layout, so initialize scales fresh track sizes and the factor
    // does not build up over reloads.
    destroyWindow();
    initialize(frame);
    if (visible && m_controller) refresh();
}

void PistonControllerGui::refresh()
{
    const auto* piston = dynamic_cast<const PistonController*>(m_controller.get());
    if (piston == nullptr || m_root == nullptr) return;
    // Setting the sliders is no move: opening sends nothing.
    m_pLength->setScrollRange(piston->getLengthStepCount());
    // Ranges are set before positions because MyGUI keeps a position below its range: a range of 5
    // allows 0 to 4.
    m_pSpeed->setScrollRange(piston->getSpeedLevels().size());
    m_pLength->setScrollPosition(piston->getRange());
    m_pSpeed->setScrollPosition(piston->getSpeedLevel());
    m_root->setVisible(true);
    m_services.setPlayerGuiOpen(true);
    m_services.setPointerVisible(true);
}

void PistonControllerGui::onSliderMoved()
{
    auto* piston = dynamic_cast<PistonController*>(m_controller.get());
    // Checking one slider is enough, as initialize sets and clears both together.
    if (piston == nullptr || m_pLength == nullptr) return;
    piston->requestSettings(static_cast<std::uint8_t>(m_pLength->getScrollPosition()),
                            static_cast<std::uint8_t>(m_pSpeed->getScrollPosition()));
}

bool PistonControllerGui::close()
{
    m_services.setPlayerGuiOpen(false);
    m_services.releasePlayerUse();
    return ControllerGuiBase::close();
}

bool PistonControllerGui::onKeyEvent(const KeyEvent& event)
{
    if (event.state != 0 || m_services.keyAction(event.key, event.modifiers) != EAction::Use) return false;
    close();
    return true;
}

void PistonControllerGui::notifySliderMoved(MyGUI::ScrollBar*, std::size_t) { onSliderMoved(); }

void PistonControllerGui::notifyClose(MyGUI::Widget*) { close(); }
