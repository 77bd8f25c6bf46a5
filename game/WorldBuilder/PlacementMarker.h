#pragma once
// What the world builder draws over its view where the next edit lands: a see-through box over
// the tile's area in the 3D view (green where the tile fits, red where it does not), and the
// area's outline in frame pixels for the GUI to draw over the canvas.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/renderer/Renderable.h"

namespace rend {
class PipelineState;
class RenderableProcessor;
}  // namespace rend

namespace worldbuilder {

class EditorWorld;

class PlacementMarker {
public:
    static constexpr std::uint32_t kPasses = 0x208000;
    static constexpr const char* kGoodPixelEntry = "goodTileVisualizationPS";
    static constexpr const char* kBadPixelEntry = "badTileVisualizationPS";
    // The box is a quarter-unit cube: size x 256 covers size cells of 64 units.
    static constexpr float kCubeSide = 0.25f;
    // How far the box reaches above and below the ground plane.
    static constexpr float kHalfHeight = 48.0f;

    // Registers the box, hidden, with the processor; null means the frame renderer's scene (none
    // where no frame renderer runs: the marker then only keeps its state).
    explicit PlacementMarker(rend::RenderableProcessor* processor = nullptr);
    ~PlacementMarker();
    PlacementMarker(const PlacementMarker&) = delete;
    PlacementMarker& operator=(const PlacementMarker&) = delete;

    void show(const Vec3f& centre, std::int32_t size, bool valid);
    void hide();

    bool shown() const { return m_box.m_uVisible != 0; }
    const char* pixelEntry() const { return m_pPixelEntry; }
    const rend::Renderable& box() const { return m_box; }

private:
    rend::Renderable m_box{false, 1, 1};
    rend::PipelineState* m_pCube = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    const char* m_pPixelEntry = kGoodPixelEntry;
};

}  // namespace worldbuilder
