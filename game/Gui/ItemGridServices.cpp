/*
 * Answers the item grids' questions from the running game's global objects. Each function reads
 * its global at the time of the call and, where that is a pointer, falls back to a neutral answer
 * while it is null, so the bundle that game() fills can be built before those objects exist.
 */
#include "game/Gui/ItemGridServices.h"

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Input/InputManager.h"
#include "game/Session/GameInstance.h"
#include "platform/window/WindowEvents.h"

namespace itemgrid {

namespace {
constexpr std::uint32_t kModifierShift = 0x1;
}

std::int32_t gameMode() { return static_cast<std::int32_t>(g_eGameMode); }

std::int32_t lastMouseButton()
{
    return g_vorlixInputLogger != nullptr ? static_cast<std::int32_t>(g_vorlixInputLogger->m_lastMouseButton.button) : 0;
}

// The mask leaves only the Shift bit, so other modifiers held with it do not change the answer.
bool shiftHeld() { return (platform::currentModifiers() & kModifierShift) != 0; }

std::int32_t maxStackSize(const Uuid& item)
{
    return g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->getMaxStackSize(item) : 1;
}

void playSound(const char* sound)
{
    if (g_vorlixAudioManagerInterface != nullptr) g_vorlixAudioManagerInterface->playEvent(sound);
}

}  // namespace itemgrid

ItemGridServices ItemGridServices::game()
{
    ItemGridServices services;
    services.gameMode = itemgrid::gameMode;
    services.lastMouseButton = itemgrid::lastMouseButton;
    services.shiftHeld = itemgrid::shiftHeld;
    services.maxStackSize = itemgrid::maxStackSize;
    services.playSound = itemgrid::playSound;
    // The tool tip gets a callback, not a value, so a later change of game mode still reaches it.
    services.toolTip = ItemToolTip::gameServices([] { return itemgrid::gameMode() == kSurvivalGameMode; });
    return services;
}
