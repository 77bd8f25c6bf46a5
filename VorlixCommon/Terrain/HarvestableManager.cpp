/*
 * Keeps the harvestable kinds, one rendering and one collision table per world, and the drawn and
 * colliding state of each placed harvestable. Definitions are loaded first; addWorld then fills a
 * world's tables from them, and addHarvestable looks its kind up there. Drawing and collision are
 * tracked in two separate maps by harvestable id, so either can exist without the other. Both maps
 * remember the world used when adding, and removal goes by that.
 */
#include "VorlixCommon/Terrain/HarvestableManager.h"

#include <iomanip>
#include <sstream>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Terrain/Cell.h"
#include "VorlixCommon/Terrain/AssetJson.h"
#include "VorlixCommon/Terrain/Client/HarvestableAssetRendering.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/HarvestableAssetPhysics.h"
#include "VorlixCommon/renderer/RenderStateManager.h"

// Set by the constructor and cleared by the destructor of the manager it points to; null while
// there is none.
HarvestableManager* g_vorlixHarvestableManager = nullptr;

namespace {
// Harvestables stand on flat ground at a quarter of their kind's size.
constexpr float kHarvestableScale = 0.25f;
}  // namespace

HarvestableManager::HarvestableManager(rend::RenderableProcessor* processor) : m_pProcessor(processor)
{
    // A manager made later takes over both this pointer and the spawner below.
    g_vorlixHarvestableManager = this;
    // The terrain cells spawn each resource placement of a newly visited cell through this.
    terrain::g_harvestableSpawner = [](std::uint16_t worldId, const Uuid& uuid, const Vec3f& position,
                                       const terrain::Quat4f& rotation) {
        // The object manager is looked up at each call, so it may come and go while the spawner
        // stays set; a placement that arrives without one is dropped.
        if (g_vorlixGOMBase) g_vorlixGOMBase->createHarvestable(worldId, uuid, position, {rotation.x, rotation.y, rotation.z, rotation.w});
    };
}

// leaveWorld does not change the map it is called over, but removeRendering erases its entry,
// which is why the second loop takes the first element until none is left.
HarvestableManager::~HarvestableManager()
{
    // Whatever is still registered leaves its world before its objects go.
    for (const auto& [id, entry] : m_physicsEntries) leaveWorld(entry);
    while (!m_renderedWorlds.empty()) removeRendering(m_renderedWorlds.begin()->first);
    // If a newer manager has taken over, its pointer and spawner must survive the end of this one.
    if (g_vorlixHarvestableManager == this) {
        g_vorlixHarvestableManager = nullptr;
        terrain::g_harvestableSpawner = nullptr;
    }
}

// Has to run before addWorld, which hands out the definitions known at that moment. Materials that
// do not parse are replaced by an empty value, and the harvestable definitions are loaded all the
// same.
void HarvestableManager::loadDefinitions(const std::string& path)
{
    if (!terrain::parseAssetJson(readTextFile(terrain::StaticAssetRendering::kMaterialPath), "Failed to parse terrain materials",
                                 m_materials, VORLIX_LOG_FILE, __LINE__))
        m_materials = Json::Value();
    addDefinitions(readTextFile(path), path);
}

// Appends to the kinds already held, so several texts add up; the result counts just the entries
// kept from this one.
std::size_t HarvestableManager::addDefinitions(const std::string& text, const std::string& source)
{
    Json::Value document;
    if (!terrain::parseAssetJson(text, "Failed to parse harvestable definitions", document, VORLIX_LOG_FILE, __LINE__))
        return 0;
    std::size_t kept = 0;
    bool full = false;
    terrain::forEachAssetElement(terrain::memberOf(document, "harvestableList"), [&](const Json::Value& entry) {
        if (full) return;
        // The limit covers the whole list across calls. The full flag makes the remaining entries
        // return early, so the error is logged once per text.
        if (m_definitions.size() >= kMaxDefinitions) {
            LOG_ERROR("Harvestable definitions past ", kMaxDefinitions, " in '", source, "' are ignored");
            full = true;
            return;
        }
        Uuid uuid;
        if (!terrain::readAssetUuid(entry, source, uuid, VORLIX_LOG_FILE, __LINE__)) return;
        // Keeps its own copy of the entry, since the parsed document ends with this call. A uuid
        // that occurs twice stays in the list twice; addWorld goes through it in order, so the
        // later collision and script win.
        m_definitions.emplace_back(std::make_shared<const Json::Value>(entry), source);
        ++kept;
    });
    return kept;
}

void HarvestableManager::addWorld(std::uint16_t worldId)
{
    logInfo("Added world ", worldId, " to HarvestableManager");
    std::shared_ptr<HarvestableAssetRendering> rendering;
    const auto itrRend = m_mapAssetRendering.find(worldId);
    VORLIX_ASSERT(itrRend == m_mapAssetRendering.end());
    // rendering stays null when the world already has a table, and the loop below takes that as
    // the sign to leave the table alone. physics works the same way.
    if (itrRend == m_mapAssetRendering.end()) {
        rendering = std::make_shared<HarvestableAssetRendering>(false, m_pProcessor);
        m_mapAssetRendering.emplace(worldId, rendering);
    }
    std::shared_ptr<HarvestableAssetPhysics> physics;
    const auto existing = m_mapAssetPhysics.find(worldId);
    VORLIX_ASSERT(existing == m_mapAssetPhysics.end());
    if (existing == m_mapAssetPhysics.end()) {
        physics = std::make_shared<HarvestableAssetPhysics>();
        m_mapAssetPhysics.emplace(worldId, physics);
    }
    // A table that existed already receives nothing. Without a renderer to draw them (a session
    // without a frame renderer) the kinds' meshes are not loaded at all.
    const bool drawn = m_pProcessor != nullptr || rend::g_vorlixRenderStateManager != nullptr;
    for (const auto& [definition, source] : m_definitions) {
        if (rendering && drawn) rendering->addAsset(*definition, m_materials, source);
        if (physics) physics->loadCollision(*definition, source);
        // Scripts are kept by uuid and not by world, so adding a second world stores the same
        // entries again.
        registerScript(*definition, source);
    }
}

void HarvestableManager::removeWorld(std::uint16_t worldId)
{
    // Harvestables the object manager has not taken out yet stop being drawn with their table.
    std::vector<std::int32_t> placed;
    // The ids are collected first because removeRendering erases from the map this loop walks.
    for (const auto& [id, world] : m_renderedWorlds)
        if (world == worldId) placed.push_back(id);
    for (const std::int32_t id : placed) removeRendering(id);
    // Comes after the loop above, as removeRendering needs the table to take its instances out.
    // Entries in m_physicsEntries are not touched; they go with removeHarvestable or the
    // destructor.
    m_mapAssetRendering.erase(worldId);
    m_mapAssetPhysics.erase(worldId);
    logInfo("Removed world ", worldId, " from HarvestableManager");
}

void HarvestableManager::setVisibleWorld(std::uint16_t worldId)
{
    VORLIX_ASSERT(worldId != m_iVisibleWorldId);
    const auto show = [this](std::int32_t world, bool visible) {
        // With no world visible yet there is nothing to hide.
        if (world == kNoWorld) return;
        const auto table = m_mapAssetRendering.find(world);
        if (table == m_mapAssetRendering.end())
            LOG_ERROR("Harvestable rendering not found for world id: ", world);
        else
            table->second->setVisible(visible);
    };
    // The old world is hidden before the new one is shown, so the two are not both switched on in
    // between.
    show(m_iVisibleWorldId, false);
    show(worldId, true);
    m_iVisibleWorldId = worldId;
}

// Asserts that the world was added; where execution goes on past the assertion, an unknown world
// gives null.
std::shared_ptr<HarvestableAssetRendering> HarvestableManager::getAssetRendering(std::uint16_t worldId) const
{
    const auto itrRend = m_mapAssetRendering.find(worldId);
    VORLIX_ASSERT(itrRend != m_mapAssetRendering.end());
    return itrRend == m_mapAssetRendering.end() ? nullptr : itrRend->second;
}

std::shared_ptr<HarvestableAssetPhysics> HarvestableManager::getAssetPhysics(std::uint16_t worldId) const
{
    const auto itrPhys = m_mapAssetPhysics.find(worldId);
    VORLIX_ASSERT(itrPhys != m_mapAssetPhysics.end());
    return itrPhys == m_mapAssetPhysics.end() ? nullptr : itrPhys->second;
}

// The entry keeps ownership. The pointer is good until the harvestable is removed or added again
// with new collision; an id without collision gives null.
const HarvestableAssetInstance* HarvestableManager::getCollision(std::int32_t harvestableId) const
{
    const auto it = m_physicsEntries.find(harvestableId);
    return it == m_physicsEntries.end() ? nullptr : it->second.record.get();
}

void HarvestableManager::addRendering(const Harvestable& harvestable)
{
    const std::uint16_t worldId = harvestable.getWorldId();
    const auto table = m_mapAssetRendering.find(worldId);
    if (table == m_mapAssetRendering.end()) {
        LOG_ERROR("Harvestable rendering not found for world id: ", worldId);
        return;
    }
    // The same id added twice is drawn once, where it was added last.
    removeRendering(harvestable.getId());
    const auto& q = harvestable.getRotation();
    // The world is noted only when the table took the instance, so m_renderedWorlds lists what is
    // really drawn and removeRendering asks for nothing else.
    if (table->second->addInstance(static_cast<std::uint32_t>(harvestable.getId()), harvestable.getUuid(), harvestable.getPosition(),
                                   {q[0], q[1], q[2], q[3]}, kHarvestableScale, {0, 0, 1}, {}))
        m_renderedWorlds[harvestable.getId()] = worldId;
}

// An id that is not drawn is ignored, which lets addRendering call this without a check.
void HarvestableManager::removeRendering(std::int32_t harvestableId)
{
    const auto rendered = m_renderedWorlds.find(harvestableId);
    if (rendered == m_renderedWorlds.end()) return;
    const auto table = m_mapAssetRendering.find(rendered->second);
    if (table != m_mapAssetRendering.end()) table->second->removeInstance(static_cast<std::uint32_t>(harvestableId));
    m_renderedWorlds.erase(rendered);
}

// Draws the harvestable first and then builds its collision. The two steps are independent: when
// the collision table or the collision object is missing, the method returns early and the
// harvestable stays drawn.
void HarvestableManager::addHarvestable(const std::shared_ptr<Harvestable>& harvestable)
{
    if (!harvestable) return;
    const std::uint16_t worldId = harvestable->getWorldId();
    {
        // One line per harvestable as every machine files it: host and players can be compared.
        const Vec3f& p = harvestable->getPosition();
        std::ostringstream at;
        at << std::fixed << std::setprecision(3) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
        logInfo("Harvestable ", harvestable->getId(), " {", harvestable->getUuid().toString(), "} in world ", worldId, " at ",
                at.str());
    }
    addRendering(*harvestable);
    const auto table = m_mapAssetPhysics.find(worldId);
    if (table == m_mapAssetPhysics.end()) {
        LOG_ERROR("Harvestable physics not found for world id: ", worldId);
        return;
    }
    const Vec3f& p = harvestable->getPosition();
    const auto& q = harvestable->getRotation();
    std::unique_ptr<terrain::AssetInstance> made = table->second->createCollisionObject(
        harvestable->getUuid(), btVector3(p.x, p.y, p.z), btQuaternion(q[0], q[1], q[2], q[3]), kHarvestableScale,
        btVector3(0, 0, 1));
    if (!made) return;
    // release hands the record straight to the new owner. The downcast relies on
    // HarvestableAssetPhysics::createUserData, which makes this derived type.
    std::unique_ptr<HarvestableAssetInstance> record(static_cast<HarvestableAssetInstance*>(made.release()));
    auto proxy = std::make_shared<HarvestablePhysicsProxy>(harvestable->getId());
    // The user pointer leads from a collision object back to its proxy. It is a raw pointer, so
    // the proxy has to live as long as the objects do; the record's m_pProxy holds it.
    for (btCollisionObject* object : {static_cast<btCollisionObject*>(record->m_pRigidBody), record->m_pTickRaycastObject,
                                      record->m_pInterpolatedRaycastObject})
        object->setUserPointer(proxy.get());
    proxy->adoptObjects(record->m_pRigidBody, record->m_pTickRaycastObject, record->m_pInterpolatedRaycastObject);
    // The proxy has adopted the three objects, so the record lets go of them; otherwise they would
    // have two owners.
    record->m_pRigidBody = nullptr;
    record->m_pTickRaycastObject = nullptr;
    record->m_pInterpolatedRaycastObject = nullptr;
    record->m_pProxy = proxy;
    // The same id added twice replaces its collision; the old objects leave the world first.
    dropCollision(harvestable->getId());
    // When the world has no physics the entry is stored all the same, so getCollision still finds
    // it.
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(worldId)) physics->addProxy(proxy);
    // The world id is stored with the record because leaveWorld needs it to find the physics that
    // took the proxy.
    m_physicsEntries[harvestable->getId()] = PhysicsEntry{worldId, std::move(record)};
}

// Works by id alone, and both steps accept an id they do not know, so a harvestable that was only
// drawn, or never added, can be passed too.
void HarvestableManager::removeHarvestable(const std::shared_ptr<Harvestable>& harvestable)
{
    if (!harvestable) return;
    removeRendering(harvestable->getId());
    dropCollision(harvestable->getId());
}

void HarvestableManager::dropCollision(std::int32_t harvestableId)
{
    const auto entry = m_physicsEntries.find(harvestableId);
    if (entry == m_physicsEntries.end()) return;
    // Has to come before the erase, which destroys the record and with it the reference to the
    // proxy that leaveWorld passes on.
    leaveWorld(entry->second);
    m_physicsEntries.erase(entry);
}

void HarvestableManager::leaveWorld(const PhysicsEntry& entry)
{
    // Without the world's physics the world is gone, and its dynamics world with it, so nothing
    // can still hold the objects.
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(entry.worldId))
        physics->removeProxy(entry.record->m_pProxy);
}

void HarvestableManager::registerScript(const Json::Value& definition, const std::string& source)
{
    Uuid uuid;
    if (!terrain::readAssetUuid(definition, source, uuid, VORLIX_LOG_FILE, __LINE__)) return;
    const Json::Value& script = terrain::memberOf(definition, "script");
    // Replaces the object stored under the uuid, so a pointer from getScript is good only until
    // that kind is registered again, which addWorld does.
    m_scripts[uuid] = std::make_shared<HarvestableAssetScript>(
        HarvestableAssetScript{terrain::textOf(terrain::memberOf(script, "file")),
                               terrain::textOf(terrain::memberOf(script, "class"))});
}

// Null for a uuid that no addWorld has registered; loading the definitions alone is not enough.
const HarvestableAssetScript* HarvestableManager::getScript(const Uuid& uuid) const
{
    const auto it = m_scripts.find(uuid);
    return it == m_scripts.end() ? nullptr : it->second.get();
}
