/*
 * Lists the blueprint files of a folder in a pop-up and imports the one the user accepts. The
 * constructor wires the events and hides the window; open rebuilds the list on each call, so files
 * added since then appear. Each entry shows a short name but carries the full file name, which
 * onAccept passes to the tile editor before closing the pop-up.
 */
#include "game/Gui/TileEditor/CreationLibraryWindow.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <MyGUI.h>

#include "TileEditorCommon/TileEditor.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Gui/TileEditor/ReplaceHandler.h"
#include "game/Gui/TileEditor/TilePopUps.h"

namespace tilebuilder {

namespace fs = std::filesystem;

namespace {
// Moving through the list does nothing; an import needs an explicit accept.
void ignoreSelection(MyGUI::ListBox*, std::size_t) {}
}  // namespace

CreationLibraryWindow::CreationLibraryWindow(MyGUI::Window* window)
    : m_window(window), m_list(window->findWidget("CreationList")->castType<MyGUI::ListBox>())
{
    replaceHandler(m_window->eventWindowButtonPressed, MyGUI::newDelegate(this, &CreationLibraryWindow::onWindowButton));
    replaceHandler(m_list->eventListChangePosition, MyGUI::newDelegate(&ignoreSelection));
    replaceHandler(m_list->eventListSelectAccept, MyGUI::newDelegate(this, &CreationLibraryWindow::onAccept));
    m_window->setVisible(false);
}

void CreationLibraryWindow::open()
{
    m_list->removeAllItems();
    // A tile names its blueprints by their file name in the local blueprint folder, so that is
    // what an entry carries; the folder's own links and sub-folders are not followed.
    std::vector<std::string> names;
    std::error_code error;
    if (!g_localBlueprintsFolder.empty()) {
        // Errors go into the error code instead of being thrown, so an unreadable folder gives an
        // empty list. The link test comes first because is_regular_file follows links.
        for (fs::directory_iterator it(g_localBlueprintsFolder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_symlink(error) || !it->is_regular_file(error)) continue;
            const fs::path file = it->path().filename();
            if (file.extension() == ".blueprint") names.push_back(file.string());
        }
    }
    std::sort(names.begin(), names.end());
    // The file Car.blueprint shows as Car, while its item data keeps the extension.
    for (const std::string& name : names) m_list->addItem(fs::path(name).stem().string(), name);
    m_window->setVisible(true);
}

void CreationLibraryWindow::onAccept(MyGUI::ListBox*, std::size_t)
{
    // Goes by the list's current selection, not the index passed in, and tolerates there being
    // none.
    const std::size_t index = m_list->getIndexSelected();
    if (index != MyGUI::ITEM_NONE && index < m_list->getItemCount()) {
        // With false, a missing or differently typed item yields null instead of an exception.
        const std::string* name = m_list->getItemDataAt<std::string>(index, false);
        if (name != nullptr && g_vorlixTileEditor != nullptr) g_vorlixTileEditor->importCreation(*name);
    }
    // Closes the window even when nothing was imported.
    closePopUps(m_window);
}

void CreationLibraryWindow::onWindowButton(MyGUI::Window*, const std::string&) { closePopUps(m_window); }

}  // namespace tilebuilder
