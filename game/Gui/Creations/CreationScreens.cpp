/*
 * Builds the import and export screens, gives both the same services and lift links, and passes
 * the session's updates, lift use and received creation texts on to them. The services must be
 * complete before the first initialize, because the export screen takes its own copy there. After
 * that m_bReady gates the updates and the opening by lift.
 */
#include "game/Gui/Creations/CreationScreens.h"

#include <MyGUI.h>

#include <stdexcept>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Gui/Creations/BlueprintLibrary.h"
#include "game/Gui/Creations/ExportGui.h"
#include "game/Gui/Creations/ImportGui.h"
#include "game/Player/MyPlayer.h"
#include "game/Services/PopUpManager.h"
#include "game/Session/ShapeRenderSource.h"

CreationScreens* g_vorlixCreationScreens = nullptr;

namespace {

CreationScreenServices gameCreationScreenServices()
{
    // The lift, the request queues and the pop-up manager are looked up at each call, so they may
    // appear or change later. The shape manager and the workshop are read once, so they must exist
    // before this runs.
    CreationScreenServices services;
    services.lift = [] { return g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getLift() : std::shared_ptr<Lift>(); };
    services.requests = [] { return g_vorlixClient2ServerEvents; };
    services.shapes = g_vorlixShapeManager;
    services.workshop = g_vorlixSteamWorkshopManager;
    services.message = [](const std::string& title, const std::string& text) {
        if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(title, text, [] {});
    };
    services.makeCanvasHandler = []() -> std::unique_ptr<CanvasHandler> {
        rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager;
        if (frame == nullptr || frame->renderer() == nullptr) return nullptr;
        CanvasHandler::Services canvas;
        canvas.renderer = frame->renderer();
        canvas.processor = &frame->processor(1);
        return std::make_unique<CanvasHandler>(canvas);
    };
    return services;
}

}  // namespace

// The delegated constructor has already filled m_services, so the batches can be added to it here.
CreationScreens::CreationScreens() : CreationScreens(gameCreationScreenServices())
{
    if (rend::g_vorlixRenderStateManager != nullptr && g_vorlixShapeManager != nullptr) {
        CreationBatchManager::SetUp previews = clientCreationBatchSetUp(&rend::g_vorlixRenderStateManager->processor(1),
                                                                        g_vorlixTransformManager, *g_vorlixShapeManager);
        // The canvas draws with its own define added to every look-up.
        if (previews.blockShader != nullptr) {
            // Added before finishShaderCompiles, so that the call comes after both variants,
            // without and with ALPHA, are known.
            previews.blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "TRANSFORM_BUFFER", "PREVIEW"});
            previews.blockShader->addPermutation("mainVS", "mainDifAsgNor",
                                                 {"CUSTOM_TILING", "ALPHA", "TRANSFORM_BUFFER", "PREVIEW"});
            if (rend::GLDevice* device = rend::GLDevice::getCurrent()) device->finishShaderCompiles();
        }
        m_previewBatches = std::make_unique<CreationBatchManager>(previews);
        m_services.previewBatches = &m_previewBatches->batches();
    }
}

CreationScreens::CreationScreens(CreationScreenServices services) : m_services(std::move(services))
{
    // The registry scanned the user's folders at start-up and dispatches its changes every frame.
    if (m_services.library == nullptr && g_vorlixUserGeneratedContentManager != nullptr) {
        // A library supplied by the caller is used but not owned. library() dereferences
        // m_library, so it needs this branch to have run.
        m_library = std::make_unique<BlueprintLibrary>(*g_vorlixUserGeneratedContentManager);
        m_services.library = m_library.get();
    }
    // The first living instance takes the global; a later one leaves it alone, and the destructor
    // clears it only for the instance that holds it.
    if (g_vorlixCreationScreens == nullptr) g_vorlixCreationScreens = this;
}

CreationScreens::~CreationScreens()
{
    shutdown();
    if (g_vorlixCreationScreens == this) g_vorlixCreationScreens = nullptr;
}

void CreationScreens::initialize(const MyGUI::IntCoord& area, const GuiScale& scale)
{
    // Lowered during the build, so an exception leaves the screens off. m_bBuilt rises only after
    // both screens are initialized, so a failed first build starts again with new objects.
    m_bReady = false;
    try {
        if (!m_bBuilt) {
            m_import = std::make_unique<ImportGui>(m_services, m_links);
            m_export = std::make_unique<ExportGui>(m_services, m_links);
            m_export->showSavedBlueprint = [this](const std::string& name) { m_import->showSavedBlueprint(name); };
            m_import->initialize(area, scale);
            m_export->initialize(area, scale);
            m_bBuilt = true;
        } else {
            // Read before shutdown so that an open import screen can be opened again; the export
            // screen's reload restores its own visibility.
            const bool visible = m_import->isVisible();
            m_import->shutdown();
            m_import->initialize(area, scale);
            if (visible) m_import->open(true, false);
            m_export->reload(area, scale);
        }
        m_bReady = true;
    } catch (const std::exception& error) {
        LOG_ERROR("The creation screens could not be built: ", error.what());
    }
}

// Both screen objects stay alive, so a later initialize takes the rebuild branch.
void CreationScreens::shutdown()
{
    if (m_import) m_import->shutdown();
    m_bReady = false;
}

void CreationScreens::synchronizedUpdate(float dt)
{
    if (!m_bReady) return;
    m_import->synchronizedUpdate(dt);
    m_export->synchronizedUpdate(dt);
}

void CreationScreens::preRender(float dt)
{
    if (!m_bReady) return;
    m_import->preRender(dt);
    m_export->preRender(dt);
}

void CreationScreens::onOwnLiftUsed(const Lift& lift)
{
    if (!m_bReady) return;
    if (!lift.getBodies().empty())
        m_export->open(true);
    else
        m_import->open(true, true);
}

void CreationScreens::onExportReceived(const std::string& text)
{
    // Tests the object and not m_bReady, so a text still reaches a waiting save after shutdown.
    if (m_export) m_export->onExportReceived(text);
}
