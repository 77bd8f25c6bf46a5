// The dialog half of the editor interface: the menu, the new, load, save, settings and import
// dialogs, the terrain corner helper and the message and question pop-ups.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "editor/EditorInterface.h"
#include "editor/Terrain.h"
#include "editor/TileCorners.h"

namespace ordwright {

namespace {

// The entries of kMenuButtons and kDialogWindows pair up by index, and the Dialog enum numbers the
// same order. Reordering one means reordering all three, along with the plain indices 0 to 4 in
// showMenuDialog().
constexpr const char* kMenuButtons[5] = {"MenuNewButton", "MenuLoadButton", "MenuSaveButton", "MenuSettingsButton",
                                         "MenuImportButton"};
constexpr const char* kDialogWindows[5] = {"NewWindow", "LoadWindow", "SaveWindow", "SettingsWindow", "ImportWindow"};
enum Dialog { NewDialog, LoadDialog, SaveDialog, SettingsDialog, ImportDialog };
// Same order as the DialogButton enum below, which indexes m_dialogButtons.
constexpr const char* kDialogButtons[6] = {"CreateButton",     "LoadButton",       "SaveOkButton",
                                           "SaveCancelButton", "SettingsOkButton", "ImportButton"};
enum DialogButton { CreateButton, LoadButton, SaveOkButton, SaveCancelButton, SettingsOkButton, ImportButton };

// A hidden window takes the key focus of its edit boxes with it, so the shortcuts work again.
void setVisible(MyGUI::Widget* widget, bool visible)
{
    if (widget == nullptr)
        return;
    widget->setVisible(visible);
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    if (visible || input == nullptr)
        return;
    // The focus may sit in a child of the hidden window, so the search climbs from the focused
    // widget through its parents. Focus held elsewhere is left alone.
    for (MyGUI::Widget* focus = input->getKeyFocusWidget(); focus != nullptr; focus = focus->getParent()) {
        if (focus == widget) {
            input->resetKeyFocusWidget();
            return;
        }
    }
}

void place(MyGUI::Widget* widget, const WindowPosition& position)
{
    if (widget != nullptr)
        widget->setPosition(position.x, position.y);
}

// The file names (with their extension) of a folder's files that end in the extension.
std::vector<std::string> listFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing; the result is
    // then an empty or shorter list. Subfolders are not entered.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the ending, so a file called just ".tile" is left out. The
        // comparison is case-sensitive.
        if (it->is_regular_file(error) && name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            names.push_back(name);
    }
    // Directory order differs between file systems; sorted, the lists read the same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

std::string selectedText(MyGUI::ListBox* list)
{
    // With nothing selected, MyGUI returns an index beyond any item, which the range check catches
    // as well. Callers read the empty string as no choice.
    if (list == nullptr || list->getIndexSelected() >= list->getItemCount())
        return {};
    return list->getItemNameAt(list->getIndexSelected());
}

void fillList(MyGUI::ListBox* list, const std::vector<std::string>& names)
{
    if (list == nullptr)
        return;
    list->removeAllItems();
    for (const std::string& name : names)
        list->addItem(name);
}

}  // namespace

// Finds the dialog widgets, connects their events and puts the windows in their starting state. A
// widget missing from the layout leaves a null pointer, which is why the pointers are tested
// before use here and in the handlers.
void EditorInterface::setUpDialogs(int width, int height)
{
    for (int i = 0; i < 5; ++i) {
        m_menuButtons[i] = widgetAs<MyGUI::Button>(findWidget(kMenuButtons[i]));
        // The menu buttons, Quit included, share one handler, which tells them apart by the
        // sender's pointer.
        if (m_menuButtons[i] != nullptr)
            m_menuButtons[i]->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onMenuButton);
    }
    m_quitButton = widgetAs<MyGUI::Button>(findWidget("MenuQuitButton"));
    if (m_quitButton != nullptr)
        m_quitButton->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onMenuButton);
    for (int i = 0; i < 5; ++i) {
        m_dialogs[i] = widgetAs<MyGUI::Window>(findPopupWidget(kDialogWindows[i]));
        if (m_dialogs[i] == nullptr)
            continue;
        place(m_dialogs[i], centredPosition(width, height, m_dialogs[i]->getWidth(), m_dialogs[i]->getHeight()));
        m_dialogs[i]->setVisible(false);
        m_dialogs[i]->eventWindowButtonPressed += MyGUI::newDelegate(this, &EditorInterface::onPopupWindowButton);
    }
    m_terrainHelperWindow = widgetAs<MyGUI::Window>(findPopupWidget("TerrainHelperWindow"));
    if (m_terrainHelperWindow != nullptr) {
        place(m_terrainHelperWindow, helperPosition(width, height, m_terrainHelperWindow->getWidth(),
                                                    m_terrainHelperWindow->getHeight()));
        // The flag may have been set by showTerrainHelper() before the window existed; it takes
        // effect here.
        m_terrainHelperWindow->setVisible(m_bTerrainHelperShown);
        m_terrainHelperCombo =
            widgetAs<MyGUI::ComboBox>(m_terrainHelperWindow->findWidget("TerrainHelperCombo"));
    }
    if (m_terrainHelperCombo != nullptr) {
        m_terrainHelperCombo->eventComboAccept += MyGUI::newDelegate(this, &EditorInterface::onTerrainHelperChosen);
        // Added in index order, so a position in the combo box is also an index into
        // TileCorners::table(), as onTerrainHelperChosen() expects.
        for (int i = 0; i < TileCorners::kCount; ++i)
            m_terrainHelperCombo->addItem(TileCorners::label(i));
        m_terrainHelperCombo->setIndexSelected(std::size_t(m_iCornerEntry));
    }
    for (int i = 0; i < 6; ++i) {
        m_dialogButtons[i] = widgetAs<MyGUI::Button>(findPopupWidget(kDialogButtons[i]));
        if (m_dialogButtons[i] != nullptr)
            m_dialogButtons[i]->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onDialogButton);
    }
    m_nameText = widgetAs<MyGUI::EditBox>(findPopupWidget("NameText"));
    // Typing a tile's name must not reach the shortcuts either ("i" would toggle the statistics).
    for (MyGUI::Widget* edit : {findPopupWidget("NameText"), findPopupWidget("SaveAsText")}) {
        // findPopupWidget() can return null for either box, so each is tested before its focus
        // events are connected.
        if (edit == nullptr)
            continue;
        edit->eventKeySetFocus += MyGUI::newDelegate(this, &EditorInterface::onEditKeySetFocus);
        edit->eventKeyLostFocus += MyGUI::newDelegate(this, &EditorInterface::onEditKeyLostFocus);
    }
    if (m_dialogs[LoadDialog] != nullptr)
        m_loadList = widgetAs<MyGUI::ListBox>(m_dialogs[LoadDialog]->findWidget("LoadList"));
    if (m_dialogs[ImportDialog] != nullptr)
        m_importList = widgetAs<MyGUI::ListBox>(m_dialogs[ImportDialog]->findWidget("ImportList"));

    // The pop-ups over everything: a message with OK, a question with Yes and No.
    m_messageWindow = widgetAs<MyGUI::Window>(findPopupWidget("MessageWindow"));
    m_messageText = widgetAs<MyGUI::EditBox>(findPopupWidget("MessageText"));
    m_questionWindow = widgetAs<MyGUI::Window>(findPopupWidget("QuestionWindow"));
    m_questionText = widgetAs<MyGUI::EditBox>(findPopupWidget("QuestionText"));
    for (MyGUI::Window* window : {m_messageWindow, m_questionWindow}) {
        if (window == nullptr)
            continue;
        place(window, centredPosition(width, height, window->getWidth(), window->getHeight()));
        window->setVisible(false);
    }
    // onPopupButton() compares these same names, so renaming one here means renaming it there.
    for (const char* name : {"MessageOkButton", "QuestionYesButton", "QuestionNoButton"})
        if (MyGUI::Widget* button = findPopupWidget(name))
            button->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onPopupButton);
}

void EditorInterface::onMenuButton(MyGUI::Widget* sender)
{
    // The null test matters: without a quit button in the layout m_quitButton is null, and a null
    // sender would otherwise match it.
    if (sender != nullptr && sender == m_quitButton) {
        requestQuit();
        return;
    }
    // New and Load replace the open tile: its unsaved work goes only when the user agrees.
    const bool replacesTile = sender != nullptr && (sender == m_menuButtons[0] || sender == m_menuButtons[1]);
    // The question comes before the dialog opens; createTile() and loadTile() ask nothing
    // themselves, so other callers have to check for unsaved work first. Without a question window
    // the dialog opens at once.
    if (replacesTile && m_questionWindow != nullptr && m_fileManager.hasUnsavedChanges()) {
        // The sender is captured as a plain pointer and must still exist when the answer comes. On
        // No the action is dropped and no dialog opens.
        askQuestion("The tile has unsaved changes. Continue without saving them?", [this, sender] { showMenuDialog(sender); });
        return;
    }
    showMenuDialog(sender);
}

void EditorInterface::showMenuDialog(MyGUI::Widget* sender)
{
    // Closes the first four dialogs, so that they replace one another; the import dialog lies
    // outside this range and stays as it is.
    for (int i = NewDialog; i <= SettingsDialog; ++i)
        setVisible(m_dialogs[i], false);
    if (sender == m_menuButtons[0]) {
        setVisible(m_dialogs[NewDialog], true);
    } else if (sender == m_menuButtons[1]) {
        // The folder is read again at each opening, so files added meanwhile show up.
        fillList(m_loadList, listTiles());
        setVisible(m_dialogs[LoadDialog], true);
    } else if (sender == m_menuButtons[2]) {
        // A tile without a file name leaves the text box as it was, including anything typed
        // earlier.
        if (!m_fileManager.fileName().empty())
            if (auto* saveAs = widgetAs<MyGUI::EditBox>(findPopupWidget("SaveAsText")))
                saveAs->setCaption(m_fileManager.fileName());
        setVisible(m_dialogs[SaveDialog], true);
    } else if (sender == m_menuButtons[3]) {
        // The tile folder comes from "WorkingDir" of editor.json, beside the program.
        if (auto* text = widgetAs<MyGUI::EditBox>(findPopupWidget("SettingsText")))
            text->setCaption(MyGUI::TextIterator::toTagsString(settingsText()));
        setVisible(m_dialogs[SettingsDialog], true);
    } else if (sender == m_menuButtons[4]) {
        fillList(m_importList, listBlueprints());
        setVisible(m_dialogs[ImportDialog], true);
    }
}

void EditorInterface::onDialogButton(MyGUI::Widget* sender)
{
    if (sender == m_dialogButtons[CreateButton]) {
        const std::string size = selectedText(widgetAs<MyGUI::ListBox>(findPopupWidget("SizeList")));
        const std::string type = selectedText(widgetAs<MyGUI::ListBox>(findPopupWidget("TypeList")));
        // Both lists need a selection; otherwise the dialog stays open for the user to choose.
        if (size.empty() || type.empty())
            return;
        // getOnlyText() returns the typed text without MyGUI's colour tags. The name may be empty
        // here, unlike in the save dialog.
        createTile(size, type, m_nameText != nullptr ? std::string(m_nameText->getOnlyText()) : std::string());
        setVisible(m_dialogs[NewDialog], false);
    } else if (sender == m_dialogButtons[LoadButton]) {
        // The name is copied out before the list is emptied, because the selection goes with the
        // items.
        const std::string name = selectedText(m_loadList);
        if (name.empty())
            return;
        setVisible(m_dialogs[LoadDialog], false);
        fillList(m_loadList, {});
        loadTile(name);
    } else if (sender == m_dialogButtons[SaveOkButton]) {
        auto* saveAs = widgetAs<MyGUI::EditBox>(findPopupWidget("SaveAsText"));
        const std::string name = saveAs != nullptr ? std::string(saveAs->getOnlyText()) : std::string();
        // An empty name keeps the dialog open and saves nothing.
        if (name.empty())
            return;
        setVisible(m_dialogs[SaveDialog], false);
        saveTile(name);
    } else if (sender == m_dialogButtons[SaveCancelButton]) {
        setVisible(m_dialogs[SaveDialog], false);
    } else if (sender == m_dialogButtons[SettingsOkButton]) {
        setVisible(m_dialogs[SettingsDialog], false);
    } else if (sender == m_dialogButtons[ImportButton]) {
        setVisible(m_dialogs[ImportDialog], false);
        // Read before the list is emptied below. With nothing selected the dialog just closes,
        // whereas the load dialog stays open.
        const std::string name = selectedText(m_importList);
        if (!name.empty() && m_fileManager.importBlueprint(name))
            showMessage("Error", "The blueprint " + name + " could not be added to the tile.");
        fillList(m_importList, {});
    }
}

void EditorInterface::onPopupWindowButton(MyGUI::Window* sender, const std::string&)
{
    // Closing by the window's own button empties the load list, as a successful choice does. The
    // other dialogs are only hidden.
    if (sender == m_dialogs[LoadDialog]) {
        setVisible(sender, false);
        fillList(m_loadList, {});
    } else if (std::find(std::begin(m_dialogs), std::end(m_dialogs), sender) != std::end(m_dialogs)) {
        setVisible(sender, false);
    } else if (sender != nullptr && sender == m_messageWindow) {
        setVisible(sender, false);
    } else if (sender != nullptr && sender == m_questionWindow) {
        // Closing the question by its window button counts as No, so the pending action is dropped
        // rather than left waiting.
        answerQuestion(false);
    }
}

void EditorInterface::onTerrainHelperChosen(MyGUI::ComboBox* sender, std::size_t index)
{
    // The range check also covers an accept with no listed entry, for which MyGUI passes an index
    // beyond the items.
    if (sender != m_terrainHelperCombo || index >= std::size_t(TileCorners::kCount) || m_pDocument == nullptr)
        return;
    m_iCornerEntry = int(index);
    const TileCorners& corners = TileCorners::table()[index];
    // The corners are passed as north-east, north-west, south-west, south-east; the order matters
    // because the arguments are positional.
    m_pDocument->setCorners(corners.ne, corners.nw, corners.sw, corners.se);
}

void EditorInterface::showTerrainHelper(bool shown)
{
    // The flag is stored even when there is no window yet, and setUpDialogs() reads it later.
    m_bTerrainHelperShown = shown;
    setVisible(m_terrainHelperWindow, shown);
}

// Only changes which entry is shown: the document's corners are not touched here, unlike in
// onTerrainHelperChosen(). An index outside the table is ignored. Without a combo box the entry is
// still remembered, and setUpDialogs() selects it.
void EditorInterface::selectCornerEntry(int index)
{
    if (index < 0 || index >= TileCorners::kCount)
        return;
    m_iCornerEntry = index;
    if (m_terrainHelperCombo != nullptr)
        m_terrainHelperCombo->setIndexSelected(std::size_t(index));
}

bool EditorInterface::createTile(const std::string& sizeText, const std::string& typeText, const std::string& name)
{
    const std::optional<int> type = typeOfTypeText(typeText);
    // An unknown type text ends here with false and no message, and the open tile is not replaced.
    if (!type)
        return false;
    const int cells = cellsOfSizeText(sizeText);
    // The size text yields one number, used for both directions, so new tiles are square.
    m_fileManager.newTile({cells, cells, *type, {}, name});
    return true;
}

bool EditorInterface::loadTile(const std::string& name)
{
    if (m_fileManager.load(name))
        return true;
    // lastError() is read right after the failed call, before another file operation could replace
    // it.
    showMessage("Error", m_fileManager.lastError());
    return false;
}

bool EditorInterface::saveTile(const std::string& name)
{
    // The load dialog lists ".tile" files: a name typed without the ending gets it, once the
    // typed name itself passes (a refused name goes as it is, to be refused with its reason).
    const bool ending = name.size() > 5 && name.compare(name.size() - 5, 5, ".tile") == 0;
    // "hill" is saved as "hill.tile", while "hill.tile" stays as typed. The ending is compared
    // case-sensitively.
    const std::string file = ending || !FileManager::isTileName(name) ? name : name + ".tile";
    if (m_fileManager.save(file)) {
        // Shows the path built from the final file name, so the user sees an ending that was
        // added.
        showMessage("Saved", "The tile was saved as '" + m_fileManager.pathOf(file) + "'.");
        return true;
    }
    showMessage("Error", m_fileManager.lastError());
    return false;
}

std::string EditorInterface::settingsText() const
{
    std::error_code error;
    const std::filesystem::path folder = m_fileManager.folder().empty() ? "." : m_fileManager.folder();
    const std::filesystem::path shown = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
    // An empty result means the path could not be resolved; the folder is then shown as
    // configured, or as "." when none is set.
    return "Tiles are saved in " + (shown.empty() ? folder : shown).string() + " (\"WorkingDir\" of editor.json).";
}

std::vector<std::string> EditorInterface::listTiles() const { return listFiles(m_fileManager.folder(), ".tile"); }

std::vector<std::string> EditorInterface::listBlueprints() const { return listFiles(m_blueprintFolder, ".blueprint"); }

void EditorInterface::showMessage(const std::string& title, const std::string& text)
{
    // Recorded before the window test, so the last message is kept even when there is no window to
    // show it in. A new message replaces the one on display.
    m_shownMessage = text;
    if (m_messageWindow == nullptr)
        return;
    m_messageWindow->setCaption(title);
    if (m_messageText != nullptr)
        m_messageText->setCaption(MyGUI::TextIterator::toTagsString(text));
    m_messageWindow->setVisible(true);
    // Raises the window within its layer, so it is not covered by a dialog already open there.
    MyGUI::LayerManager::getInstance().upLayerItem(m_messageWindow);
}

void EditorInterface::askQuestion(const std::string& question, std::function<void()> onYes)
{
    // Without a window to answer in, nobody can say yes.
    if (m_questionWindow == nullptr)
        return;
    // There is room for one pending action: a second question replaces the first one's action
    // along with its text.
    m_onYes = std::move(onYes);
    if (m_questionText != nullptr)
        m_questionText->setCaption(MyGUI::TextIterator::toTagsString(question));
    m_questionWindow->setVisible(true);
    MyGUI::LayerManager::getInstance().upLayerItem(m_questionWindow);
}

void EditorInterface::requestQuit()
{
    // Without a quit function there is nothing to call, so the request is ignored before any
    // question is asked.
    if (!m_quit)
        return;
    if (!m_fileManager.hasUnsavedChanges()) {
        m_quit();
        return;
    }
    // Without the GUI nothing could save them either.
    if (m_questionWindow == nullptr) {
        // askQuestion() would drop the action without a window, and the editor could then not be
        // ended this way; hence the warning and the direct call.
        LOG_WARNING("The editor ends with unsaved changes to the tile");
        m_quit();
        return;
    }
    // A copy of m_quit is handed over, so it stays usable for a later request after a No.
    askQuestion("The tile has unsaved changes. Quit without saving them?", m_quit);
}

void EditorInterface::quitWithoutAsking()
{
    if (m_fileManager.hasUnsavedChanges())
        LOG_WARNING("The editor was asked to end without a question: the tile's unsaved changes are lost");
}

void EditorInterface::answerQuestion(bool yes)
{
    setVisible(m_questionWindow, false);
    // The action is taken out of the member before it runs, so it may itself ask a new question
    // without that one being wiped afterwards. Clearing the member also discards the action on No.
    std::function<void()> onYes = std::move(m_onYes);
    m_onYes = nullptr;
    if (yes && onYes)
        onYes();
}

void EditorInterface::onPopupButton(MyGUI::Widget* sender)
{
    const std::string& name = sender->getName();
    if (name == "MessageOkButton")
        setVisible(m_messageWindow, false);
    else
        answerQuestion(name == "QuestionYesButton");
}

}  // namespace ordwright
