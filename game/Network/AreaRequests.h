#pragma once
// Loads the saved world around the characters as they walk: each character has the centre of the
// last square requested for it, and a new square is asked for once it has gone more than 16 units
// from that centre along x or y. Used by a host whose game keeps the world in the save and loads
// it piece by piece.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class GOMBase;

class AreaRequests {
public:
    // Half the side of the square requested around a character.
    static constexpr float kHalfSize = 64.0f;
    // How far a character goes from its last centre, along x or y, before a new square is asked for.
    static constexpr float kMoveThreshold = 16.0f;

    // Starts the load of the square {minimum x, maximum x, minimum y, maximum y} in a world and
    // returns the request's id.
    using RequestLoad = std::function<std::uint32_t(std::uint16_t worldId, const float area[4])>;

    // Requests the square around every character of the registry that has none yet or moved past
    // the threshold; the ids are appended to pending when it is given.
    void update(const GOMBase& registry, const RequestLoad& request, std::vector<std::uint32_t>* pending = nullptr);

    void clear() { m_requested.clear(); }

private:
    struct Centre {
        std::uint32_t worldId = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::map<std::int32_t, Centre> m_requested;
};

// Logs the start of an area load: the square {minimum x, maximum x, minimum y, maximum y}.
void logAreaRequest(const float area[4], std::uint32_t requestId);
// Logs what a finished area load brought: one line per kind of object that it made.
void logLoadedArea(std::uint32_t requestId, const std::vector<std::uint32_t>& counts);
