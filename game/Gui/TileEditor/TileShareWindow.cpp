/*
 * Takes a tile from the list to the workshop in stages. onShare() resolves the tile's content,
 * brings its stored dependencies up to date and stops if one of them is unpublished; upload() then
 * loads the tile, renders its preview and starts the transfer. Creating a missing workshop item
 * comes between the two and finishes in a callback. While the transfer runs, the progress pop-up
 * polls onUploadProgress(), which shares the upload handle and the last step text with upload().
 */
#include "game/Gui/TileEditor/TileShareWindow.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include <MyGUI.h>

#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/TileEditor.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/SavedContent.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Gui/Creations/PathText.h"
#include "game/Gui/TileEditor/ReplaceHandler.h"
#include "game/Gui/TileEditor/TilePopUps.h"
#include "game/Services/PopUpManager.h"

namespace tilebuilder {

namespace {

std::uint64_t localUserId() { return g_vorlixTileEditor != nullptr ? g_vorlixTileEditor->creatorId() : 0; }

void showMessage(const std::string& title, const std::string& text)
{
    if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(title, text, [] {});
}

}  // namespace

TileShareWindow::TileShareWindow(MyGUI::Window* window)
    : m_window(window),
      m_list(window->findWidget("ShareList")->castType<MyGUI::ListBox>()),
      m_image(window->findWidget("ShareImage")->castType<MyGUI::ImageBox>()),
      m_userField(window->findWidget("UserField")->castType<MyGUI::TextBox>())
{
    window->findWidget("ShareButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileShareWindow::onShare);
    window->findWidget("ShareCancelButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileShareWindow::onCancel);
    replaceHandler(m_list->eventListChangePosition, MyGUI::newDelegate(this, &TileShareWindow::onSelect));
    m_window->setVisible(false);
}

const char* TileShareWindow::stepText(int status)
{
    switch (status) {
    case 1: return "Preparing config";
    case 2: return "Preparing content";
    case 3: return "Uploading content";
    case 4: return "Uploading preview image";
    case 5: return "Committing changes";
    default: return "";
    }
}

std::string TileShareWindow::previewPath() { return g_tempFolder + "/TileWorkshopIcon.jpg"; }

void TileShareWindow::open()
{
    m_window->setVisible(true);
    m_list->removeAllItems();
    // Only what this user made is offered; the workshop itself decides who may change an item.
    const std::uint64_t user = localUserId();
    for (const std::string& path : FileManager::getUserTiles())
        if (FileManager::readTileCreatorId(path) == user) m_list->addItem(getFileName(path), path);
}

void TileShareWindow::onSelect(MyGUI::ListBox*, std::size_t)
{
    const std::size_t index = m_list->getIndexSelected();
    if (index == MyGUI::ITEM_NONE || index >= m_list->getItemCount()) return;
    // The event's arguments are ignored and the selection is read from the list, the same way
    // onShare() does it.
    if (const std::string* path = m_list->getItemDataAt<std::string>(index, false)) showTilePreview(m_image, *path);
}

TileShareWindow::ContentPtr TileShareWindow::contentOf(const std::string& tilePath)
{
    UserGeneratedContentManager* manager = g_vorlixUserGeneratedContentManager;
    if (manager == nullptr) return {};
    // What is shared is what is on disk now: the description may have changed since it was read.
    if (ContentPtr content = manager->getContentOfPath(tilePath)) {
        // Registered content may hold an older description, and onShare() reads the dependencies
        // from this object next.
        rereadSavedDescription(*manager, *content);
        return content;
    }
    // A tile saved in this session has its folder and description but is not registered yet.
    const std::string folder = std::filesystem::path(tilePath).parent_path().generic_string();
    ContentPtr content = manager->loadContentFolder(folder);
    // Registering it lets the next share of this tile find it by path, and the check keeps it from
    // being added twice.
    if (content && !manager->hasContent(content)) manager->addContent(content);
    return content;
}

void TileShareWindow::onShare(MyGUI::Widget*)
{
    const std::size_t index = m_list->getIndexSelected();
    if (index == MyGUI::ITEM_NONE || index >= m_list->getItemCount()) return;
    const std::string* item = m_list->getItemDataAt<std::string>(index, false);
    if (item == nullptr) return;
    // Copied because the pointer leads into the list's item data, while the path is still needed
    // in a callback that may run after the list was rebuilt.
    const std::string path = *item;
    closePopUps(m_window);
    std::error_code error;
    const ContentPtr content = contentOf(path);
    // The error_code overload does not throw: a file that cannot be queried counts as missing.
    if (!content || !std::filesystem::is_regular_file(path, error)) {
        showError("The tile '" + getFileName(path) + "' cannot be shared: its files are missing.");
        return;
    }
    SteamWorkshopManager* workshop = g_vorlixSteamWorkshopManager;
    if (workshop == nullptr) {
        showError("The workshop is not available.");
        return;
    }
    std::vector<ContentId> dependencies = content->getDependencies();
    // The manager is not null here, since contentOf() returns no content without it and that case
    // has already left.
    if (g_vorlixUserGeneratedContentManager->collectContentIds(dependencies)) {
        // The item's description lists what it needs: shared without it, the tile would not load.
        if (const WriteResult stored = content->setDependencies(dependencies); !stored) {
            showError("The tile '" + getFileName(path) + "' cannot be shared: its description could not be written. " +
                      stored.sentence());
            return;
        }
    }
    ContentId unpublished;
    // Mind the sense of the result: false means that an unpublished dependency was found and its
    // id written to the first argument.
    if (!workshop->findUnpublishedDependency(unpublished, content)) {
        // A dependency that is not loaded is named by its id.
        std::string name = unpublished.localId.toString();
        if (const ContentPtr dependency = g_vorlixUserGeneratedContentManager->getContent(unpublished))
            name = dependency->getName();
        showMessage("WARNING", "This tile uses assets from " + name + " which has not been uploaded.\nPlease upload " + name +
                                   " before sharing this tile with the community");
        return;
    }
    if (workshop->getWorkshopItem(content) != nullptr) {
        upload(content, path);
        return;
    }
    // The captured content pointer keeps the item alive until the answer comes, and the weak
    // pointer stops the upload if the window was destroyed meanwhile.
    workshop->createItem(content, [this, content, path, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.lock()) upload(content, path);
    });
}

void TileShareWindow::upload(const ContentPtr& content, const std::string& tilePath)
{
    SteamWorkshopManager* workshop = g_vorlixSteamWorkshopManager;
    TileEditor* editor = g_vorlixTileEditor;
    if (workshop == nullptr || editor == nullptr) return;
    const std::string path = expandEnginePath(tilePath);
    // Without a readable tile there is no fresh preview, and an old one would show another tile.
    if (FileManager::readTileUuid(path).isNil() || !editor->loadTile(path)) {
        showError("The tile '" + getFileName(path) + "' cannot be read, so it was not shared.");
        return;
    }
    std::error_code error;
    // The directory must exist before the icon is written. Errors go to the error_code and are not
    // looked at; a preview that cannot be rendered is simply not sent.
    std::filesystem::create_directories(g_tempFolder, error);
    // A preview left by an earlier share would show another tile: without a fresh one none is sent.
    std::filesystem::remove(previewPath(), error);
    const bool rendered = editor->renderTileIcon(previewPath(), false);
    // Read before publishItem(), so that a handle of 0 can be explained: with an item the workshop
    // is taken as busy, without one the item is missing.
    const bool hasItem = workshop->getWorkshopItem(content) != nullptr;
    m_uploadHandle = workshop->publishItem(rendered ? previewPath() : std::string(), content);
    if (m_uploadHandle == 0) {
        showError(hasItem ? "The workshop is busy with another upload. Please try again when it is done."
                          : "The workshop item of this tile is missing.");
        return;
    }
    // Otherwise the last step of an earlier upload would show until the first status with a text
    // arrives.
    m_stepText.clear();
    if (g_vorlixPopUpManager != nullptr)
        g_vorlixPopUpManager->pushProgress("Uploading", "",
                                           [this, alive = std::weak_ptr<int>(m_alive)](unsigned& t, unsigned& p, std::string& s) {
                                               // The lock is tested first, so the member call is
                                               // skipped once the window is gone and the result is
                                               // false.
                                               return alive.lock() && onUploadProgress(t, p, s);
                                           });
}

bool TileShareWindow::onUploadProgress(unsigned& total, unsigned& processed, std::string& text)
{
    SteamWorkshopManager* workshop = g_vorlixSteamWorkshopManager;
    if (m_uploadHandle == 0 || workshop == nullptr) return false;
    std::uint64_t done = 0, all = 0;
    const int status = workshop->getItemUpdateProgress(m_uploadHandle, done, all);
    // Status 0 ends the polling: the handle is cleared, and later calls return false at the top.
    if (status == 0) {
        m_uploadHandle = 0;
        return false;
    }
    // A status without a text keeps the previous step on screen instead of blanking it.
    if (*stepText(status) != '\0') m_stepText = stepText(status);
    text = m_stepText;
    // The order here is processed, then total, the reverse of this method's own parameters. Both
    // are unsigned, so the compiler would not notice a swap.
    scaleByteCounts(done, all, processed, total);
    return true;
}

void TileShareWindow::scaleByteCounts(std::uint64_t done, std::uint64_t all, unsigned& processed, unsigned& total)
{
    // The bar takes 32-bit numbers: larger counts are scaled down together, so 4 GiB and more
    // still show their share.
    while (all > std::numeric_limits<unsigned>::max()) {
        // Halving both keeps the ratio: 1.5 of 6 GiB becomes 0.75 of 3 GiB after one pass, still a
        // quarter, and 3 GiB fits.
        all >>= 1;
        done >>= 1;
    }
    total = unsigned(all);
    // Clamped so that the position never exceeds the range, even if more bytes are reported done
    // than in all.
    processed = unsigned(std::min(done, all));
}

void TileShareWindow::onCancel(MyGUI::Widget*) { closePopUps(m_window); }

}  // namespace tilebuilder
