#include "game/Gui/TileEditor/TileSaveWindow.h"

#include <MyGUI.h>

#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/TilePopUps.h"

namespace tilebuilder {

TileSaveWindow::TileSaveWindow(MyGUI::Window* window)
    : m_window(window), m_name(window->findWidget("SaveAsText")->castType<MyGUI::EditBox>())
{
    window->findWidget("SaveOkButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileSaveWindow::onSave);
    window->findWidget("SaveCancelButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileSaveWindow::onCancel);
    m_window->setVisible(false);
}

void TileSaveWindow::onSave(MyGUI::Widget*)
{
    const std::string text = m_name->getOnlyText();
    // An empty name is refused aloud too: a click that does nothing looks like a save.
    if (text.empty() || !isValidTileName(text)) {
        showError("Invalid file name!");
        return;
    }
    TileEditor* editor = g_vorlixTileEditor;
    if (editor != nullptr) {
        const FileManager& file = editor->fileManager();
        // The open tile's own name, with or without its extension, saves it in place.
        const bool own = !file.fileName.empty() && FileManager::normaliseTileName(text) == file.fileName;
        editor->saveTileAs(text, own ? file.directory : std::string());
    }
    closePopUps(m_window);
}

void TileSaveWindow::onCancel(MyGUI::Widget*) { closePopUps(m_window); }

}  // namespace tilebuilder
