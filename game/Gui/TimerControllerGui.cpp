/*
 * Shows a timer's delay on two inverted sliders and sends it back when the window closes. refresh
 * copies the controller's seconds and ticks onto the sliders, a drag runs through
 * notifySliderMoved to updateLabels, and close sends what the sliders hold at that moment. The
 * class keeps no other copy of the edited delay, so a rebuild has to read the sliders first.
 */
#include "game/Gui/TimerControllerGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Interactables/TimerController.h"

// A tick is 25 ms, so 7 s and 3 ticks give "07.", "075" and 283. The total is taken before the
// carry: 59 s and 40 ticks read "60." and "000" with 2400 ticks, while a total taken afterwards
// would count that last second twice.
TimerControllerGui::Labels TimerControllerGui::labelsFor(std::uint32_t s, std::uint32_t t)
{
    std::uint32_t m = t * 25;
    const std::uint32_t n = s * 40 + t;
    if (m == 1000) {
        s += 1;
        m = 0;
    }
    Labels labels;
    labels.seconds = (s < 10 ? "0" : "") + std::to_string(s) + ".";
    labels.milliseconds = std::string(m < 10 ? "00" : m < 100 ? "0" : "") + std::to_string(m) + "#{CONTROLLER_TIMER_SUFFIX_SECONDS}";
    labels.ticks = std::to_string(n) + " #{CONTROLLER_TIMER_SUFFIX_TICKS}";
    return labels;
}

TimerControllerGui::TimerControllerGui(SettingsWindowServices services)
    : ControllerGuiBase(ControllerType_Timer), m_services(std::move(services))
{
}

TimerControllerGui::~TimerControllerGui() = default;

void TimerControllerGui::initialize(const GuiFrame& frame)
{
    m_root = createSettingsWindow(frame, kLayout,
                                  {"Background", "Seconds", "Ticks", "SecondsDisplay", "MillisecondsDisplay", "TickDisplay", "Button"});
    // Cleared before the early return, so that after a failed build the getters give 0 and the
    // setters do nothing instead of reaching destroyed widgets.
    m_pSeconds = m_pTicks = nullptr;
    m_pSecondsDisplay = m_pMillisecondsDisplay = m_pTickDisplay = nullptr;
    if (m_root == nullptr) return;
    m_pSeconds = m_root->findWidget("Seconds")->castType<MyGUI::ScrollBar>();
    m_pTicks = m_root->findWidget("Ticks")->castType<MyGUI::ScrollBar>();
    for (MyGUI::ScrollBar* bar : {m_pSeconds, m_pTicks}) {
        bar->eventScrollChangePosition += MyGUI::newDelegate(this, &TimerControllerGui::notifySliderMoved);
        bar->setTrackSize(static_cast<int>(float(bar->getTrackSize()) * frame.scale.x));
    }
    m_pSeconds->setScrollRange(kSecondsRange);
    m_pTicks->setScrollRange(kTicksRange);
    m_pSecondsDisplay = m_root->findWidget("SecondsDisplay")->castType<MyGUI::TextBox>();
    m_pMillisecondsDisplay = m_root->findWidget("MillisecondsDisplay")->castType<MyGUI::TextBox>();
    m_pTickDisplay = m_root->findWidget("TickDisplay")->castType<MyGUI::TextBox>();
    m_root->findWidget("Button")->eventMouseButtonClick += MyGUI::newDelegate(this, &TimerControllerGui::notifyClose);
}

void TimerControllerGui::reload(const GuiFrame& frame)
{
    // Read while the old widgets still exist. The values go back through setSliderValues, because
    // refresh would load the controller's delay over the player's edit.
    const bool visible = isVisible();
    const std::uint32_t seconds = secondsValue();
    const std::uint32_t ticks = ticksValue();
    destroyWindow();
    initialize(frame);
    // The rebuilt sliders keep what the player had set, so closing commits it and not the
    // layout's start.
    if (visible && m_controller) {
        setSliderValues(seconds, ticks);
        updateLabels();
        m_root->setVisible(true);
    }
}

std::uint32_t TimerControllerGui::secondsValue() const
{
    // Position 0 gives 59 and position 59 gives 0. The clamp keeps the unsigned subtraction from
    // wrapping.
    return m_pSeconds != nullptr ? std::uint32_t(kSecondsRange - 1 - std::min(m_pSeconds->getScrollPosition(), kSecondsRange - 1)) : 0;
}

std::uint32_t TimerControllerGui::ticksValue() const
{
    return m_pTicks != nullptr ? std::uint32_t(kTicksRange - 1 - std::min(m_pTicks->getScrollPosition(), kTicksRange - 1)) : 0;
}

void TimerControllerGui::setSliderValues(std::uint32_t seconds, std::uint32_t ticks)
{
    // Inverse of the getters: 5 s goes to position 54, and 75 s is clamped to 59 and so to
    // position 0.
    if (m_pSeconds != nullptr) m_pSeconds->setScrollPosition(kSecondsRange - 1 - std::min<std::size_t>(seconds, kSecondsRange - 1));
    if (m_pTicks != nullptr) m_pTicks->setScrollPosition(kTicksRange - 1 - std::min<std::size_t>(ticks, kTicksRange - 1));
}

void TimerControllerGui::updateLabels()
{
    const Labels labels = labelsFor(secondsValue(), ticksValue());
    // The seconds caption holds no language tag; the other two need their suffix tags replaced.
    if (m_pSecondsDisplay != nullptr) m_pSecondsDisplay->setCaption(labels.seconds);
    if (m_pMillisecondsDisplay != nullptr) m_pMillisecondsDisplay->setCaptionWithReplacing(labels.milliseconds);
    if (m_pTickDisplay != nullptr) m_pTickDisplay->setCaptionWithReplacing(labels.ticks);
}

void TimerControllerGui::refresh()
{
    const auto* timer = dynamic_cast<const TimerController*>(m_controller.get());
    if (timer == nullptr || m_root == nullptr) return;
    setSliderValues(timer->getSeconds(), timer->getTicks());
    updateLabels();
    m_root->setVisible(true);
    m_services.setPlayerGuiOpen(true);
    m_services.setPointerVisible(true);
}

bool TimerControllerGui::close()
{
    // Sent first, while the sliders can still be read. Their values end at 59 and 40, so both fit
    // in eight bits. Without a timer only the request is skipped.
    if (auto* timer = dynamic_cast<TimerController*>(m_controller.get()))
        timer->requestDelay(static_cast<std::uint8_t>(secondsValue()), static_cast<std::uint8_t>(ticksValue()));
    m_services.setPlayerGuiOpen(false);
    m_services.releasePlayerUse();
    return ControllerGuiBase::close();
}

bool TimerControllerGui::onKeyEvent(const KeyEvent& event)
{
    if (event.state != 0 || m_services.keyAction(event.key, event.modifiers) != EAction::Use) return false;
    close();
    return true;
}

void TimerControllerGui::notifySliderMoved(MyGUI::ScrollBar*, std::size_t) { updateLabels(); }

void TimerControllerGui::notifyClose(MyGUI::Widget*) { close(); }
