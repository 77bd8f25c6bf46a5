#pragma once
// The world builder's interface: the tile list with its size filters, the tools, the tool panel
// over a placed tile, the world's name with Save and Load, and the load-world window. Mouse input
// over the editor frame goes to the editing tools as ground points of the editor world.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <MyGUI.h>

#include "game/States/GameState.h"
#include "game/WorldBuilder/PendingDependencies.h"
#include "game/WorldBuilder/TileCatalogue.h"
#include "game/WorldBuilder/WorldStore.h"

class ContentManager;
class PopUpManager;
class SteamWorkshopManager;
class UserGeneratedContentManager;
class Visualization;
class WorkshopManager;
namespace rend {
struct FrameTarget;
}

namespace worldbuilder {

class EditorView;
class EditorWorld;
class WorldEditTools;

class MapEditorGui {
public:
    using StateRequest = std::function<void(EGameState)>;
    // The world builder's guard against losing unsaved work (GameState::leaveOrAsk): runs a way
    // out now, or once the user agrees. Without one, a way out is taken at once.
    using LeaveGuard = std::function<void(std::function<void()>)>;

    MapEditorGui(EditorWorld& world, WorldEditTools& tools, UserGeneratedContentManager& registry, PopUpManager* popUps,
                 StateRequest requestState, LeaveGuard guard = {});
    ~MapEditorGui();
    MapEditorGui(const MapEditorGui&) = delete;
    MapEditorGui& operator=(const MapEditorGui&) = delete;

    void initialize();
    void destroyWidgets();
    void resize();
    void setVisible(bool visible);
    // Each frame: the tool panel follows its tile.
    void update();
    // After each frame: while the camera scrolls, what the pointer previews follows the ground.
    void updateScrollPreview();
    // Each synchronized update: loads what newly added tiles depend on once the workshop has it.
    void loadPendingDependencies(WorkshopManager* workshop, ContentManager* content);
    // Unloads what was loaded for added tiles; when the world builder is left.
    void unloadDependencies(ContentManager* content) { m_dependencies.unloadAll(content); }
    // The workshop the Workshop button opens and whose subscriptions list held-back tiles; the
    // application's unless set. One set here is unset again before it goes.
    void setWorkshop(SteamWorkshopManager* workshop);
    // The build visualisation whose second state flag keeps the tool panel's visibility while the
    // mouse is outside the frame; none by default.
    void setVisualization(Visualization* visualization) { m_visualization = visualization; }
    const PendingDependencies& dependencies() const { return m_dependencies; }
    MyGUI::Widget* root() const { return m_root; }
    bool mouseInsideFrame() const { return m_bMouseInFrame; }
    // The target the world's frame renders into, shown in the editor window; null without one.
    rend::FrameTarget* canvasTarget() const;
    const EditorView& view() const { return *m_view; }
    const TileCatalogue& catalogue() const { return m_catalogue; }

private:
    void createLayout();
    void createLoadWorldWindow();
    void refreshTileGrid();
    void fillTileGrid();
    void scrollTileListTo(int top);
    int tileItemHeight() const;
    void refreshWorldList();
    void selectFilter(MyGUI::Widget* button);
    void saveWorld(const std::string& name);
    // Menu and Load drop the world's placements: both go through the guard.
    void guarded(std::function<void()> wayOut);
    bool framePoint(int left, int top, Vec3f& ground, float& fx, float& fy) const;

    void onCreateTileItem(MyGUI::ItemBox*, MyGUI::Widget* item);
    void onTileItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool);
    void onDrawTileItem(MyGUI::ItemBox*, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onTileItemWheel(MyGUI::Widget*, int delta);
    void onScrollLeft(MyGUI::Widget*);
    void onScrollRight(MyGUI::Widget*);
    void onWorkshopClicked(MyGUI::Widget*);
    void scrollTileList(int delta);
    void listenToWorkshop(SteamWorkshopManager* workshop);
    void stopListeningToWorkshop();
    // The outline around the marker's cells, in the frame's pixels.
    void updateOutline();
    void onTileClicked(MyGUI::Widget* sender);
    void onFilterClicked(MyGUI::Widget* sender);
    void onToolClicked(MyGUI::Widget* sender);
    void onRotateRight(MyGUI::Widget*);
    void onRotateLeft(MyGUI::Widget*);
    void onDeleteTile(MyGUI::Widget*);
    void onMenu(MyGUI::Widget*);
    void onFreePlacement(MyGUI::Widget* sender);
    void onClearWorld(MyGUI::Widget*);
    void onSave(MyGUI::Widget*);
    void onLoad(MyGUI::Widget*);
    void onWorldClicked(MyGUI::Widget* sender);
    void onCreateWorldItem(MyGUI::ItemBox*, MyGUI::Widget* item);
    void onWorldItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool);
    void onDrawWorldItem(MyGUI::ItemBox*, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onWorldItemWheel(MyGUI::Widget*, int delta);
    void onLoadWindowCancel(MyGUI::Widget*);
    void onLoadWindowLoad(MyGUI::Widget*);
    void onLoadWindowDelete(MyGUI::Widget*);
    void onFrameMove(MyGUI::Widget*, int left, int top);
    void onFramePressed(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button);
    void onFrameDrag(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button);
    void onFrameReleased(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button);
    void onFrameWheel(MyGUI::Widget*, int delta);
    void onFrameLostFocus(MyGUI::Widget*, MyGUI::Widget*);

    EditorWorld& m_world;
    WorldEditTools& m_tools;
    UserGeneratedContentManager& m_registry;
    PopUpManager* m_popUps;
    StateRequest m_requestState;
    LeaveGuard m_guard;
    WorldStore m_store;
    std::unique_ptr<EditorView> m_view;
    TileCatalogue m_catalogue;
    std::vector<TileData> m_shownTiles;
    std::vector<WorldEntry> m_worlds;
    int m_selectedWorld = -1;
    std::string m_filter = "ALL";

    MyGUI::Widget* m_root = nullptr;
    MyGUI::Widget* m_frame = nullptr;
    MyGUI::Widget* m_toolPanel = nullptr;
    MyGUI::ItemBox* m_tileGrid = nullptr;
    MyGUI::EditBox* m_worldName = nullptr;
    MyGUI::Button* m_freePlacement = nullptr;
    std::vector<MyGUI::Button*> m_filterButtons;
    std::vector<MyGUI::Button*> m_toolButtons;
    MyGUI::Widget* m_loadWindow = nullptr;
    MyGUI::ItemBox* m_worldList = nullptr;
    MyGUI::Widget* m_lines = nullptr;
    MyGUI::PolygonalSkin* m_linesSkin = nullptr;
    bool m_bMouseInFrame = false;
    int m_orbitLeft = 0, m_orbitTop = 0;
    bool m_bOrbiting = false;
    std::uint64_t m_addedListener = 0, m_removedListener = 0;
    SteamWorkshopManager* m_workshop = nullptr;
    std::uint64_t m_subscriptionListener = 0;
    // Tells a workshop that outlived this interface's unregistering that there is nothing to call.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Visualization* m_visualization = nullptr;
    PendingDependencies m_dependencies;
    float m_uiScale = 1.0f;
};

}  // namespace worldbuilder
