#pragma once
// The editor's interface: the tool, brush and texture-slot buttons, opacity and brush size, the
// colour editor, the asset and grass libraries and the statistics box ("Editor.layout"), the menu
// with its new, load, save, settings and import dialogs, the terrain corner helper and the
// message and question pop-ups ("Popups.layout"). Every user action becomes a change of the
// document's tool settings or a call on the document, its entities or the file manager.
//
// Without a started GUI (tests, tools) it keeps the same values and writes the same tool
// settings: every widget is then missing and nothing is shown.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <MyGUI_IBItemInfo.h>
#include <MyGUI_Prerequest.h>
#include <MyGUI_Types.h>
#include <MyGUI_Widget.h>

#include "editor/FileManager.h"
#include "editor/Interface.h"
#include "editor/InterfaceValues.h"


namespace ordwright {

class Terrain;

// The widget as the type, or null when it is none or of another type.
template <typename T>
T* widgetAs(MyGUI::Widget* widget)
{
    return widget != nullptr ? widget->castType<T>(false) : nullptr;
}

class EditorInterface : public Interface {
public:
    static constexpr int kToolCount = 11;
    static constexpr int kBrushCount = 6;
    static constexpr int kSlotCount = 8;

    // The document whose tool settings the widgets write, the folder of the tile dialogs and the
    // folder the import dialog lists blueprints of.
    void initialize(Terrain* document, const std::string& tileFolder, const std::string& blueprintFolder);
    // Loads the layouts into the started GUI and binds the widgets; the view size places the
    // dialogs. Missing widgets are logged once and left out.
    void createWidgets(int width, int height);
    void destroyWidgets();

    // Interface
    void selectTool(int tool) override;
    void setBrushOpacity(float opacity) override;
    void setBrushSize(float size) override;
    void setTerrainToolsEnabled(bool enabled) override;
    void showTerrainHelper(bool shown) override;
    bool isTerrainHelperShown() const override { return m_bTerrainHelperShown; }
    void selectCornerEntry(int index) override;
    void showAssetProperties(const std::map<std::string, std::uint32_t>& properties, const std::string& key) override;
    void showPropertyValue(std::uint32_t value) override { setColour(value); }
    void clearColourGroups() override;
    void selectAssetInList(const std::string& name) override;
    void fillLibraries(const std::vector<std::string>& assets, const std::vector<std::string>& grass) override;
    void setInfoText(const std::string& text) override;
    FileManager& getFileManager() override { return m_fileManager; }

    // The colour editor: shows the colour and makes it current.
    void setColour(std::uint32_t packed);
    // The red, green or blue slider moved to a position.
    void setColourChannel(int channel, int position);
    // What "ColorBox" accepts: a colour text; an empty one changes nothing.
    void acceptColourText(const std::string& text);
    // What "OpacityText" and "BrushSizeText" accept: decimal numbers (percent for the opacity).
    void acceptOpacityText(const std::string& text);
    void acceptBrushSizeText(const std::string& text);
    // A grass item's button flipped to `selected`.
    void toggleGrass(const std::string& name, bool selected);
    void chooseAsset(std::size_t index);
    void chooseColourGroup(std::size_t index);
    void chooseBrush(int index);
    void chooseTextureSlot(int index);

    // The dialogs' work, also reachable without widgets.
    // New tile of a size and type text; false (nothing done) for an unknown type text.
    bool createTile(const std::string& sizeText, const std::string& typeText, const std::string& name);
    // Load and save report a failure with an error line and a pop-up; the tile and its name
    // stay as they were.
    bool loadTile(const std::string& name);
    bool saveTile(const std::string& name);
    // The "*.tile" files of the tile folder and the "*.blueprint" files of the blueprint folder.
    std::vector<std::string> listTiles() const;
    std::vector<std::string> listBlueprints() const;
    // What the settings window says: where the tiles go.
    std::string settingsText() const;

    // A pop-up with an OK button, and a yes/no question whose yes runs `onYes`.
    void showMessage(const std::string& title, const std::string& text);
    void askQuestion(const std::string& question, std::function<void()> onYes);
    void answerQuestion(bool yes);
    // The user wants the editor to end (the window closed, "MenuQuitButton"): with unsaved
    // changes the question comes first and only Yes ends it; without, it ends at once.
    void requestQuit();
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // The editor ends without a question (a signal): logs the unsaved changes it takes along.
    void quitWithoutAsking();

    std::uint32_t packedColour() const { return m_uPackedColour; }
    const std::string& infoText() const { return m_infoText; }
    const std::string& shownMessage() const { return m_shownMessage; }
    bool terrainToolsEnabled() const { return m_bTerrainTools; }
    int cornerEntry() const { return m_iCornerEntry; }
    const std::vector<std::string>& assetLibrary() const { return m_assets; }
    const std::vector<std::string>& colourGroups() const { return m_colourGroups; }
    const std::vector<GrassItem>& grassItems() const { return m_grassItems; }
    bool hasPendingQuestion() const { return static_cast<bool>(m_onYes); }
    // Null without a started GUI or when the layouts lack it.
    MyGUI::Widget* findWidget(const std::string& name) const;
    MyGUI::Widget* findPopupWidget(const std::string& name) const;

private:
    void applyColour();
    void showToolWindows(int tool);
    void setUpDialogs(int width, int height);
    void bindEditorWidgets();
    void fillGrassBox();

    // MyGUI handlers.
    void onToolButton(MyGUI::Widget* sender);
    void onBrushButton(MyGUI::Widget* sender);
    void onTextureSlot(MyGUI::Widget* sender);
    void onResetColour(MyGUI::Widget* sender);
    void onSliderMoved(MyGUI::ScrollBar* sender, std::size_t position);
    void onEditAccept(MyGUI::EditBox* sender);
    void onEditKeySetFocus(MyGUI::Widget* sender, MyGUI::Widget* old);
    void onEditKeyLostFocus(MyGUI::Widget* sender, MyGUI::Widget* next);
    void onColorGroupSelected(MyGUI::ListBox* sender, std::size_t index);
    void onAssetSelected(MyGUI::ListBox* sender, std::size_t index);
    void onCreateClutterItem(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onCoordClutterItem(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void onDrawClutterItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onClutterItemClicked(MyGUI::Widget* sender);
    void onMenuButton(MyGUI::Widget* sender);
    // Hides the other dialogs and shows the one of that menu button.
    void showMenuDialog(MyGUI::Widget* sender);
    void onDialogButton(MyGUI::Widget* sender);
    void onPopupWindowButton(MyGUI::Window* sender, const std::string& button);
    void onTerrainHelperChosen(MyGUI::ComboBox* sender, std::size_t index);
    void onPopupButton(MyGUI::Widget* sender);

    Terrain* m_pDocument = nullptr;
    FileManager m_fileManager;
    std::string m_blueprintFolder;
    std::vector<MyGUI::Widget*> m_editorWidgets;
    std::vector<MyGUI::Widget*> m_popupWidgets;

    MyGUI::Button* m_menuButtons[5] = {};
    MyGUI::Button* m_quitButton = nullptr;
    MyGUI::Widget* m_toolWindows[6] = {};
    MyGUI::ScrollBar* m_opacitySlider = nullptr;
    MyGUI::EditBox* m_opacityText = nullptr;
    MyGUI::ScrollBar* m_brushSizeSlider = nullptr;
    MyGUI::EditBox* m_brushSizeText = nullptr;
    MyGUI::ScrollBar* m_colourSliders[3] = {};
    MyGUI::EditBox* m_colourTexts[3] = {};
    MyGUI::Widget* m_colorSwatch = nullptr;
    MyGUI::EditBox* m_colorBox = nullptr;
    MyGUI::Button* m_resetColorButton = nullptr;
    MyGUI::ListBox* m_colorGroupList = nullptr;
    MyGUI::Button* m_textureSlots[kSlotCount] = {};
    MyGUI::Button* m_toolButtons[kToolCount] = {};
    MyGUI::Button* m_brushButtons[kBrushCount] = {};
    MyGUI::ListBox* m_assetList = nullptr;
    MyGUI::ItemBox* m_grassItemBox = nullptr;
    MyGUI::TextBox* m_infoBox = nullptr;

    MyGUI::Window* m_dialogs[5] = {};  // new, load, save, settings, import
    MyGUI::Window* m_terrainHelperWindow = nullptr;
    MyGUI::ComboBox* m_terrainHelperCombo = nullptr;
    MyGUI::Button* m_dialogButtons[6] = {};
    MyGUI::EditBox* m_nameText = nullptr;
    MyGUI::ListBox* m_loadList = nullptr;
    MyGUI::ListBox* m_importList = nullptr;
    MyGUI::Window* m_messageWindow = nullptr;
    MyGUI::EditBox* m_messageText = nullptr;
    MyGUI::Window* m_questionWindow = nullptr;
    MyGUI::EditBox* m_questionText = nullptr;

    std::uint32_t m_uPackedColour = 0xFFFFFFFFu;
    std::string m_infoText;
    std::string m_shownMessage;
    bool m_bTerrainTools = false;
    bool m_bTerrainHelperShown = false;
    int m_iCornerEntry = 0;
    std::vector<std::string> m_assets;
    std::vector<std::string> m_colourGroups;
    std::vector<GrassItem> m_grassItems;
    std::function<void()> m_onYes;
    std::function<void()> m_quit;
};

}  // namespace ordwright
