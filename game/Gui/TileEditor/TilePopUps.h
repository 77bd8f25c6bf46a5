#pragma once
// What the tile editor's pop-up windows share: closing (their parent is the dimmer, so hiding it
// hides every pop-up), the preview of a tile by its icon, and the name rule for saved tiles.
#include <string>

namespace MyGUI {
class ImageBox;
class Widget;
}  // namespace MyGUI

namespace tilebuilder {

void closePopUps(MyGUI::Widget* window);
// Shows the icon beside the tile (its uuid's text + ".png"), read again from disk; false, with
// the preview left as it was, for a file that gives no uuid.
bool showTilePreview(MyGUI::ImageBox* image, const std::string& tilePath);
// A plain file name in the portable Windows form, and never "." or "..": nothing that could
// name another folder.
bool isValidTileName(const std::string& name);
void showError(const std::string& text);

}  // namespace tilebuilder
