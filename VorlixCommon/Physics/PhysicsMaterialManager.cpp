/*
 * Loads named surface materials from JSON and finds them by name, by list index or by terrain
 * position. A map holds the materials, while a list in load order gives the numbers that terrain
 * bytes store as position plus one. A terrain lookup goes from position to cell, byte, name and
 * material, and falls back to a default when the cell or material is not found. The mutex guards
 * the cell and proxy maps but not materials and names, so loading must not overlap with lookups on
 * other threads.
 */
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"

#include <cmath>
#include <cstring>

#include <json/json.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

PhysicsMaterialManager* g_vorlixPhysicsMaterialManager = nullptr;

namespace {

const std::string s_emptyName;
const PhysicsMaterial s_builtInDefault;

std::string stringMember(const Json::Value& entry, const char* key)
{
    // The const operator[] yields a null value for a missing key instead of inserting one, so
    // missing and wrongly typed members both become an empty string. The entry must be an object,
    // which loadText checks first.
    const Json::Value& value = entry[key];
    return value.isString() ? value.asString() : std::string();
}

float numberMember(const Json::Value& entry, const char* key)
{
    const Json::Value& value = entry[key];
    // A loaded entry without this number gets 0, not the 2.0 that PhysicsMaterial starts with.
    return value.isNumeric() ? value.asFloat() : 0.0f;
}

// Floor division by 64 for negative values too: -1 -> -1, -64 -> -1, -65 -> -2.
std::int32_t cellOf(std::int32_t point)
{
    return point >= 0 ? point / 64 : -((-point + 63) / 64);
}

}  // namespace

std::size_t PhysicsMaterialManager::UuidHash::operator()(const Uuid& uuid) const noexcept
{
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, uuid.data(), 8);
    std::memcpy(&b, uuid.data() + 8, 8);
    // Multiplying one half keeps equal halves from cancelling out: a plain a ^ b would be 0 for
    // any uuid whose halves match.
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}

PhysicsMaterialManager::PhysicsMaterialManager()
{
    VORLIX_ASSERT(g_vorlixPhysicsMaterialManager == nullptr);
    g_vorlixPhysicsMaterialManager = this;
}

PhysicsMaterialManager::~PhysicsMaterialManager()
{
    if (g_vorlixPhysicsMaterialManager == this) g_vorlixPhysicsMaterialManager = nullptr;
}

void PhysicsMaterialManager::load()
{
    loadFile(kMaterialFile);
}

void PhysicsMaterialManager::loadFile(const std::string& path)
{
    loadText(readTextFile(path));
}

void PhysicsMaterialManager::loadText(const std::string& text)
{
    // Nothing is cleared before loading, so a second text adds to the materials and names already
    // present.
    if (text.empty()) return;
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors)) return;
    if (!root.isObject()) return;
    const Json::Value& materials = root["materials"];
    if (!materials.isArray()) {
        if (!materials.isNull()) LOG_WARNING("physicsmaterials: \"materials\" is not an array");
        return;
    }
    // Reused for all entries. Each pass assigns every field, so nothing carries over; a field
    // added to PhysicsMaterial must be assigned in the loop too.
    PhysicsMaterial scratch;
    for (Json::ArrayIndex i = 0; i < materials.size(); ++i) {
        const Json::Value& entry = materials[i];
        if (!entry.isObject()) {
            LOG_WARNING("physicsmaterials: entry ", i, " is not an object");
            continue;
        }
        scratch.hitEffectProjectile = stringMember(entry, "hitEffectProjectile");
        scratch.hitEffectHammer = stringMember(entry, "hitEffectHammer");
        scratch.hitSound = stringMember(entry, "hitSound");
        scratch.destroyEffectProjectile = stringMember(entry, "destroyEffectProjectile");
        scratch.destroyEffectHammer = stringMember(entry, "destroyEffectHammer");
        scratch.destroySound = stringMember(entry, "destroySound");
        scratch.hitSoundMaterialId = numberMember(entry, "hitSoundMaterialId");
        scratch.destroySoundMaterialId = numberMember(entry, "destroySoundMaterialId");
        const std::string name = stringMember(entry, "name");
        // With names A, B, A the later A replaces the first in the map, yet the list keeps three
        // places, so indices 1 and 3 both lead to the later A. Skipped entries take no place in
        // the list.
        m_materials[name] = scratch;
        m_materialNames.push_back(name);
    }
}

const PhysicsMaterial& PhysicsMaterialManager::getMaterial(const std::string& name) const
{
    auto it = m_materials.find(name);
    // The reference points into the map, whose nodes do not move when others are added; loading
    // the same name again changes the material behind it.
    return it == m_materials.end() ? m_defaultMaterial : it->second;
}

const std::string& PhysicsMaterialManager::getMaterialName(std::uint32_t index) const
{
    if (index >= 1 && index <= m_materialNames.size()) return m_materialNames[index - 1];
    return s_emptyName;
}

std::uint8_t PhysicsMaterialManager::getTerrainMaterialIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_materialNames.size(); ++i) {
        if (m_materialNames[i] != name) continue;
        // Position 254 gives byte 255, the largest that fits.
        if (i >= 255) {
            LOG_WARNING("Physics material '", name, "' is at list position ", i, "; terrain can only name the first 255");
            return 0;
        }
        return static_cast<std::uint8_t>(i + 1);
    }
    return 0;
}

const PhysicsMaterial& PhysicsMaterialManager::getTerrainMaterialAt(glm::vec3 position) const
{
    // Truncation toward zero first: -0.5 is point 0, not -1. Values beyond the 32-bit range have
    // no cell.
    if (!(std::fabs(position.x) < 2.0e9f) || !(std::fabs(position.y) < 2.0e9f)) return m_defaultMaterial;
    // The negated comparisons above also reject NaN, so both casts are well defined.
    const auto ix = static_cast<std::int32_t>(position.x);
    const auto iy = static_cast<std::int32_t>(position.y);
    // Held until the byte has been read, so removeTerrainCell waits and the cell cannot be
    // unregistered in the middle of a lookup.
    std::shared_lock<std::shared_mutex> lock(m_terrainMutex);
    auto it = m_terrainCells.find(IntPos{cellOf(ix), cellOf(iy)});
    if (it == m_terrainCells.end() || !it->second) return m_defaultMaterial;
    // The % operator keeps the sign, so 64 is added to bring the remainder into 0 to 63. For ix =
    // -65 the remainder -1 becomes 63, in cell -2, which starts at -128: -128 + 63 = -65.
    const std::int32_t lx = ((ix % kCellPoints) + kCellPoints) % kCellPoints;
    const std::int32_t ly = ((iy % kCellPoints) + kCellPoints) % kCellPoints;
    const std::uint8_t k = it->second->getMaterialIndices()[lx * kCellPoints + ly];
    return getMaterial(getMaterialName(k));
}

void PhysicsMaterialManager::insertTerrainCell(const IntPos& position, const TerrainMaterialCell* cell)
{
    std::unique_lock<std::shared_mutex> lock(m_terrainMutex);
    // Only the raw pointer is stored. The owner must keep the cell alive until removeTerrainCell
    // has returned.
    m_terrainCells.emplace(position, cell);
}

void PhysicsMaterialManager::removeTerrainCell(const IntPos& position, const TerrainMaterialCell* cell)
{
    std::unique_lock<std::shared_mutex> lock(m_terrainMutex);
    auto it = m_terrainCells.find(position);
    // Comparing the pointer lets a cell that lost the place to an earlier one unload without
    // removing that one.
    if (it != m_terrainCells.end() && it->second == cell) m_terrainCells.erase(it);
}

void PhysicsMaterialManager::addTerrainAssetPhysics(const std::shared_ptr<TerrainAssetPhysicsProxy>& proxy)
{
    if (!proxy) return;
    // Search and insertion share one exclusive lock, so two threads cannot both find the uuid
    // free.
    std::unique_lock<std::shared_mutex> lock(m_terrainMutex);
    auto it = m_terrainAssetPhysicsMap.find(proxy->m_assetUuid);
    VORLIX_ASSERT(it == m_terrainAssetPhysicsMap.end());
    if (it != m_terrainAssetPhysicsMap.end()) return;
    m_terrainAssetPhysicsMap.emplace(proxy->m_assetUuid, proxy);
}

std::shared_ptr<TerrainAssetPhysicsProxy> PhysicsMaterialManager::getTerrainAssetPhysics(const Uuid& assetUuid) const
{
    std::shared_lock<std::shared_mutex> lock(m_terrainMutex);
    auto it = m_terrainAssetPhysicsMap.find(assetUuid);
    // The shared_ptr is copied under the lock and keeps the proxy alive for the caller afterwards.
    return it == m_terrainAssetPhysicsMap.end() ? nullptr : it->second;
}

const PhysicsMaterial& getDefaultPhysicsMaterial()
{
    if (!g_vorlixPhysicsMaterialManager) return s_builtInDefault;
    return g_vorlixPhysicsMaterialManager->getMaterial("Default");
}
