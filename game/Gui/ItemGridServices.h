#pragma once
// What an item window's grids ask of the game (the inventory screen's and the container
// window's alike): the game mode, the last mouse press and the Shift key, stack sizes, sounds
// and the tool tip's services. Tests give their own answers; game() gives the running game's.
#include <cstdint>
#include <functional>

#include "VorlixCommon/Framework/Uuid.h"
#include "game/Gui/ItemToolTip.h"

struct ItemGridServices {
    static constexpr std::int32_t kSurvivalGameMode = 14;

    std::function<std::int32_t()> gameMode;
    // The mouse button of the last press (0 left, 1 right, 2 middle) and the Shift key.
    std::function<std::int32_t()> lastMouseButton;
    std::function<bool()> shiftHeld;
    std::function<std::int32_t(const Uuid&)> maxStackSize;
    std::function<void(const char* sound)> playSound;
    ItemToolTip::Services toolTip;

    bool survival() const { return gameMode && gameMode() == kSurvivalGameMode; }

    static ItemGridServices game();
};

// The running game's answers, one by one.
namespace itemgrid {
std::int32_t gameMode();
// The drag events of the GUI library do not say which button started them: the input's last
// press does.
std::int32_t lastMouseButton();
bool shiftHeld();
// 1 while there are no shapes.
std::int32_t maxStackSize(const Uuid& item);
void playSound(const char* sound);
}  // namespace itemgrid
