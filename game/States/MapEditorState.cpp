/*
 * Builds the world builder's objects in dependency order over many loadStep calls, runs them each
 * frame and tears them down in reverse. The tools hold a reference to the world, and the GUI to
 * both, so the GUI goes first and the world after the tools. Input reaches the tools, whose scroll
 * and orbit values then move the world's camera in synchronizedUpdate. The GUI is optional:
 * without it m_gui stays null, the render target is null and the mouse counts as inside the frame.
 */
#include "game/States/MapEditorState.h"

#include <glm/mat4x4.hpp>

#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Application/Vorlix.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Input/KeyBindings.h"
#include "game/Services/PopUpManager.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/MapEditorGui.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace {

Mat4f columnMajor(const glm::mat4& matrix)
{
    Mat4f out;
    // glm indexes by column and then row, and the flat array keeps that order: the x translation
    // at matrix[3][0] lands in m[12].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.m[std::size_t(4 * c + r)] = matrix[c][r];
    return out;
}

}  // namespace

MapEditorState::MapEditorState(GameStartupParams* params) : MapEditorState(params, Services{}) {}

MapEditorState::MapEditorState(GameStartupParams* params, Services services)
    : GameState(params), m_services(services)
{
}

// Spells out the teardown order, users before what they use. It stands here because unique_ptr
// needs the complete types, which the header only declares.
MapEditorState::~MapEditorState()
{
    m_gui.reset();
    m_tools.reset();
    m_world.reset();
    m_visualization.reset();
    m_transformManager.reset();
}

MapEditorState::Services MapEditorState::services() const
{
    // Works on a copy at every call, so a service given to the constructor wins and an application
    // service created later is still picked up. Members can remain null, so callers check them.
    Services s = m_services;
    if (s.registry == nullptr) s.registry = g_vorlixUserGeneratedContentManager;
    if (s.workshop == nullptr) s.workshop = g_vorlixSteamWorkshopManager;
    if (s.content == nullptr && g_vorlix != nullptr) s.content = g_vorlix->m_contentManager.get();
    return s;
}

LoadStepResult MapEditorState::loadStep()
{
    const Services s = services();
    // Each return hands the frame back to the loading screen, and the null checks make the next
    // call go on with the next object. After leave has reset them all, loading starts from the
    // beginning.
    if (!m_transformManager) {
        m_transformManager = std::make_unique<TransformManager>();
        return LoadStepResult::inProgress(0.01f);
    }
    if (!m_visualization) {
        m_visualization = std::make_shared<Visualization>();
        m_visualization->init(nullptr, {});
        return LoadStepResult::inProgress(0.05f);
    }
    if (!m_world) {
        m_world = std::make_unique<worldbuilder::EditorWorld>();
        if (s.registry != nullptr) m_world->collectTileContentIds(*s.registry);
        return LoadStepResult::inProgress(0.1f);
    }
    // This check and createTerrain run again on every later step, so loading moves on only while
    // both keep answering Done.
    const LoadStepResult items = m_world->checkRequiredItems(s.workshop);
    if (items.status == LoadStepResult::Failed) return items;
    // The item check fills the bar from 0.1 to 0.85: half done gives 0.1 + 0.5 * 0.75 = 0.475. The
    // terrain then takes it to about 0.9.
    if (items.status != LoadStepResult::Done) return LoadStepResult::inProgress(0.1f + items.progress * 0.75f);
    const LoadStepResult terrain = m_world->createTerrain(s.content);
    if (terrain.status != LoadStepResult::Done) return LoadStepResult::inProgress(0.85f + terrain.progress * 0.049999952f);
    if (!m_tools) {
        m_tools = std::make_unique<worldbuilder::WorldEditTools>(*m_world);
        // MapEditorGui needs both a registry and a running MyGUI; otherwise the editor works
        // without a window.
        if (s.registry != nullptr && MyGUI::Gui::getInstancePtr() != nullptr) {
            m_gui = std::make_unique<worldbuilder::MapEditorGui>(
                *m_world, *m_tools, *s.registry, g_vorlixPopUpManager, [this](EGameState state) { setRequestedState(state); },
                [this](std::function<void()> wayOut) {
                    // An answer that comes after the world builder was left has nothing to act on.
                    leaveOrAsk([this, gui = m_gui.get(), wayOut = std::move(wayOut)] {
                        // The raw pointer is only compared, not dereferenced, so it may outlive
                        // the GUI it came from.
                        if (m_gui.get() == gui) wayOut();
                    });
                });
            m_gui->initialize();
            m_gui->setVisualization(m_visualization.get());
        }
        m_viewParams.fieldOfView = m_world->fieldOfView;
        m_viewParams.nearPlane = 1.0f;
        m_viewParams.farPlane = 4500.0f;
        m_viewParams.renderTarget = m_gui ? m_gui->canvasTarget() : nullptr;
        return LoadStepResult::inProgress(0.95f);
    }
    return LoadStepResult::done();
}

std::string MapEditorState::unsavedWork() const
{
    // An empty string means there is nothing to ask about. The #{...} tags are replaced by MyGUI's
    // language manager.
    if (!m_tools || !m_tools->hasUnsavedChanges()) return {};
    return "#{WORLD_BUILDER_UNSAVED_CHANGES}\n#{WORLD_BUILDER_CONTINUE}";
}

void MapEditorState::enter()
{
    // Keys held when the state was left do not keep the camera moving.
    if (m_tools) m_tools->resetScroll();
    if (m_gui) m_gui->setVisible(true);
}

void MapEditorState::leave()
{
    const Services s = services();
    // The GUI has to give back its dependencies while it and the content manager can still be
    // reached.
    if (m_gui) m_gui->unloadDependencies(s.content);
    // The target belongs to the GUI's canvas, so the pointer is cleared before the GUI goes.
    m_viewParams.renderTarget = nullptr;
    m_gui.reset();
    m_tools.reset();
    if (m_world) m_world->destroy(s.content);
    m_world.reset();
    if (m_visualization) {
        m_visualization->m_uMarkersEnabled = 0;
        m_visualization->destroy();
    }
    m_visualization.reset();
    m_transformManager.reset();
    if (s.workshop != nullptr) s.workshop->releaseSessionItems();
    // Without this the old request would still stand when the world builder is entered again.
    m_requestedState = GameState_None;
}

void MapEditorState::resize(std::int32_t width, std::int32_t height)
{
    if (!m_world) return;
    m_world->frameWidth = float(std::uint32_t(width));
    m_world->frameHeight = float(std::uint32_t(height));
    // The GUI lays itself out anew first; asking for the canvas target earlier would return the
    // old one.
    if (m_gui) m_gui->resize();
    // The old canvas target went with the old layout.
    m_viewParams.renderTarget = m_gui ? m_gui->canvasTarget() : nullptr;
}

void MapEditorState::preRender(float)
{
    if (m_gui) m_gui->update();
    if (m_visualization) m_visualization->updateBatches();
}

void MapEditorState::synchronizedUpdate(float dt)
{
    if (!m_world || !m_tools) return;
    m_world->updateCamera(m_tools->scrollX(), m_tools->scrollY(), dt, m_tools->orbitX(), m_tools->orbitY());
    if (m_gui) {
        const Services s = services();
        m_gui->loadPendingDependencies(s.workshop, s.content);
    }
}

void MapEditorState::synchronize(float)
{
    if (!m_world) return;
    if (m_gui) m_gui->updateScrollPreview();
    // Copied every time, so a changed field of view in the world reaches the renderer.
    m_viewParams.fieldOfView = m_world->fieldOfView;
    m_viewParams.nearPlane = 1.0f;
    m_viewParams.farPlane = 4500.0f;
    // The frame goes into the editor window's canvas; a resize made a new one.
    m_viewParams.renderTarget = m_gui ? m_gui->canvasTarget() : nullptr;
}

Mat4f MapEditorState::getViewMatrix() { return m_world ? columnMajor(m_world->viewMatrix()) : Mat4f{}; }
Mat4f MapEditorState::getProjectionMatrix() { return m_world ? columnMajor(m_world->projectionMatrix()) : Mat4f{}; }

bool MapEditorState::onKeyEvent(const KeyEvent* event)
{
    if (!m_tools || event == nullptr) return false;
    // State 0 is a press; other values count as a release for the key bindings.
    const bool pressed = event->state == 0;
    if (g_vorlixKeyBindings != nullptr) {
        const int action = int(g_vorlixKeyBindings->getKeyAction(event->key, event->modifiers));
        if (m_tools->onAction(action, pressed, (m_gui == nullptr || m_gui->mouseInsideFrame()))) return true;
    }
    // Keys that no bound action consumed go to the tools raw, with their unreduced state.
    return m_tools->onKey(int(event->state), int(event->key), int(event->modifiers));
}

bool MapEditorState::onKeyPress(const KeyEvent* event) { return onKeyEvent(event); }
bool MapEditorState::onKeyRelease(const KeyEvent* event) { return onKeyEvent(event); }

bool MapEditorState::onMouseWheel(const MouseWheelEvent* event)
{
    if (!m_tools || event == nullptr) return false;
    if (g_vorlixKeyBindings != nullptr) {
        const int action = int(g_vorlixKeyBindings->getScrollAction(event->delta, event->modifiers));
        // A wheel step has no release, so it is passed as pressed. If no action takes it, it
        // zooms.
        if (m_tools->onAction(action, true, (m_gui == nullptr || m_gui->mouseInsideFrame()))) return true;
    }
    m_tools->zoom(event->delta);
    return true;
}
