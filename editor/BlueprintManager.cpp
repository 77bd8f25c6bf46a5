/*
 * Fits the tile editor core's blueprint manager to the editor's object interface. Placement,
 * lookup and drawing go to m_blueprints, while the remainders and zero boxes are kept here under
 * the same ids. initialize comes first, because it stores the folder that startDrawing and resolve
 * work from; remove clears an id from all three places.
 */
#include "editor/BlueprintManager.h"

namespace ordwright {

void BlueprintManager::initialize(const std::string& blueprintFolder, const ShapeManager* shapes)
{
    m_folder = blueprintFolder;
    m_blueprints.initialize(blueprintFolder, shapes);
    m_remainders.clear();
    m_zeroBoxes.clear();
}

void BlueprintManager::startDrawing(const ShapeManager* shapes, const BatchFactory& makeBatches)
{
    // Set up again on the stored folder, this time with the shape database; a null database still
    // resets the core but starts no drawing.
    m_blueprints.initialize(m_folder, shapes);
    if (shapes != nullptr)
        m_blueprints.startDrawing(makeBatches);
}

std::string BlueprintManager::resolve(const std::string& fileName) const
{
    return tilebuilder::BlueprintManager::resolve(m_folder, fileName);
}

bool BlueprintManager::addBlueprint(int id, const std::string& fileName, const Transform& placement)
{
    if (!m_blueprints.addBlueprint(id, fileName, placement))
        return false;
    m_zeroBoxes.erase(id);
    const tilebuilder::BlueprintManager::Entry* entry = m_blueprints.entry(id);
    const tilebuilder::Bounds& box = entry->box;
    // Middle of the box minus the snapped centre. A box from 1.0 to 2.3 has its middle at 1.65;
    // with a centre of 1.5 the remainder is 0.15. An empty box has no middle and gets zero.
    m_remainders[id] = box.empty() ? glm::vec3(0.0f) : box.min + glm::abs(box.max - box.min) * 0.5f - entry->centre;
    return true;
}

Transform BlueprintManager::getCentreTransform(int id) const
{
    const tilebuilder::BlueprintManager::Entry* entry = m_blueprints.entry(id);
    return makeTransform(entry != nullptr ? entry->centre : glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                         glm::vec3(1.0f));
}

glm::vec3 BlueprintManager::getCentreRemainder(int id) const
{
    const auto found = m_remainders.find(id);
    return found == m_remainders.end() ? glm::vec3(0.0f) : found->second;
}

const std::string& BlueprintManager::getName(int id)
{
    const tilebuilder::BlueprintManager::Entry* entry = m_blueprints.entry(id);
    return entry != nullptr ? entry->name : m_empty;
}

Bounds BlueprintManager::getBounds(int id)
{
    const tilebuilder::BlueprintManager::Entry* entry = m_blueprints.entry(id);
    if (entry != nullptr && !entry->box.empty())
        return Bounds{entry->box.min, entry->box.max};
    // try_emplace leaves a box already stored for the id untouched.
    return m_zeroBoxes.try_emplace(id, Bounds{glm::vec3(0.0f), glm::vec3(0.0f)}).first->second;
}

void BlueprintManager::remove(int id)
{
    m_blueprints.remove(id);
    m_remainders.erase(id);
    m_zeroBoxes.erase(id);
}

}  // namespace ordwright
