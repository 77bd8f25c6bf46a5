#include "editor/BlueprintManager.h"

#include <cmath>
#include <filesystem>

#include <json/json.h>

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
    if (fileName.empty() || m_folder.empty())
        return {};
    const fs::path name(fileName);
    if (name.is_absolute() || name.has_root_name())
        return {};
    for (const fs::path& step : name) {
        if (step == "..")
            return {};
    }
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(m_folder), error);
    if (error)
        return {};
    const fs::path full = fs::weakly_canonical(folder / name, error);
    if (error)
        return {};
    // Links are resolved before the test, so a link inside the folder cannot point out of it.
    auto f = folder.begin();
    auto p = full.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == full.end() || *f != *p)
            return {};
    }
    return p == full.end() ? std::string() : full.string();
}

bool BlueprintManager::addBlueprint(int id, const std::string& fileName, const Transform& placement)
{
    const std::string path = resolve(fileName);
    if (path.empty()) {
        LOG_WARNING("Refused blueprint name outside the blueprint folder: ", fileName);
        return false;
    }
    const std::string text = readTextFile(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to read blueprint ", path);
        return false;
    }
    Bounds box{glm::vec3(0.0f), glm::vec3(0.0f)};
    if (m_pShapes != nullptr) {
        ImportPreviewResult preview;
        try {
            buildImportPreviewFromText(text, preview, *m_pShapes);
        } catch (const std::exception& e) {
            LOG_ERROR("Failed to read blueprint ", path, ": ", e.what());
            return false;
        }
        if (!preview.boundsEmpty()) {
            // Cells are blocks of a quarter unit.
            box.min = glm::vec3(preview.cellBoundsMin.x, preview.cellBoundsMin.y, preview.cellBoundsMin.z) * 0.25f;
            box.max = glm::vec3(preview.cellBoundsMax.x + 1, preview.cellBoundsMax.y + 1, preview.cellBoundsMax.z + 1) * 0.25f;
        }
    }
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
