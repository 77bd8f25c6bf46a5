// MyPlayer's input: the six input handlers, the on-foot and seated actions, the held-button
// protocol and the inventory toggle. Main thread, while the input is pumped.
#include "game/Player/MyPlayer.h"

#include <algorithm>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "game/Input/KeyBindings.h"
#include "game/Settings/DisplayOptions.h"

namespace {

// Compared with the raw key code in onKeyPress, so key bindings have no say in which key reloads.
constexpr std::uint32_t kPlayerReloadKey = 0x52;  // R

EAction playerKeyAction(const KeyEvent* event)
{
    // Without a bindings object every key maps to None, which no case of onActionPressed or
    // onActionReleased names, so it ends in the Viewer's handler. Mouse buttons fall back the same
    // way.
    return g_vorlixKeyBindings ? g_vorlixKeyBindings->getKeyAction(event->key, event->modifiers) : EAction::None;
}

EAction playerButtonAction(const MouseButtonEvent* event)
{
    return g_vorlixKeyBindings ? g_vorlixKeyBindings->getMouseButtonAction(event->button, event->modifiers)
                               : EAction::None;
}

std::int32_t playerSeatedId(ESeatedAction action) { return static_cast<std::int32_t>(action); }

void playPlayerGuiSound(const char* name)
{
    // The hook may give back null; the sound is then skipped and the caller carries on.
    if (std::shared_ptr<AudioEventInterface> sound = controllerCreateAudioEventHook(name)) sound->start();
}

}  // namespace

// ---- Input events ---------------------------------------------------------------------------------

bool MyPlayer::onKeyPress(const KeyEvent* event)
{
    // Reloading does not use up the press: the same key still goes to the seat and then to the
    // on-foot bindings, so an action bound to it fires as well.
    if (event->key == kPlayerReloadKey) m_tools->onReload();
    if (const std::shared_ptr<ControllerBase> seat = getSeat()) {
        const ESeatedAction seated = g_vorlixKeyBindings
                                         ? g_vorlixKeyBindings->getSeatedKeyAction(event->key, event->modifiers)
                                         : ESeatedAction::None;
        // The seat is asked even when the key has no seated binding. If it refuses, the same key
        // is looked up again in the on-foot table, which is how zoom, camera and inventory keys
        // can still work while seated.
        if (seat->onAction(playerSeatedId(seated))) return true;
    }
    return onActionPressed(playerKeyAction(event));
}

bool MyPlayer::onKeyRelease(const KeyEvent* event)
{
    if (const std::shared_ptr<ControllerBase> seat = getSeat()) {
        const ESeatedAction seated = g_vorlixKeyBindings
                                         ? g_vorlixKeyBindings->getSeatedKeyAction(event->key, event->modifiers)
                                         : ESeatedAction::None;
        // Who gets the release depends on the seat at this moment, not on who took the press. A
        // release that reaches the on-foot actions without a matching press does no harm to the
        // button states, since releaseButton ignores a button that is Up.
        if (seat->onActionRelease(playerSeatedId(seated))) return true;
    }
    return onActionReleased(playerKeyAction(event));
}

bool MyPlayer::onMousePress(const MouseButtonEvent* event)
{
    // The open inventory takes the mouse.
    if (m_tools->isInventoryOpen()) return false;
    if (const std::shared_ptr<ControllerBase> seat = getSeat()) {
        const ESeatedAction seated =
            g_vorlixKeyBindings ? g_vorlixKeyBindings->getSeatedMouseButtonAction(event->button, event->modifiers)
                                : ESeatedAction::None;
        if (seat->onAction(playerSeatedId(seated))) return true;
    }
    return onActionPressed(playerButtonAction(event));
}

bool MyPlayer::onMouseRelease(const MouseButtonEvent* event)
{
    // With the inventory open a button's release never reaches the button states. The Inventory
    // action therefore lets go of attack and create before it opens the window.
    if (m_tools->isInventoryOpen()) return false;
    if (const std::shared_ptr<ControllerBase> seat = getSeat()) {
        const ESeatedAction seated =
            g_vorlixKeyBindings ? g_vorlixKeyBindings->getSeatedMouseButtonAction(event->button, event->modifiers)
                                : ESeatedAction::None;
        if (seat->onActionRelease(playerSeatedId(seated))) return true;
    }
    return onActionReleased(playerButtonAction(event));
}

bool MyPlayer::onMouseWheel(const MouseWheelEvent* event)
{
    // A delta of 0 has no direction to look up, so it counts as unused.
    if (m_tools->isInventoryOpen() || event->delta == 0) return false;
    if (const std::shared_ptr<ControllerBase> seat = getSeat()) {
        // A wheel notch has no release of its own: the seat gets the seated scroll binding as a
        // press and a release (the mouse-button table would read the wheel value as a button).
        const ESeatedAction seated =
            g_vorlixKeyBindings ? g_vorlixKeyBindings->getSeatedScrollAction(event->delta, event->modifiers)
                                : ESeatedAction::None;
        const bool used = seat->onAction(playerSeatedId(seated));
        seat->onActionRelease(playerSeatedId(seated));
        if (used) return true;
    }
    const EAction action =
        g_vorlixKeyBindings ? g_vorlixKeyBindings->getScrollAction(event->delta, event->modifiers) : EAction::None;
    return onActionPressed(action);
}

bool MyPlayer::onMouseMove(const MouseMoveEvent* event)
{
    if (m_tools->isInventoryOpen()) return false;
    return look(event->dx, event->dy);
}

// ---- Actions ----------------------------------------------------------------------------------------

bool MyPlayer::onActionPressed(EAction action)
{
    switch (action) {
    // Attack and create restart from any state, so a quick second click counts even while the
    // first still shows Released. Use passes true and starts only from Up, so repeated presses of
    // a key that is down begin no second interaction.
    case EAction::Attack: pressButton(m_iAttackState, m_bAttackReleaseWaits, false); return true;
    case EAction::Create: pressButton(m_iCreateState, m_bCreateReleaseWaits, false); return true;
    case EAction::Use: pressButton(m_iUseState, m_bUseReleaseWaits, true); return true;
    case EAction::Cancel:
        // With neither button active the press is reported as unused. Otherwise both go straight
        // to Up without passing through Released, so code that acts on a release does not see one.
        // The use state is left alone.
        if (m_iAttackState == ButtonState::Up && m_iCreateState == ButtonState::Up) return false;
        m_iAttackState = m_iCreateState = ButtonState::Up;
        m_bAttackReleaseWaits = m_bCreateReleaseWaits = false;
        return true;
    default: return onPressedAction(action);
    }
}

bool MyPlayer::onPressedAction(EAction action)
{
    const auto id = static_cast<std::int32_t>(action);
    // Relies on MenuItem0 to MenuItem9 being consecutive in EAction: the distance from MenuItem0
    // is the hotbar slot, so MenuItem3 selects slot 3.
    if (id >= static_cast<std::int32_t>(EAction::MenuItem0) && id <= static_cast<std::int32_t>(EAction::MenuItem9)) {
        selectMenuItem(id - static_cast<std::int32_t>(EAction::MenuItem0));
        return true;
    }
    switch (action) {
    case EAction::Jump: m_uStateFlags |= PlayerState::Jump; return true;
    case EAction::Crawl:
        if (!getCharacter()) return true;
        if (!isSeated()) {
            m_uStateFlags |= PlayerState::Crawl;
        } else {
            // In a seat the crawl key sets no flag; it steps the vehicle camera mode and shows the
            // new mode's name.
            const std::int32_t mode = DisplayOptions::cycleVehicleCameraMode();
            controllerAlertHook(DisplayOptions::getVehicleCameraModeName(mode), 2.0f);
        }
        return true;
    case EAction::Sprint: m_bSprintHeld = true; return true;
    case EAction::NextCreateRotation:
    case EAction::PreviousCreateRotation: {
        const bool previous = action == EAction::PreviousCreateRotation;
        // The held tool has first claim, and the build preview turns only if the tool declines.
        // The two calls take opposite senses, previous for the tool and forward for the preview,
        // hence the negation.
        if (!m_tools->onToggle(previous)) turnBuildRotation(!previous);
        return true;
    }
    case EAction::NextMenuItem:
    case EAction::PreviousMenuItem: {
        // The press is used up but the slot stays, as a seated player wants no item in hand.
        if (isSeated()) return true;
        const std::int32_t slot = m_tools->hotbarSlot() + (action == EAction::NextMenuItem ? 1 : -1);
        // The hotbar does not wrap around.
        if (slot >= 0 && slot < PlayerTools::kHotbarSlots && m_tools->selectHotbarSlot(slot)) dropHeldButtons();
        return true;
    }
    case EAction::Camera: toggleCamera(); return true;
    // Zoom stays within 0 to kMaxZoom, where 0 is first person; zooming in at 0 changes nothing.
    case EAction::ZoomIn: activeZoom() = std::max(activeZoom() - 1, 0); return true;
    case EAction::ZoomOut: activeZoom() = std::min(activeZoom() + 1, kMaxZoom); return true;
    case EAction::Inventory:
        // Must come before the window opens, because the mouse handlers then stop passing releases
        // on and a held attack would stay Held.
        dropHeldButtons();
        toggleInventory();
        return true;
    case EAction::LiftUp: setLiftDirection(1); return true;
    case EAction::LiftDown: setLiftDirection(-1); return true;
    case EAction::HideGui: m_bGuiHidden = !m_bGuiHidden; return true;
    case EAction::Stuck: return true;
    case EAction::SelectHotbar1:
    case EAction::SelectHotbar2:
    case EAction::SelectHotbar3:
    case EAction::NextHotbar:
    case EAction::PreviousHotbar: {
        const std::int32_t row = m_tools->hotbarRow();
        std::int32_t next = 0;
        switch (action) {
        case EAction::SelectHotbar1: next = 0; break;
        case EAction::SelectHotbar2: next = 1; break;
        case EAction::SelectHotbar3: next = 2; break;
        case EAction::NextHotbar: next = (row + 1) % PlayerTools::kHotbarRows; break;
        // With three rows, adding 2 steps back by one without a negative operand for the
        // remainder: row 0 gives 2, row 2 gives 4 % 3 = 1.
        default: next = (row + 2) % PlayerTools::kHotbarRows; break;
        }
        if (m_tools->setHotbarIndex(next)) dropHeldButtons();
        return true;
    }
    default:
        // Movement keys, Chat, Handbook and unbound input.
        return Viewer::onActionPressed(action);
    }
}

bool MyPlayer::onActionReleased(EAction action)
{
    switch (action) {
    case EAction::Attack: releaseButton(m_iAttackState, m_bAttackReleaseWaits); return true;
    case EAction::Create: releaseButton(m_iCreateState, m_bCreateReleaseWaits); return true;
    case EAction::Use: releaseButton(m_iUseState, m_bUseReleaseWaits); return true;
    // Cleared with or without a character: a jump pressed before the character arrived would
    // otherwise stay on until the input is dropped.
    case EAction::Jump: m_uStateFlags &= ~PlayerState::Jump; return true;
    case EAction::Crawl: m_uStateFlags &= ~PlayerState::Crawl; return true;
    case EAction::Sprint: m_bSprintHeld = false; return true;
    case EAction::LiftUp:
    case EAction::LiftDown: setLiftDirection(0); return true;
    default: return Viewer::onActionReleased(action);
    }
}

void MyPlayer::clearMovementFlags()
{
    Viewer::clearMovementFlags();
    // The releases of these keys may go to the window that took the input, so the flags would
    // otherwise stay set. ToolSlowDown is kept because it follows the held tool, not a key.
    m_uStateFlags &= ~(PlayerState::Jump | PlayerState::Crawl | PlayerState::Sprinting);
}

double MyPlayer::getSpeedFactor()
{
    return (m_uStateFlags & PlayerState::ToolSlowDown) ? 0.65 : 1.0;
}

void MyPlayer::toggleInventory()
{
    // Another window holds the cursor.
    if (m_bGuiOpen && !m_tools->isInventoryOpen()) return;
    // Read before the change, so that the window state, the GUI flag and the sound all follow the
    // same new value.
    const bool open = !m_tools->isInventoryOpen();
    m_tools->setInventoryOpen(open);
    m_bGuiOpen = open;
    playPlayerGuiSound(open ? "GUI Inventory opened" : "GUI Inventory closed");
}

// ---- Held buttons -----------------------------------------------------------------------------------

void MyPlayer::pressButton(std::int32_t& state, bool& releaseWaits, bool onlyWhenUp)
{
    if (onlyWhenUp && state != ButtonState::Up) return;
    state = ButtonState::Pressed;
    // A new press cancels a release still waiting from an earlier one: press, release, press
    // within one frame leads to Held, not Released.
    releaseWaits = false;
}

void MyPlayer::releaseButton(std::int32_t& state, bool& releaseWaits)
{
    // Up and Released fall through unchanged, so the late release of a button already cleared by
    // Cancel or dropHeldButtons produces no Released state.
    if (state == ButtonState::Held) state = ButtonState::Released;
    else if (state == ButtonState::Pressed) releaseWaits = true;
}

void MyPlayer::dropHeldButtons()
{
    // A button still down is let go of without its release, so that the next item in hand does
    // not get the rest of a press begun with the last one. A click whose release has already come
    // (both in one frame, or the release just before the key) is left to act, this frame and the
    // next, with the item it was made with: the item in hand changes only once the server has it.
    const auto drop = [](std::int32_t& state, bool& releaseWaits) {
        if (state == ButtonState::Held || (state == ButtonState::Pressed && !releaseWaits)) state = ButtonState::Up;
    };
    drop(m_iAttackState, m_bAttackReleaseWaits);
    drop(m_iCreateState, m_bCreateReleaseWaits);
}

void MyPlayer::advanceButton(std::int32_t& state, bool& releaseWaits)
{
    // One step per call. A click pressed and released in one frame shows Pressed, Released, Up; a
    // longer press shows Pressed, then Held until releaseButton moves it to Released, then Up.
    if (state == ButtonState::Pressed) state = releaseWaits ? ButtonState::Released : ButtonState::Held;
    else if (state == ButtonState::Released) state = ButtonState::Up;
    releaseWaits = false;
}

// ---- Hotbar, zoom, lift -----------------------------------------------------------------------------

void MyPlayer::selectMenuItem(std::int32_t slot)
{
    // Choosing the slot already selected returns early, so an attack being held goes on
    // undisturbed.
    if (m_tools->isInventoryLocked() || m_tools->hotbarSlot() == slot) return;
    if (!m_tools->selectHotbarSlot(slot)) return;
    dropHeldButtons();
}

std::int32_t& MyPlayer::activeZoom()
{
    // Returned by reference so that callers change the stored value in place. On foot and seated
    // keep separate zooms, and leaving a seat brings the on-foot one back.
    return isSeated() ? m_iZoomSeated : m_iZoomOnFoot;
}

void MyPlayer::toggleCamera()
{
    // First and third person in turn; zooming stays with the zoom keys.
    std::int32_t& zoom = activeZoom();
    std::int32_t& thirdPerson = isSeated() ? m_iCameraZoomSeated : m_iCameraZoomOnFoot;
    // From zoom 7 the first press stores 7 and goes to 0, the next returns to 7. Only values above
    // 0 are stored, so the way back always leaves first person. Reaching 0 with the zoom keys
    // stores nothing, and the older step is used.
    if (zoom > 0) {
        thirdPerson = zoom;
        zoom = 0;
    } else {
        zoom = thirdPerson;
    }
}

void MyPlayer::setLiftDirection(std::int32_t direction) const
{
    // 1 is up, -1 down and 0 stops, sent when either lift key is released. Without a lift the keys
    // do nothing.
    if (const std::shared_ptr<Lift> lift = getLift()) lift->setRequestedDirection(direction);
}
