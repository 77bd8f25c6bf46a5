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
#include "game/WorldBuilder/TileCatalogue.h"
#include "game/WorldBuilder/WorldStore.h"

class PopUpManager;
class UserGeneratedContentManager;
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

    MapEditorGui(EditorWorld& world, WorldEditTools& tools, UserGeneratedContentManager& registry, PopUpManager* popUps,
                 StateRequest requestState);
    ~MapEditorGui();
    MapEditorGui(const MapEditorGui&) = delete;
    MapEditorGui& operator=(const MapEditorGui&) = delete;

    void initialize();
    void destroyWidgets();
    void resize();
    void setVisible(bool visible);
    // Each frame: the tool panel follows its tile.
    void update();
    bool mouseInsideFrame() const { return m_bMouseInFrame; }
    // The target the world's frame renders into, shown in the editor window; null without one.
    rend::FrameTarget* canvasTarget() const;
    const EditorView& view() const { return *m_view; }
    const TileCatalogue& catalogue() const { return m_catalogue; }

private:
    void createLayout();
    void createLoadWorldWindow();
    void refreshTileGrid();
    void refreshWorldList();
    void selectFilter(MyGUI::Widget* button);
    void saveWorld(const std::string& name);
    bool framePoint(int left, int top, Vec3f& ground, float& fx, float& fy) const;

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
    MyGUI::Widget* m_tileGrid = nullptr;
    MyGUI::EditBox* m_worldName = nullptr;
    MyGUI::Button* m_freePlacement = nullptr;
    std::vector<MyGUI::Button*> m_filterButtons;
    std::vector<MyGUI::Button*> m_toolButtons;
    MyGUI::Widget* m_loadWindow = nullptr;
    MyGUI::Widget* m_worldList = nullptr;
    bool m_bMouseInFrame = false;
    int m_orbitLeft = 0, m_orbitTop = 0;
    bool m_bOrbiting = false;
    std::uint64_t m_addedListener = 0, m_removedListener = 0;
};

}  // namespace worldbuilder
