/*
 * Decides on each update which characters need a new square, hands the loading itself to the
 * caller's function and logs the start. The result is logged separately by logLoadedArea, which
 * has the shape of a completion callback.
 */
#include "game/Network/AreaRequests.h"

#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

void AreaRequests::update(const GOMBase& registry, const RequestLoad& request, std::vector<std::uint32_t>* pending)
{
    const auto& characters = registry.getCharacterMap();
    for (std::uint32_t i = 0; i < characters.count(); ++i) {
        const Character& character = *characters.valueAt(i);
        const std::uint32_t worldId = character.getWorldId();
        const float x = character.getPosition().x();
        const float y = character.getPosition().y();
        auto it = m_requested.find(character.getId());
        // Distance is measured from the last requested centre, not the last frame, so slow walking
        // adds up. With a centre at x = 100, 116 still asks for nothing, while 117 requests x from
        // 53 to 181.
        if (it != m_requested.end() && std::fabs(x - it->second.x) <= kMoveThreshold &&
            std::fabs(y - it->second.y) <= kMoveThreshold)
            continue;
        m_requested[character.getId()] = Centre{worldId, x, y};
        const float area[4] = {x - kHalfSize, x + kHalfSize, y - kHalfSize, y + kHalfSize};
        const std::uint32_t id = request(static_cast<std::uint16_t>(worldId), area);
        logAreaRequest(area, id);
        if (pending != nullptr) pending->push_back(id);
    }
}

void logAreaRequest(const float area[4], std::uint32_t requestId)
{
    logHighlighted("Started loading area ( ", area[0], ", ", area[1], ", ", area[2], ", ", area[3],
                   " ). Request id: ", requestId);
}

void logLoadedArea(std::uint32_t requestId, const std::vector<std::uint32_t>& counts)
{
    // The position in this table is the index into counts, so the order must match it.
    static const char* const kNames[] = {"Body",        "Shape",     "Joint", "Controller", "Container",
                                         "Harvestable", "Character", "Lift",  "Tool"};
    logHighlighted("Loaded area request ", requestId, " result:");
    for (std::size_t type = 0; type < counts.size(); ++type) {
        if (counts[type] == 0) continue;
        // Indices past the table get the fallback name, so counts may be longer than it.
        logHighlighted(type < std::size(kNames) ? kNames[type] : "NetObjType_ERROR", ": ", counts[type]);
    }
}
