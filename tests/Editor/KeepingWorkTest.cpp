// The user's work is kept: the open tile knows when it differs from its file, a save that cannot
// be written says where and why and leaves the tile unsaved, a successful one says so, and ending
// the editor with unsaved changes asks first.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "EditorGuiFixture.h"
#include "editor/TileCorners.h"
#include "support/FailingFolder.h"
#include "support/FailingFolderSync.h"
#include "support/TestSupport.h"

using namespace ordwright;
using editortest::Document;
using editortest::EditorGuiTest;

// Drives a document and its windows over a temporary folder, then checks the resulting files,
// messages and dialogs. The tests with their own Document pair edits with a save, a load or a new
// tile and read hasUnsavedChanges() in between. The EditorGuiTest cases click named buttons on the
// fixture's m_doc and look at which window is visible. State carries over from step to step within
// a test, so the order of the steps is part of what is tested.
TEST(UnsavedChanges, EditsMakeTheTileUnsavedUntilItIsSavedOrReplaced)
{
    // Declared before the document, so it is destroyed after it and the folder outlives its user.
    testsupport::TempFolder folder;
    Document doc(folder.path());
    doc.newTile(2);
    EXPECT_FALSE(doc.files().hasUnsavedChanges()) << "a new tile holds nothing to lose";
    // Frames without edits change nothing.
    doc.terrain.update(0.05f);
    EXPECT_FALSE(doc.files().hasUnsavedChanges());

    const BrushStroke stroke{64.0f, 64.0f, 10.0f, 1.0f, &SolidBrush::instance()};
    // One entry for each kind of edit: height, vertex colour, layer, grass, object and corners.
    // The lambdas work on the document by reference, so they can be run again later.
    const std::vector<std::function<void()>> edits = {
        [&] { doc.surface().raiseHeight(2.0f, stroke); doc.surface().rebuild(); },
        [&] { doc.surface().paintVertexColour({0.0f, 1.0f, 0.0f, 1.0f}, stroke); doc.surface().rebuild(); },
        [&] { doc.surface().paintLayer(5, false, stroke); doc.surface().rebuild(); },
        [&] { doc.grass().paint({1}, stroke, false); },
        [&] { doc.entities().addAsset("Tree", {20.0f, 20.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {}); },
        [&] { doc.terrain.setCorners(1, 0, 0, 0); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]();
        EXPECT_TRUE(doc.files().hasUnsavedChanges()) << "edit " << i;
        // The save puts the tile back to unchanged, so the next edit has to raise the flag by
        // itself. A failed save ends the test, because the later rounds would then prove nothing.
        ASSERT_TRUE(doc.gui.saveTile("kept")) << doc.files().lastError();
        EXPECT_FALSE(doc.files().hasUnsavedChanges()) << "saved after edit " << i;
    }

    // Leaves an edit unsaved on purpose: the load that follows has to clear the flag, not merely
    // find it clear.
    edits[0]();
    ASSERT_TRUE(doc.gui.loadTile("kept.tile")) << doc.files().lastError();
    // A frame is run after the load, so work that is put off until the next update would also show
    // up as a change.
    doc.terrain.update(0.05f);
    EXPECT_FALSE(doc.files().hasUnsavedChanges()) << "a tile just loaded is its file";
    doc.entities().addAsset("Rock", {30.0f, 30.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    doc.newTile(2);
    EXPECT_FALSE(doc.files().hasUnsavedChanges()) << "a new tile replaces the edited one";
}

TEST(UnsavedChanges, ASaveThatCannotBeWrittenSaysWhereAndWhyAndKeepsTheTileUnsaved)
{
    testsupport::TempFolder folder;
    const std::string tiles = folder.path() + "/tiles";
    std::filesystem::create_directories(tiles);
    // A folder standing where the tile should go: the new file is written, its rename fails.
    std::filesystem::create_directory(tiles + "/taken.tile");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // first save runs.
    std::ofstream(tiles + "/old.tile") << "old";
    using Kind = testsupport::FailingMount::Kind;
    const struct {
        std::string tileFolder, name, why;
        std::optional<Kind> mount;  // over the tile folder while the save runs
        bool folderSyncFails = false;
    } cases[] = {
        {folder.path() + "/missing", "a", "The tile folder '" + folder.path() + "/missing' does not exist", {}},
        {tiles, "taken.tile", "Could not put the new file '" + tiles + "/taken.tile' in place of the old one. Is a directory.", {}},
        {tiles, "old.tile", "Could not open file '" + tiles + "/old.tile' for writing. Read-only file system.", Kind::ReadOnly},
        {tiles, "old.tile", "Could not open file '" + tiles + "/old.tile' for writing. No space left on device.", Kind::Full},
        // The new tile is in place, but the disk did not confirm its name.
        {tiles, "new.tile",
         "Could not make sure the disk keeps the new file '" + tiles +
             "/new.tile'. The disk reported an error when asked to keep it (Input/output error), so it may not last a power cut.",
         {}, true},
    };
    // The cases share the tiles folder but get a document each, so a message or flag from one
    // cannot satisfy the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Document doc(c.tileFolder);
        doc.newTile(2);
        // Without an edit the tile would count as unchanged, and the check after the failed save
        // could not tell a kept flag from one never set.
        doc.surface().raiseHeight(2.0f, {64.0f, 64.0f, 10.0f, 1.0f, &SolidBrush::instance()});
        doc.surface().rebuild();
        // Held outside the if so that the mount lasts through the save and ends at the reset
        // below.
        std::unique_ptr<testsupport::FailingMount> mount;
        if (c.mount) {
            mount = std::make_unique<testsupport::FailingMount>(tiles, *c.mount);
            // Where the mount cannot be set up, the case is reported as skipped and the loop goes
            // on; the other cases still run.
            if (!mount->ready()) {
                std::cout << "[ SKIPPED  ] " << c.why << ": " << mount->error() << "\n";
                continue;
            }
        }
        // The optional limits the failure to the case that asks for it, and the reset straight
        // after the save ends it before the checks.
        std::optional<testsupport::FailingFolderSync> folderSync;
        if (c.folderSyncFails) folderSync.emplace();
        EXPECT_FALSE(doc.gui.saveTile(c.name)) << c.name;
        folderSync.reset();
        // Looks for the expected text within the message, so other words around it are allowed.
        EXPECT_NE(doc.gui.shownMessage().find(c.why), std::string::npos) << doc.gui.shownMessage();
        // Holds for the last case too: its file is already in place, yet the tile stays unsaved
        // because the disk did not confirm it.
        EXPECT_TRUE(doc.files().hasUnsavedChanges()) << c.name;
        // Taken away before the files are read, so the checks below see the folder underneath and
        // not the mount over it.
        mount.reset();
        std::ifstream old(tiles + "/old.tile");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old") << "the old tile stays";
        EXPECT_FALSE(std::filesystem::exists(tiles + "/" + c.name + ".partial")) << "nothing of the save stays";
    }
}

TEST(UnsavedChanges, ASavedTileIsConfirmedWithItsPlace)
{
    // The name is given without an extension and the message shows hills.tile; a name that already
    // ends in .tile, such as old.tile above, is used as it is.
    testsupport::TempFolder folder;
    Document doc(folder.path());
    doc.newTile(2);
    ASSERT_TRUE(doc.gui.saveTile("hills"));
    EXPECT_EQ(doc.gui.shownMessage(), "The tile was saved as '" + folder.path() + "/hills.tile'.");
}

TEST(TerrainHelper, AnOpenedTileOfEitherTypeShowsItsCornersInTheHelper)
{
    testsupport::TempFolder folder;
    Document doc(folder.path());
    // Four different values, so two corners swapped on the way to the file or back would not go
    // unnoticed.
    const TileCorners corners{3, 2, 1, 0};
    for (int type : {1, 0}) {
        doc.files().newTile({2, 2, type, {}, ""});
        doc.files().setCorners({corners.ne, corners.nw, corners.sw, corners.se});
        ASSERT_TRUE(doc.gui.saveTile("cornered")) << doc.files().lastError();
        // A fresh tile brings the entry back to 0, so a corner entry seen after the load comes
        // from the file and not from the tile that was just saved.
        doc.files().newTile({2, 2, type, {}, ""});
        ASSERT_EQ(doc.gui.cornerEntry(), 0);
        ASSERT_TRUE(doc.gui.loadTile("cornered.tile"));
        EXPECT_EQ(doc.gui.cornerEntry(), corners.findIndex()) << "type " << type;
        // The entry is filled in for both types, but the helper itself shows for type 0 alone.
        // Type 1 runs first, so the helper must go from hidden to shown.
        EXPECT_EQ(doc.gui.isTerrainHelperShown(), type == 0) << "type " << type;
    }
}

TEST_F(EditorGuiTest, EndingWithUnsavedChangesAsksAndOnlyYesEnds)
{
    int quits = 0;
    // The handler just counts, so the editor lives on after a quit and one test can ask several
    // times.
    m_doc->gui.setQuitHandler([&] { ++quits; });
    // Nothing changed: Quit ends at once.
    click("MenuQuitButton");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(visible("QuestionWindow"));

    m_doc->entities().addAsset("Tree", {20.0f, 20.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    // The window closed (the application's path) and the Quit button ask alike.
    for (const bool byButton : {false, true}) {
        if (byButton)
            click("MenuQuitButton");
        else
            m_doc->gui.requestQuit();
        ASSERT_TRUE(visible("QuestionWindow"));
        click("QuestionNoButton");
        EXPECT_EQ(quits, 1) << "No keeps the editor and its work";
        EXPECT_FALSE(visible("QuestionWindow"));
    }
    // The answers of No left the tile unsaved, so the question comes again; Yes then calls the
    // handler once, from 1 to 2.
    m_doc->gui.requestQuit();
    click("QuestionYesButton");
    EXPECT_EQ(quits, 2);

    // Saved, there is nothing to ask about.
    click("MenuSaveButton");
    type("SaveAsText", "kept");
    click("SaveOkButton");
    ASSERT_TRUE(visible("MessageWindow")) << "the save is confirmed";
    // The confirmation is closed first, so the last quit starts with no window waiting for an
    // answer.
    click("MessageOkButton");
    m_doc->gui.requestQuit();
    EXPECT_EQ(quits, 3);
    EXPECT_FALSE(visible("QuestionWindow"));
}

TEST_F(EditorGuiTest, NewAndLoadAskBeforeUnsavedWorkIsReplaced)
{
    // Nothing changed: the dialogs open at once.
    for (const char* button : {"MenuNewButton", "MenuLoadButton"}) {
        click(button);
        EXPECT_FALSE(visible("QuestionWindow")) << button;
    }
    m_doc->entities().addAsset("Tree", {20.0f, 20.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    const struct {
        const char* button;
        const char* dialog;
    } cases[] = {{"MenuNewButton", "NewWindow"}, {"MenuLoadButton", "LoadWindow"}};
    for (const auto& c : cases) {
        // Opens the save dialog first, so the check at the end of the round can show that the new
        // dialog took its place.
        click("MenuSaveButton");
        click(c.button);
        ASSERT_TRUE(visible("QuestionWindow")) << c.button;
        EXPECT_FALSE(visible(c.dialog)) << c.button;
        click("QuestionNoButton");
        EXPECT_FALSE(visible(c.dialog)) << "No keeps the tile: " << c.button;
        // No changed nothing, so the same button has to ask a second time before Yes can open the
        // dialog.
        click(c.button);
        click("QuestionYesButton");
        EXPECT_TRUE(visible(c.dialog)) << c.button;
        EXPECT_FALSE(visible("SaveWindow")) << "one dialog at a time";
    }
    // Yes merely opens the New or Load dialog. The tree is still there because neither dialog was
    // confirmed.
    EXPECT_EQ(m_doc->entities().objects().size(), 1u) << "asking replaced nothing";
}

TEST_F(EditorGuiTest, SettingsNameTheTileFolder)
{
    click("MenuSettingsButton");
    ASSERT_TRUE(visible("SettingsWindow"));
    auto* text = widgetAs<MyGUI::EditBox>(widget("SettingsText"));
    ASSERT_NE(text, nullptr);
    // getOnlyText leaves out MyGUI's colour tags, which could otherwise split the path.
    const std::string shown = text->getOnlyText();
    // The path is compared in canonical form, since a temporary folder may be reached through a
    // symbolic link.
    EXPECT_NE(shown.find(std::filesystem::weakly_canonical(m_folder.path()).string()), std::string::npos) << shown;
}
