/*
 * Hosts one tile editor as a game state, connecting it to the window's input, the camera, the
 * shape data and the renderer. loadStep builds the editor with a set of service callbacks,
 * synchronizedUpdate moves the camera and then the editor each frame, and leave destroys it. Input
 * handlers feed two paths: events passed straight to the editor, and key tables that the editor
 * polls through asyncKeyDown. The state is also the camera's cursor source, so mouse looking works
 * on a cursor kept here. Handlers accept input before the editor exists and then just update their
 * own tables.
 */
#include "game/States/TileEditorState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include <MyGUI_InputManager.h>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/TileEditor.h"
#include "TileEditorCommon/TileEditorInterface.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/Application/AppPlatform.h"
#include "game/Application/Vorlix.h"
#include "game/Content/SavedContent.h"
#include "game/Content/UserGeneratedContentAssetMod.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/PopUpManager.h"
#include "game/Session/ShapeRenderSource.h"
#include "game/Settings/GameSettings.h"

namespace {

// Copies 16 floats in glm's column-major order, so a translation ends up in elements 12 to 14 of
// the result.
Mat4f toMat4f(const glm::mat4& matrix)
{
    Mat4f out;
    std::memcpy(out.m.data(), glm::value_ptr(matrix), sizeof(float) * 16);
    return out;
}

// The editor tells left and right modifier keys apart; the window reports the generic ones.
std::uint32_t editorKey(std::uint32_t key)
{
    if (key == tilebuilder::vk::Shift) return tilebuilder::vk::LeftShift;
    if (key == tilebuilder::vk::Control) return tilebuilder::vk::LeftControl;
    return key;
}

// Keys typed into a text field of the editor's windows are the field's, not the editor's
// shortcuts.
bool guiTakesKeys()
{
    // Without a MyGUI input manager no field can have the focus, so keys go to the editor.
    const MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    return input != nullptr && input->getKeyFocusWidget() != nullptr;
}

}  // namespace

// The factory is only stored here; loadStep calls it, and can call it again after leave, so it
// must be reusable.
TileEditorState::TileEditorState(GameStartupParams* params, InterfaceFactory makeInterface)
    : GameState(params), m_makeInterface(std::move(makeInterface))
{
    m_viewParams.nearPlane = 0.1f;
    m_viewParams.farPlane = 1500.0f;
}

// Defined here because the header only forward-declares the types its unique pointers own, and
// deleting them needs the complete types.
TileEditorState::~TileEditorState() = default;

float TileEditorState::fieldOfView(std::int32_t fovSetting)
{
    // Setting 5 gives 5 * 5 + 45 = 70 degrees; 12 would give 105 and is held at 90, and a negative
    // setting is held at 45.
    return std::clamp(float(fovSetting) * 5.0f + 45.0f, 45.0f, 90.0f);
}

LoadStepResult TileEditorState::loadStep()
{
    // Repeated calls must not build a second editor over the first; leave clears the flag so that
    // the next entry builds a new one.
    if (m_bEditorCreated) return LoadStepResult::done();
    std::int32_t fov = 5;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("FOV", fov);
    if (rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager) {
        // A frame that reports zero keeps the earlier size, so the camera never gets a zero width
        // or height from here.
        if (frame->width() > 0) m_width = std::int32_t(frame->width());
        if (frame->height() > 0) m_height = std::int32_t(frame->height());
    }
    m_camera.setup({0, 0, 0}, fieldOfView(fov), float(m_width), float(m_height));
    // A shape manager that already exists is used as it is; one is made and loaded here just when
    // there is none.
    if (g_vorlixShapeManager == nullptr) {
        m_shapes = std::make_unique<ShapeManager>();
        m_shapes->loadShapeSets();
        m_shapes->setShapeSetsLoaded(true);
    }
    const std::uint64_t creatorId = g_vorlix != nullptr && g_vorlix->platform() != nullptr ? g_vorlix->platform()->getLocalUserId() : 0;
    tilebuilder::TileEditorServices services;
    services.showError = [](const std::string& title, const std::string& text) {
        if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(title, text, [] {});
    };
    // The registry learns of a saved tile at once: the world builder lists it in this run.
    services.tileSaved = [](const std::string& folder) {
        if (g_vorlixUserGeneratedContentManager != nullptr) registerSavedContent(*g_vorlixUserGeneratedContentManager, folder);
    };
    // This callback uses up the pressed latch of the key it asks about. It captures this, so the
    // editor must not outlive the state.
    services.asyncKeyDown = [this](std::uint32_t key) { return asyncKeyDown(key); };
    services.render = rend::g_vorlixRenderStateManager != nullptr;
    if (rend::g_vorlixRenderStateManager != nullptr) {
        // A device of another type leaves the debug drawer unset.
        if (auto* device = dynamic_cast<rend::GLFrameDevice*>(rend::g_vorlixRenderStateManager->device()))
            services.debugDrawer = device->debugDrawer();
        // Blueprints are drawn into the scene as the session draws creations.
        if (g_vorlixShapeManager != nullptr) {
            // The globals are read when the callback runs, not when it is made, so the renderer
            // and the shape manager must still exist whenever the editor asks for batches.
            services.makeBlueprintBatches = [](TransformManager* transforms) -> std::unique_ptr<CreationBatches> {
                return std::make_unique<CreationBatchManager>(clientCreationBatchSetUp(
                    &rend::g_vorlixRenderStateManager->processor(0), transforms, *g_vorlixShapeManager));
            };
        }
    }
    // The interface gets leaveOrAsk as its guard, so an action that would drop the tile is handed
    // over as a callback instead of being run directly.
    auto interface = m_makeInterface([this](std::function<void()> wayOut) { leaveOrAsk(std::move(wayOut)); });
    // The editor receives a pointer to m_camera, which is why the camera is a member that outlives
    // it.
    m_editor = std::make_unique<tilebuilder::TileEditor>(&m_camera, false, creatorId, std::move(interface), std::move(services));
    m_bEditorCreated = true;
    // Needs m_editor, since the mod sets go into the editor's own asset library; the category list
    // logged below then includes them.
    addModAssets();
    std::string categories;
    for (const std::string& name : m_editor->assets().getCategories()) categories += (categories.empty() ? "" : ", ") + name;
    logInfo("Tile editor started; asset library categories: ", categories);
    return LoadStepResult::done();
}

void TileEditorState::addModAssets()
{
    if (g_vorlixUserGeneratedContentManager == nullptr) return;
    constexpr std::int32_t kAssetModKind = 5;
    bool added = false;
    for (const auto& item : g_vorlixUserGeneratedContentManager->getContentOfKind(kAssetModKind)) {
        // Reading the sets again replaces what a session read before.
        auto* mod = dynamic_cast<UserGeneratedContentAssetMod*>(item.get());
        // The tests run left to right: addToSession has to succeed before the asset sets are
        // looked at, and a mod without sets adds nothing.
        if (mod == nullptr || !mod->addToSession() || mod->getAssetSets().empty()) continue;
        const ContentId id = mod->getContentId();
        m_editor->assets().addModAssetSets(mod->getAssetSets(), {id.localId.toString(), id.fileId});
        added = true;
    }
    // The interface's category list is refreshed once after the loop, and not at all when no mod
    // contributed.
    if (added) m_editor->interface().setCategories(m_editor->assets().getCategories());
}

void TileEditorState::leave()
{
    // The editor goes first because its blueprint batches draw with the shape manager, which may
    // be the one owned by m_shapes.
    m_editor.reset();
    m_shapes.reset();
    m_bEditorCreated = false;
    // A leftover menu request would ask to leave again as soon as the state is next entered.
    m_requestedState = GameState_None;
    // A key held while leaving may be released in another state; without this it would still read
    // as down on return.
    m_keyDown.fill(false);
    m_keyPressed.fill(false);
    m_commandKey.fill(false);
}

void TileEditorState::resize(std::int32_t width, std::int32_t height)
{
    // A zero or negative size is ignored, which keeps the last usable size and the camera's aspect
    // ratio valid.
    if (width <= 0 || height <= 0) return;
    m_width = width;
    m_height = height;
    m_camera.width = float(width);
    m_camera.height = float(height);
}

// ---- Input ---------------------------------------------------------------------------------------

void TileEditorState::setAsyncKey(std::uint32_t key, bool down)
{
    if (key >= 256) return;
    m_keyDown[key] = down;
    // The latch outlives the release, so a tap that begins and ends between two polls is still
    // seen.
    if (down) m_keyPressed[key] = true;
}

bool TileEditorState::asyncKeyDown(std::uint32_t key)
{
    if (key >= 256) return false;
    // A held key answers true on every poll. A quick tap answers true once, because the next line
    // clears the latch; the generic and the left-hand key each have their own latch.
    const bool result = m_keyDown[key] || m_keyPressed[key];
    m_keyPressed[key] = false;
    return result;
}

bool TileEditorState::onKeyPress(const KeyEvent* event)
{
    setAsyncKey(event->key, true);
    // Modifiers are recorded under both codes, so polling either Shift or left Shift works; for
    // other keys this repeats the first call.
    setAsyncKey(editorKey(event->key), true);
    // A key pressed with Control held is part of a command (Ctrl+S, Ctrl+O, Ctrl+N), not a
    // shortcut, even when Control comes up first.
    const std::uint32_t pressed = editorKey(event->key);
    // The key tables are already updated here, so Control itself is marked as a command key and
    // its own release fires no shortcut.
    if (pressed < m_commandKey.size())
        m_commandKey[pressed] = m_keyDown[tilebuilder::vk::Control] || m_keyDown[tilebuilder::vk::LeftControl];
    if (m_editor && !guiTakesKeys()) m_editor->onKeyPress(pressed);
    return true;
}

bool TileEditorState::onKeyRelease(const KeyEvent* event)
{
    setAsyncKey(event->key, false);
    setAsyncKey(editorKey(event->key), false);
    if (!m_editor) return true;
    const std::uint32_t key = editorKey(event->key);
    // The mark is read before it is cleared, so it covers one press and its release.
    const bool commandKey = key < m_commandKey.size() && m_commandKey[key];
    if (key < m_commandKey.size()) m_commandKey[key] = false;
    // Runs even when a text field has the focus, so a key pressed before the field was entered
    // does not stay down in the editor.
    m_editor->input().setKey(key, false);
    // The suppression is used up by the next release of any key, whichever key that is.
    if (m_editor->m_bSuppressNextShortcut) {
        m_editor->m_bSuppressNextShortcut = false;
    } else if (!guiTakesKeys() && !commandKey) {
        m_editor->input().fireShortcut(key);
    }
    return true;
}

bool TileEditorState::onMousePress(const MouseButtonEvent* event)
{
    if (event->button == 0) {
        setAsyncKey(tilebuilder::vk::LeftButton, true);
        if (m_editor) m_editor->onLeftPress();
    } else if (event->button == 1) {
        setAsyncKey(tilebuilder::vk::RightButton, true);
        // The right button is passed on as a key of the editor's input, while the left one has its
        // own press and release handlers.
        if (m_editor) m_editor->input().setKey(tilebuilder::vk::RightButton, true);
    }
    return true;
}

bool TileEditorState::onMouseRelease(const MouseButtonEvent* event)
{
    if (event->button == 0) {
        setAsyncKey(tilebuilder::vk::LeftButton, false);
        if (m_editor) m_editor->onLeftRelease();
    } else if (event->button == 1) {
        setAsyncKey(tilebuilder::vk::RightButton, false);
        if (m_editor) m_editor->input().setKey(tilebuilder::vk::RightButton, false);
    }
    return true;
}

bool TileEditorState::onMouseWheel(const MouseWheelEvent* event)
{
    if (!m_editor) return true;
    tilebuilder::ToolSettings& settings = m_editor->toolSettings();
    // Whole steps only: a delta of 240 gives 2, -120 gives -1, and 60 gives 0.
    const int steps = event->delta / 120;
    if (settings.editMode != tilebuilder::TileEditMode::Assets) {
        // Size 1..100 and strength 0..100: a size of 0 would give the brushes a zero radius.
        if (m_editor->input().isActionDown(tilebuilder::Action_Modifier)) {
            settings.strength = tilebuilder::clampBrushStrength(settings.strength + steps);
        } else {
            settings.size = tilebuilder::clampBrushSize(settings.size + steps);
        }
        m_editor->m_bRefreshPending = true;
    }
    return true;
}

bool TileEditorState::onMouseMove(const MouseMoveEvent* event)
{
    // While looking the pointer is held at its anchor: the motion moves a cursor of our own.
    if (m_editor && m_editor->input().isActionDown(tilebuilder::Action_Look) && m_bCursorKnown) {
        m_cursorX += event->dx;
        m_cursorY += event->dy;
    } else {
        m_cursorX = event->x;
        m_cursorY = event->y;
        if (m_editor) {
            // Stored as a fraction of the view, so x = 320 in a width of 1280 gives 0.25; while
            // looking, the fraction stays as it was.
            m_editor->m_mouseX = m_camera.width > 0.0f ? float(event->x) / m_camera.width : 0.0f;
            m_editor->m_mouseY = m_camera.height > 0.0f ? float(event->y) / m_camera.height : 0.0f;
        }
    }
    m_bCursorKnown = true;
    return true;
}

bool TileEditorState::getCursor(int& x, int& y)
{
    if (!m_bCursorKnown) return false;
    x = m_cursorX;
    y = m_cursorY;
    return true;
}

void TileEditorState::warpCursor(int x, int y)
{
    // Moves the stored cursor only; the window's pointer is not touched here.
    m_cursorX = x;
    m_cursorY = y;
}

std::string TileEditorState::unsavedWork() const
{
    // An empty text means that there is nothing to ask about.
    if (!m_editor || !m_editor->m_bUnsavedChanges) return {};
    return "The tile has unsaved changes. Continue without saving them?";
}

// ---- Frame ---------------------------------------------------------------------------------------

void TileEditorState::synchronizedUpdate(float dt)
{
    if (!m_editor) return;
    // The camera moves first so that the editor's update works with this frame's view.
    m_camera.update(dt, m_editor->input(), this);
    m_editor->update(dt);
    // Checked after the update, so an exit made during it is requested in the same frame.
    if (!m_editor->isRunning()) m_requestedState = GameState_MenuState;
}

void TileEditorState::preRender(float dt)
{
    if (m_editor) m_editor->preRender();
    if (rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager) frame->setCameraPosition(m_camera.position);
}

Mat4f TileEditorState::getViewMatrix() { return toMat4f(m_camera.getViewMatrix()); }

Mat4f TileEditorState::getProjectionMatrix() { return toMat4f(m_camera.getProjectionMatrix()); }
