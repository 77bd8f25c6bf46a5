#include <gtest/gtest.h>

#include <MyGUI.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "game/Gui/Creations/BlueprintContent.h"
#include "game/Gui/Creations/BlueprintLibrary.h"
#include "game/Gui/Creations/ExportGui.h"
#include "game/Gui/Creations/ImportGui.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBlueprintFolder(const fs::path& folder, const std::string& name, const std::string& type = "Blueprint")
{
    fs::create_directories(folder);
    std::ofstream(folder / "description.json") << "{\"type\":\"" << type << "\",\"version\":0,\"name\":\"" << name
                                               << "\",\"description\":\"about " << name << "\"}";
    std::ofstream(folder / "blueprint.json") << "{\"bodies\":[]}\n";
}

TEST(BlueprintLibraryTest, ScansValidFoldersAndDeletesOnlyItsOwnChildren)
{
    testsupport::TempFolder folder;
    const fs::path temp = folder.path();
    const fs::path root = temp / "Blueprints";
    writeBlueprintFolder(root / "a", "Big Wheel Car");
    writeBlueprintFolder(root / "b", "wheelbarrow");
    writeBlueprintFolder(root / "c", "a tile", "Tile");
    fs::create_directories(root / "d");
    std::ofstream(root / "d" / "description.json") << "{\"type\":\"Blueprint\",\"name\":7}";
    writeBlueprintFolder(temp / "elsewhere", "linked");
    fs::create_directory_symlink(temp / "elsewhere", root / "e");

    BlueprintLibrary library(root.string());
    library.scan();
    ASSERT_EQ(library.getBlueprints().size(), 2u) << "other kinds, bad types and links are not blueprints";
    EXPECT_EQ(library.getBlueprints()[0]->getName(), "Big Wheel Car");
    EXPECT_EQ(library.findLocalContentByName("WHEELBARROW", true), library.getBlueprints()[1]);
    EXPECT_EQ(library.findLocalContentByName("WHEELBARROW", false), nullptr);

    int told = 0;
    const std::uint32_t token = library.addListener([&] { ++told; });
    library.removeContent(library.getBlueprints()[0]);
    // A blueprint whose folder is not right inside the library's folder is never deleted.
    auto outside = std::make_shared<BlueprintContent>((temp / "elsewhere").string(), true);
    library.addContent(outside);
    library.removeContent(outside);
    auto throughLink = std::make_shared<BlueprintContent>((root / "e").string(), true);
    library.addContent(throughLink);
    library.removeContent(throughLink);
    EXPECT_TRUE(fs::exists(root / "a")) << "deleted at the dispatch, not before";
    library.dispatch();
    library.dispatch();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_TRUE(fs::exists(temp / "elsewhere" / "description.json"));
    EXPECT_TRUE(fs::exists(root / "b"));
    library.removeListener(token);
}

// The screens on a started GUI with a lift of their own and recorded requests and messages.
class CreationScreensFixture : public guitest::StartedGuiTest {
protected:
    CreationScreensFixture() : StartedGuiTest(960, 540) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_previousIcons = g_workshopIconsFolder;
        g_workshopIconsFolder = m_temp / "WorkshopIcons";
        fs::create_directories(m_blueprints);
        m_library = std::make_unique<BlueprintLibrary>(m_blueprints.string());
        m_lift = std::make_shared<Lift>(3, 0, 7);
        m_lift->setSelf(m_lift);
        m_lift->initialize();
        m_services.library = m_library.get();
        m_services.lift = [this] { return m_lift; };
        m_services.requests = [this] { return &m_requests; };
        m_services.message = [this](const std::string& title, const std::string& text) {
            m_messages.push_back(title + ": " + text);
        };
    }
    void TearDown() override
    {
        m_export.reset();
        if (m_import) m_import->shutdown();
        m_import.reset();
        g_workshopIconsFolder = m_previousIcons;
        StartedGuiTest::TearDown();
    }
    ExportGui& exportScreen()
    {
        m_export = std::make_unique<ExportGui>(m_services, m_links);
        m_export->initialize(MyGUI::IntCoord(0, 0, 960, 540), {0.5f, 0.5f});
        m_export->showSavedBlueprint = [this](const std::string& name) { m_shown.push_back(name); };
        return *m_export;
    }
    ImportGui& importScreen()
    {
        m_import = std::make_unique<ImportGui>(m_services, m_links);
        m_import->initialize(MyGUI::IntCoord(0, 0, 960, 540), {0.5f, 0.5f});
        return *m_import;
    }
    void saveAs(ExportGui& screen, const std::string& name, const std::string& description)
    {
        screen.open(true);
        screen.nameBox()->setOnlyText(name);
        screen.descriptionBox()->setOnlyText(description);
        screen.onSaveClicked();
    }

    testsupport::TempFolder m_temp;
    fs::path m_blueprints = m_temp / "Blueprints";
    std::string m_previousIcons;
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

TEST_F(CreationScreensFixture, SavingWritesTheFolderRegistersItAndHandsOverToTheLibrary)
{
    ExportGui& screen = exportScreen();
    saveAs(screen, "wheelbarrow", "One wheel.");
    ASSERT_EQ(m_requests.m_exportCreation.size(), 1u);
    EXPECT_EQ(m_requests.m_exportCreation.front(), 3u) << "the lift's id";
    EXPECT_TRUE(screen.isWaitingForExport());
    EXPECT_TRUE(m_library->getBlueprints().empty()) << "registered only when the save completes";

    std::vector<fs::path> folders(fs::directory_iterator(m_blueprints), fs::directory_iterator{});
    ASSERT_EQ(folders.size(), 1u);
    const std::string localId = folders[0].filename().string();
    EXPECT_EQ(readAll(folders[0] / "description.json"),
              "{\n   \"description\" : \"One wheel.\",\n   \"localId\" : \"" + localId +
                  "\",\n   \"name\" : \"wheelbarrow\",\n   \"type\" : \"Blueprint\",\n   \"version\" : 0\n}\n");

    screen.synchronizedUpdate(0.016f);
    EXPECT_TRUE(screen.isSavePending()) << "waits for the host";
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
    writeBlueprintFolder(m_blueprints / "old", "Wheelbarrow");
    m_library->scan();
    ExportGui& screen = exportScreen();
    saveAs(screen, "WHEELBARROW", "Two wheels.");
    EXPECT_TRUE(screen.overwriteDialog()->getVisible());
    EXPECT_TRUE(m_requests.m_exportCreation.empty());
    screen.save();
    EXPECT_FALSE(screen.overwriteDialog()->getVisible());
    screen.onExportReceived("{}\n");
    screen.synchronizedUpdate(0.016f);
    const auto& blueprint = m_library->getBlueprints().front();
    EXPECT_EQ(blueprint->getName(), "Wheelbarrow");
    EXPECT_EQ(blueprint->getDescriptionString("description"), "Two wheels.");
    EXPECT_EQ(readAll(m_blueprints / "old" / "blueprint.json"), "{}\n");
    EXPECT_EQ(m_library->getBlueprints().size(), 1u);
    EXPECT_EQ(m_links.getBlueprint(3), nullptr) << "the exact-case look-up finds nothing";
}

TEST_F(CreationScreensFixture, AFailedSaveShowsAnErrorAndRegistersNothing)
{
    ExportGui& screen = exportScreen();
    // No folder can be made for the new blueprint (a file stands where the folder would go, which
    // holds for every user, root included).
    fs::remove_all(m_blueprints);
    std::ofstream(m_blueprints) << "not a folder";
    saveAs(screen, "wheelbarrow", "x");
    EXPECT_EQ(m_messages, std::vector<std::string>{"ERROR_MESSAGE: #{ALERT_BLUEPRINT_NOT_SAVED}"});
    EXPECT_TRUE(m_requests.m_exportCreation.empty());
    EXPECT_FALSE(screen.isSavePending());
    EXPECT_TRUE(m_library->getBlueprints().empty());

    // The host refusing the export (no text) ends the save the same way, and the folder goes.
    fs::remove(m_blueprints);
    fs::create_directories(m_blueprints);
    m_messages.clear();
    saveAs(screen, "wheelbarrow", "x");
    screen.onExportReceived("");
    screen.synchronizedUpdate(0.016f);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_library->getBlueprints().empty());
    EXPECT_TRUE(fs::is_empty(m_blueprints));
}

TEST_F(CreationScreensFixture, DeletingAndRemovingFromTheLift)
{
    ExportGui& screen = exportScreen();
    screen.open(true);
    screen.toggleDeleteDialog();
    screen.open(false);
    EXPECT_FALSE(screen.deleteDialog()->getVisible());
    EXPECT_TRUE(screen.isVisible()) << "the close key first closes the question";
    screen.onDeleteConfirmed();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(m_requests.m_clearLift, std::deque<std::uint32_t>{3u});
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
    ASSERT_TRUE(decompressText(request.creation, unpacked));
    EXPECT_EQ(unpacked, readAll(m_blueprints / "a" / "blueprint.json"));
    EXPECT_EQ(m_links.takePendingImportBlueprint()->getName(), "Big Wheel Car");

    // Delete asks first; the folder goes and the first remaining blueprint is shown.
    screen.open(true, true);
    screen.synchronizedUpdate(0.016f);
    screen.synchronizedUpdate(0.016f);
    screen.onDeleteClicked();
    EXPECT_TRUE(screen.deleteDialog()->getVisible());
    screen.onDeleteConfirmed();
    m_library->dispatch();
    EXPECT_FALSE(fs::exists(m_blueprints / "a"));
    for (int i = 0; i < 3; ++i) screen.synchronizedUpdate(0.016f);
    ASSERT_TRUE(screen.shownBlueprint());
    EXPECT_EQ(screen.shownBlueprint()->getName(), "Boat");
}

}  // namespace
