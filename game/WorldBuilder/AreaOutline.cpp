/*
 * Projects a level square of the world to frame pixels as a polygon clipped at the camera's near
 * plane. Corners in front are kept and each one behind is replaced by the points where its edges
 * cross the plane, giving three to five points, or none if the whole square is behind.
 */
#include "game/WorldBuilder/AreaOutline.h"

#include <array>

#include "VorlixCommon/Framework/Assert.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

namespace worldbuilder {

std::vector<glm::vec2> computeAreaOutline(const glm::mat4& view, const glm::mat4& projection, const Vec3f& corner,
                                          std::int32_t size, float frameWidth, float frameHeight, float nearPlane)
{
    const float side = float(size) * kCellSize;
    const std::array<glm::vec4, 4> corners{
        view * glm::vec4(corner.x, corner.y, corner.z, 1.0f), view * glm::vec4(corner.x + side, corner.y, corner.z, 1.0f),
        view * glm::vec4(corner.x + side, corner.y + side, corner.z, 1.0f),
        view * glm::vec4(corner.x, corner.y + side, corner.z, 1.0f)};
    // The camera looks down its negative z axis; the plane lies at the near distance.
    const auto inFront = [&](const glm::vec4& p) { return p.z <= -nearPlane; };
    const auto crossing = [&](const glm::vec4& a, const glm::vec4& b) {
        // Called only for points on opposite sides of the plane, so the divisor is not zero. With
        // nearPlane 1, a.z = -3 and b.z = 1, t is 0.5.
        const float t = (-nearPlane - a.z) / (b.z - a.z);
        return a + (b - a) * t;
    };
    const auto toPixels = [&](const glm::vec4& p) {
        const glm::vec4 clip = projection * p;
        // Pixel y grows downwards, hence the flipped sign.
        return glm::vec2((clip.x / clip.w + 1.0f) * 0.5f * frameWidth, (1.0f - clip.y / clip.w) * 0.5f * frameHeight);
    };

    std::vector<glm::vec2> returnPositions;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::vec4& here = corners[i];
        if (inFront(here)) {
            returnPositions.push_back(toPixels(here));
            continue;
        }
        const glm::vec4& before = corners[(i + 3) % 4];
        const glm::vec4& after = corners[(i + 1) % 4];
        // The crossing from the previous corner comes first to keep the points in outline order.
        if (inFront(before)) returnPositions.push_back(toPixels(crossing(before, here)));
        if (inFront(after)) returnPositions.push_back(toPixels(crossing(here, after)));
    }
    VORLIX_ASSERT(returnPositions.size() == 0 || returnPositions.size() >= 3);
    return returnPositions;
}

}  // namespace worldbuilder
