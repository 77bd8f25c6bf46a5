// The tile editor's file pop-ups on a running GUI: new, save, open and delete, and the creation
// library, over user and game tile folders of the test's own.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorWindowsTestSupport.h"
#include "TileEditorCommon/Entities.h"
#include "game/Gui/TileEditor/CreationLibraryWindow.h"
#include "game/Gui/TileEditor/TileCreateWindow.h"
#include "game/Gui/TileEditor/TileLoadWindow.h"
#include "game/Gui/TileEditor/TileSaveWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace tilebuilder;
using tileguitest::TileEditorWindowsTest;

class TileFileWindowsTest : public TileEditorWindowsTest {
protected:
    fs::path gameTiles() const { return fs::path(m_data.gameData()) / "Terrain" / "Tiles"; }
    // The tile files below the user's tile folder.
    std::vector<fs::path> userTileFiles() const
    {
        std::vector<fs::path> files;
        // The search goes through subfolders because a saved tile gets a folder of its own below
        // g_tilesFolder.
        for (const auto& entry : fs::recursive_directory_iterator(g_tilesFolder))
            if (entry.path().extension() == ".tile") files.push_back(entry.path());
        return files;
    }
    // Takes the whole way a user does: the window opens, the name replaces the old text, OK is
    // pressed. A refused name leaves the window open, so calling this again must work from that
    // state too.
    void saveAs(const std::string& name)
    {
        click(widget("SaveAs"));
        widget("SaveAsText")->castType<MyGUI::EditBox>()->setOnlyText(name);
        click(widget("SaveOkButton"));
    }
    MyGUI::ListBox* loadList() const { return m_gui->loadWindow().list(); }
    std::vector<std::string> loadListNames() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < loadList()->getItemCount(); ++i) names.push_back(loadList()->getItemNameAt(i));
        return names;
    }
    // Gives ITEM_NONE for a name that is not listed. Passed on to selectItem, that value means "no
    // selection" to MyGUI.
    std::size_t indexOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < loadList()->getItemCount(); ++i)
            if (loadList()->getItemNameAt(i) == name) return i;
        return MyGUI::ITEM_NONE;
    }
};

TEST_F(TileFileWindowsTest, TheSizeListGivesTheCellsOfTheNewTile)
{
    const struct {
        std::size_t entry;
        int cells;
    } cases[] = {{1, 2}, {3, 8}, {0, 1}};
    // The sizes are tried out of order, 2, 8 and then 1 cells, so a size left over from the round
    // before would show up as a wrong width or height.
    for (const auto& c : cases) {
        click(widget("New"));
        selectItem(widget("SizeList")->castType<MyGUI::ListBox>(), c.entry);
        click(widget("CreateButton"));
        EXPECT_FALSE(m_gui->dimmer()->getVisible());
        EXPECT_EQ(m_editor->fileManager().width, c.cells);
        EXPECT_EQ(m_editor->fileManager().height, c.cells);
        EXPECT_EQ(m_editor->fileManager().creatorId, kUser);
    }
    // A size text that is not known gives 0 cells, which no real entry does.
    EXPECT_EQ(TileCreateWindow::sizeOf("Huge"), 0);
    click(widget("New"));
    // Clearing the selection makes Create run with nothing chosen; the window must then stay open
    // instead of making a tile of some default size.
    widget("SizeList")->castType<MyGUI::ListBox>()->clearIndexSelected();
    click(widget("CreateButton"));
    EXPECT_TRUE(visible("NewWindow")) << "no size: the window stays";
}

TEST_F(TileFileWindowsTest, NamesThatCouldLeaveTheTileFolderAreRefused)
{
    newTile(1);
    // Covers the empty name, steps to the parent folder, and both slashes, as either one separates
    // folders on Windows. There "a:b" would name a drive or stream, "|" is not allowed, and the
    // dot ending "x." is dropped, so the file would get another name than the one typed.
    for (const char* name : {"", "../x", ".", "..", "a:b", " x", "x.", "a/b", "a\\b", "a|b"}) {
        // Cleared for each name, so that a message left from the previous name cannot pass for
        // this one's.
        m_popUps.messages.clear();
        saveAs(name);
        ASSERT_FALSE(m_popUps.messages.empty()) << "'" << name << "' is refused without a word";
        EXPECT_EQ(m_popUps.lastMessage(), "Invalid file name!") << name;
        EXPECT_EQ(m_popUps.messages.front().title, "ERROR_MESSAGE");
        EXPECT_TRUE(visible("SaveWindow")) << name << ": the window stays open";
    }
    // Checked once after the loop: not one of the names may have left a tile file behind, even
    // where the message was right.
    EXPECT_TRUE(userTileFiles().empty());
}

TEST_F(TileFileWindowsTest, SavingTwiceUnderItsNameKeepsOneTileAndAnotherTilesNameAsksFirst)
{
    newTile(1);
    saveAs("Hills");
    ASSERT_EQ(userTileFiles().size(), 1u);
    // The path is kept because later saves are compared with it: the same name must lead to the
    // same file in the same folder.
    const fs::path hills = userTileFiles().front();
    EXPECT_EQ(hills.filename(), "Hills.tile");
    EXPECT_TRUE(fs::exists(hills.parent_path() / "description.json"));
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
    // The open tile already belongs to this file, so this is an overwrite of itself and needs no
    // question.
    saveAs("Hills");
    EXPECT_EQ(userTileFiles(), std::vector<fs::path>{hills}) << "saved in place";
    EXPECT_TRUE(m_popUps.questions.empty());

    // A new tile has no file yet, so "Hills" now belongs to somebody else's folder from its point
    // of view. The widths tell the two apart: 1 for the old tile, 2 for the new one.
    newTile(2);
    saveAs("Hills");
    ASSERT_EQ(m_popUps.questions.size(), 1u) << "another folder's tile is not replaced without asking";
    tiletest::Tile read;
    // The file is read back by a separate tile object, so the check sees what is on disk and not
    // the editor's memory. Width 1 proves that nothing was written before the answer.
    ASSERT_TRUE(read.load(hills.string()));
    EXPECT_EQ(read.files.width, 1);
    m_popUps.yes();
    ASSERT_TRUE(read.load(hills.string()));
    EXPECT_EQ(read.files.width, 2);
    // Still one file: the new tile took the place of the old one instead of getting a second
    // folder.
    EXPECT_EQ(userTileFiles().size(), 1u);
}

TEST_F(TileFileWindowsTest, UnsavedChangesAreAskedAboutBeforeNewOpenShareAndExit)
{
    newTile(1);
    // Set by hand in place of a real edit. Answering yes does not clear it, so each menu item
    // below has to ask again.
    m_editor->m_bUnsavedChanges = true;
    click(widget("Exit"));
    ASSERT_EQ(m_popUps.questions.size(), 1u) << "Exit asks before the work is lost";
    EXPECT_TRUE(m_editor->isRunning());
    m_popUps.yes();
    EXPECT_FALSE(m_editor->isRunning());
    for (const char* item : {"New", "Open", "Share"}) {
        m_popUps.questions.clear();
        // Without this, a missing question could go unnoticed because the callback of the previous
        // one would still be there to call.
        m_popUps.yes = nullptr;
        click(widget(item));
        ASSERT_EQ(m_popUps.questions.size(), 1u) << item;
        EXPECT_FALSE(m_gui->dimmer()->getVisible()) << item;
        m_popUps.yes();
        EXPECT_TRUE(m_gui->dimmer()->getVisible()) << item;
        // Closes the pop-up behind the item by hand, so the next round's check that the dimmer is
        // hidden before the answer starts from a hidden one.
        m_gui->dimmer()->setVisible(false);
    }
    m_popUps.questions.clear();
    // Save As loses no work, so it opens at once although the tile still counts as changed.
    click(widget("SaveAs"));
    EXPECT_TRUE(m_popUps.questions.empty());
    EXPECT_TRUE(visible("SaveWindow"));
}

TEST_F(TileFileWindowsTest, ANewTileShowsNoPropertiesOfTheOldTilesAsset)
{
    // The panel reads the editor's own primary selection.
    tileEditorSelection().selected = [this]() -> Entity* {
        return m_editor->entities().getEntity(m_editor->entities().primarySelection());
    };
    newTile(1);
    const int rock = m_editor->entities().addAsset(Uuid::generateRandom(), {5, 5, 0}, {}, 0.25f, {});
    m_editor->entities().select(rock, false);
    // The panel's visibility is brought up to date in preRender, so a frame is needed after the
    // selection changes, here and after the new tile below.
    m_editor->preRender();
    ASSERT_TRUE(visible("PropertiesWindow"));
    click(widget("New"));
    // The asset went straight into the entity list, which does not mark the tile as changed, so
    // New opens without asking.
    ASSERT_EQ(m_popUps.questions.size(), 0u);
    selectItem(widget("SizeList")->castType<MyGUI::ListBox>(), 0);
    click(widget("CreateButton"));
    m_editor->update(0.0f);
    m_editor->preRender();
    EXPECT_FALSE(visible("PropertiesWindow"));
}

TEST_F(TileFileWindowsTest, TheOpenWindowListsUserTilesFirstAndDeletesOnlyThem)
{
    tiletest::Tile game;
    game.newTile(1, 1);
    // Saved straight into the game's folder, so the list has one tile from each place.
    // "Hills.tile" is expected ahead of "Island.tile" because user tiles come first.
    ASSERT_TRUE(game.save("Island.tile", gameTiles().string()));
    newTile(1);
    saveAs("Hills");
    const fs::path hills = userTileFiles().front();

    click(widget("Open"));
    EXPECT_EQ(loadListNames(), (std::vector<std::string>{"Hills.tile", "Island.tile"}));
    MyGUI::Widget* deleteButton = widget("LoadDeleteButton");
    selectItem(loadList(), indexOf("Island.tile"));
    EXPECT_FALSE(deleteButton->getEnabled()) << "no delete for a tile of the game";
    // The click helper reaches the handler even on a disabled button, so this also shows that the
    // handler refuses a game tile.
    click(deleteButton);
    EXPECT_TRUE(m_popUps.questions.empty());

    selectItem(loadList(), indexOf("Hills.tile"));
    EXPECT_TRUE(deleteButton->getEnabled());
    // The preview's texture is named after the tile's uuid. Hills is the tile open in the editor,
    // which makes its uuid the expected one.
    EXPECT_EQ(m_gui->loadWindow().preview()->_getTextureName(), m_editor->fileManager().uuid.toString() + ".png");
    click(deleteButton);
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    EXPECT_EQ(m_popUps.questions[0].title, "Delete Tile");
    EXPECT_TRUE(fs::exists(hills)) << "nothing goes before the answer";
    m_popUps.yes();
    // The parent folder is checked, not just the file, since description.json lies there too. The
    // next two checks make sure the deletion stopped at that folder.
    EXPECT_FALSE(fs::exists(hills.parent_path())) << "the tile's own folder is removed";
    EXPECT_TRUE(fs::exists(g_tilesFolder));
    EXPECT_TRUE(fs::exists(gameTiles() / "Island.tile"));
    EXPECT_EQ(loadListNames(), std::vector<std::string>{"Island.tile"});
    // Hills is also the open tile, so the editor must forget the file name along with the file.
    EXPECT_TRUE(m_editor->fileManager().fileName.empty()) << "the open tile's file is gone";
}

TEST_F(TileFileWindowsTest, ADamagedTileIsReportedAndTheOpenTileStays)
{
    fs::create_directories(fs::path(g_tilesFolder) / "broken");
    // Starts with "TILE" but holds plain text after it, so the file gets into the list by its
    // extension and fails when it is read.
    std::ofstream(fs::path(g_tilesFolder) / "broken" / "Broken.tile", std::ios::binary) << "TILE garbage that is no tile";
    newTile(2);
    click(widget("Open"));
    // Remembered to show that selecting the damaged file leaves the preview as it was.
    const std::string before = m_gui->loadWindow().preview()->_getTextureName();
    selectItem(loadList(), indexOf("Broken.tile"));
    EXPECT_EQ(m_gui->loadWindow().preview()->_getTextureName(), before) << "no preview for a file without a tile uuid";
    click(widget("LoadButton"));
    ASSERT_FALSE(m_popUps.messages.empty());
    EXPECT_NE(m_popUps.lastMessage().find("Broken.tile"), std::string::npos) << m_popUps.lastMessage();
    // Width 2 is that of the tile opened before; together with the surface it shows that the
    // failed load did not replace or half clear it.
    EXPECT_EQ(m_editor->fileManager().width, 2);
    EXPECT_TRUE(m_editor->hasSurface());
}

TEST_F(TileFileWindowsTest, TheCreationLibraryPutsALocalBlueprintAtTheOrigin)
{
    std::ofstream(fs::path(g_localBlueprintsFolder) / "house.blueprint") << "{}";
    std::ofstream(fs::path(g_localBlueprintsFolder) / "notes.txt") << "not a blueprint";
    click(widget("ImportCreation"));
    CreationLibraryWindow& library = m_gui->creationLibraryWindow();
    // The text file is left out, and the blueprint is listed without its extension.
    ASSERT_EQ(library.list()->getItemCount(), 1u);
    EXPECT_EQ(library.list()->getItemNameAt(0), "house");

    selectItem(library.list(), 0);
    // The accept event stands for the double-click on an entry; selecting alone imports nothing.
    library.list()->eventListSelectAccept(library.list(), 0);
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
    EXPECT_TRUE(m_editor->entities().entities().empty()) << "no tile open: nothing is added";

    newTile(1);
    // The same creation is imported twice: the second must become an entity of its own at the same
    // place, not replace the first.
    for (int i = 0; i < 2; ++i) {
        click(widget("ImportCreation"));
        selectItem(library.list(), 0);
        library.list()->eventListSelectAccept(library.list(), 0);
    }
    ASSERT_EQ(m_editor->entities().entities().size(), 2u);
    for (const Entity& e : m_editor->entities().entities()) {
        EXPECT_EQ(e.name, "house.blueprint");
        EXPECT_EQ(e.transform.position, (Vec3f{0, 0, 0}));
    }
    click(widget("ImportCreation"));
    // Closing by the window's own button has to hide the dimmer as well, or it would stay over the
    // editor.
    library.window()->eventWindowButtonPressed(library.window(), "close");
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
}

}  // namespace
