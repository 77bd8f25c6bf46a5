/*
 * Builds the tile editor's windows from two layouts and connects them to the editor through
 * g_vorlixTileEditor, which is checked for null before use. Widgets report edits through plain
 * function callbacks that set values and flags on the editor; refresh then rebuilds the panels
 * from the editor's settings. Menu clicks are told apart by widget name and lead to pop-ups that
 * share one dimmer as parent, and steps that would leave the current tile pass through the guard
 * first. update looks after pointer shape, key focus, the notice's end and the Save items.
 */
#include "game/Gui/TileEditor/TileEditorGui.h"

#include <MyGUI.h>

#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/TileEditor.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "game/Gui/TileEditor/AssetLibraryWindow.h"
#include "game/Gui/TileEditor/BrushView.h"
#include "game/Gui/TileEditor/ColorPicker.h"
#include "game/Gui/TileEditor/CreationLibraryWindow.h"
#include "game/Gui/TileEditor/GroundMaterialWindow.h"
#include "game/Gui/TileEditor/PropertiesView.h"
#include "game/Gui/TileEditor/ReplaceHandler.h"
#include "game/Gui/TileEditor/TileEditorHelpTexts.h"
#include "game/Gui/TileEditor/TileEditorSelection.h"
#include "game/Gui/TileEditor/TileCreateWindow.h"
#include "game/Gui/TileEditor/TileLoadWindow.h"
#include "game/Gui/TileEditor/TileSaveWindow.h"
#include "game/Gui/TileEditor/TileSettingsWindow.h"
#include "game/Gui/TileEditor/TileShareWindow.h"
#include "game/Gui/TileEditor/ToolsView.h"
#include "game/Gui/TileEditor/WidgetLayout.h"
#include "game/Services/PopUpManager.h"

namespace tilebuilder {

namespace {

// Widget names that bindMenu looks up in the main layout. onMenuItem compares against the same
// strings, so a new item needs an entry here and a branch there.
const char* const kMenuItems[] = {"New",  "Open", "SaveAs",      "Share",    "Help",
                                  "Exit", "Save", "ResetLayout", "GridMode", "ImportCreation"};

// Searches the roots in order and returns the first match, so a name present under two roots
// resolves to the earlier one. Null when no root has it.
MyGUI::Widget* findIn(const std::vector<MyGUI::Widget*>& roots, const std::string& name)
{
    for (MyGUI::Widget* root : roots)
        if (MyGUI::Widget* found = root->findWidget(name)) return found;
    return nullptr;
}

// For widgets the GUI cannot work without: a missing one throws here with its name, and castType
// throws when the widget is of another type. Callers therefore use the result unchecked.
template <typename T>
T* findAs(const std::vector<MyGUI::Widget*>& roots, const std::string& name)
{
    MyGUI::Widget* found = findIn(roots, name);
    if (found == nullptr) MYGUI_EXCEPT("the tile editor's layouts have no widget '" << name << "'");
    return found->castType<T>();
}

// Like findAs, but searches inside a single window, so the same view name may occur in several
// windows without confusion.
MyGUI::ScrollView* viewIn(MyGUI::Widget* window, const std::string& name)
{
    MyGUI::Widget* found = window->findWidget(name);
    if (found == nullptr) MYGUI_EXCEPT("the window '" << window->getName() << "' has no view '" << name << "'");
    return found->castType<MyGUI::ScrollView>();
}

void* windowHandle() { return nullptr; }

// What may keep the keys: a field that takes typed text (an editable edit box, or a part of one)
// and an open menu or drop-down list, which closes when it loses them.
bool keepsKeys(MyGUI::Widget* widget)
{
    // Focus can sit on an inner part of a field, so the walk climbs from the widget through its
    // parents until one of them decides.
    for (MyGUI::Widget* w = widget; w != nullptr; w = w->getParent()) {
        // The nearest edit box settles it: a read-only one gives the keys up at once, whatever
        // encloses it. Passing false makes castType return null instead of throwing on another
        // type.
        if (auto* edit = w->castType<MyGUI::EditBox>(false)) return !edit->getEditReadOnly();
        if (w->castType<MyGUI::MenuControl>(false) != nullptr || w->castType<MyGUI::ComboBox>(false) != nullptr) return true;
    }
    return false;
}

// The interface is flagged in any case, but unsaved changes are recorded only when the tile has a
// surface or entities. An edit made with nothing open thus leaves nothing to lose.
void markChanged()
{
    if (TileEditor* editor = g_vorlixTileEditor) {
        editor->m_bInterfaceDirty = true;
        if (editor->hasSurface() || editor->hasEntities()) editor->m_bUnsavedChanges = true;
    }
}

// A tool setting (the brush's size and strength, the clutter kinds painted) changes how the
// next stroke goes, not the tile: the rows are shown again, and nothing counts as unsaved.
void markToolChanged()
{
    if (TileEditor* editor = g_vorlixTileEditor) editor->m_bInterfaceDirty = true;
}

// Only sets a flag, so the panels are not rebuilt inside the widget event that is still calling
// this.
void requestRefresh()
{
    if (g_vorlixTileEditor != nullptr) g_vorlixTileEditor->m_bRefreshPending = true;
}

void markSelectionDirty()
{
    if (Entity* selected = tileEditorSelection().get()) selected->changed = true;
}

// Returns the address of the first channel of the colour that the current edit mode works on. The
// pointer goes straight into the tool settings, so writes through it change the editor's colour.
// It depends on the mode and should be fetched again after a mode change.
float* editColor()
{
    static ColorValue fallback{1.0f, 0.0f, 0.0f, 1.0f};
    if (TileEditor* editor = g_vorlixTileEditor) {
        ToolSettings& settings = editor->toolSettings();
        if (settings.editMode == TileEditMode::Assets) return &settings.assetColor.r;
        if (settings.editMode == TileEditMode::GroundColor) return &settings.paintColor.r;
    }
    // A caller may have written through the pointer handed out last time, so the static fallback
    // is set back to opaque red on each use. It is static so that the address stays valid after
    // the return.
    fallback = {1.0f, 0.0f, 0.0f, 1.0f};
    return &fallback.r;
}

void onResetColor(void*)
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    ToolSettings& settings = editor->toolSettings();
    if (settings.editMode == TileEditMode::Assets) {
        if (Entity* selected = tileEditorSelection().get()) selected->changed = true;
    } else if (settings.editMode == TileEditMode::GroundColor) {
        // Resetting the ground paint gives opaque white, not the red used as fallback in
        // editColor.
        settings.paintColor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    editor->m_bRefreshPending = true;
}

// Sets pickState to 0, the value refreshColorButtons tests to show the pick button as armed. The
// refresh request is what makes that state visible.
void onPickColor(void*)
{
    if (TileEditor* editor = g_vorlixTileEditor) {
        editor->toolSettings().pickState = 0;
        editor->m_bRefreshPending = true;
    }
}

// Shared by the three terrain brush buttons. The refresh request rebuilds their rows, so the
// highlight moves to the new mode.
void setBrushMode(TerrainBrushMode mode)
{
    if (TileEditor* editor = g_vorlixTileEditor) {
        editor->toolSettings().terrainBrushMode = mode;
        editor->m_bRefreshPending = true;
    }
}

void onHeightBrush(void*) { setBrushMode(TerrainBrushMode::Height); }
void onFlattenBrush(void*) { setBrushMode(TerrainBrushMode::Flatten); }
void onSmoothBrush(void*) { setBrushMode(TerrainBrushMode::Smooth); }

}  // namespace

TileEditorSelection& tileEditorSelection()
{
    // The editor's own selection: its primary object, and clearing leaves nothing selected.
    static TileEditorSelection selection{
        []() -> Entity* {
            TileEditor* editor = g_vorlixTileEditor;
            if (editor == nullptr) return nullptr;
            // Ids below 1 mean that nothing is selected: 0 gives null without a lookup, while 7
            // asks for entity 7. The clearing function below relies on the same rule when it
            // selects 0.
            const int id = editor->entities().primarySelection();
            return id < 1 ? nullptr : editor->entities().getEntity(id);
        },
        [] {
            if (TileEditor* editor = g_vorlixTileEditor) editor->entities().select(0, false);
        }};
    return selection;
}

std::array<bool, TileEditorGui::kClutterKinds>& TileEditorGui::grassValues()
{
    // Starts with all flags false. The clutter check boxes are bound to the addresses of these
    // elements, so the array must stay in place for as long as the rows exist.
    static std::array<bool, kClutterKinds> values{};
    return values;
}

EditorCallbacks TileEditorGui::editorCallbacks()
{
    EditorCallbacks callbacks;
    callbacks.getWindowHandle = &windowHandle;
    callbacks.markChanged = &markChanged;
    callbacks.requestRefresh = &requestRefresh;
    callbacks.markSelectionDirty = &markSelectionDirty;
    callbacks.getColor = &editColor;
    return callbacks;
}

// Differs from editorCallbacks in markChanged alone, so changing a tool setting does not mark the
// tile as unsaved.
EditorCallbacks TileEditorGui::toolCallbacks()
{
    EditorCallbacks callbacks = editorCallbacks();
    callbacks.markChanged = &markToolChanged;
    return callbacks;
}

TileEditorGui::TileEditorGui(LeaveGuard guard) : m_guard(std::move(guard))
{
    const EditorCallbacks callbacks = editorCallbacks();
    MyGUI::Gui& gui = MyGUI::Gui::getInstance();
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    // Created before the pop-up layout because it becomes that layout's parent. Stretch makes it
    // follow the size of the view.
    m_dimmer = gui.createWidget<MyGUI::Widget>("WhiteSkin", MyGUI::IntCoord(0, 0, view.width, view.height),
                                              MyGUI::Align::Stretch, "Popup", "");
    m_dimmer->setColour(MyGUI::Colour::Black);
    m_dimmer->setAlpha(0.6f);
    MyGUI::LayoutManager& layouts = MyGUI::LayoutManager::getInstance();
    m_mainWidgets = layouts.loadLayout("TileEditor.layout", "", nullptr);
    m_popUpWidgets = layouts.loadLayout("TileEditorPopups.layout", "", m_dimmer);
    for (MyGUI::Widget* popUp : m_popUpWidgets) {
        // Centres each pop-up on the dimmer: with a dimmer 1920 wide and a pop-up 400 wide, the
        // left edge is 960 - 200 = 760.
        popUp->setPosition(m_dimmer->getWidth() / 2 - popUp->getWidth() / 2, m_dimmer->getHeight() / 2 - popUp->getHeight() / 2);
        // Without this the pop-ups would take on the dimmer's 0.6 alpha and be see-through too.
        popUp->setInheritsAlpha(false);
    }

    // The window drivers are built only after both layouts are loaded, as they are handed widgets
    // from them. A required window that is absent throws out of the constructor.
    m_createWindow = std::make_unique<TileCreateWindow>(findAs<MyGUI::Window>(m_popUpWidgets, "NewWindow"));
    m_loadWindow = std::make_unique<TileLoadWindow>(findAs<MyGUI::Window>(m_popUpWidgets, "LoadWindow"));
    m_saveWindow = std::make_unique<TileSaveWindow>(findAs<MyGUI::Window>(m_popUpWidgets, "SaveWindow"));
    m_shareWindow = std::make_unique<TileShareWindow>(findAs<MyGUI::Window>(m_popUpWidgets, "ShareWindow"));
    m_creationLibraryWindow =
        std::make_unique<CreationLibraryWindow>(findAs<MyGUI::Window>(m_popUpWidgets, "ImportCreationWindow"));
    m_assetLibraryWindow = std::make_unique<AssetLibraryWindow>(findAs<MyGUI::Window>(m_mainWidgets, "AssetLibraryWindow"));
    m_toolsView = std::make_unique<ToolsView>(findAs<MyGUI::Window>(m_mainWidgets, "ToolsWindow"), callbacks);
    m_groundMaterialWindow = std::make_unique<GroundMaterialWindow>(findAs<MyGUI::Window>(m_mainWidgets, "GroundMaterialWindow"));
    // One window serves three drivers: the properties view, which hides it while nothing is
    // selected, the colour picker, and the button rows in its "ButtonArea".
    auto* colorEditor = findAs<MyGUI::Window>(m_mainWidgets, "ColorEditor");
    m_propertiesView =
        std::make_unique<PropertiesView>(findAs<MyGUI::Window>(m_mainWidgets, "PropertiesWindow"), colorEditor, callbacks);
    m_colorPicker = std::make_unique<ColorPicker>(colorEditor, callbacks);
    m_colorButtons = std::make_unique<WidgetLayout>(viewIn(colorEditor, "ButtonArea"), callbacks);
    // The brush, terrain brush and clutter rows get the tool callbacks; the remaining rows edit
    // the tile or its objects and use the ordinary ones.
    const EditorCallbacks tools = toolCallbacks();
    m_brushView = std::make_unique<BrushView>(findAs<MyGUI::Window>(m_mainWidgets, "BrushWindow"), tools);
    m_tileSettingsWindow =
        std::make_unique<TileSettingsWindow>(findAs<MyGUI::Window>(m_mainWidgets, "TileSettingsWindow"), callbacks);
    m_terrainBrushWindow = findAs<MyGUI::Window>(m_mainWidgets, "TerrainBrushWindow");
    m_terrainBrushButtons = std::make_unique<WidgetLayout>(viewIn(m_terrainBrushWindow, "TerrainBrushView"), tools);
    auto* help = findAs<MyGUI::Window>(m_popUpWidgets, "HelpWindow");
    m_helpWindow = help;
    // Replaces whatever was bound to the window's button, so onHelpWindowButton alone decides how
    // the help window closes.
    replaceHandler(help->eventWindowButtonPressed, MyGUI::newDelegate(this, &TileEditorGui::onHelpWindowButton));
    m_clutterLibraryWindow = findAs<MyGUI::Window>(m_mainWidgets, "ClutterLibraryWindow");
    m_clutterButtons = std::make_unique<WidgetLayout>(viewIn(m_clutterLibraryWindow, "ClutterLibraryView"), tools);
    m_infoBox = findAs<MyGUI::TextBox>(m_mainWidgets, "InfoBox");
    m_noticeBox = findAs<MyGUI::TextBox>(m_mainWidgets, "NoticeBox");
    m_noticeBox->setVisible(false);

    bindMenu();

    findIn(m_mainWidgets, "ToolsWindow")->setVisible(true);
    // These start hidden and are shown later, for example through setWindowVisible. A name that
    // the layout lacks is skipped.
    for (const char* hidden : {"AssetLibraryWindow", "GroundMaterialWindow", "ClutterLibraryWindow", "ColorEditor",
                               "BrushWindow", "TileSettingsWindow", "TerrainBrushWindow"})
        if (MyGUI::Widget* w = findIn(m_mainWidgets, hidden)) w->setVisible(false);
    m_helpWindow->setVisible(false);
    // The pop-ups are children of the dimmer, so hiding it takes all of them off the screen,
    // whatever their own visible flags say.
    m_dimmer->setVisible(false);
    findIn(m_popUpWidgets, "ImportCreationWindow")->setVisible(false);

    MyGUI::PointerManager::getInstance().setVisible(true);
    // Key focus and mouse capture may still belong to a widget used before the editor opened; both
    // are dropped so that input starts out free.
    MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    MyGUI::InputManager::getInstance().resetMouseCaptureWidget();

    // Each text goes to the help widget of its name, and a text without a widget is left out. The
    // widget must be a HyperTextBox, or castType throws.
    for (const HelpText& text : tileEditorHelpTexts()) {
        if (MyGUI::Widget* box = help->findWidget(text.widget)) box->castType<MyGUI::HyperTextBox>()->setCaption(text.text);
    }
}

TileEditorGui::~TileEditorGui()
{
    // The drivers go before the layouts, because they hold pointers to widgets that unloadLayout
    // destroys.
    m_clutterButtons.reset();
    m_terrainBrushButtons.reset();
    m_brushView.reset();
    m_colorButtons.reset();
    m_colorPicker.reset();
    m_propertiesView.reset();
    m_groundMaterialWindow.reset();
    m_toolsView.reset();
    m_tileSettingsWindow.reset();
    m_creationLibraryWindow.reset();
    m_assetLibraryWindow.reset();
    m_shareWindow.reset();
    m_saveWindow.reset();
    m_loadWindow.reset();
    m_createWindow.reset();
    MyGUI::LayoutManager& layouts = MyGUI::LayoutManager::getInstance();
    layouts.unloadLayout(m_mainWidgets);
    // Must come before the dimmer is destroyed: the pop-ups are its children and would go with it,
    // leaving this list with dangling pointers.
    layouts.unloadLayout(m_popUpWidgets);
    // The dimmer belongs to neither layout.
    MyGUI::Gui::getInstance().destroyWidget(m_dimmer);
}

MyGUI::Widget* TileEditorGui::findWidget(const std::string& name) const
{
    // The main layout wins when both layouts have a widget of this name.
    if (MyGUI::Widget* found = findIn(m_mainWidgets, name)) return found;
    return findIn(m_popUpWidgets, name);
}

void TileEditorGui::bindMenu()
{
    // Menu items are optional and skipped when absent, whereas the grid checkbox below is required
    // and throws.
    for (const char* name : kMenuItems)
        if (MyGUI::Widget* item = findIn(m_mainWidgets, name))
            item->eventMouseButtonClick += MyGUI::newDelegate(this, &TileEditorGui::onMenuItem);
    m_gridModeCheckbox = findAs<MyGUI::Button>(m_mainWidgets, "GridModeCheckbox");
    m_gridModeCheckbox->eventMouseButtonClick += MyGUI::newDelegate(this, &TileEditorGui::onMenuItem);
}

void TileEditorGui::onMenuItem(MyGUI::Widget* sender)
{
    // One handler serves the whole menu, so the sender's name picks the action. The grid mode
    // entry and its checkbox have different names but lead to the same toggle.
    const std::string& name = sender->getName();
    TileEditor* editor = g_vorlixTileEditor;
    if (name == "New") {
        openNewTileWindow();
    } else if (name == "Open") {
        openLoadWindow();
    } else if (name == "SaveAs") {
        openSaveAsWindow();
    } else if (name == "Share") {
        openShareWindow();
    } else if (name == "Help") {
        openHelpWindow();
    } else if (name == "Exit") {
        // The answer comes later: the editor is looked up again then.
        guarded([] {
            if (TileEditor* current = g_vorlixTileEditor) current->requestExit();
        });
    } else if (name == "Save") {
        if (editor != nullptr) editor->saveTile();
    } else if (name == "ImportCreation") {
        openCreationLibrary();
    } else if (name == "GridMode" || name == "GridModeCheckbox") {
        toggleGridMode();
    }
    // "ResetLayout" keeps the windows where the user put them.
}

void TileEditorGui::setCategories(const std::vector<std::string>& categories)
{
    m_assetLibraryWindow->setCategories(categories);
}

void TileEditorGui::toggleGridMode()
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    editor->setGridMode(!editor->isGridMode());
    // The mode is read back from the editor rather than assumed, so the mark shows what the editor
    // really holds: "X" for on, empty for off.
    setGridModeCaption(editor->isGridMode() ? "X" : "");
}

void TileEditorGui::setGridModeCaption(const std::string& caption)
{
    // The pointer is null until bindMenu has found the checkbox; a caption set before that is
    // dropped.
    if (m_gridModeCheckbox != nullptr) m_gridModeCheckbox->setCaption(caption);
}

// ---- Pop-ups -------------------------------------------------------------------------------------

void TileEditorGui::showPopUp(MyGUI::Widget* popUp)
{
    // The right button is recorded as released first, so the editor does not go on treating it as
    // held while the pop-up is open.
    if (TileEditor* editor = g_vorlixTileEditor) editor->input().setKey(vk::RightButton, false);
    m_dimmer->setVisible(true);
    // Hides every pop-up before showing one, so opening a second replaces the first instead of
    // stacking on it.
    for (MyGUI::Widget* w : m_popUpWidgets) w->setVisible(false);
    popUp->setVisible(true);
}

void TileEditorGui::guarded(std::function<void()> open)
{
    // One question for every way out: the window's close while Exit's question shows asks
    // nothing more, and a Yes acts once.
    if (m_guard) {
        // The guard may keep the function and run it after this call has returned, so it must not
        // capture references to locals.
        m_guard(std::move(open));
    } else {
        open();
    }
}

void TileEditorGui::openNewTileWindow()
{
    guarded([this] { showPopUp(m_createWindow->window()); });
}

void TileEditorGui::openLoadWindow()
{
    // The window is shown and then opened inside the guarded step, so a user who declines sees no
    // pop-up and the window's open is not run.
    guarded([this] {
        showPopUp(m_loadWindow->window());
        m_loadWindow->open();
    });
}

// Needs no guard, since saving under another name does not discard the current tile.
void TileEditorGui::openSaveAsWindow() { showPopUp(m_saveWindow->window()); }

void TileEditorGui::openShareWindow()
{
    guarded([this] {
        showPopUp(m_shareWindow->window());
        m_shareWindow->open();
    });
}

void TileEditorGui::openHelpWindow() { showPopUp(m_helpWindow); }

void TileEditorGui::openCreationLibrary()
{
    // Not guarded either: the library opens over the current tile, even when it has unsaved
    // changes.
    showPopUp(m_creationLibraryWindow->window());
    m_creationLibraryWindow->open();
}

void TileEditorGui::onHelpWindowButton(MyGUI::Window* sender, const std::string&)
{
    // The help window's parent is the dimmer, so hiding the parent removes both the window and the
    // darkening behind it.
    if (MyGUI::Widget* parent = sender->getParent()) parent->setVisible(false);
}

void TileEditorGui::askConfirmation(const std::string& text, std::function<void()> yes)
{
    // Without a pop-up manager nothing is asked and yes is not run, so the action counts as
    // declined. Answering No runs an empty function.
    if (g_vorlixPopUpManager == nullptr) return;
    g_vorlixPopUpManager->pushYesNoMessage("", text, std::move(yes), [] {});
}

// ---- Windows and pointer -------------------------------------------------------------------------

void TileEditorGui::setWindowVisible(EditorWindow window, bool visible)
{
    // Maps the editor's window kinds to widget names in the main layout. Pop-ups are not reached
    // from here; they go through showPopUp.
    const char* name = nullptr;
    switch (window) {
    case EditorWindow::AssetLibrary: name = "AssetLibraryWindow"; break;
    case EditorWindow::Properties: name = "PropertiesWindow"; break;
    case EditorWindow::Color: name = "ColorEditor"; break;
    case EditorWindow::Brush: name = "BrushWindow"; break;
    case EditorWindow::TerrainBrush: name = "TerrainBrushWindow"; break;
    case EditorWindow::GroundMaterial: name = "GroundMaterialWindow"; break;
    case EditorWindow::ClutterLibrary: name = "ClutterLibraryWindow"; break;
    }
    if (MyGUI::Widget* w = findIn(m_mainWidgets, name)) w->setVisible(visible);
}

bool TileEditorGui::isGuiFocused() const
{
    // Either focus is enough. update takes key focus away from widgets that do not need it, so a
    // clicked button does not keep this true once the mouse has left.
    const MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    return input.getMouseFocusWidget() != nullptr || input.getKeyFocusWidget() != nullptr;
}

// Holding the look hides the pointer, and letting go brings it back. The rest of update runs in
// both cases.
void TileEditorGui::setLookHeld(bool held) { update(!held); }

void TileEditorGui::showNotice(const std::string& text)
{
    constexpr std::chrono::seconds kNoticeShown{4};
    m_noticeBox->setCaption(text);
    m_noticeBox->setVisible(true);
    // A new notice replaces the old text and restarts the time: shown at 10 s and again at 12 s,
    // it goes at the first update from 16 s on. The steady clock keeps changes of the system time
    // out of this.
    m_noticeEnd = std::chrono::steady_clock::now() + kNoticeShown;
}

void TileEditorGui::resetKeyFocus() { MyGUI::InputManager::getInstance().resetKeyFocusWidget(); }

std::string TileEditorGui::pointerFor(MyGUI::Widget* focus, bool captured)
{
    // Things that can be dragged show an open hand, or a closed one while the mouse is captured,
    // that is, during the drag.
    const char* const drag = captured ? "Grab" : "Hand";
    // A scroll bar or its track (the track is one of the bar's own skin widgets).
    if (focus->getName() == "Track" || focus->findWidget("Track") != nullptr || focus->castType<MyGUI::ScrollBar>(false) != nullptr)
        return drag;
    // Tested before "Dragable", so a button that also carries that mark still gets "Point". The
    // scroll bar test comes earlier still, so a track that is itself a button shows the hand.
    if (focus->castType<MyGUI::Button>(false) != nullptr || focus->getUserString("Clickable") == "Yes") return "Point";
    if (focus->getUserString("Dragable") == "Yes") return drag;
    // Covers a plain wrapper around a single dragable widget, where the mouse focus lands on the
    // wrapper.
    if (focus->getChildCount() == 1 && focus->getChildAt(0)->getUserString("Dragable") == "Yes") return drag;
    return "Point";
}

void TileEditorGui::update(bool shown)
{
    MyGUI::PointerManager& pointer = MyGUI::PointerManager::getInstance();
    if (!shown) {
        pointer.setVisible(false);
    } else {
        pointer.setVisible(true);
        const MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        MyGUI::Widget* focus = input.getMouseFocusWidget();
        pointer.setPointer(focus != nullptr ? pointerFor(focus, input.isCaptureMouse()) : "Point");
    }
    // Only a field the user types in (or an open menu) keeps the keys: a clicked button, list or
    // window would otherwise hold them, and the editor's shortcuts and Ctrl+wheel with them.
    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    if (MyGUI::Widget* keys = input.getKeyFocusWidget(); keys != nullptr && !keepsKeys(keys)) input.resetKeyFocusWidget();
    if (m_noticeBox->getVisible() && std::chrono::steady_clock::now() >= m_noticeEnd) m_noticeBox->setVisible(false);
    const TileEditor* editor = g_vorlixTileEditor;
    // The same test as in markChanged: with neither surface nor entities there is no tile to save,
    // and both Save items are greyed out.
    const bool open = editor != nullptr && (editor->hasSurface() || editor->hasEntities());
    for (const char* name : {"Save", "SaveAs"})
        if (MyGUI::Widget* item = findIn(m_mainWidgets, name)) item->setEnabled(open);
}

// ---- Panels --------------------------------------------------------------------------------------

void TileEditorGui::refresh()
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    m_toolsView->refresh();
    // The object's properties are rebuilt only in Assets mode; in other modes the view keeps its
    // last rows.
    if (editor->toolSettings().editMode == TileEditMode::Assets) m_propertiesView->refresh();
    m_colorPicker->update();
    refreshColorButtons();
    m_brushView->refresh();
    refreshTerrainBrushButtons();
    refreshClutterButtons();
}

void TileEditorGui::refreshColorButtons()
{
    static const char* const kReset = "Reset";
    TileEditor* editor = g_vorlixTileEditor;
    // Zero is the state set by onPickColor; any other value shows the button as not armed.
    const bool armed = editor != nullptr && editor->toolSettings().pickState == 0;
    WidgetLayout& l = *m_colorButtons;
    l.begin();
    l.captionIsKey = false;
    l.addButton(kReset, "RESET_COLOR_ID", &onResetColor, false, true, true, 48.0f);
    l.addImageButton(nullptr, "PICK_COLOR_ID", true, nullptr, &onPickColor, armed, false, "pickcolor.png", true, 24.0f);
    l.end();
}

void TileEditorGui::refreshTerrainBrushButtons()
{
    static const char* const kHeight = "Height";
    static const char* const kFlatten = "Flatten";
    static const char* const kSmooth = "Smooth";
    TileEditor* editor = g_vorlixTileEditor;
    // Without an editor the Height button is the one highlighted. The comparisons below mark the
    // button whose mode equals this one.
    const TerrainBrushMode mode = editor != nullptr ? editor->toolSettings().terrainBrushMode : TerrainBrushMode::Height;
    WidgetLayout& l = *m_terrainBrushButtons;
    l.begin();
    l.captionIsKey = true;
    l.addButton(kHeight, nullptr, &onHeightBrush, mode == TerrainBrushMode::Height, false, false, 1.0f);
    l.addButton(kFlatten, nullptr, &onFlattenBrush, mode == TerrainBrushMode::Flatten, false, false, 1.0f);
    l.addButton(kSmooth, nullptr, &onSmoothBrush, mode == TerrainBrushMode::Smooth, false, false, 1.0f);
    l.end();
}

void TileEditorGui::refreshClutterButtons()
{
    WidgetLayout& l = *m_clutterButtons;
    l.begin();
    l.captionIsKey = false;
    TileEditor* editor = g_vorlixTileEditor;
    // Outside grass clutter mode the panel gets no rows, and the stored selection is left as it
    // was. end is still called, so that each begin has its partner.
    if (editor == nullptr || editor->toolSettings().editMode != TileEditMode::GrassClutter) {
        l.end();
        return;
    }
    // The rows are keyed by their flags, so a kind keeps its row while the names may change.
    std::vector<std::string> names;
    editor->grass().getClutterNames(names);
    VORLIX_ASSERT(names.size() < kClutterKinds);
    std::array<bool, kClutterKinds>& values = grassValues();
    // Kinds beyond the table get no toggle: they have no flag to bind.
    const std::size_t count = std::min(names.size(), kClutterKinds);
    for (std::size_t i = 0; i < count; ++i) l.addCheckBox(names[i].c_str(), &values[i], false, 1.0f);
    std::vector<std::uint8_t>& selection = editor->toolSettings().clutterSelection;
    // The selection is built anew from the flags on each refresh, so the flags are the lasting
    // record. Flags 0 and 2 set out of three kinds give the selection {0, 2}.
    selection.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (values[i]) selection.push_back(std::uint8_t(i));
    l.end();
}

}  // namespace tilebuilder
