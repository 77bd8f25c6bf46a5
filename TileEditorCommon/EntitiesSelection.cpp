// The entities' systems, pick spheres and selection.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/Grid.h"
#include "TileEditorCommon/Placement.h"

namespace tilebuilder {

namespace {

// The pick ray's mask holds this bit alone, so other objects in a shared collision world are not
// hit unless their group includes it.
constexpr int kPickGroup = 4;

}  // namespace

Transform toTransform(const EntityTransform& t)
{
    // glm::quat takes w first, while the record lists x, y, z, w. The single stored scale is
    // spread over all three axes.
    return makeTransform({t.position.x, t.position.y, t.position.z},
                         glm::quat(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z), glm::vec3(t.scale));
}

EntityTransform toEntityTransform(const Transform& t)
{
    // Only the x scale survives: a scale of (2, 3, 4) comes back from toTransform as (2, 2, 2).
    return {{t.m_position.x, t.m_position.y, t.m_position.z},
            {t.m_rotation.x, t.m_rotation.y, t.m_rotation.z, t.m_rotation.w},
            t.m_scale.x};
}

// ---- Pick spheres --------------------------------------------------------------------------------

void Entities::setPickWorld(btCollisionWorld* world)
{
    // The world holds raw pointers to these objects, so they must leave it before the map destroys
    // them.
    for (auto& [id, object] : m_pickObjects)
        if (m_pPickWorld != nullptr) m_pPickWorld->removeCollisionObject(object.get());
    m_pickObjects.clear();
    m_pPickWorld = world;
    if (world == nullptr) return;
    // One sphere is shared by all pick objects and kept when the world changes; its radius equals
    // that of the rings drawn by drawEntities.
    if (!m_pickSphere) m_pickSphere = std::make_unique<btSphereShape>(0.5f);
    // Entities that were added while there was no world get their spheres now.
    for (const Entity& e : m_entities) createPickObject(e.id, getTransform(e.id));
}

// Does nothing without a world; setPickWorld makes up for it later. An id that already has a
// sphere gets a new one in its place.
void Entities::createPickObject(int id, const Transform& transform)
{
    if (m_pPickWorld == nullptr) return;
    removePickObject(id);
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(m_pickSphere.get());
    const glm::quat& q = transform.m_rotation;
    btTransform placement(btQuaternion(q.x, q.y, q.z, q.w),
                          btVector3(transform.m_position.x, transform.m_position.y, transform.m_position.z));
    object->setWorldTransform(placement);
    // The way back from a ray hit to the entity: pickEntity reads this index.
    object->setUserIndex(id);
    m_pPickWorld->addCollisionObject(object.get(), kPickGroup, -1);
    // Moving the unique_ptr does not move the object itself, so the pointer just given to the
    // world stays valid.
    m_pickObjects[id] = std::move(object);
}

void Entities::movePickObject(int id, const glm::vec3& position)
{
    const auto found = m_pickObjects.find(id);
    if (found == m_pickObjects.end()) return;
    btTransform placement;
    // The rotation is dropped, which makes no difference to a sphere.
    placement.setIdentity();
    placement.setOrigin(btVector3(position.x, position.y, position.z));
    found->second->setWorldTransform(placement);
}

void Entities::removePickObject(int id)
{
    const auto found = m_pickObjects.find(id);
    if (found == m_pickObjects.end()) return;
    // Must come before the erase, which destroys the object the world still points to.
    if (m_pPickWorld != nullptr) m_pPickWorld->removeCollisionObject(found->second.get());
    m_pickObjects.erase(found);
}

// Returns 0, which is no entity's id, when there is no world or nothing is hit.
int Entities::pickEntity(const glm::vec3& from, const glm::vec3& to) const
{
    if (m_pPickWorld == nullptr) return 0;
    const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
    btCollisionWorld::AllHitsRayResultCallback hits(a, b);
    hits.m_collisionFilterGroup = 1;
    hits.m_collisionFilterMask = kPickGroup;
    // Moving a sphere with setWorldTransform does not update its bounding box in the world.
    // Without this call the ray would be tested against old positions.
    m_pPickWorld->updateAabbs();
    m_pPickWorld->rayTest(a, b, hits);
    // Every pick sphere is the same size, so the first hit the world reports wins.
    for (int i = 0; i < hits.m_collisionObjects.size(); ++i) {
        const int id = hits.m_collisionObjects[i]->getUserIndex();
        if (id > 0) return id;
    }
    return 0;
}

// ---- Systems -------------------------------------------------------------------------------------

Transform Entities::getTransform(int id) const
{
    // indexOf returns the number of entities for an unknown id, and the caller then gets a default
    // transform.
    const std::size_t index = indexOf(id);
    if (index == m_entities.size()) return Transform{};
    const Entity& e = m_entities[index];
    // Blueprints, the character and the grid keep their live placement in their own systems; the
    // record is the answer for assets and the fallback when such a system is absent.
    switch (e.system) {
    case TileEditorSystemType::Blueprint:
        if (m_pBlueprints != nullptr) return m_pBlueprints->getTransform(id);
        break;
    case TileEditorSystemType::Character:
        if (m_character) return m_character->getTransform(id);
        break;
    case TileEditorSystemType::Grid:
        if (m_pGrid != nullptr) return m_pGrid->getTransform(id);
        break;
    case TileEditorSystemType::Asset: break;
    }
    return toTransform(e.transform);
}

// Writes to the system that owns the placement and then to the record, so that both agree. An
// unknown id is ignored.
void Entities::setTransform(int id, const Transform& transform)
{
    Entity* e = getEntity(id);
    if (e == nullptr) return;
    switch (e->system) {
    case TileEditorSystemType::Asset: e->transform = toEntityTransform(transform); break;
    case TileEditorSystemType::Blueprint:
        if (m_pBlueprints != nullptr) {
            m_pBlueprints->setTransform(id, transform);
            // Read back from the manager, so the record holds the placement the manager ended up
            // with and not the one requested.
            if (const BlueprintManager::Entry* entry = m_pBlueprints->entry(id))
                e->transform = toEntityTransform(entry->placement);
        } else {
            e->transform = toEntityTransform(transform);
        }
        // Blueprints are stored at scale 1 whatever was passed in.
        e->transform.scale = 1.0f;
        break;
    case TileEditorSystemType::Character:
        if (m_character) m_character->setTransform(id, transform);
        // Without a character this reads the record itself, which therefore keeps its old
        // placement.
        e->transform = toEntityTransform(getTransform(id));
        break;
    case TileEditorSystemType::Grid:
        if (m_pGrid != nullptr) m_pGrid->setTransform(id, transform);
        e->transform = toEntityTransform(transform);
        break;
    }
    // Asks for the position again because the owning system has the last word on it.
    movePickObject(id, getTransform(id).m_position);
}

// Only blueprints have a box here. The others get a default Bounds, and drawEntities falls back to
// a unit cube when it is empty.
Bounds Entities::getBounds(int id) const
{
    const std::size_t index = indexOf(id);
    if (index == m_entities.size()) return {};
    const Entity& e = m_entities[index];
    if (e.system == TileEditorSystemType::Blueprint && m_pBlueprints != nullptr) return m_pBlueprints->getBounds(id);
    return {};
}

// Adds only the record; the caller creates the pick sphere. Growing the list may move the records,
// so Entity pointers taken earlier must not be used afterwards.
int Entities::appendEntity(TileEditorSystemType system, const std::string& name, const Transform& t)
{
    Entity entity;
    entity.id = m_nextId++;
    entity.system = system;
    entity.name = name;
    entity.transform = toEntityTransform(t);
    m_entities.push_back(std::move(entity));
    return m_entities.back().id;
}

// There is at most one character: the first call creates it, and later calls move it and return
// the same id.
int Entities::placeCharacter(const Transform& t)
{
    if (m_characterEntity == 0) {
        // The model is loaded into a character made on first use; an existing one is used again.
        if (!m_character) {
            m_character = std::make_unique<Character>();
            m_character->initialize();
        }
        const int id = appendEntity(TileEditorSystemType::Character, "Character", t);
        m_characterEntity = id;
        m_character->setTransform(id, t);
        createPickObject(id, t);
        return id;
    }
    if (m_characterEntity == m_primarySelection && !m_savedTransforms.empty()) m_savedTransforms.back() = t;
    setTransform(m_characterEntity, t);
    return m_characterEntity;
}

// Like the character, the grid exists once, and m_gridEntity is 0 until it is placed.
int Entities::placeGrid(const Transform& t)
{
    if (m_gridEntity == 0) {
        const int id = appendEntity(TileEditorSystemType::Grid, "Grid", t);
        m_gridEntity = id;
        if (m_pGrid != nullptr) {
            // A new grid takes only the position from `t`; it starts unrotated, with its spacing
            // in the x scale, the one component a record can hold.
            m_pGrid->setTransform(id, makeTransform(t.m_position, glm::quat(1, 0, 0, 0), glm::vec3(16.0f, 0.0f, 0.0f)));
            // The record mirrors the grid itself: pushed back each frame it must keep the spacing.
            getEntity(id)->transform = toEntityTransform(m_pGrid->getTransform(id));
        }
        createPickObject(id, t);
        return id;
    }
    // Placing again moves the grid and keeps its plane and spacing.
    Transform g = getTransform(m_gridEntity);
    g.setPosition(t.m_position);
    if (m_gridEntity == m_primarySelection && !m_savedTransforms.empty()) m_savedTransforms.back() = g;
    setTransform(m_gridEntity, g);
    return m_gridEntity;
}

int Entities::duplicateEntity(const Entity& e)
{
    // Copied by value: the adds may move the records.
    const Entity copy = e;
    if (copy.system == TileEditorSystemType::Asset)
        return addAsset(copy.asset, copy.transform.position, copy.transform.rotation, copy.transform.scale, copy.colors);
    if (copy.system == TileEditorSystemType::Blueprint) return addBlueprint(copy.name, copy.transform);
    // The character and the grid exist only once and are not copied.
    return 0;
}

// ---- Selection -----------------------------------------------------------------------------------

void Entities::select(int id, bool additive)
{
    // Passing id 0 without `additive` is the way to clear the selection.
    if (!additive) {
        m_selection.clear();
        m_savedTransforms.clear();
    }
    if (id < 1 || indexOf(id) == m_entities.size()) {
        m_primarySelection = 0;
        refresh();
        return;
    }
    // Selecting an object again changes nothing; it does not toggle it off.
    if (std::find(m_selection.begin(), m_selection.end(), id) != m_selection.end()) return;
    // The primary is the first object chosen, while the drag pivot is the last: selecting 5 and
    // then adding 8 leaves 5 primary and makes 8 the pivot.
    if (m_selection.empty()) m_primarySelection = id;
    m_selection.push_back(id);
    // Pushed together with the id, so entry i of both lists belongs to the same object; dragging
    // relies on this.
    m_savedTransforms.push_back(getTransform(id));
    refresh();
}

// The pointers lead into the entity list and hold only until an entity is added or removed. Ids
// that no longer exist are left out.
std::vector<Entity*> Entities::getSelectedEntities()
{
    std::vector<Entity*> result;
    for (int id : m_selection)
        if (Entity* e = getEntity(id)) result.push_back(e);
    return result;
}

void Entities::deleteSelection()
{
    // While a gizmo handle is held the objects stay, and only the selection is dropped.
    if (m_dragPart == -1) {
        for (int id : m_selection) remove(id);
    }
    m_selection.clear();
    m_savedTransforms.clear();
    m_primarySelection = 0;
    refresh();
}

// A single blueprint or grid is enough to make the whole selection move in steps, even with grid
// mode off.
bool Entities::selectionForcesSnap() const
{
    for (int id : m_selection) {
        const std::size_t index = indexOf(id);
        if (index == m_entities.size()) continue;
        const TileEditorSystemType type = m_entities[index].system;
        if (type == TileEditorSystemType::Blueprint || type == TileEditorSystemType::Grid) return true;
    }
    return false;
}

void Entities::toggleSelectedBlueprints()
{
    if (m_pBlueprints == nullptr) return;
    // Each blueprint flips its own state, so a mixed selection stays mixed.
    for (Entity* e : getSelectedEntities())
        if (e->system == TileEditorSystemType::Blueprint) m_pBlueprints->toggleVisible(e->id);
}

// Without a manager nothing can be hidden, so the blueprint counts as shown.
bool Entities::isBlueprintShown(int id) const { return m_pBlueprints == nullptr || m_pBlueprints->isVisible(id); }

// 0 stands for an unknown entity and an unknown colour name alike, and cannot be told from a
// stored 0.
std::uint32_t Entities::getEntityColor(int id, const std::string& colorName)
{
    const Entity* e = getEntity(id);
    if (e == nullptr) return 0;
    const auto found = e->colors.find(colorName);
    return found == e->colors.end() ? 0 : found->second;
}

void Entities::setSelectionColor(const std::string& colorName, std::uint32_t color)
{
    if (m_primarySelection <= 0) return;
    for (Entity* e : getSelectedEntities()) {
        const auto found = e->colors.find(colorName);
        // Only names the object already has are changed; no new entry is added.
        if (found != e->colors.end()) found->second = color;
    }
}

std::uint32_t Entities::resetSelectionColor(const std::string& colorName)
{
    const Entity* primary = getEntity(m_primarySelection);
    if (primary == nullptr || m_pAssets == nullptr) return 0;
    // The default comes from the primary object's asset, yet it is applied to the whole selection.
    const ColorMap& defaults = m_pAssets->getDefaultColors(primary->asset);
    const auto found = defaults.find(colorName);
    const std::uint32_t color = found == defaults.end() ? 0 : found->second;
    setSelectionColor(colorName, color);
    return color;
}

void Entities::applySelectionEdits(const std::string& colorName, std::uint32_t color)
{
    for (std::size_t i = 0; i < m_selection.size(); ++i) {
        Entity* record = getEntity(m_selection[i]);
        if (record == nullptr) continue;
        // The live placement of these two is held outside the record, so an edit made in the
        // record has to be pushed to its owner.
        if (record->system == TileEditorSystemType::Character || record->system == TileEditorSystemType::Grid)
            setTransform(record->id, toTransform(record->transform));
        // Not during a drag: updateDrag measures from these transforms, and replacing them midway
        // would apply the movement twice.
        if (m_dragPart == -1 && i < m_savedTransforms.size()) m_savedTransforms[i] = getTransform(record->id);
        // The flag is used up here, so one edit writes the colour once; it is cleared even when
        // there is no colour to write.
        if (record->changed) {
            const auto found = record->colors.find(colorName);
            if (!colorName.empty() && found != record->colors.end()) found->second = color;
            record->changed = false;
        }
    }
}

void Entities::updateVisuals(bool local)
{
    // During a drag updateDrag places the gizmo, and the saved transform would pull it back to the
    // start.
    if (!m_savedTransforms.empty() && m_dragPart == -1) m_gizmo.place(m_savedTransforms.back(), local, m_cameraPosition);
    for (int id : m_selection) movePickObject(id, getTransform(id).m_position);
}

}  // namespace tilebuilder
