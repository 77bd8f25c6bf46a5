/*
 * Fills a list with tile paths from three sources and acts on the selected one. The list shows
 * file names but carries the full path as item data, and the handlers work from that path. open()
 * must run before the handlers have anything to select, and it also takes the snapshot of the
 * user's own tiles that decides what may be deleted. Loading and deleting can finish in a later
 * callback, so those callbacks hold copies of the path and not list positions.
 */
#include "game/Gui/TileEditor/TileLoadWindow.h"

#include <algorithm>

#include <MyGUI.h>

#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/TileEditor.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Content/UserGeneratedContentTile.h"
#include "game/Gui/Creations/PathText.h"
#include "game/Gui/TileEditor/ReplaceHandler.h"
#include "game/Gui/TileEditor/TilePopUps.h"
#include "game/Services/PopUpManager.h"

namespace tilebuilder {

// The layout must contain all these names with these widget types, because the results are used
// without a check.
TileLoadWindow::TileLoadWindow(MyGUI::Window* window)
    : m_window(window),
      m_list(window->findWidget("LoadList")->castType<MyGUI::ListBox>()),
      m_image(window->findWidget("LoadImage")->castType<MyGUI::ImageBox>()),
      m_userField(window->findWidget("UserField")->castType<MyGUI::TextBox>()),
      m_deleteButton(window->findWidget("LoadDeleteButton"))
{
    window->findWidget("LoadButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileLoadWindow::onLoad);
    m_deleteButton->eventMouseButtonClick += MyGUI::newDelegate(this, &TileLoadWindow::onDelete);
    window->findWidget("LoadCancelButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileLoadWindow::onCancel);
    replaceHandler(m_list->eventListChangePosition, MyGUI::newDelegate(this, &TileLoadWindow::onSelect));
    m_window->setVisible(false);
}

void TileLoadWindow::open()
{
    m_window->setVisible(true);
    m_list->removeAllItems();
    std::vector<std::string> paths = FileManager::getUserTiles();
    // Taken before the other sources are appended, so the set holds the user's tiles alone.
    // Filling it after the loops would make game and workshop tiles deletable.
    m_userTiles = std::set<std::string>(paths.begin(), paths.end());
    for (const std::string& path : subscribedTiles()) paths.push_back(path);
    for (const std::string& path : FileManager::getGameTiles()) paths.push_back(path);
    m_image->setImageTexture("");
    for (const std::string& path : paths) m_list->addItem(getFileName(path), path);
    // Rebuilding the list leaves nothing selected, so Delete stays off until onSelect() sees a
    // user tile.
    m_deleteButton->setEnabled(false);
}

std::vector<std::string> TileLoadWindow::subscribedTiles()
{
    // Tiles the user subscribed to lie in the store's folders, not in the user's tile folder: the
    // content registry knows them once they are installed.
    std::vector<std::string> paths;
    if (g_vorlixUserGeneratedContentManager == nullptr) return paths;
    for (const auto& tile : g_vorlixUserGeneratedContentManager->getTiles()) {
        // Tiles in the user folder are left out because open() lists the user's tiles itself; they
        // would appear twice.
        if (tile->isInUserFolder() || tile->getTilePath().empty()) continue;
        paths.push_back(expandEnginePath(tile->getTilePath()));
    }
    // The order is by full path, not by the name shown: "a/z" comes before "b/a", though the list
    // reads z, a.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string TileLoadWindow::selectedPath(std::size_t& index) const
{
    index = m_list->getIndexSelected();
    // An empty result stands for "nothing usable is selected", and the callers test for just that.
    if (index == MyGUI::ITEM_NONE || index >= m_list->getItemCount()) return {};
    // With false, item data of another type gives null and not an exception. The string belongs to
    // the list, so the path is returned as a copy that outlives a rebuild.
    const std::string* path = m_list->getItemDataAt<std::string>(index, false);
    return path != nullptr ? *path : std::string();
}

void TileLoadWindow::onSelect(MyGUI::ListBox*, std::size_t)
{
    std::size_t index = 0;
    const std::string path = selectedPath(index);
    // Delete is offered for the user's own tiles only.
    m_deleteButton->setEnabled(!path.empty() && isUserTile(path));
    if (!path.empty()) showTilePreview(m_image, path);
}

void TileLoadWindow::loadNow(const std::string& path)
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    // A damaged file is refused before anything changes: the open tile stays.
    if (!editor->loadTile(path)) showError("The tile '" + getFileName(path) + "' is damaged and could not be opened.");
}

void TileLoadWindow::onLoad(MyGUI::Widget*)
{
    std::size_t index = 0;
    const std::string path = selectedPath(index);
    if (path.empty()) return;
    closePopUps(m_window);
    std::shared_ptr<UserGeneratedContentBase> content;
    if (g_vorlixUserGeneratedContentManager != nullptr) content = g_vorlixUserGeneratedContentManager->getContentOfPath(path);
    if (content && g_vorlixSteamWorkshopManager != nullptr) {
        // The load waits for the request queue. The callback needs only the path, as loadNow() is
        // static, so it works even when this window is gone by then.
        g_vorlixSteamWorkshopManager->queueRequest(content->getDependencies(), [path] { loadNow(path); });
        return;
    }
    loadNow(path);
}

void TileLoadWindow::onDelete(MyGUI::Widget*)
{
    std::size_t index = 0;
    const std::string path = selectedPath(index);
    // Checked again although the button is disabled for other tiles, since this method is public
    // and can be called without the button.
    if (path.empty() || !isUserTile(path) || g_vorlixPopUpManager == nullptr) return;
    g_vorlixPopUpManager->pushYesNoMessage(
        "Delete Tile", "Are you sure you want to delete this tile?",
        [this, path, alive = std::weak_ptr<int>(m_alive)] {
            // m_alive dies with the window, so lock() then gives null and the dangling this is not
            // touched.
            if (alive.lock()) deleteTile(path);
        },
        [] {});
}

void TileLoadWindow::deleteTile(const std::string& path)
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    std::shared_ptr<UserGeneratedContentBase> content;
    // Looked up before the file is deleted, while the path still leads to its content. A failed
    // deletion returns before the registry or the list changes.
    if (g_vorlixUserGeneratedContentManager != nullptr) content = g_vorlixUserGeneratedContentManager->getContentOfPath(path);
    if (!editor->deleteTile(path)) {
        showError("The tile '" + getFileName(path) + "' could not be deleted.");
        return;
    }
    // Content can only be set when the manager was not null, so no second check is needed.
    if (content) g_vorlixUserGeneratedContentManager->removeContent(content);
    m_userTiles.erase(path);
    // The list may have been rebuilt while the question was open: remove the item by its path.
    for (std::size_t i = 0; i < m_list->getItemCount(); ++i) {
        const std::string* item = m_list->getItemDataAt<std::string>(i, false);
        if (item != nullptr && *item == path) {
            m_list->removeItemAt(i);
            break;
        }
    }
    m_deleteButton->setEnabled(false);
}

void TileLoadWindow::onCancel(MyGUI::Widget*) { closePopUps(m_window); }

}  // namespace tilebuilder
