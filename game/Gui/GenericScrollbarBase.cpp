/*
 * Ties one slider to one value of a controller part. refresh reads the value as a fraction, turns
 * it into a slider position and opens the window; drags, keys and closing go the other way, from
 * position to fraction to applyFraction in the derived class. The two static conversions have to
 * stay inverses of each other, or reopening a window would show a different step from the one
 * chosen. Writes are skipped while no controller is held.
 */
#include "game/Gui/GenericScrollbarBase.h"

#include <MyGUI.h>

#include <cmath>

namespace {
constexpr std::uint32_t kKeyLeft = 0x25;
constexpr std::uint32_t kKeyRight = 0x27;
}  // namespace

GenericScrollbarBase::GenericScrollbarBase(ControllerType kind, SettingsWindowServices services)
    : ControllerGuiBase(kind), m_services(std::move(services))
{
}

GenericScrollbarBase::GenericScrollbarBase(ControllerType first, ControllerType second, SettingsWindowServices services)
    : ControllerGuiBase(first, second), m_services(std::move(services))
{
}

GenericScrollbarBase::~GenericScrollbarBase() = default;

std::size_t GenericScrollbarBase::positionForFraction(float fraction, std::uint32_t steps, bool inverted)
{
    // With fewer than two steps there is just position 0, and for 0 steps the unsigned steps - 1
    // would wrap.
    if (steps < 2) return 0;
    const float f = inverted ? 1.0f - fraction : fraction;
    // Rounding picks the nearest step: with 11 steps a fraction of 0.3 is position 3, or 7 when
    // inverted.
    const float position = std::round(std::clamp(f, 0.0f, 1.0f) * float(steps - 1));
    return static_cast<std::size_t>(position);
}

float GenericScrollbarBase::fractionForPosition(std::size_t position, std::uint32_t steps, bool inverted)
{
    // A single step has no range to divide: it stands for the fraction 0.
    const float f = steps < 2 ? 0.0f : float(std::min<std::size_t>(position, steps - 1)) / float(steps - 1);
    // Position 7 of 11 inverted gives back 0.3. A position past the end counts as the last, and a
    // single inverted step stands for 1.
    return inverted ? 1.0f - f : f;
}

void GenericScrollbarBase::initialize(const GuiFrame& frame)
{
    m_root = createSettingsWindow(frame, getLayoutName(), {"Background", "Handle", "Title", "Button"});
    // Cleared before the null test, so that after a failed rebuild no pointer refers to the
    // destroyed window.
    m_pTitle = nullptr;
    m_pSlider = nullptr;
    m_pButton = nullptr;
    if (m_root == nullptr) return;
    m_pSlider = m_root->findWidget("Handle")->castType<MyGUI::ScrollBar>();
    m_pSlider->eventScrollChangePosition += MyGUI::newDelegate(this, &GenericScrollbarBase::notifyScroll);
    m_pSlider->setTrackSize(static_cast<int>(float(m_pSlider->getTrackSize()) * frame.scale.x));
    m_pTitle = m_root->findWidget("Title")->castType<MyGUI::TextBox>();
    m_pButton = m_root->findWidget("Button")->castType<MyGUI::Button>();
    m_pButton->eventMouseButtonClick += MyGUI::newDelegate(this, &GenericScrollbarBase::notifyClose);
}

void GenericScrollbarBase::reload(const GuiFrame& frame)
{
    // Has to be read before the window is destroyed; refresh then shows the rebuilt one again with
    // the part's current value.
    const bool visible = isVisible();
    destroyWindow();
    initialize(frame);
    if (visible && m_controller) refresh();
}

std::size_t GenericScrollbarBase::sliderPosition() const
{
    // The bar's own position wins while there is one; the stored copy serves only when no slider
    // exists.
    return m_pSlider != nullptr ? m_pSlider->getScrollPosition() : m_position;
}

void GenericScrollbarBase::setSliderPosition(std::size_t position)
{
    m_position = position;
    if (m_pSlider != nullptr) m_pSlider->setScrollPosition(position);
}

void GenericScrollbarBase::refresh()
{
    const std::uint32_t steps = getStepCount();
    // The range goes first, because the bar does not accept a position outside its current range.
    if (m_pSlider != nullptr) m_pSlider->setScrollRange(steps);
    setSliderPosition(positionForFraction(getValueFraction(), steps, isInverted()));
    if (m_root != nullptr) m_root->setVisible(true);
    m_services.setPlayerGuiOpen(true);
    m_services.setPointerVisible(true);
}

void GenericScrollbarBase::applySliderPosition()
{
    if (!m_controller) return;
    applyFraction(fractionForPosition(sliderPosition(), getStepCount(), isInverted()));
}

void GenericScrollbarBase::decrease()
{
    const std::size_t position = sliderPosition();
    // The position is unsigned, so stepping below 0 would wrap.
    if (position == 0) return;
    setSliderPosition(position - 1);
    // Moving the bar from code raises no MyGUI scroll event, so the value has to be applied
    // explicitly.
    applySliderPosition();
}

void GenericScrollbarBase::increase()
{
    const std::size_t position = sliderPosition();
    const std::uint32_t steps = getStepCount();
    // Also stops at the last position: with 5 steps, position 4 stays.
    if (steps == 0 || position + 1 >= steps) return;
    setSliderPosition(position + 1);
    applySliderPosition();
}

bool GenericScrollbarBase::close()
{
    // The position shown on closing is the one the part keeps.
    if (appliesSliderMoves()) applySliderPosition();
    m_services.setPlayerGuiOpen(false);
    m_services.releasePlayerUse();
    return ControllerGuiBase::close();
}

bool GenericScrollbarBase::onKeyEvent(const KeyEvent& event)
{
    if (event.state != 0) return false;
    const EAction action = m_services.keyAction(event.key, event.modifiers);
    if (action == EAction::Use) {
        close();
        return true;
    }
    // Down means towards position 0. In an inverted window that raises the value, so there Forward
    // steps up.
    const bool down = stepsWithMovementKeys() ? action == EAction::Forward || action == EAction::LiftUp
                                              : action == EAction::StrafeLeft || event.key == kKeyLeft;
    const bool up = stepsWithMovementKeys() ? action == EAction::Backward || action == EAction::LiftDown
                                            : action == EAction::StrafeRight || event.key == kKeyRight;
    if (down) decrease();
    if (up) increase();
    // A matching key counts as handled even at the end of the range, where nothing moves.
    return down || up;
}

void GenericScrollbarBase::notifyScroll(MyGUI::ScrollBar*, std::size_t position)
{
    // Stored before the virtual call, so an override that reads m_position through the base
    // already finds the new place.
    m_position = position;
    onScrollChanged(position);
}

void GenericScrollbarBase::notifyClose(MyGUI::Widget*) { close(); }
