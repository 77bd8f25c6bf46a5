#include "editor/BlueprintManager.h"

#include <cmath>
#include <filesystem>

#include <json/json.h>

#include "TileEditorCommon/BlueprintManager.h"
#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace ordwright {

namespace fs = std::filesystem;

void BlueprintManager::initialize(const std::string& blueprintFolder, const ShapeManager* shapes)
{
    m_folder = blueprintFolder;
    m_pShapes = shapes;
}

std::string BlueprintManager::resolve(const std::string& fileName) const
{
    return tilebuilder::BlueprintManager::resolve(m_folder, fileName);
}

bool BlueprintManager::addBlueprint(int id, const std::string& fileName, const Transform& placement)
{
    const std::string path = resolve(fileName);
    if (path.empty()) {
        LOG_WARNING("Refused blueprint name outside the blueprint folder: ", fileName);
        return false;
    }
    Bounds box{glm::vec3(0.0f), glm::vec3(0.0f)};
    bool hasBox = false;
    if (!tilebuilder::BlueprintManager::readCellBox(path, m_pShapes, box.min, box.max, hasBox))
        return false;
    const glm::vec3 centre = (box.min + box.max) * 0.5f;
    const glm::vec3 snapped = glm::floor(centre * 4.0f) * 0.25f;
    m_names[id] = fileName;
    m_centres[id] = snapped;
    m_remainders[id] = centre - snapped;
    m_boxes[id] = box;
    m_placements[id] = placement;
    m_visible[id] = true;
    return true;
}

void BlueprintManager::toggleVisible(int id)
{
    const auto found = m_visible.find(id);
    if (found != m_visible.end())
        found->second = !found->second;
}

bool BlueprintManager::isVisible(int id) const
{
    const auto found = m_visible.find(id);
    return found != m_visible.end() && found->second;
}

Transform BlueprintManager::getCentreTransform(int id) const
{
    const auto found = m_centres.find(id);
    return makeTransform(found == m_centres.end() ? glm::vec3(0.0f) : found->second, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                         glm::vec3(1.0f));
}

const std::string& BlueprintManager::getName(int id)
{
    const auto found = m_names.find(id);
    return found == m_names.end() ? m_empty : found->second;
}

Transform BlueprintManager::getTransform(int id)
{
    const auto found = m_placements.find(id);
    if (found == m_placements.end())
        return Transform{};
    Transform t = found->second;
    t.setPosition(t.m_position + t.m_rotation * (t.m_scale * getCentreTransform(id).m_position));
    return t;
}

void BlueprintManager::setTransform(int id, const Transform& transform)
{
    const auto found = m_placements.find(id);
    if (found == m_placements.end())
        return;
    Transform t = transform;
    t.setPosition(t.m_position - t.m_rotation * (t.m_scale * getCentreTransform(id).m_position));
    found->second = t;
}

Bounds BlueprintManager::getBounds(int id)
{
    // An id without a box gets a zero box, which it keeps.
    return m_boxes.try_emplace(id, Bounds{glm::vec3(0.0f), glm::vec3(0.0f)}).first->second;
}

void BlueprintManager::remove(int id)
{
    m_names.erase(id);
    m_centres.erase(id);
    m_remainders.erase(id);
    m_boxes.erase(id);
    m_placements.erase(id);
    m_visible.erase(id);
}

}  // namespace ordwright
