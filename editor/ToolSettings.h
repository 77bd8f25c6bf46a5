#pragma once
// The editor's tool state, written by the interface and read by the document every frame.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/Brush.h"

namespace ordwright {

enum Tool : std::int32_t {
    TextureTool = 1,
    HeightTool = 2,
    BlurHeightTool = 3,
    FlattenTool = 4,
    AssetTool = 5,
    SelectTool = 6,
    TranslateTool = 7,
    RotateTool = 8,
    ScaleTool = 9,
    GrassTool = 10,
    VertexPaintTool = 11,
};

inline bool isBrushTool(std::int32_t tool)
{
    return (tool >= TextureTool && tool <= FlattenTool) || tool == GrassTool || tool == VertexPaintTool;
}
inline bool isGizmoTool(std::int32_t tool) { return tool >= TranslateTool && tool <= ScaleTool; }

struct ToolSettings {
    std::int32_t textureSlot = 0;
    float opacity = 0.5f;
    // Brush radius in world units.
    float brushSize = 2.5f;
    std::int32_t tool = TextureTool;
    const Brush* brush = &LinearBrush::instance();
    std::string assetName = "Tree";
    // Packed colours: red in the low byte, then green, blue and alpha.
    std::uint32_t propertyValue = 0xFFFFFFFFu;
    std::uint32_t paintColour = 0xFFFFFFFFu;
    std::string propertyKey;
    // Ascending indices of the grass items the grass tool paints.
    std::vector<std::int32_t> grassSelection;
};

}  // namespace ordwright
