/*
 * Turns pointer, button and key events into calls of the world script and keeps the state the
 * interface shows between them. A grab runs through press(), drag() and release(): the first
 * records the tile and where it was gripped, the second shows where it would land, the last moves
 * it. With a tile or an eraser, hover() sets the point that release() then edits at. A selected
 * tile and a tool exclude each other. Script edits are followed by refreshChangedCells(), which
 * sets the unsaved flag.
 */
#include "game/WorldBuilder/WorldEditTools.h"

#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

namespace worldbuilder {
namespace {

// Cuts towards zero, so -1.7 becomes -1.
std::int32_t whole(float v) { return std::int32_t(std::trunc(v)); }

constexpr int kKeyZ = 90;
constexpr int kModifierControl = 2;

}  // namespace

std::int32_t WorldEditTools::readTileSize(const std::string& path)
{
    std::uint32_t width = 0, height = 0;
    terrain::TerrainTileReader::readSize(path, width, height);
    VORLIX_ASSERT(width == height && width + height > 0);
    return std::int32_t(width);
}

std::int32_t WorldEditTools::areaSize() const
{
    // A selected tile decides the size before the tool does. 0 means there is no area, and hover()
    // and release() then show and erase nothing.
    if (m_selected) return m_selected->size;
    switch (m_tool) {
    case EditTool::EraserSmall: return 1;
    case EditTool::EraserMedium: return 2;
    case EditTool::EraserLarge: return 4;
    default: return 0;
    }
}

void WorldEditTools::selectTile(const SelectedTile& tile)
{
    m_selected = tile;
    m_tool = EditTool::None;
    m_bToolPanelVisible = false;
    clearOutline();
}

void WorldEditTools::selectTool(EditTool tool)
{
    // Choosing the active tool again keeps the panel and marker as they are. The second test
    // matters for None, which is also the tool while a tile is selected: the selection must still
    // be dropped.
    if (m_tool == tool && !m_selected) return;
    m_tool = tool;
    m_selected.reset();
    m_bToolPanelVisible = false;
    clearOutline();
}

void WorldEditTools::clearOutline() { m_bMarkerVisible = false; }

// Ends a grab, since an empty path means nothing is held. The marker and tool panel are left
// alone, so release() can show them first and reset afterwards.
void WorldEditTools::resetCursor()
{
    m_pointer = "Point";
    m_grabbedPath.clear();
    m_grabbedSize = 1;
    m_bDragging = false;
    m_pressX = m_pressY = 0.0f;
}

void WorldEditTools::showPlacement(const Vec3f& point, std::int32_t size, bool valid)
{
    // The point must lie in the area's origin cell, not at its middle.
    m_markerCentre = tileCentre(point, size);
    m_markerSize = size;
    m_bMarkerValid = valid;
    m_bMarkerVisible = true;
}

std::string WorldEditTools::hover(const Vec3f& ground)
{
    m_cursor = ground;
    auto* script = m_world.generator();
    // The plain cursor changes only the pointer here, so a marker shown with the tool panel stays
    // while the pointer moves.
    if (m_tool == EditTool::Cursor && !m_selected) {
        m_pointer = script && !m_world.getTileAt(whole(ground.x), whole(ground.y)).empty() ? "Hand" : "Point";
        return m_pointer;
    }
    const std::int32_t size = areaSize();
    if (size <= 0) return m_pointer;
    m_snapped = snappedAreaPoint(ground, size);
    // release() places and erases at m_cursor, so it has to hold the snapped point and not the raw
    // one.
    m_cursor = m_snapped;
    bool valid = true;
    // Erasers and free placement skip the test, and their marker shows as valid everywhere.
    if (m_selected && !m_bFreePlacement)
        valid = script != nullptr && script->isAreaFree(whole(m_snapped.x), whole(m_snapped.y), size);
    showPlacement(m_snapped, size, valid);
    return m_pointer;
}

void WorldEditTools::showToolPanel(const Vec3f& point)
{
    auto* script = m_world.generator();
    const std::string path = script ? script->getTileAt(whole(point.x), whole(point.y)) : std::string();
    // Without a script the path is empty, so the test ends before the script is called. "ERROR" is
    // an answer of the script that is not a path.
    if (path.empty() || path == "ERROR" || !script->canGrabTile(whole(point.x), whole(point.y))) {
        clearOutline();
        m_bToolPanelVisible = false;
        return;
    }
    const std::int32_t size = readTileSize(path);
    const IntPos origin = script->getTileOrigin(whole(point.x), whole(point.y));
    const Vec3f snapped{float(origin.x), float(origin.y), point.z};
    // The panel's buttons later hand this centre to the script to name the tile.
    m_toolPanelAnchor = tileCentre(snapped, size);
    showPlacement(snapped, size, true);
    m_bToolPanelVisible = true;
}

void WorldEditTools::press(const Vec3f& ground, float fx, float fy)
{
    if (m_tool != EditTool::Cursor || m_selected) return;
    auto* script = m_world.generator();
    if (script == nullptr) return;
    m_cursor = ground;
    if (!script->canGrabTile(whole(ground.x), whole(ground.y))) {
        m_bToolPanelVisible = false;
        clearOutline();
        return;
    }
    m_grabbedPath = script->getTileAt(whole(ground.x), whole(ground.y));
    if (m_grabbedPath.empty()) return;
    m_pressX = fx;
    m_pressY = fy;
    m_pointer = "Grab";
    m_grabX = whole(ground.x);
    m_grabY = whole(ground.y);
    m_grabbedSize = readTileSize(m_grabbedPath);
    showToolPanel(ground);
    // showToolPanel() is called for its marker around the gripped tile; the panel itself stays
    // hidden until the button is released.
    m_bToolPanelVisible = false;
    const IntPos origin = script->getTileOrigin(m_grabX, m_grabY);
    const Vec3f centre = tileCentre({float(origin.x), float(origin.y), 0.0f}, m_grabbedSize);
    // Keeping the grip's distance from the centre stops the tile from jumping under the pointer: a
    // tile centred on (128, 128) and gripped at (150, 120) has the offset (22, -8).
    m_grabOffset = {ground.x - centre.x, ground.y - centre.y, ground.z - centre.z};
}

void WorldEditTools::drag(const Vec3f& ground, float fx, float fy)
{
    if (m_tool != EditTool::Cursor || m_grabbedPath.empty()) return;
    m_cursor = ground;
    const float distance = std::hypot(m_pressX - fx, m_pressY - fy);
    // The threshold counts only until the drag has begun; after that the tile follows even when
    // the pointer returns to where it was pressed.
    if (!m_bDragging && distance < kDragThreshold) return;
    const Vec3f moved{ground.x - m_grabOffset.x, ground.y - m_grabOffset.y, ground.z - m_grabOffset.z};
    // With size 2 and the offset (22, -8), ground (214, 120) moves to (192, 112) and snaps to
    // (160, 80), which puts the marker's centre at (192, 128).
    m_snapped = snappedAreaPoint(moved, m_grabbedSize);
    auto* script = m_world.generator();
    const bool valid =
        script->canMove(m_grabX, m_grabY, whole(m_snapped.x), whole(m_snapped.y), m_bFreePlacement);
    showPlacement(m_snapped, m_grabbedSize, valid);
    m_bDragging = true;
}

void WorldEditTools::followScroll(const Vec3f& ground, float fx, float fy)
{
    if (m_grabbedPath.empty()) {
        hover(ground);
        return;
    }
    // Set before the call, so that drag() does not stop at its threshold.
    m_bDragging = true;
    drag(ground, fx, fy);
}

void WorldEditTools::release(const Vec3f& ground)
{
    auto* script = m_world.generator();
    if (script == nullptr) return;
    if (m_bDragging && m_tool == EditTool::Cursor && !m_grabbedPath.empty()) {
        // The target is worked out from the release point with the same offset and shift as in
        // drag().
        const float shift = areaOriginShift(m_grabbedSize);
        const std::int32_t tx = whole(ground.x - m_grabOffset.x - shift);
        const std::int32_t ty = whole(ground.y - m_grabOffset.y - shift);
        if (script->moveTile(m_grabX, m_grabY, tx, ty, m_bFreePlacement)) {
            refreshChangedCells();
            showToolPanel(ground);
        } else {
            clearOutline();
            // After a refused move the marker and panel go back to the tile at the cell it was
            // grabbed by.
            showToolPanel({float(m_grabX), float(m_grabY), 0.0f});
        }
        // With free placement the marker is also hidden if no tile can be grabbed at the target
        // after the attempt.
        if (m_bFreePlacement && !script->canGrabTile(tx, ty)) clearOutline();
        resetCursor();
        return;
    }
    if (m_selected) {
        // The point of the last hover: the origin cell's centre. The script decides what fits.
        script->setTileAt(whole(m_cursor.x), whole(m_cursor.y), m_rotation, m_selected->file, m_bFreePlacement);
        refreshChangedCells();
    } else if (m_tool == EditTool::Cursor) {
        // A click without a drag ends here and opens the panel for the tile under the pointer.
        showToolPanel(ground);
    } else if (areaSize() > 0) {
        script->removeTiles(whole(m_cursor.x), whole(m_cursor.y), areaSize(), m_bFreePlacement);
        refreshChangedCells();
    }
    resetCursor();
}

void WorldEditTools::refreshChangedCells()
{
    // A placement the script refused changes no cell and is no edit.
    if (m_world.refreshDirtyCells()) m_bUnsavedChanges = true;
}

void WorldEditTools::rotateRight()
{
    if (auto* script = m_world.generator()) {
        // The anchor stays as it is, so repeated turns reach the same tile. Right is -1, the
        // direction in which nextRotation() counts.
        script->rotateTile(whole(m_toolPanelAnchor.x), whole(m_toolPanelAnchor.y), -1);
        refreshChangedCells();
    }
}

void WorldEditTools::rotateLeft()
{
    if (auto* script = m_world.generator()) {
        script->rotateTile(whole(m_toolPanelAnchor.x), whole(m_toolPanelAnchor.y), 1);
        refreshChangedCells();
    }
}

void WorldEditTools::deleteTile()
{
    if (auto* script = m_world.generator()) {
        script->removeTile(whole(m_toolPanelAnchor.x), whole(m_toolPanelAnchor.y));
        refreshChangedCells();
    }
    // The tile the panel belonged to has been removed, so the panel and marker go as well.
    m_bToolPanelVisible = false;
    clearOutline();
}

void WorldEditTools::undo()
{
    if (auto* script = m_world.generator()) {
        script->loadState();
        refreshChangedCells();
    }
    clearOutline();
    m_bToolPanelVisible = false;
}

void WorldEditTools::clearWorld()
{
    if (auto* script = m_world.generator()) {
        script->clearWorld();
        refreshChangedCells();
    }
    clearOutline();
    m_bToolPanelVisible = false;
}

bool WorldEditTools::onKey(int kind, int keyCode, int modifiers)
{
    // Other modifiers may be held along with control. The key counts as handled even when there is
    // no script to undo with.
    if (kind != 0 || keyCode != kKeyZ || (modifiers & kModifierControl) == 0) return false;
    undo();
    return true;
}

bool WorldEditTools::onAction(int action, bool pressed, bool mouseInsideFrame)
{
    // A press adds a step and the release takes it back, so opposite keys held together cancel out
    // to 0. This relies on each press being followed by its release, or by resetScroll() once the
    // keys are up.
    const float step = pressed ? 1.0f : -1.0f;
    switch (action) {
    case kActionForward: m_scrollY += step; return true;
    case kActionBackward: m_scrollY -= step; return true;
    case kActionStrafeRight: m_scrollX += step; return true;
    case kActionStrafeLeft: m_scrollX -= step; return true;
    case kActionNextRotation:
        // Rotation answers the press alone, and only over the frame; otherwise false leaves the
        // action unhandled.
        if (!pressed || !mouseInsideFrame) return false;
        m_rotation = nextRotation(m_rotation);
        return true;
    case kActionPreviousRotation:
        if (!pressed || !mouseInsideFrame) return false;
        m_rotation = previousRotation(m_rotation);
        return true;
    default: return false;
    }
}

void WorldEditTools::zoom(int wheelDelta) { m_world.distance = zoomDistance(m_world.distance, wheelDelta); }

void WorldEditTools::orbitDrag(float dx, float dy)
{
    // The values replace the earlier ones, as dx and dy are measured from the press and not from
    // the last event.
    m_orbitX = -dx;
    m_orbitY = dy;
}

void WorldEditTools::orbitRelease()
{
    // Half a frame to the right turns the yaw by -pi / 2; half a frame in positive dy adds pi / 4
    // to the pitch before it is clamped.
    m_world.yaw += m_orbitX * float(M_PI);
    m_world.pitch = clampPitch(m_world.pitch + m_orbitY * float(M_PI) * 0.5f);
    // Cleared once it is part of yaw and pitch, or the same drag would count twice.
    m_orbitX = m_orbitY = 0.0f;
    // A tile still held by the left button keeps its "Grab" pointer.
    if (m_grabbedPath.empty()) m_pointer = "Point";
}

}  // namespace worldbuilder
