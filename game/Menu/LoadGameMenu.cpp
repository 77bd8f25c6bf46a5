/*
 * Lists the saved games as clickable rows and keeps one selected row together with a working copy
 * of that save's mods. The copy is checked against the save when the player picks another row,
 * loads, or closes the menu: additions are written at once, while removals first need a yes in a
 * pop-up. Row widgets are reused between refreshes and get new captions, so a row stands for a
 * position in the list and not for a fixed save. The selected save is identified by the text in
 * its "Name" box.
 */
#include "game/Menu/LoadGameMenu.h"

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuText.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Menu/ModSelection.h"
#include "game/Services/PopUpManager.h"
#include "game/States/MenuState.h"

namespace {
constexpr int kRowHeight = 45;
const MyGUI::Colour kHighlight(1.0f, 0.5f, 0.0f, 1.0f);

void setVisibleIf(MyGUI::Widget* widget, bool visible)
{
    if (widget != nullptr) widget->setVisible(visible);
}
}  // namespace

void LoadGameMenu::initialize(MyGUI::Widget* parent)
{
    // Only forgets the row pointers and destroys no widget; refreshSaveList makes new rows in the
    // column loaded below.
    m_allocatedSaves.clear();
    MyGUI::Widget* root = parent;
    while (root != nullptr && root->getParent() != nullptr) root = root->getParent();
    // The factor is about 1/1080, so a root 1080 high gives a scale near 1 and one 540 high about
    // 0.5.
    m_fGuiScale = root != nullptr ? static_cast<float>(root->getHeight()) * 0.0009259259f : 1.0f;
    loadMenuLayout("LoadGameMenu.layout", parent);
    m_pPanel = findMenuWidget(parent, "LoadMainPanel");
    placeAtBottom(m_pPanel, parent != nullptr ? parent->getHeight() : 0);
    m_pSavesBox = findMenuWidget(m_pPanel, "SavedGames");
    if (m_pSavesBox != nullptr) {
        loadMenuLayout("SavedGamesContainer.layout", m_pSavesBox);
        m_pGames = findMenuWidget(m_pSavesBox, "Games");
    }
    m_pDeleteLoadPanel = findMenuWidget(m_pPanel, "DeleteLoadPanel");
    m_pDelete = findMenuWidgetAs<MyGUI::Button>(m_pDeleteLoadPanel, "Delete");
    m_pLoad = findMenuWidgetAs<MyGUI::Button>(m_pDeleteLoadPanel, "Load");
    bindClick(m_pDelete, this, &LoadGameMenu::onDeleteClicked);
    bindClick(m_pLoad, this, &LoadGameMenu::onLoadClicked);
    m_pModBackground = findMenuWidget(m_pPanel, "ModBackground");
    m_pConfirmPanel = findMenuWidget(m_pPanel, "YNPanel");
    m_pYes = findMenuWidgetAs<MyGUI::Button>(m_pConfirmPanel, "Yes");
    m_pNo = findMenuWidgetAs<MyGUI::Button>(m_pConfirmPanel, "No");
    bindClick(m_pYes, this, &LoadGameMenu::onConfirmDelete);
    // "No" shares the handler of the Delete button: both toggle the confirm panel, and here that
    // closes it.
    bindClick(m_pNo, this, &LoadGameMenu::onDeleteClicked);
    // Has to be cleared before setVisible, which would otherwise recolour a row from before the
    // rebuild or check its mods.
    m_pSelectedRow = nullptr;
    setVisible(m_bVisible);
}

// Showing starts afresh, with no selection and a new list. Hiding can be put off: if the selected
// save would lose mods, the menu stays open and the pop-up's yes closes it.
void LoadGameMenu::setVisible(bool visible)
{
    if (visible) {
        MenuScreen::setVisible(true);
        setVisibleIf(m_pDeleteLoadPanel, false);
        setVisibleIf(m_pConfirmPanel, false);
        setVisibleIf(m_pModBackground, false);
        if (m_pDelete != nullptr) m_pDelete->setStateSelected(false);
        if (m_pSelectedRow != nullptr) setRowColour(m_pSelectedRow, MyGUI::Colour::White);
        m_pSelectedRow = nullptr;
        refreshSaveList();
        return;
    }
    if (m_pSelectedRow != nullptr) {
        const std::string name = selectedName();
        if (!applyModSelection(name)) {
            pushUnloadWarning(name, m_modSelection, false, true);
            return;
        }
    }
    hide();
}

// Closes without the mod check. The yes answer calls this directly, since going through
// setVisible(false) would check again.
void LoadGameMenu::hide()
{
    MenuScreen::setVisible(false);
    setVisibleIf(m_pDeleteLoadPanel, false);
    setVisibleIf(m_pConfirmPanel, false);
    setVisibleIf(m_pModBackground, false);
    if (m_pDelete != nullptr) m_pDelete->setStateSelected(false);
}

// The row itself must not be null; a missing text box inside it is skipped.
void LoadGameMenu::setRowColour(MyGUI::Widget* row, const MyGUI::Colour& colour)
{
    for (const char* name : {"Name", "Date"})
        if (auto* text = row->findWidget(name) ? row->findWidget(name)->castType<MyGUI::TextBox>(false) : nullptr)
            text->setTextColour(colour);
}

std::string LoadGameMenu::selectedName() const
{
    if (m_pSelectedRow == nullptr) return {};
    MyGUI::Widget* name = m_pSelectedRow->findWidget("Name");
    auto* text = name != nullptr ? name->castType<MyGUI::TextBox>(false) : nullptr;
    return text != nullptr ? text->getCaption().asUTF8() : std::string();
}

void LoadGameMenu::refreshSaveList()
{
    if (m_pMenuState == nullptr) return;
    const std::vector<SavedGameEntry> saves = m_pMenuState->getSavedGames();
    // Cut to whole pixels per row, while the column's height is cut only once for the total. At
    // scale 0.5 a row is 22 high; three rows end at 66 in a column of 67, so rows never reach past
    // the column.
    const int rowHeight = static_cast<int>(kRowHeight * m_fGuiScale);
    // Rows beyond the list all go: saves removed outside the game must not stay clickable.
    while (m_allocatedSaves.size() > saves.size()) {
        // The selection must not go on pointing at a widget that is about to be destroyed.
        if (m_allocatedSaves.back() == m_pSelectedRow) m_pSelectedRow = nullptr;
        MyGUI::WidgetManager::getInstance().destroyWidget(m_allocatedSaves.back());
        m_allocatedSaves.pop_back();
    }
    if (m_pGames != nullptr) {
        // The rows are as wide as the list's view; the column grows with them.
        auto* scroll = m_pSavesBox->castType<MyGUI::ScrollView>(false);
        const int width = scroll != nullptr ? scroll->getViewCoord().width : m_pSavesBox->getWidth();
        const int height = static_cast<int>(static_cast<float>(saves.size() * kRowHeight) * m_fGuiScale);
        // The canvas first: the column stretches with it, and would grow by its change.
        if (scroll != nullptr) scroll->setCanvasSize(width, height);
        m_pGames->setCoord(0, 0, width, height);
        while (m_allocatedSaves.size() < saves.size()) {
            // The row count so far gives the position: the third row is made with two present and
            // starts at twice the row height.
            const int top = static_cast<int>(m_allocatedSaves.size()) * rowHeight;
            MyGUI::Widget* row = m_pGames->createWidget<MyGUI::Button>("PanelEmpty", MyGUI::IntCoord(0, top, m_pGames->getWidth(), rowHeight),
                                                                      MyGUI::Align::HStretch | MyGUI::Align::Top);
            loadMenuLayout("SaveFileItem.layout", row);
            // The row button handles the click, so the loaded item and its parts give up mouse
            // focus; otherwise they would catch the clicks meant for the row.
            if (MyGUI::Widget* item = row->getChildCount() > 0 ? row->getChildAt(0) : nullptr) {
                item->setCoord(0, 0, row->getWidth(), row->getHeight());
                item->setNeedMouseFocus(false);
            }
            for (const char* name : {"Name", "Date", "Line"})
                if (MyGUI::Widget* part = row->findWidget(name)) part->setNeedMouseFocus(false);
            if (MyGUI::Widget* line = row->findWidget("Line")) {
                int minimum = 0;
                // stoi throws when the layout gives no number; the minimum then stays 0 and the
                // line keeps its own height.
                try {
                    minimum = std::stoi(line->getUserString("MinHeight"));
                } catch (const std::exception&) {
                }
                line->setSize(line->getWidth(), std::max(line->getHeight(), minimum));
            }
            applyFontNames(row, m_fGuiScale);
            bindClick(row, this, &LoadGameMenu::onSaveRowClicked);
            m_allocatedSaves.push_back(row);
        }
    }
    // Every row gets its texts again, because a reused row may now stand for another save.
    // toTagsString escapes # signs, which MyGUI would otherwise read as markup in the name.
    for (std::size_t i = 0; i < saves.size() && i < m_allocatedSaves.size(); ++i) {
        MyGUI::Widget* row = m_allocatedSaves[i];
        row->setVisible(true);
        if (auto* name = row->findWidget("Name") ? row->findWidget("Name")->castType<MyGUI::TextBox>(false) : nullptr)
            name->setCaption(MyGUI::TextIterator::toTagsString(saves[i].name));
        if (auto* date = row->findWidget("Date") ? row->findWidget("Date")->castType<MyGUI::TextBox>(false) : nullptr)
            date->setCaption(saveDateText(saves[i].localTime));
    }
}

void LoadGameMenu::selectRow(std::size_t index)
{
    // Takes the same path as a click, including the mod check of the row selected before; an index
    // past the list is ignored.
    if (index < m_allocatedSaves.size()) onSaveRowClicked(m_allocatedSaves[index]);
}

// True means the caller may go on: nothing changed, or mods were only added and are now written.
// False means mods would be removed; nothing has been written and the caller has to ask through
// pushUnloadWarning.
bool LoadGameMenu::applyModSelection(const std::string& saveName)
{
    if (m_pMenuState == nullptr) return true;
    const GameInfo info = m_pMenuState->getSaveGameInfo(saveName);
    switch (compareModSelection(info.m_vecContent, m_modSelection)) {
    case ModSelectionChange::Unchanged:
        return true;
    case ModSelectionChange::Removes:
        return false;
    case ModSelectionChange::AddedOnly:
        saveMods(saveName, m_modSelection);
        return true;
    }
    return true;
}

void LoadGameMenu::saveMods(const std::string& saveName, const std::vector<ContentId>& mods)
{
    // Reads the save's info first and replaces only the mod list, so its other fields are written
    // back as they were. m_pMenuState must be set; applyModSelection has checked it on each path
    // that leads here.
    GameInfo info = m_pMenuState->getSaveGameInfo(saveName);
    info.m_vecContent = mods;
    m_pMenuState->setSaveGameInfo(saveName, info);
}

// loadAfter and closeAfter say what follows a yes: loading the save or hiding the menu. The answer
// arrives later through the captured this, so the menu must still exist then.
void LoadGameMenu::pushUnloadWarning(const std::string& saveName, std::vector<ContentId> mods, bool loadAfter, bool closeAfter)
{
    if (g_vorlixPopUpManager == nullptr) return;
    // The question keeps its own save and mods: answering an earlier one never writes a later
    // save's change.
    g_vorlixPopUpManager->pushYesNoMessage(
        "UNLOAD_MOD", "",
        [this, saveName, mods, loadAfter, closeAfter] {
            // The mods are written before the load is requested, so the save already carries the
            // new list at that point.
            saveMods(saveName, mods);
            if (loadAfter) m_pMenuState->loadSavedGame(saveName);
            if (closeAfter) hide();
        },
        [this, saveName, closeAfter] {
            // A no to closing puts the save's stored mods back into the working copy and leaves
            // the menu open; the next attempt to close then starts from the stored list. In the
            // other cases a no changes nothing here.
            if (closeAfter) m_modSelection = m_pMenuState->getSaveGameInfo(saveName).m_vecContent;
        });
}

void LoadGameMenu::onSaveRowClicked(MyGUI::Widget* sender)
{
    if (sender == nullptr || m_pMenuState == nullptr) return;
    // The old selection is settled first: until the last line of this method m_modSelection still
    // belongs to that save, and selectedName still reads that row.
    if (m_pSelectedRow != nullptr) {
        setRowColour(m_pSelectedRow, MyGUI::Colour::White);
        const std::string previous = selectedName();
        if (!applyModSelection(previous)) pushUnloadWarning(previous, m_modSelection, false, false);
    }
    m_pSelectedRow = sender;
    setVisibleIf(m_pDeleteLoadPanel, true);
    setVisibleIf(m_pConfirmPanel, false);
    if (m_pDelete != nullptr) m_pDelete->setStateSelected(false);
    setRowColour(sender, kHighlight);
    // Starts the working copy from the clicked save; selectedName already reads the new row here.
    m_modSelection = m_pMenuState->getSaveGameInfo(selectedName()).m_vecContent;
}

void LoadGameMenu::onLoadClicked(MyGUI::Widget*)
{
    if (m_pMenuState == nullptr || m_pSelectedRow == nullptr) return;
    const std::string name = selectedName();
    // Loads at once if no mods would be removed; otherwise the load waits for a yes in the pop-up.
    if (applyModSelection(name))
        m_pMenuState->loadSavedGame(name);
    else
        pushUnloadWarning(name, m_modSelection, true, false);
}

void LoadGameMenu::toggleDeleteConfirm()
{
    // The panel's present state decides: hidden means the question is about to open. The Delete
    // button stays marked while it is open; without a panel it is unmarked.
    const bool confirming = m_pConfirmPanel != nullptr && !m_pConfirmPanel->getVisible();
    if (m_pDelete != nullptr) m_pDelete->setStateSelected(confirming);
    setVisibleIf(m_pConfirmPanel, confirming);
}

void LoadGameMenu::onDeleteClicked(MyGUI::Widget*) { toggleDeleteConfirm(); }

void LoadGameMenu::onConfirmDelete(MyGUI::Widget*)
{
    if (m_pMenuState == nullptr || m_pSelectedRow == nullptr) return;
    // The name has to be read while the row is still selected and before the refresh gives it
    // another caption.
    m_pMenuState->deleteSavedGame(selectedName());
    setRowColour(m_pSelectedRow, MyGUI::Colour::White);
    // With no selection left, a later close or click does not check or write mods for the deleted
    // save.
    m_pSelectedRow = nullptr;
    toggleDeleteConfirm();
    setVisibleIf(m_pDeleteLoadPanel, false);
    setVisibleIf(m_pModBackground, false);
    // Deleting the second of five saves destroys the fifth row widget; the second now shows what
    // was the third. That is why its highlight was removed above.
    refreshSaveList();
}
