#include "game/Gui/TileEditor/ToolsView.h"

#include <MyGUI.h>

#include "TileEditorCommon/TileEditor.h"
#include "TileEditorCommon/TileEditorInterface.h"
#include "game/Gui/TileEditor/TileEditorSelection.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

namespace {

const char* const kAssets = "Assets";
const char* const kTerrainHeight = "Terrain Height";
const char* const kGroundTexture = "Ground Texture";
const char* const kGroundColor = "Ground Color";
const char* const kGrassClutter = "Grass & Clutter";

void selectTab(TileEditMode tab)
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    ToolSettings& settings = editor->toolSettings();
    if (settings.editMode == tab) {
        editor->m_bRefreshPending = true;
        return;
    }
    if (tab == TileEditMode::Assets) {
        // Leaving the current tool's windows and showing the asset windows; the selection stays.
        editor->enterAssetsMode();
    } else {
        editor->leaveEditMode(settings.editMode);
        tileEditorSelection().clearAll();
        const EditorWindow second = tab == TileEditMode::TerrainHeight   ? EditorWindow::TerrainBrush
                                    : tab == TileEditMode::GroundTexture ? EditorWindow::GroundMaterial
                                    : tab == TileEditMode::GroundColor   ? EditorWindow::Color
                                                                         : EditorWindow::ClutterLibrary;
        editor->interface().setWindowVisible(EditorWindow::Brush, true);
        editor->interface().setWindowVisible(second, true);
        settings.editMode = tab;
    }
    editor->m_bRefreshPending = true;
}

void selectGizmo(GizmoMode mode)
{
    if (g_vorlixTileEditor == nullptr) return;
    g_vorlixTileEditor->toolSettings().gizmoMode = mode;
    selectTab(TileEditMode::Assets);
}

}  // namespace

ToolsView::ToolsView(MyGUI::Widget* window, EditorCallbacks callbacks)
    : m_window(window),
      m_layout(std::make_unique<WidgetLayout>(window->findWidget("ToolsView")->castType<MyGUI::ScrollView>(), callbacks))
{
}

ToolsView::~ToolsView() = default;

void ToolsView::refresh()
{
    if (g_vorlixTileEditor == nullptr) return;
    const ToolSettings& settings = g_vorlixTileEditor->toolSettings();
    const GizmoMode gizmo = settings.gizmoMode;
    const TileEditMode tool = settings.editMode;
    WidgetLayout& l = *m_layout;
    l.begin();
    l.captionIsKey = false;
    l.rowHeight = 36;
    l.x += 24;
    l.lineStartX += 24;
    l.addImageButton(nullptr, "TRANSLATE_DISPLAY_ID", true, nullptr, &onMove, gizmo == GizmoMode::Translate, true,
                     "translate.png", true, 36.0f);
    l.addImageButton(nullptr, "ROTATE_DISPLAY_ID", true, nullptr, &onRotate, gizmo == GizmoMode::Rotate, true,
                     "rotate.png", true, 36.0f);
    l.addImageButton(nullptr, "SCALE_DISPLAY_ID", true, nullptr, &onScale, gizmo == GizmoMode::Scale, false, "scale.png",
                     true, 36.0f);
    l.x -= 24;
    l.lineStartX -= 24;
    l.rowHeight = 24;
    l.captionIsKey = true;
    l.addSeparator(this, false, 1.0f);
    l.addButton(kAssets, nullptr, &onAssets, tool == TileEditMode::Assets, false, false, 1.0f);
    l.addButton(kTerrainHeight, nullptr, &onTerrainHeight, tool == TileEditMode::TerrainHeight, false, false, 1.0f);
    l.addButton(kGroundTexture, nullptr, &onGroundTexture, tool == TileEditMode::GroundTexture, false, false, 1.0f);
    l.addButton(kGroundColor, nullptr, &onGroundColor, tool == TileEditMode::GroundColor, false, false, 1.0f);
    l.addButton(kGrassClutter, nullptr, &onGrassClutter, tool == TileEditMode::GrassClutter, false, false, 1.0f);
    l.end();
}

void ToolsView::onMove(void*) { selectGizmo(GizmoMode::Translate); }
void ToolsView::onRotate(void*) { selectGizmo(GizmoMode::Rotate); }
void ToolsView::onScale(void*) { selectGizmo(GizmoMode::Scale); }
void ToolsView::onAssets(void*) { selectTab(TileEditMode::Assets); }
void ToolsView::onTerrainHeight(void*) { selectTab(TileEditMode::TerrainHeight); }
void ToolsView::onGroundTexture(void*) { selectTab(TileEditMode::GroundTexture); }
void ToolsView::onGroundColor(void*) { selectTab(TileEditMode::GroundColor); }
void ToolsView::onGrassClutter(void*) { selectTab(TileEditMode::GrassClutter); }

}  // namespace tilebuilder
