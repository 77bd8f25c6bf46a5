/*
 * Stateless helpers shared by the tile pop-ups, which pass in their own window or image widget.
 */
#include "game/Gui/TileEditor/TilePopUps.h"

#include <boost/filesystem/path.hpp>

#include <MyGUI.h>

#include "TileEditorCommon/FileManager.h"
#include "game/Gui/Creations/ScrollBarFit.h"
#include "game/Services/PopUpManager.h"

namespace tilebuilder {

void closePopUps(MyGUI::Widget* window)
{
    if (MyGUI::Widget* parent = window->getParent()) parent->setVisible(false);
}

bool showTilePreview(MyGUI::ImageBox* image, const std::string& tilePath)
{
    const Uuid uuid = FileManager::readTileUuid(tilePath);
    if (uuid.isNil()) return false;
    const std::string icon = uuid.toString() + ".png";
    image->setImageTexture("");
    // The image lets go of the texture first, then the cached copy is dropped, so setting the same
    // name again picks up an icon that changed on disk.
    unloadGuiTexture(icon);
    image->setImageTexture(icon);
    return true;
}

bool isValidTileName(const std::string& name)
{
    // Boost's windows_name accepts both of these, so they are refused beforehand.
    if (name == "." || name == "..") return false;
    return boost::filesystem::windows_name(name) && FileManager::isValidSaveName(name);
}

void showError(const std::string& text)
{
    if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage("ERROR_MESSAGE", text, [] {});
}

}  // namespace tilebuilder
