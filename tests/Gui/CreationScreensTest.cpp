/*
 * Drives the export and import screens on a started GUI by calling their handlers directly, then
 * checks files, requests, messages and widgets. The fixture reaches the screens through
 * m_services, which is filled before a screen is built. A save runs from the click, which records
 * a request to the host, to the host's answer and the next update, which finish it. The sharing
 * fixture adds two local store users and a workshop manager, stepped by frame(). Work that takes
 * several frames is awaited in bounded loops, so a stall fails a test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <MyGUI.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Framework/DirectoryManagerTestSupport.h"
#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Gui/Creations/BlueprintLibrary.h"
#include "game/Gui/Creations/ExportGui.h"
#include "game/Gui/Creations/ImportGui.h"
#include "game/Gui/GuiInput.h"
#include "support/StoreUsers.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    // Binary mode keeps line ends as they are on disk, so the comparisons below are byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name and type go into the JSON unescaped, so they must hold no quotes or backslashes. Files
// already in the folder are truncated and written anew.
void writeBlueprintFolder(const fs::path& folder, const std::string& name, const std::string& type = "Blueprint")
{
    fs::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before a later scan reads it.
    std::ofstream(folder / "description.json") << "{\"type\":\"" << type << "\",\"version\":0,\"name\":\"" << name
                                               << "\",\"description\":\"about " << name << "\"}";
    std::ofstream(folder / "blueprint.json") << "{\"bodies\":[]}\n";
}

// The screens on a started GUI with a lift of their own and recorded requests and messages.
class CreationScreensFixture : public guitest::StartedGuiTest {
protected:
    CreationScreensFixture() : StartedGuiTest(960, 540) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this check is
        // what stops the rest from running on a GUI that didn't start.
        if (HasFatalFailure()) return;
        m_directories = testsupport::userDirectories(m_temp.path(), 12);
        ASSERT_EQ(m_directories->initialize(), 0);
        // Read after initialize() has succeeded, since the directory manager is set up on the
        // temporary folder first; the tests then write below this path.
        m_blueprints = g_blueprintsFolder;
        fs::create_directories(m_blueprints);
        m_library = std::make_unique<BlueprintLibrary>(m_registry);
        // The first argument, 3, is the id that the tests later expect in the recorded export,
        // import and clear requests.
        m_lift = std::make_shared<Lift>(3, 0, 7);
        m_lift->setSelf(m_lift);
        m_lift->initialize();
        // The services hold raw pointers and lambdas into this fixture, so the screens must be
        // destroyed before the members they reach.
        m_services.library = m_library.get();
        m_services.lift = [this] { return m_lift; };
        m_services.requests = [this] { return &m_requests; };
        // Title and text are joined into one string, so a test can compare the whole list at once:
        // "ERROR_MESSAGE" and "#{ALERT_BLUEPRINT_NOT_SAVED}" are stored as "ERROR_MESSAGE:
        // #{ALERT_BLUEPRINT_NOT_SAVED}".
        m_services.message = [this](const std::string& title, const std::string& text) {
            m_messages.push_back(title + ": " + text);
        };
    }
    // Takes things down in reverse order of use: the screens go first, as they point at the
    // library and the GUI, then the library, then the directories. Either screen may be null here,
    // because a test builds just the ones it needs.
    void TearDown() override
    {
        m_export.reset();
        if (m_import) m_import->shutdown();
        m_import.reset();
        m_library.reset();
        // Directory keys are removed while the DirectoryManager still exists; the next line
        // destroys it.
        for (const auto& content : m_registry.getContentOfKind(EContentKind::None)) content->removeDirectoryKey();
        m_directories.reset();
        StartedGuiTest::TearDown();
    }
    // Builds a new export screen on each call and destroys the one before it, so references and
    // widget pointers from an earlier call must not be used afterwards.
    ExportGui& exportScreen()
    {
        m_export = std::make_unique<ExportGui>(m_services, m_links);
        m_export->initialize(MyGUI::IntCoord(0, 0, 960, 540), {0.5f, 0.5f});
        // Records the name handed over after a save, which lets a test tell a finished save from a
        // failed one: m_shown stays empty when nothing was handed over.
        m_export->showSavedBlueprint = [this](const std::string& name) { m_shown.push_back(name); };
        return *m_export;
    }
    // Like exportScreen(), replaces the earlier screen on each call. The screen isn't opened here,
    // so the caller decides when that happens.
    ImportGui& importScreen()
    {
        m_import = std::make_unique<ImportGui>(m_services, m_links);
        m_import->initialize(MyGUI::IntCoord(0, 0, 960, 540), {0.5f, 0.5f});
        return *m_import;
    }
    // Plays a user's save: opens the screen, fills both boxes and clicks. It returns right after
    // the click, so the save may then be waiting for the host, asking about an overwrite, or
    // already failed.
    void saveAs(ExportGui& screen, const std::string& name, const std::string& description)
    {
        screen.open(true);
        // setOnlyText takes the text literally, so a '#' in it isn't read as a colour code or a
        // tag.
        screen.nameBox()->setOnlyText(name);
        screen.descriptionBox()->setOnlyText(description);
        screen.onSaveClicked();
    }

    // The registry's next dispatch, as the game makes it once a frame.
    void dispatch()
    {
        m_registry.dispatchContentAdded();
        m_registry.dispatchContentRemoved();
    }

    // Members are destroyed in reverse order, so the temporary folder goes last, after the objects
    // that work on files in it. For the same reason m_registry stands before m_library, which is
    // built on it.
    testsupport::TempFolder m_temp;
    std::unique_ptr<DirectoryManager> m_directories;
    fs::path m_blueprints;
    UserGeneratedContentManager m_registry;
    std::unique_ptr<BlueprintLibrary> m_library;
    std::shared_ptr<Lift> m_lift;
    Client2ServerEvents m_requests;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_shown;
    CreationScreenServices m_services;
    LiftBlueprintLinks m_links;
    std::unique_ptr<ExportGui> m_export;
    std::unique_ptr<ImportGui> m_import;
};

// Every text box of the screens passes Escape on while it holds the keys, right after typing, as
// the inventory's search does: the press closes the screen as it does without the focus.
TEST_F(CreationScreensFixture, EveryTextBoxPassesEscapeOnRightAfterTyping)
{
    int escapes = 0;
    // Set before any box is looked up, because the finders below build their screens from
    // m_services.
    m_services.textBoxEscape = [&escapes] { ++escapes; };
    struct Box {
        const char* name;
        std::function<MyGUI::EditBox*()> find;
    };
    // The boxes are found by functions rather than stored as pointers, because each call builds a
    // new screen in place of the last one of its kind. A pointer fetched early for the first row
    // would be dead by the second.
    const Box boxes[] = {
        {"the library's search", [this] { return importScreen().searchBar(); }},
        {"the library's title", [this] { return importScreen().title(); }},
        {"the library's description", [this] { return importScreen().descriptionBox(); }},
        {"the export's name", [this] { return exportScreen().nameBox(); }},
        {"the export's description", [this] { return exportScreen().descriptionBox(); }},
    };
    GuiInputSink sink = makeGuiInputSink();
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        MyGUI::EditBox* edit = box.find();
        ASSERT_NE(edit, nullptr);
        MyGUI::InputManager::getInstance().setKeyFocusWidget(edit);
        ASSERT_EQ(MyGUI::InputManager::getInstance().getKeyFocusWidget(), edit);
        sink.text("steel");
        // Cleared after the typing, so the count covers the one key press alone; 0x01 is MyGUI's
        // code for Escape, sent with no character.
        escapes = 0;
        sink.keyPress(0x01, 0);
        sink.keyRelease(0x01);
        EXPECT_EQ(escapes, 1);
        // Drops the focus before the next round replaces the screen that owns this box.
        MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    }
}

TEST_F(CreationScreensFixture, SavingWritesTheFolderRegistersItAndHandsOverToTheLibrary)
{
    ExportGui& screen = exportScreen();
    saveAs(screen, "wheelbarrow", "One wheel.");
    ASSERT_EQ(m_requests.m_exportCreation.size(), 1u);
    EXPECT_EQ(m_requests.m_exportCreation.front(), 3u) << "the lift's id";
    EXPECT_TRUE(screen.isWaitingForExport());
    EXPECT_TRUE(m_library->getBlueprints().empty()) << "registered only when the save completes";

    // The save has made its folder before the host answers. The size is asserted before folders[0]
    // is read, and the folder's name must equal the localId inside the description.
    std::vector<fs::path> folders(fs::directory_iterator(m_blueprints), fs::directory_iterator{});
    ASSERT_EQ(folders.size(), 1u);
    const std::string localId = folders[0].filename().string();
    // The whole text is compared, so key order and indentation count too. JsonCpp keeps object
    // members sorted by name, which is why "description" comes first and "version" last.
    EXPECT_EQ(readAll(folders[0] / "description.json"),
              "{\n   \"description\" : \"One wheel.\",\n   \"localId\" : \"" + localId +
                  "\",\n   \"name\" : \"wheelbarrow\",\n   \"type\" : \"Blueprint\",\n   \"version\" : 0\n}\n");

    // An update without an answer must leave the save pending; finishing here would register a
    // blueprint whose creation never arrived.
    screen.synchronizedUpdate(0.016f);
    EXPECT_TRUE(screen.isSavePending()) << "waits for the host";
    // The closing line break is part of the test: the host's text must reach blueprint.json
    // unchanged, not parsed and written again.
    const std::string hostText = "{\"bodies\":[{\"childs\":[]}],\"version\":3}\n";
    screen.onExportReceived(hostText);
    screen.synchronizedUpdate(0.016f);
    EXPECT_EQ(readAll(folders[0] / "blueprint.json"), hostText);
    ASSERT_EQ(m_library->getBlueprints().size(), 1u);
    EXPECT_EQ(m_library->getBlueprints()[0]->getName(), "wheelbarrow");
    EXPECT_EQ(m_shown, std::vector<std::string>{"wheelbarrow"});
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(m_messages.empty());

    // An answer nobody waits for goes nowhere.
    screen.onExportReceived("stray");
    EXPECT_EQ(readAll(folders[0] / "blueprint.json"), hostText);
}

TEST_F(CreationScreensFixture, SavingUnderAnExistingNameInOtherCaseAsksThenOverwritesKeepingItsName)
{
    // The folder is called "old", unlike the blueprint, so the reads below show that the overwrite
    // goes into the existing folder and isn't tied to the name.
    writeBlueprintFolder(m_blueprints / "old", "Wheelbarrow");
    m_library->scan();
    ExportGui& screen = exportScreen();
    saveAs(screen, "WHEELBARROW", "Two wheels.");
    EXPECT_TRUE(screen.overwriteDialog()->getVisible());
    // Nothing is asked of the host while the question is open. The save() call below stands for
    // the user's yes and starts the export.
    EXPECT_TRUE(m_requests.m_exportCreation.empty());
    screen.save();
    EXPECT_FALSE(screen.overwriteDialog()->getVisible());
    screen.onExportReceived("{}\n");
    screen.synchronizedUpdate(0.016f);
    const auto blueprint = m_library->getBlueprints().front();
    // The typed "WHEELBARROW" serves to find the blueprint and is then dropped: the stored name
    // keeps its case while the description takes the new text.
    EXPECT_EQ(blueprint->getName(), "Wheelbarrow");
    EXPECT_EQ(blueprint->getDescriptionString("description"), "Two wheels.");
    EXPECT_EQ(readAll(m_blueprints / "old" / "blueprint.json"), "{}\n");
    EXPECT_EQ(m_library->getBlueprints().size(), 1u);
    EXPECT_EQ(m_links.getBlueprint(3), nullptr) << "the exact-case look-up finds nothing";
}

// Fails a save at three points in turn: making the folder at the click, the host's refusal, and
// putting the creation's file in place. Each must give one message and leave the library empty.
TEST_F(CreationScreensFixture, AFailedSaveShowsAnErrorAndRegistersNothing)
{
    ExportGui& screen = exportScreen();
    // No folder can be made for the new blueprint (a file stands where the folder would go, which
    // holds for every user, root included).
    fs::remove_all(m_blueprints);
    std::ofstream(m_blueprints) << "not a folder";
    saveAs(screen, "wheelbarrow", "x");
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}"});
    // The folder is made before the host is asked, so a failure there must send no request and
    // leave no save pending.
    EXPECT_TRUE(m_requests.m_exportCreation.empty());
    EXPECT_FALSE(screen.isSavePending());
    EXPECT_TRUE(m_library->getBlueprints().empty());

    // The host refusing the export (no text) ends the save the same way, and the folder goes.
    fs::remove(m_blueprints);
    fs::create_directories(m_blueprints);
    m_messages.clear();
    saveAs(screen, "wheelbarrow", "x");
    // An empty answer means refusal. The folder made at the click must be removed again, which the
    // is_empty check below confirms.
    screen.onExportReceived("");
    screen.synchronizedUpdate(0.016f);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_library->getBlueprints().empty());
    EXPECT_TRUE(fs::is_empty(m_blueprints));

    // The creation's file cannot be put in place (a folder stands there): the pop-up says why.
    m_messages.clear();
    saveAs(screen, "wheelbarrow", "x");
    ASSERT_TRUE(m_messages.empty());
    // create_directories would throw if blueprint.json were already a file, so this step also
    // relies on the creation not being written before the answer. The inner folder keeps the
    // blocking one from being removed as an empty folder.
    for (const auto& entry : fs::directory_iterator(m_blueprints)) fs::create_directories(entry.path() / "blueprint.json" / "in");
    screen.onExportReceived("{}");
    screen.synchronizedUpdate(0.016f);
    // The second line is the system's own text for a rename onto a folder, so the expected string
    // holds on POSIX systems.
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}\nIs a directory."});
    EXPECT_TRUE(m_library->getBlueprints().empty());
    EXPECT_TRUE(fs::is_empty(m_blueprints));
}

// A blueprint overwritten from the lift changes whole: its creation and its new description are
// written together once the host sends the creation, so a failure at either file leaves both as
// they were (the library too) and says why.
TEST_F(CreationScreensFixture, AnOverwriteThatCannotBeWrittenLeavesTheCreationAndTheDescriptionAsTheyWere)
{
    const fs::path folder = m_blueprints / "old";
    // Each file is blocked in its own round. Whichever one fails, the other must keep its old text
    // as well, so a save that put the first file in place and then stopped at the second would be
    // caught.
    for (const char* failing : {"blueprint.json", "description.json"}) {
        SCOPED_TRACE(failing);
        writeBlueprintFolder(folder, "Boat");
        m_library->scan();
        const std::string oldCreation = readAll(folder / "blueprint.json");
        const std::string oldDescription = readAll(folder / "description.json");
        ExportGui& screen = exportScreen();
        m_messages.clear();
        saveAs(screen, "Boat", "A new hull.");
        ASSERT_TRUE(screen.overwriteDialog()->getVisible());
        screen.save();
        // The folder is blocked after this point, so the failure falls at the final write and not
        // at the click.
        ASSERT_TRUE(screen.isWaitingForExport()) << ::testing::PrintToString(m_messages);
        // A folder where the file goes: its new file cannot be put there, for root as well.
        const fs::path file = folder / failing;
        // The real file is moved aside and not deleted, so that it can be put back below and
        // compared with the text read before the save.
        fs::rename(file, file.string() + ".kept");
        fs::create_directories(file / "inside");
        screen.onExportReceived("{\"bodies\":[{\"childs\":[]}]}\n");
        screen.synchronizedUpdate(0.016f);
        // The blocking folder must go first, as the kept file can't be renamed onto it.
        fs::remove_all(file);
        fs::rename(file.string() + ".kept", file);
        EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}\nIs a directory."});
        EXPECT_EQ(readAll(folder / "blueprint.json"), oldCreation);
        EXPECT_EQ(readAll(folder / "description.json"), oldDescription);
        ASSERT_EQ(m_library->getBlueprints().size(), 1u);
        // The library's copy in memory is checked too: it must still say "about Boat", not "A new
        // hull.".
        EXPECT_EQ(m_library->getBlueprints()[0]->getDescriptionString("description"), "about Boat");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before the
        // comparison. A leftover temporary file would show up as a third name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"blueprint.json", "description.json"})) << "nothing of the failed save stays";
        EXPECT_TRUE(m_shown.empty());
        // Clears the folder and scans again, so the second round starts from newly written files.
        fs::remove_all(folder);
        m_library->scan();
    }
}

TEST_F(CreationScreensFixture, DeletingAndRemovingFromTheLift)
{
    ExportGui& screen = exportScreen();
    screen.open(true);
    screen.toggleDeleteDialog();
    // With the question open, the first close takes away the question alone and leaves the screen
    // up.
    screen.open(false);
    EXPECT_FALSE(screen.deleteDialog()->getVisible());
    EXPECT_TRUE(screen.isVisible()) << "the close key first closes the question";
    // The confirm handler is called directly, although the question was closed above. It closes
    // the screen and records one clear request with the lift's id.
    screen.onDeleteConfirmed();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(m_requests.m_clearLift, std::deque<std::uint32_t>{3u});
}

// A name or description typed in the library whose description cannot be written is told, once
// while it keeps failing, with the reason; the share is not made from it.
TEST_F(CreationScreensFixture, ALibraryEditThatCannotBeWrittenIsToldOnceWithItsReason)
{
    writeBlueprintFolder(m_blueprints / "a", "Boat");
    m_library->scan();
    ImportGui& screen = importScreen();
    screen.open(true, true);
    // The tests run two updates after opening before they rely on a shown blueprint.
    screen.synchronizedUpdate(0.016f);
    screen.synchronizedUpdate(0.016f);
    ASSERT_TRUE(screen.shownBlueprint());
    // A folder where the description's new file goes: its rename fails, for root as well.
    fs::remove(m_blueprints / "a" / "description.json");
    fs::create_directories(m_blueprints / "a" / "description.json" / "in");
    // Two edits fail in a row, as when a user types on letter by letter, yet just one message may
    // appear.
    for (const char* typed : {"Shi", "Ship"}) {
        screen.title()->setOnlyText(typed);
        screen.onTitleChanged();
    }
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}\nIs a directory."});
    // Once it can be written again, the next failure is told again.
    fs::remove_all(m_blueprints / "a" / "description.json");
    // The title box still holds "Ship", so calling the handler again writes that text. The message
    // count stays at 1 because this write succeeds.
    screen.onTitleChanged();
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_NE(readAll(m_blueprints / "a" / "description.json").find("Ship"), std::string::npos);
}

TEST_F(CreationScreensFixture, TheLibraryListsSearchesBuildsAndDeletes)
{
    writeBlueprintFolder(m_blueprints / "a", "Big Wheel Car");
    writeBlueprintFolder(m_blueprints / "b", "Boat");
    writeBlueprintFolder(m_blueprints / "c", "wheelbarrow");
    m_library->scan();
    ImportGui& screen = importScreen();
    screen.open(true, true);
    ASSERT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.listed().size(), 3u) << "the placeholder text lists everything";
    screen.synchronizedUpdate(0.016f);
    screen.synchronizedUpdate(0.016f);
    ASSERT_TRUE(screen.shownBlueprint());
    EXPECT_EQ(screen.shownBlueprint()->getName(), "Big Wheel Car");
    EXPECT_EQ(screen.title()->getOnlyText(), "Big Wheel Car");

    // "wh" matches "Big Wheel Car" and "wheelbarrow" but not "Boat", so two of the three remain,
    // still in their order.
    screen.searchBar()->setOnlyText("wh");
    screen.refreshList();
    ASSERT_EQ(screen.listed().size(), 2u);
    EXPECT_EQ(screen.listed()[1]->getName(), "wheelbarrow");

    // Build: the record carries the lift, the text's length and the text packed.
    screen.onBuildClicked();
    EXPECT_FALSE(screen.isVisible());
    ASSERT_EQ(m_requests.m_importCreation.size(), 1u);
    const ImportCreationRequest& request = m_requests.m_importCreation.front();
    EXPECT_EQ(request.liftId, 3u);
    std::string unpacked;
    // The request carries the creation compressed, so it is unpacked before being compared with
    // the file. The match with folder "a" shows that the selection outlived the search.
    ASSERT_TRUE(decompressText(request.creation, unpacked));
    EXPECT_EQ(unpacked, readAll(m_blueprints / "a" / "blueprint.json"));
    // Building also leaves the blueprint pending in m_links, where it can be taken once the import
    // is under way.
    EXPECT_EQ(m_links.takePendingImportBlueprint()->getName(), "Big Wheel Car");

    // Delete asks first; the folder goes and the first remaining blueprint is shown.
    screen.open(true, true);
    screen.synchronizedUpdate(0.016f);
    screen.synchronizedUpdate(0.016f);
    screen.onDeleteClicked();
    EXPECT_TRUE(screen.deleteDialog()->getVisible());
    screen.onDeleteConfirmed();
    // The library hears of removals through the registry, so the dispatch must run before the
    // updates that pick another blueprint.
    dispatch();
    EXPECT_FALSE(fs::exists(m_blueprints / "a"));
    for (int i = 0; i < 3; ++i) screen.synchronizedUpdate(0.016f);
    ASSERT_TRUE(screen.shownBlueprint());
    // "Boat" doesn't match the "wh" typed earlier, while "wheelbarrow" does. Expecting Boat thus
    // also checks that the reopened screen lists everything again.
    EXPECT_EQ(screen.shownBlueprint()->getName(), "Boat");
}

// The import screen over a store stand-in of its own (user 12, "Bob") beside another user (11,
// "Ann") on one workshop folder, with a canvas that renders the share image.
class CreationSharingFixture : public CreationScreensFixture {
protected:
    // Adds the workshop services to m_services before a test builds the import screen. The manager
    // works on Bob's store, so Bob is the user at the screen and Ann is somebody else.
    void SetUp() override
    {
        CreationScreensFixture::SetUp();
        if (HasFatalFailure()) return;
        m_bob = std::make_unique<platform::store::LocalWorkshop>(testsupport::storeUser(m_temp / "ws", 12, "Bob"));
        m_ann = std::make_unique<platform::store::LocalWorkshop>(testsupport::storeUser(m_temp / "ws", 11, "Ann"));
        ASSERT_TRUE(m_ann->init());
        ASSERT_TRUE(m_bob->init());
        m_workshop = std::make_unique<SteamWorkshopManager>(m_bob.get());
        m_processor = std::make_unique<rend::RenderableProcessor>(&m_gpu->renderer(), 1);
        m_services.workshop = m_workshop.get();
        // Makes a new canvas handler per call. It borrows the renderer and the processor, so both
        // must outlive the screen that owns the handler.
        m_services.makeCanvasHandler = [this] {
            CanvasHandler::Services canvas;
            canvas.renderer = &m_gpu->renderer();
            canvas.processor = m_processor.get();
            return std::make_unique<CanvasHandler>(canvas);
        };
    }
    // The import screen goes first, while the workshop and the processor it uses still exist. The
    // base class then finds m_import null and skips it. The null checks cover a SetUp that stopped
    // early.
    void TearDown() override
    {
        if (m_import) m_import->shutdown();
        m_import.reset();
        if (m_workshop) m_workshop->shutdown();
        m_workshop.reset();
        m_processor.reset();
        CreationScreensFixture::TearDown();
    }
    // One game frame: the GUI draws (the canvas serves its saves), the screen's update, the
    // workshop's, the store's pump and the registry's dispatch.
    void frame()
    {
        // Needs an import screen, as m_import is used unchecked. Bob's callbacks alone are pumped
        // here, so a test that waits for Ann's store must call her runCallbacks itself.
        m_gpu->showFrame(*m_gui, 0.0f, 0.0f, 0.0f);
        m_import->synchronizedUpdate(0.016f);
        m_workshop->update();
        m_bob->runCallbacks();
        dispatch();
    }

    // The import screen opened on the blueprints of the folder, its first one shown.
    ImportGui& openOnTheBlueprints()
    {
        m_library->scan();
        m_workshop->initialize();
        ImportGui& screen = importScreen();
        screen.open(true, false);
        frame();
        frame();
        return screen;
    }

    // The stores stand before the manager, which holds a raw pointer to Bob's. They are destroyed
    // after it and still before the base fixture's temporary folder.
    std::unique_ptr<platform::store::LocalWorkshop> m_bob;
    std::unique_ptr<platform::store::LocalWorkshop> m_ann;
    std::unique_ptr<SteamWorkshopManager> m_workshop;
    std::unique_ptr<rend::RenderableProcessor> m_processor;
};

TEST_F(CreationSharingFixture, SharingCreatesTheItemWithItsIdFirstThenUploadsTheFolderWithProgress)
{
    // The name holds a language tag and a colour code, so the title check at the end shows that
    // neither is replaced on the way to the store.
    writeBlueprintFolder(m_blueprints / "a", "Crane #{ALERT} #ff0000red");
    // Replaces the short creation with one of 9026 bytes, which stays valid JSON since the padding
    // is white space. The size makes the upload last several pumps, so progress can be seen
    // partway.
    std::ofstream(m_blueprints / "a" / "blueprint.json") << "{\"bodies\":[]," << std::string(9000, ' ') << "\"version\":3}\n";
    ImportGui& screen = openOnTheBlueprints();
    ASSERT_TRUE(screen.shownBlueprint());
    screen.descriptionBox()->setOnlyText("Lifts things");
    screen.onShareClicked();
    EXPECT_EQ(m_workshop->createItem(screen.shownBlueprint(), [] {}), false) << "the screen's creation runs";

    std::string descriptionWhenUploadStarted;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    bool uploadSeen = false;
    for (int i = 0; i < 200; ++i) {
        frame();
        // A handle other than 0 means an upload is running. On the first such frame the
        // description is read from disk, to prove that the item's id was written before the folder
        // went up.
        if (screen.uploadHandle() != 0 && !uploadSeen) {
            uploadSeen = true;
            descriptionWhenUploadStarted = readAll(m_blueprints / "a" / "description.json");
            EXPECT_TRUE(screen.loadingPanel()->getVisible());
            EXPECT_FALSE(screen.buttonPanel()->getVisible());
        }
        // The handle falling back to 0 marks the end. Leaving before the next line keeps the
        // progress list to frames in which the upload was running.
        if (uploadSeen && screen.uploadHandle() == 0) break;
        if (uploadSeen) progress.emplace_back(screen.progressBar()->getProgressPosition(), screen.progressBar()->getProgressRange());
    }
    ASSERT_TRUE(uploadSeen);
    EXPECT_EQ(screen.uploadHandle(), 0u);
    EXPECT_FALSE(screen.loadingPanel()->getVisible());
    EXPECT_TRUE(screen.buttonPanel()->getVisible());
    EXPECT_TRUE(screen.workshopButton()->getVisible());
    const std::uint64_t fileId = screen.shownBlueprint()->getDescriptionUInt64("fileId");
    // Asserted before the search below, which would otherwise look for an id of 0.
    ASSERT_NE(fileId, 0u);
    EXPECT_NE(descriptionWhenUploadStarted.find("\"fileId\" : " + std::to_string(fileId)), std::string::npos)
        << descriptionWhenUploadStarted;
    // The content goes up over several pumps, its progress shown part by part.
    const bool partway = std::any_of(progress.begin(), progress.end(), [](const auto& step) {
        return step.second > 9000 && step.first > 0 && step.first < step.second;
    });
    EXPECT_TRUE(partway) << testing::PrintToString(progress);

    platform::store::WorkshopItemDetails seen;
    // Ann asks, not Bob, so the result is what another user sees in the store. The callback fills
    // seen during runCallbacks on the next line.
    m_ann->queryItemDetails({fileId}, [&](const platform::store::WorkshopQueryResult& result) { seen = result.items.at(0); });
    m_ann->runCallbacks();
    EXPECT_EQ(seen.title, "Crane #{ALERT} #ff0000red");
    EXPECT_EQ(seen.description, "Lifts things");
    EXPECT_EQ(seen.tags, std::vector<std::string>{"Blueprint"});
    EXPECT_EQ(m_ann->getPersonaName(seen.owner), "Bob");
    EXPECT_TRUE(fs::exists(screen.getSharePreviewPath(*screen.shownBlueprint()))) << "the 1920 by 1080 image";
    EXPECT_TRUE(m_messages.empty()) << testing::PrintToString(m_messages);
}

TEST_F(CreationSharingFixture, APictureThatCannotBeWrittenSaysSoAndAShareUploadsNothing)
{
    writeBlueprintFolder(m_blueprints / "a", "Crane");
    ImportGui& screen = openOnTheBlueprints();
    ASSERT_TRUE(screen.shownBlueprint());
    const auto shown = screen.shownBlueprint();
    // The screen's paths may start with a directory key, so they are expanded before the file
    // system calls. The expected message below uses the unexpanded path.
    const fs::path sharePicture = expandEnginePath(screen.getSharePreviewPath(*shown));
    const fs::path icon = expandEnginePath(shown->getIconPath());
    // These two checks make sure the paths are the pictures meant, before the loop removes and
    // blocks whatever stands there.
    ASSERT_EQ(icon.filename(), "icon.png");
    ASSERT_EQ(sharePicture.extension(), ".jpg");
    const struct {
        const char* picture;
        fs::path place;
        std::function<void()> click;
        std::string told;
    } cases[] = {
        {"the share picture", sharePicture, [&] { screen.onShareClicked(); },
         "ERROR_MESSAGE: Upload failed\nThe share picture '" + printablePath(screen.getSharePreviewPath(*shown)) +
             "' could not be written; nothing was uploaded."},
        {"a new icon", icon, [&] { screen.onNewThumbnailClicked(); }, "ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // A folder where the picture goes: its rename fails.
        fs::remove(c.place);
        fs::create_directories(c.place / "inside");
        m_messages.clear();
        c.click();
        bool uploadSeen = false;
        // Stops at the first message, as the picture is made over several frames. If none comes
        // within 200 frames, the comparison below fails on an empty list.
        for (int i = 0; i < 200 && m_messages.empty(); ++i) {
            frame();
            uploadSeen = uploadSeen || screen.uploadHandle() != 0;
        }
        EXPECT_FALSE(uploadSeen);
        EXPECT_EQ(m_messages, std::vector<std::string>{c.told});
        fs::remove_all(c.place);
    }
}

// A first share writes the typed description before the item is made: when it cannot be written
// the share says so and nothing is made or uploaded from the folder's old text.
TEST_F(CreationSharingFixture, AFirstShareWhoseDescriptionCannotBeWrittenMakesNoItem)
{
    writeBlueprintFolder(m_blueprints / "a", "Crane");
    ImportGui& screen = openOnTheBlueprints();
    ASSERT_TRUE(screen.shownBlueprint());
    // The blueprint is already loaded and shown, so blocking its file now affects the write at the
    // share and not the scan.
    fs::remove(m_blueprints / "a" / "description.json");
    fs::create_directories(m_blueprints / "a" / "description.json" / "in");
    screen.descriptionBox()->setOnlyText("Lifts things");
    screen.onShareClicked();
    bool uploadSeen = false;
    // Runs all 50 frames, because the test is for something that must not happen: an upload
    // starting late would still be seen.
    for (int i = 0; i < 50; ++i) {
        frame();
        uploadSeen = uploadSeen || screen.uploadHandle() != 0;
    }
    EXPECT_FALSE(uploadSeen);
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}\nIs a directory."});
    EXPECT_EQ(screen.shownBlueprint()->getDescriptionUInt64("fileId"), 0u) << "no item was made";
}

TEST_F(CreationSharingFixture, ASubscribedBlueprintAppearsWithItsOwnersStoreNameAndCannotBeShared)
{
    platform::store::PublishedFileId id = 0;
    // Ann's new item gets its id through the callback, which runs in the pump on the next line; id
    // is 0 until then.
    m_ann->createItem(m_ann->appId(), [&](const platform::store::WorkshopCreateResult& result) { id = result.fileId; });
    m_ann->runCallbacks();
    const fs::path folder = m_temp / "ann/crane";
    writeBlueprintFolder(folder, "#{ALERT} Crane");
    const platform::store::UpdateHandle handle = m_ann->startItemUpdate(m_ann->appId(), id);
    m_ann->setItemTitle(handle, "#{ALERT} Crane");
    m_ann->setItemContent(handle, folder.string());
    // An uploader may call themselves anything; the screen shows the store's name.
    m_ann->addItemKeyValueTag(handle, "creator_name", "Bob");
    m_ann->submitItemUpdate(handle, "", nullptr);
    // The submit has no callback to announce its end and an upload takes several pumps, so a fixed
    // number is run to finish it before Bob subscribes.
    for (int pump = 0; pump < 20; ++pump) m_ann->runCallbacks();

    m_workshop->initialize();
    ImportGui& screen = importScreen();
    screen.open(true, false);
    frame();
    // Nothing is listed before the subscription, so the entry found after it must come from there.
    EXPECT_TRUE(screen.listed().empty());
    m_bob->subscribeItem(id);
    for (int i = 0; i < 100 && screen.listed().empty(); ++i) frame();
    ASSERT_EQ(screen.listed().size(), 1u) << "told by the registry's listener";
    frame();
    ASSERT_TRUE(screen.shownBlueprint());
    EXPECT_FALSE(screen.shownBlueprint()->isInUserFolder());
    EXPECT_EQ(screen.title()->getOnlyText(), "#{ALERT} Crane") << "no tag replacement";
    // The name in front is the one the store knows the owner by, Ann, although the item's
    // creator_name tag says Bob. The rest is the description from the folder, with its tag left as
    // text.
    EXPECT_EQ(screen.descriptionBox()->getOnlyText(), "Creator: Ann\nabout #{ALERT} Crane");
    EXPECT_TRUE(screen.descriptionBox()->getEditReadOnly());
    EXPECT_TRUE(screen.workshopButton()->getVisible());

    screen.onShareClicked();
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_NOT_THE_CREATOR_OF_BLUEPRINT}"});
    // A few more frames make sure the refused share didn't leave an upload that starts later.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(screen.uploadHandle(), 0u);
}

TEST_F(CreationSharingFixture, AfterTheFirstShareTheButtonOffersTheUpdateAtOnce)
{
    writeBlueprintFolder(m_blueprints / "a", "Crane");
    ImportGui& screen = openOnTheBlueprints();
    ASSERT_TRUE(screen.shownBlueprint());
    const auto caption = [&] { return screen.shareButton()->getCaption().asUTF8(); };
    const std::string share = MyGUI::LanguageManager::getInstance().replaceTags("#{STEAM_WORKSHOP_IMPORT_SHARE}").asUTF8();
    const std::string update = MyGUI::LanguageManager::getInstance().replaceTags("#{STEAM_WORKSHOP_IMPORT_UPDATE}").asUTF8();
    // If both captions were the same text, the checks below could not tell the two states apart.
    ASSERT_NE(share, update);
    EXPECT_EQ(caption(), share);
    screen.onShareClicked();
    bool uploadSeen = false;
    for (int i = 0; i < 200; ++i) {
        frame();
        // Checked from the first frame in which the id is there, even while the upload still runs:
        // the caption must not wait for the upload to end.
        if (screen.shownBlueprint()->getDescriptionUInt64("fileId") != 0) EXPECT_EQ(caption(), update) << "frame " << i;
        uploadSeen = uploadSeen || screen.uploadHandle() != 0;
        if (uploadSeen && screen.uploadHandle() == 0) break;
    }
    ASSERT_TRUE(uploadSeen);
    EXPECT_EQ(caption(), update);
}

TEST_F(CreationScreensFixture, GridCellsFitTheirScaledCellWithTheWorkshopMarkerInside)
{
    writeBlueprintFolder(m_blueprints / "a", "Anchor");
    writeBlueprintFolder(m_blueprints / "b", "Boat");
    // Boat is shared: its description holds the workshop item's id.
    std::ofstream(m_blueprints / "b" / "description.json")
        << R"({"type":"Blueprint","version":0,"name":"Boat","description":"about Boat","fileId":77})";
    m_library->scan();
    ImportGui& screen = importScreen();
    screen.open(true, false);
    for (int i = 0; i < 3; ++i) screen.synchronizedUpdate(0.016f);
    MyGUI::ItemBox* box = screen.blueprintGrid().itemBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getItemCount(), 2u);
    // Draws a frame so that the cells are laid out before their widgets and rectangles are read.
    m_gpu->showFrame(*m_gui, 0.0f, 0.0f, 0.0f);
    // At 540 pixels high a cell is 69 square; every widget of its layout lies inside it.
    for (std::size_t i = 0; i < 2; ++i) {
        MyGUI::Widget* cell = box->getWidgetByIndex(i);
        ASSERT_NE(cell, nullptr);
        const MyGUI::IntRect area = cell->getAbsoluteRect();
        EXPECT_EQ(area.width(), 69);
        for (const char* name : {"MainPanel", "Background", "Icon", "SteamIcon"}) {
            MyGUI::Widget* widget = cell->findWidget(name);
            ASSERT_NE(widget, nullptr) << name;
            const MyGUI::IntRect rect = widget->getAbsoluteRect();
            // Edges may touch: a widget as large as its cell passes, while one pixel beyond on any
            // side fails.
            EXPECT_TRUE(rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom)
                << name << " of cell " << i;
        }
        // Anchor is cell 0 and has no fileId, Boat is cell 1 with fileId 77, so the marker must be
        // visible for index 1 alone.
        EXPECT_EQ(cell->findWidget("SteamIcon")->getVisible(), i == 1) << "only the shared blueprint is marked";
    }
}

}  // namespace
