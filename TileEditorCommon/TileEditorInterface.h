#pragma once
// What the tile editor asks of its windows: which are shown, whether the pointer is over one, and
// the dialogs it opens. The game's windows implement it.
#include <functional>
#include <string>
#include <vector>

namespace tilebuilder {

enum class EditorWindow {
    AssetLibrary,
    Properties,
    Color,
    Brush,
    TerrainBrush,
    GroundMaterial,
    ClutterLibrary,
};

class TileEditorInterface {
public:
    virtual ~TileEditorInterface() = default;
    virtual void setWindowVisible(EditorWindow window, bool visible) = 0;
    // The pointer is over a window, which then takes the mouse.
    virtual bool isGuiFocused() const = 0;
    // While the look button is held the pointer is hidden and the windows leave the mouse alone.
    virtual void setLookHeld(bool held) = 0;
    virtual void openSaveAsWindow() = 0;
    virtual void openLoadWindow() = 0;
    virtual void openNewTileWindow() = 0;
    virtual void setCategories(const std::vector<std::string>& categories) = 0;
    virtual void toggleInformation() = 0;
    virtual void setGridModeCaption(const std::string& caption) = 0;
    // Rebuilds the tool, property, colour, brush and clutter views from the settings.
    virtual void refresh() = 0;
    virtual void resetKeyFocus() = 0;
    // Tells the user for a moment that something went well, without stopping the work.
    virtual void showNotice(const std::string& text) { (void)text; }
    // Asks a yes-or-no question; `yes` runs only when the user agrees.
    virtual void askConfirmation(const std::string& text, std::function<void()> yes) = 0;
};

}  // namespace tilebuilder
