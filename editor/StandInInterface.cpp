/*
 * Forwards tool and brush choices to the document's tool settings and keeps the other GUI state as
 * plain values. Until initialize() has supplied a document that has tool settings, those choices
 * are dropped, not stored for later.
 */
#include "editor/StandInInterface.h"

#include <algorithm>

#include "editor/Terrain.h"
#include "editor/ToolSettings.h"

namespace ordwright {

void StandInInterface::initialize(Terrain* document, const std::string& tileFolder)
{
    m_pDocument = document;
    m_fileManager.setDocument(document);
    m_fileManager.setFolder(tileFolder);
    // The document receives the address of a member, so this object must outlive the document's
    // use of it.
    if (document != nullptr)
        document->setFileManager(&m_fileManager);
}

void StandInInterface::selectTool(int tool)
{
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->tool = tool;
}

void StandInInterface::setBrushOpacity(float opacity)
{
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->opacity = std::clamp(opacity, 0.0f, 1.0f);
}

void StandInInterface::setBrushSize(float size)
{
    // Sizes have a lower limit only.
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->brushSize = std::max(0.25f, size);
}

void StandInInterface::showAssetProperties(const std::map<std::string, std::uint32_t>& properties, const std::string& key)
{
    m_colourGroups.clear();
    for (const auto& [name, value] : properties)
        m_colourGroups.push_back(name);
    const auto found = properties.find(key);
    // A key that isn't in the map shows 0, while an empty map leaves the last shown value
    // standing.
    if (!properties.empty())
        m_uShownValue = found == properties.end() ? 0u : found->second;
}

void StandInInterface::fillLibraries(const std::vector<std::string>& assets, const std::vector<std::string>& grass)
{
    m_assets = assets;
    m_grass = grass;
}

}  // namespace ordwright
