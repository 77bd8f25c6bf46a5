#pragma once
// The load game screen: the saved games newest first with their dates; a clicked row can be
// loaded, or deleted after an inline question. A save's block mods are kept in the mod selection;
// a change that would unload a mod the save uses asks first, and each question keeps its own save
// and mods.
#include <string>
#include <vector>

#include "game/Application/ContentIdRef.h"
#include "game/Menu/MenuScreen.h"

class MenuState;

class LoadGameMenu : public MenuScreen {
public:
    void initialize(MyGUI::Widget* parent) override;
    // Closing is held back while a mod change waits for the unload question.
    void setVisible(bool visible) override;
    void setMenuState(MenuState* menuState) { m_pMenuState = menuState; }

    // Brings the rows to one per save (surplus rows all go) and writes their names and dates.
    void refreshSaveList();
    std::size_t rowCount() const { return m_allocatedSaves.size(); }
    // The name of the selected row, empty when none is.
    std::string selectedName() const;
    void selectRow(std::size_t index);

    // True when the save may be used with the mod selection as it is: unchanged, or only added
    // to (then written at once). False when a mod the save uses would be unloaded.
    bool applyModSelection(const std::string& saveName);
    std::vector<ContentId>& modSelection() { return m_modSelection; }

    void onSaveRowClicked(MyGUI::Widget* sender);
    void onLoadClicked(MyGUI::Widget* sender);
    void onDeleteClicked(MyGUI::Widget* sender);
    void onConfirmDelete(MyGUI::Widget* sender);

private:
    void hide();
    void toggleDeleteConfirm();
    void setRowColour(MyGUI::Widget* row, const MyGUI::Colour& colour);
    void pushUnloadWarning(const std::string& saveName, std::vector<ContentId> mods, bool loadAfter, bool closeAfter);
    void saveMods(const std::string& saveName, const std::vector<ContentId>& mods);

    MenuState* m_pMenuState = nullptr;
    float m_fGuiScale = 1.0f;
    std::vector<ContentId> m_modSelection;
    std::vector<MyGUI::Widget*> m_allocatedSaves;
    MyGUI::Widget* m_pSavesBox = nullptr;
    MyGUI::Widget* m_pGames = nullptr;
    MyGUI::Widget* m_pSelectedRow = nullptr;
    MyGUI::Widget* m_pDeleteLoadPanel = nullptr;
    MyGUI::Button* m_pDelete = nullptr;
    MyGUI::Button* m_pLoad = nullptr;
    MyGUI::Widget* m_pModBackground = nullptr;
    MyGUI::Widget* m_pConfirmPanel = nullptr;
    MyGUI::Button* m_pYes = nullptr;
    MyGUI::Button* m_pNo = nullptr;
};
