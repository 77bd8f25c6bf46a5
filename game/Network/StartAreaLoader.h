#pragma once
// The host's loading step that brings the saved world around the players into the session once
// the host has joined: outside the area-loading game mode one square around the origin of world
// 0, in it the square around every character. Each call is one load step of the play state:
// the first asks for the areas and reads the session's stored script and generic data, the
// next ones wait for the areas and make their objects, and the step is done once every area it
// asked for has arrived.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/States/GameState.h"

class AreaRequests;
class GOMBase;
class SessionSave;

class StartAreaLoader {
public:
    enum class ELoadState : std::uint8_t { NotStarted = 0, Loading = 1, Loaded = 2 };

    // Half the side of the square around the origin of world 0.
    static constexpr float kStartAreaHalfSize = 704.0f;

    // areaLoadingMode: the game mode that loads the world around the characters as they move,
    // from the registry's characters through areas (which remembers what it asked for).
    LoadStepResult loadStartArea(SessionSave& save, const GOMBase* registry, bool areaLoadingMode, AreaRequests& areas);

    ELoadState getState() const { return m_bStartAreaLoadState; }
    // Requests asked for and not yet answered.
    const std::vector<std::uint32_t>& pendingRequests() const { return *m_vecPendingStartAreaRequests; }

private:
    ELoadState m_bStartAreaLoadState = ELoadState::NotStarted;
    // Shared with the completion callbacks, which the save may still hold after this loader is
    // gone.
    std::shared_ptr<std::vector<std::uint32_t>> m_vecPendingStartAreaRequests =
        std::make_shared<std::vector<std::uint32_t>>();
};
