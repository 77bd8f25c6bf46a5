/*
 * Runs a tile editor over its real windows and gives each test the same starting folders, grass
 * values and selection. Widget clicks travel through the window set to the editor; a way out that
 * would lose work passes the guarding state, and its question lands in the recorded pop-ups, where
 * the test answers by calling the kept callback. SetUp starts the GUI, then prepares folders and
 * globals, then builds the editor. TearDown destroys the editor before it restores the globals and
 * stops the GUI. The editor owns the windows, so the fixture's pointer to them is good only while
 * the editor lives.
 */
#pragma once
// A tile editor with its real windows on a started GUI, over user folders of its own, with the
// pop-ups it asks for recorded (and answerable).
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <MyGUI.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"
#include "TileEditor/TileEditorTestSupport.h"
#include "TileEditorCommon/EditorCamera.h"
#include "TileEditorCommon/TileEditor.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Gui/TileEditor/TileEditorGui.h"
#include "game/Gui/TileEditor/TileEditorSelection.h"
#include "game/Gui/TileEditor/WidgetLayout.h"
#include "game/Services/PopUpManager.h"
#include "game/States/GameState.h"
#include "support/TestSupport.h"

namespace tileguitest {

// Shows nothing and keeps what it was asked to show. Since update does nothing, a question stays
// open until the test calls yes itself.
class RecordingPopUps : public PopUpManager {
public:
    struct Message {
        std::string title, text;
    };
    void initialize() override {}
    void pushMessage(const std::string& title, const std::string& text, std::function<void()>) override
    {
        messages.push_back({title, text});
    }
    // Questions pile up in the list, but yes holds just the latest one's callback. The callback
    // for "no" is dropped: a test refuses by not answering.
    void pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                          std::function<void()>) override
    {
        questions.push_back({title, text});
        yes = std::move(onYes);
    }
    // The poll is kept and not called here, so the test decides when each progress step happens.
    void pushProgress(const std::string& title, const std::string& text, ProgressPoll poll) override
    {
        progressTitles.push_back(title + text);
        progress = std::move(poll);
    }
    void update() override {}
    std::string lastMessage() const { return messages.empty() ? std::string() : messages.back().text; }

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::function<void()> yes;
    std::vector<std::string> progressTitles;
    ProgressPoll progress;
};

// Stands for the tile editor's state: the one guard its ways out go through, asking about the
// tile's unsaved changes as the state does.
class GuardingState : public GameState {
public:
    GuardingState() : GameState(nullptr) {}
    void preRender(float) override {}
    LoadStepResult loadStep() override { return LoadStepResult::done(); }
    EGameState getGameStateType() const override { return GameState_TileEditorState; }
    EGameState getRequestedState() const override { return GameState_None; }
    // Empty text means there is nothing to lose, and the way out runs without a question. The null
    // check covers the time before the editor exists and after TearDown detaches it.
    std::string unsavedWork() const override
    {
        return editor != nullptr && editor->m_bUnsavedChanges ? "The tile has unsaved changes. Continue without saving them?" : "";
    }
    tilebuilder::TileEditor* editor = nullptr;
};

class TileEditorWindowsTest : public TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        if (HasFatalFailure()) return;
        namespace fs = std::filesystem;
        // TearDown puts these back by index, so the order here must match the order there.
        m_saved = {g_userFolder, g_tilesFolder, g_tempFolder, g_localBlueprintsFolder};
        g_userFolder = m_user.path();
        g_tilesFolder = m_user / "Tiles";
        g_tempFolder = m_user / "Temp";
        g_localBlueprintsFolder = m_user / "LocalBlueprints";
        fs::create_directories(g_tilesFolder);
        fs::create_directories(g_localBlueprintsFolder);
        fs::create_directories(fs::path(m_data.gameData()) / "Terrain" / "Tiles");
        // Grass values and the selection are reached through static accessors and outlive a test,
        // so both are reset before the windows are built.
        tilebuilder::TileEditorGui::grassValues().fill(false);
        tilebuilder::tileEditorSelection() = {};
        m_camera.setup({0, 0, 0}, 60.0f, 1280, 720);
        tilebuilder::TileEditorServices services;
        services.render = false;
        services.clutter = tiletest::clutterKinds();
        services.showError = [this](const std::string& title, const std::string& text) { m_popUps.pushMessage(title, text, {}); };
        // Held keys come from m_keys instead of the keyboard: a test holds a key down by inserting
        // its code.
        services.asyncKeyDown = [this](std::uint32_t key) { return m_keys.count(key) > 0; };
        auto gui = std::make_unique<tilebuilder::TileEditorGui>([this](std::function<void()> wayOut) { m_guard.leaveOrAsk(std::move(wayOut)); });
        // Taken before the move below, which leaves the local pointer empty.
        m_gui = gui.get();
        m_editor = std::make_unique<tilebuilder::TileEditor>(&m_camera, false, kUser, std::move(gui), std::move(services));
        m_guard.editor = m_editor.get();
        m_editor->preRender();
    }
    void TearDown() override
    {
        // The guard's pointer is not an owning one; it is cleared before the editor it points to
        // is destroyed.
        m_guard.editor = nullptr;
        m_editor.reset();
        // The selection may hold callbacks that capture the test fixture, so it must not survive
        // into the next test.
        tilebuilder::tileEditorSelection() = {};
        g_userFolder = m_saved[0];
        g_tilesFolder = m_saved[1];
        g_tempFolder = m_saved[2];
        g_localBlueprintsFolder = m_saved[3];
        TileGuiTest::TearDown();
    }

    void newTile(int cells)
    {
        tilebuilder::TileDescription description;
        description.width = description.height = cells;
        m_editor->newTile(description);
        m_editor->update(0.0f);
    }
    MyGUI::Widget* widget(const std::string& name) const { return m_gui->findWidget(name); }
    bool visible(const std::string& name) const { return widget(name)->getInheritedVisible(); }
    // Calls the button's event directly, with no mouse input. A disabled or hidden button
    // therefore still runs its handler, which lets a test check that the handler itself refuses.
    static void click(MyGUI::Widget* w) { w->eventMouseButtonClick(w); }
    // The button of a layout's row with this caption (text buttons), or null.
    static MyGUI::Widget* buttonIn(const tilebuilder::WidgetLayout& layout, const std::string& caption)
    {
        // Rows without a "button" widget are skipped. With equal captions the first row in the
        // layout's order wins.
        for (const auto& [key, row] : layout.rows()) {
            const auto found = row.widgets.find("button");
            if (found != row.widgets.end() && found->second->castType<MyGUI::Button>()->getCaption() == caption) return found->second;
        }
        return nullptr;
    }
    // A missing row gives null, but the row must have a widget of this name: at throws otherwise.
    static MyGUI::Widget* rowWidget(const tilebuilder::WidgetLayout& layout, const void* key, const std::string& name)
    {
        const tilebuilder::WidgetLayout::Row* row = layout.findRow(key);
        return row == nullptr ? nullptr : row->widgets.at(name);
    }
    static void selectItem(MyGUI::ListBox* list, std::size_t index)
    {
        list->setIndexSelected(index);
        // MyGUI raises no event for a selection set from code, so the handler is called by hand as
        // a user's click would do.
        list->eventListChangePosition(list, index);
    }
    tilebuilder::ToolSettings& settings() { return m_editor->toolSettings(); }

    static constexpr std::uint64_t kUser = 7656119;
    RecordingPopUps m_popUps;
    GuardingState m_guard;
    testsupport::TempFolder m_user;
    std::vector<std::string> m_saved;
    tilebuilder::EditorCamera m_camera;
    std::set<std::uint32_t> m_keys;
    tilebuilder::TileEditorGui* m_gui = nullptr;
    // Declared last and so destroyed first, ahead of the camera, keys and pop-ups that it or its
    // callbacks refer to.
    std::unique_ptr<tilebuilder::TileEditor> m_editor;
};

}  // namespace tileguitest
