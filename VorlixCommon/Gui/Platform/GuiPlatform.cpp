/*
 * Owns the image loader and the GUI library's log, render and data managers. The constructor
 * builds them, initialise() starts the two managers and shutdown() stops them; one flag makes
 * repeated calls to either harmless.
 */
#include "VorlixCommon/Gui/Platform/GuiPlatform.h"

#include <MyGUI_LogManager.h>

#include "VorlixCommon/Gui/Platform/GuiDataManager.h"
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"

GuiPlatform::GuiPlatform(std::unique_ptr<GuiImageLoader> imageLoader) : m_imageLoader(std::move(imageLoader))
{
    if (!m_imageLoader) m_imageLoader = std::make_unique<GuiImageLoader>();
    // The library's singletons register themselves when constructed, so these exist, one at a
    // time, for the platform's whole life.
    m_logManager = std::make_unique<MyGUI::LogManager>();
    m_renderManager = std::make_unique<GuiRenderManager>(*m_imageLoader);
    m_dataManager = std::make_unique<GuiDataManager>();
}

GuiPlatform::~GuiPlatform()
{
    shutdown();
    // The image loader goes last, as a member, because the render manager holds a reference to it.
    m_dataManager.reset();
    m_renderManager.reset();
    m_logManager.reset();
}

bool GuiPlatform::initialise(const std::string& logPath)
{
    if (m_bInitialised) return true;
    if (!logPath.empty()) m_logManager->createDefaultSource(logPath);
    // A failure here leaves the flag clear, so the data manager is not started and shutdown() does
    // nothing.
    if (!m_renderManager->initialise()) return false;
    m_dataManager->initialise();
    m_bInitialised = true;
    return true;
}

void GuiPlatform::shutdown()
{
    if (!m_bInitialised) return;
    m_renderManager->shutdown();
    m_dataManager->shutdown();
    m_bInitialised = false;
}
