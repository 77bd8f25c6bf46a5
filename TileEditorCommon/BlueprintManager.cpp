#include "TileEditorCommon/BlueprintManager.h"

#include <json/json.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "TileEditorCommon/Placement.h"
#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace tilebuilder {

namespace fs = std::filesystem;

void BlueprintManager::initialize(const std::string& blueprintFolder, const ShapeManager* shapes)
{
    m_folder = blueprintFolder;
    m_pShapes = shapes;
    m_entries.clear();
}

std::string BlueprintManager::resolve(const std::string& folderText, const std::string& nameText)
{
    if (nameText.empty() || folderText.empty()) return {};
    const fs::path name(nameText);
    if (name.is_absolute() || name.has_root_name()) return {};
    for (const fs::path& step : name)
        if (step == "..") return {};
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(folderText), error);
    if (error) return {};
    const fs::path full = fs::weakly_canonical(folder / name, error);
    if (error) return {};
    // Links are followed before the comparison, so one inside the folder cannot lead out of it.
    auto f = folder.begin();
    auto p = full.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == full.end() || *f != *p) return {};
    return p == full.end() ? std::string() : full.string();
}

bool BlueprintManager::readCellBox(const std::string& path, const ShapeManager* shapes, glm::vec3& min, glm::vec3& max, bool& hasBox)
{
    hasBox = false;
    const std::string text = readTextFile(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to read blueprint ", path);
        return false;
    }
    if (shapes == nullptr) return true;
    ImportPreviewResult preview;
    try {
        buildImportPreviewFromText(text, preview, *shapes);
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to read blueprint ", path, ": ", e.what());
        return false;
    }
    if (preview.boundsEmpty()) return true;
    // Blocks are a quarter unit; the maximum corner lies past the last cell.
    const Vec3i& lo = preview.cellBoundsMin;
    const Vec3i& hi = preview.cellBoundsMax;
    min = glm::vec3(float(lo.x), float(lo.y), float(lo.z)) * 0.25f;
    max = glm::vec3(float(hi.x + 1), float(hi.y + 1), float(hi.z + 1)) * 0.25f;
    hasBox = true;
    return true;
}

bool BlueprintManager::addBlueprint(int id, const std::string& name, const Transform& placement)
{
    const std::string path = resolve(m_folder, name);
    if (path.empty()) {
        LOG_WARNING("Refused blueprint name outside the blueprint folder: ", name);
        return false;
    }
    Entry entry;
    entry.name = name;
    bool hasBox = false;
    if (!readCellBox(path, m_pShapes, entry.box.min, entry.box.max, hasBox)) return false;
    if (hasBox && !entry.box.empty()) {
        const glm::vec3 c = entry.box.min + glm::abs(entry.box.max - entry.box.min) * 0.5f;
        entry.centre = glm::trunc(c * 4.0f) * 0.25f;
    }
    entry.placement = makeTransform(placement.m_position, placement.m_rotation, glm::vec3(1.0f));
    m_entries[id] = std::move(entry);
    return true;
}

void BlueprintManager::toggleVisible(int id)
{
    const auto found = m_entries.find(id);
    if (found != m_entries.end()) found->second.visible = !found->second.visible;
}

bool BlueprintManager::isVisible(int id) const
{
    const Entry* e = entry(id);
    return e != nullptr && e->visible;
}

const BlueprintManager::Entry* BlueprintManager::entry(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

Transform BlueprintManager::getOriginOffset(int id) const
{
    const Entry* e = entry(id);
    return makeTransform(e != nullptr ? -e->centre : glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
}

const std::string* BlueprintManager::getName(int id)
{
    const Entry* e = entry(id);
    return e != nullptr ? &e->name : nullptr;
}

Transform BlueprintManager::getTransform(int id)
{
    const Entry* e = entry(id);
    if (e == nullptr) return Transform{};
    return placementTransform(e->placement, makeTransform(e->centre, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
}

void BlueprintManager::setTransform(int id, const Transform& transform)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    // Blueprints are never scaled.
    const Transform centre = makeTransform(transform.m_position, transform.m_rotation, glm::vec3(1.0f));
    found->second.placement = placementTransform(centre, getOriginOffset(id));
}

Bounds BlueprintManager::getBounds(int id)
{
    const Entry* e = entry(id);
    return e != nullptr ? e->box : Bounds{};
}

}  // namespace tilebuilder
