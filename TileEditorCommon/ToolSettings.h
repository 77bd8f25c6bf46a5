/*
 * Holds the current choice for each editor tool as plain values without range checks; the defaults
 * start on terrain height with colour picking idle.
 */
#pragma once
// What the tile editor's tools are set to.
#include <cstdint>
#include <vector>

#include "TileEditorCommon/Brush.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace tilebuilder {

// The values agree with the modes of TransformGizmo::pick, which finds a mode's handles from 3 *
// mode: Rotate = 1 gives handles 3 to 5.
enum class GizmoMode : std::uint8_t { Translate = 0, Rotate = 1, Scale = 2 };
enum class TileEditMode : std::uint8_t { TerrainHeight = 0, GroundTexture = 1, GroundColor = 2, GrassClutter = 3, Assets = 4 };
enum class TerrainBrushMode : std::uint8_t { Height = 0, Flatten = 1, Smooth = 2 };

struct ToolSettings {
    GizmoMode gizmoMode = GizmoMode::Translate;
    TileEditMode editMode = TileEditMode::TerrainHeight;
    // Colour picking: 0 armed, 1 picked while the button is still down, 2 idle.
    std::uint8_t pickState = 2;
    TerrainBrushMode terrainBrushMode = TerrainBrushMode::Height;
    // Not owned: the brush must outlive these settings.
    const Brush* brush = &linearBrush();
    std::int32_t strength = 50;
    std::int32_t size = 25;
    bool placementDone = true;
    Uuid libraryAsset;
    std::int32_t placingObjectId = 0;
    std::vector<std::uint8_t> clutterSelection;
    ColorValue assetColor;
    ColorValue paintColor;
    std::string colorName;
    std::int32_t groundMaterial = 0;
};

}  // namespace tilebuilder
