#pragma once
// What the tile editor draws over its scene as lines, each frame: the gizmo handles of the
// current mode on the last selected object (the one under the pointer in yellow), an outline box
// round every selected object, a ring on every other object while assets are edited (white, cyan
// for a hidden blueprint, magenta for the grid), and the preview character as a box when its model
// could not be loaded.
class DebugDrawer;

namespace tilebuilder {

class Entities;
struct ToolSettings;

void drawEntities(DebugDrawer& drawer, Entities& entities, const ToolSettings& settings);

}  // namespace tilebuilder
