#pragma once
// The tile editor's windows: loads "TileEditor.layout" and, over a dimmer, "TileEditorPopups.layout";
// builds the drivers of the named windows; binds the menu; and answers what the editor asks of its
// interface (which windows show, whether the GUI has the pointer, the pop-ups it opens, the rebuild
// of its panels). All editing state stays in the editor; the windows keep only the clutter toggles.
// Main thread only.
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TileEditorCommon/TileEditorInterface.h"
#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class Button;
class TextBox;
class Widget;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class AssetLibraryWindow;
class BrushView;
class ColorPicker;
class CreationLibraryWindow;
class GroundMaterialWindow;
class PropertiesView;
class TileCreateWindow;
class TileLoadWindow;
class TileSaveWindow;
class TileSettingsWindow;
class TileShareWindow;
class ToolsView;
class WidgetLayout;

class TileEditorGui : public TileEditorInterface {
public:
    // One flag per clutter kind, kept for the whole run of the program.
    static constexpr std::size_t kClutterKinds = 255;
    static std::array<bool, kClutterKinds>& grassValues();
    static EditorCallbacks editorCallbacks();
    // The same for the tool windows, whose rows are settings of the tools rather than of the tile.
    static EditorCallbacks toolCallbacks();

    // The guard every way out of the editor's state goes through: it runs the way out at once,
    // or asks (once) and runs it on Yes. Without one the ways out are taken at once.
    using LeaveGuard = std::function<void(std::function<void()>)>;

    explicit TileEditorGui(LeaveGuard guard = {});
    ~TileEditorGui() override;
    TileEditorGui(const TileEditorGui&) = delete;
    TileEditorGui& operator=(const TileEditorGui&) = delete;

    void setWindowVisible(EditorWindow window, bool visible) override;
    bool isGuiFocused() const override;
    void setLookHeld(bool held) override;
    void openSaveAsWindow() override;
    void openLoadWindow() override;
    void openNewTileWindow() override;
    void setCategories(const std::vector<std::string>& categories) override;
    void toggleInformation() override { m_bInfoDisplay = !m_bInfoDisplay; }
    void setGridModeCaption(const std::string& caption) override;
    void refresh() override;
    void resetKeyFocus() override;
    void askConfirmation(const std::string& text, std::function<void()> yes) override;
    void showNotice(const std::string& text) override;

    // The pointer shape over the GUI and the Save items; the pointer is hidden while not shown.
    void update(bool shown);
    void refreshColorButtons();
    void refreshTerrainBrushButtons();
    void refreshClutterButtons();
    void openShareWindow();
    void openHelpWindow();
    void openCreationLibrary();
    // "Point", "Hand" or "Grab" for the widget under the mouse.
    static std::string pointerFor(MyGUI::Widget* focus, bool captured);

    // The named window or widget of either layout (null when absent).
    MyGUI::Widget* findWidget(const std::string& name) const;
    MyGUI::Widget* dimmer() const { return m_dimmer; }
    bool isInformationShown() const { return m_bInfoDisplay; }
    ToolsView& toolsView() const { return *m_toolsView; }
    BrushView& brushView() const { return *m_brushView; }
    PropertiesView& propertiesView() const { return *m_propertiesView; }
    ColorPicker& colorPicker() const { return *m_colorPicker; }
    GroundMaterialWindow& groundMaterialWindow() const { return *m_groundMaterialWindow; }
    TileSettingsWindow& tileSettingsWindow() const { return *m_tileSettingsWindow; }
    TileCreateWindow& createWindow() const { return *m_createWindow; }
    TileLoadWindow& loadWindow() const { return *m_loadWindow; }
    TileSaveWindow& saveWindow() const { return *m_saveWindow; }
    TileShareWindow& shareWindow() const { return *m_shareWindow; }
    CreationLibraryWindow& creationLibraryWindow() const { return *m_creationLibraryWindow; }
    AssetLibraryWindow& assetLibraryWindow() const { return *m_assetLibraryWindow; }
    WidgetLayout& colorButtons() const { return *m_colorButtons; }
    WidgetLayout& terrainBrushButtons() const { return *m_terrainBrushButtons; }
    WidgetLayout& clutterButtons() const { return *m_clutterButtons; }

private:
    // Shows the dimmer with exactly one pop-up over it.
    void showPopUp(MyGUI::Widget* popUp);
    // Runs `open` through the state's guard: at once, or, with unsaved changes to the tile, once
    // the user agrees to lose them.
    void guarded(std::function<void()> open);
    void bindMenu();
    void onMenuItem(MyGUI::Widget* sender);
    void onHelpWindowButton(MyGUI::Window* sender, const std::string& name);
    void toggleGridMode();

    LeaveGuard m_guard;
    std::vector<MyGUI::Widget*> m_mainWidgets;
    std::vector<MyGUI::Widget*> m_popUpWidgets;
    std::unique_ptr<TileCreateWindow> m_createWindow;
    std::unique_ptr<TileLoadWindow> m_loadWindow;
    std::unique_ptr<TileSaveWindow> m_saveWindow;
    std::unique_ptr<TileShareWindow> m_shareWindow;
    std::unique_ptr<ToolsView> m_toolsView;
    std::unique_ptr<GroundMaterialWindow> m_groundMaterialWindow;
    std::unique_ptr<CreationLibraryWindow> m_creationLibraryWindow;
    std::unique_ptr<AssetLibraryWindow> m_assetLibraryWindow;
    std::unique_ptr<PropertiesView> m_propertiesView;
    std::unique_ptr<BrushView> m_brushView;
    std::unique_ptr<TileSettingsWindow> m_tileSettingsWindow;
    std::unique_ptr<ColorPicker> m_colorPicker;
    std::unique_ptr<WidgetLayout> m_colorButtons;
    MyGUI::TextBox* m_infoBox = nullptr;
    // The line that tells of a save; it goes again a few seconds after it came.
    MyGUI::TextBox* m_noticeBox = nullptr;
    std::chrono::steady_clock::time_point m_noticeEnd;
    bool m_bInfoDisplay = false;
    MyGUI::Widget* m_terrainBrushWindow = nullptr;
    std::unique_ptr<WidgetLayout> m_terrainBrushButtons;
    MyGUI::Widget* m_clutterLibraryWindow = nullptr;
    std::unique_ptr<WidgetLayout> m_clutterButtons;
    MyGUI::Widget* m_helpWindow = nullptr;
    MyGUI::Widget* m_dimmer = nullptr;
    MyGUI::Button* m_gridModeCheckbox = nullptr;
};

}  // namespace tilebuilder
