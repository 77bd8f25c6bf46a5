#pragma once
// How the world builder edits the world: places the selected tile, erases with an eraser, grabs
// a placed tile to move it, turns or deletes it from its tool panel and undoes, all as calls of
// the world script; and how the camera zooms, scrolls and orbits. The interface feeds it ground
// points (the editor world turns frame positions into them) and shows what it reports: the
// marker, its validity, the tool panel and the pointer.
#include <cstdint>
#include <optional>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

namespace worldbuilder {

class EditorWorld;

enum class EditTool { None, Cursor, EraserSmall, EraserMedium, EraserLarge };

struct SelectedTile {
    std::string file;
    std::int32_t size = 1;
};

class WorldEditTools {
public:
    // Key-binding actions the tools answer.
    static constexpr int kActionForward = 5, kActionBackward = 6, kActionStrafeLeft = 7, kActionStrafeRight = 8;
    static constexpr int kActionNextRotation = 12, kActionPreviousRotation = 13;
    static constexpr float kDragThreshold = 0.02f;

    explicit WorldEditTools(EditorWorld& world) : m_world(world) {}

    // A tile file's side in cells; the width when the file is not square.
    static std::int32_t readTileSize(const std::string& path);

    void selectTile(const SelectedTile& tile);
    void selectTool(EditTool tool);
    void setFreePlacement(bool free) { m_bFreePlacement = free; }

    // Pointer over the frame at a ground point; returns the pointer shape ("Point", "Hand").
    std::string hover(const Vec3f& ground);
    // Left button.
    void press(const Vec3f& ground, float fx, float fy);
    void drag(const Vec3f& ground, float fx, float fy);
    void release(const Vec3f& ground);
    // The camera moved under a still pointer: the hover, or the grabbed tile, follows the ground
    // point now under it (a grabbed tile counts as dragged, however little the pointer moved).
    void followScroll(const Vec3f& ground, float fx, float fy);
    // The tool panel's buttons.
    void rotateRight();
    void rotateLeft();
    void deleteTile();
    // The world script's undo; also hides the panel and the marker.
    void undo();
    void clearWorld();
    // A key event: kind 0 press, modifier bit 2 control. True when handled.
    bool onKey(int kind, int keyCode, int modifiers);
    bool onAction(int action, bool pressed, bool mouseInsideFrame);
    // Wheel over the frame: zoom.
    void zoom(int wheelDelta);
    // Right-button orbit, in frame fractions from the press.
    void orbitDrag(float dx, float dy);
    void orbitRelease();
    void resetScroll() { m_scrollX = m_scrollY = 0.0f; }

    std::int32_t rotation() const { return m_rotation; }
    bool freePlacement() const { return m_bFreePlacement; }
    EditTool tool() const { return m_tool; }
    const std::optional<SelectedTile>& selectedTile() const { return m_selected; }
    bool markerVisible() const { return m_bMarkerVisible; }
    bool markerValid() const { return m_bMarkerValid; }
    // The marker's centre and side in cells while it is shown.
    const Vec3f& markerCentre() const { return m_markerCentre; }
    std::int32_t markerSize() const { return m_markerSize; }
    bool toolPanelVisible() const { return m_bToolPanelVisible; }
    const Vec3f& toolPanelAnchor() const { return m_toolPanelAnchor; }
    bool grabbing() const { return !m_grabbedPath.empty(); }
    bool dragging() const { return m_bDragging; }
    float scrollX() const { return m_scrollX; }
    float scrollY() const { return m_scrollY; }
    float orbitX() const { return m_orbitX; }
    float orbitY() const { return m_orbitY; }
    const std::string& pointer() const { return m_pointer; }
    // Whether the world changed since it was entered, loaded or saved.
    bool hasUnsavedChanges() const { return m_bUnsavedChanges; }
    void markSaved() { m_bUnsavedChanges = false; }

private:
    std::int32_t areaSize() const;
    void showPlacement(const Vec3f& point, std::int32_t size, bool valid);
    void showToolPanel(const Vec3f& point);
    void clearOutline();
    void resetCursor();
    void refreshChangedCells();

    EditorWorld& m_world;
    std::optional<SelectedTile> m_selected;
    EditTool m_tool = EditTool::Cursor;
    std::int32_t m_rotation = 0;
    bool m_bFreePlacement = false;
    Vec3f m_cursor;
    Vec3f m_snapped;
    bool m_bMarkerVisible = false;
    bool m_bMarkerValid = true;
    Vec3f m_markerCentre;
    std::int32_t m_markerSize = 1;
    bool m_bToolPanelVisible = false;
    Vec3f m_toolPanelAnchor;
    std::string m_grabbedPath;
    std::int32_t m_grabX = 0, m_grabY = 0;
    std::int32_t m_grabbedSize = 1;
    Vec3f m_grabOffset;
    float m_pressX = 0.0f, m_pressY = 0.0f;
    bool m_bDragging = false;
    float m_scrollX = 0.0f, m_scrollY = 0.0f;
    float m_orbitX = 0.0f, m_orbitY = 0.0f;
    std::string m_pointer = "Point";
    bool m_bUnsavedChanges = false;
};

}  // namespace worldbuilder
