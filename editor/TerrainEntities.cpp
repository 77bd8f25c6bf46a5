/*
 * Keeps a flat list of ids, each routed to the system that stores its object, and handles placing,
 * selecting, copying and removing on top of it. Adding registers an id first, asks the system to
 * create the object under it, then gives it a pick shape in the collision world; removal undoes
 * all three. The selection holds ids and, in parallel, the transforms the objects had when
 * selected, from which the gizmo's drag works. initialize must run before anything is placed, and
 * update refreshes the gizmo, selection boxes and icons from the current state.
 */
#include "editor/TerrainEntities.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Console.h"
#include "editor/BlueprintManager.h"
#include "editor/BoxManager.h"
#include "editor/Collision.h"
#include "editor/EditorCamera.h"
#include "editor/Interface.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/OrdwrightCharacter.h"
#include "editor/OrdwrightGrid.h"
#include "editor/SelectionBoxes.h"
#include "editor/ToolSettings.h"

namespace ordwright {

TerrainEntities::TerrainEntities() : m_selectionBoxes(std::make_shared<SelectionBoxes>()) {}

TerrainEntities::~TerrainEntities()
{
    // The collision world holds raw pointers to these objects, so each must be taken out before
    // the map frees it.
    for (auto& [id, sphere] : m_pickSpheres) {
        if (m_collision && m_collision->world() != nullptr)
            m_collision->world()->removeCollisionObject(sphere.object.get());
    }
}

void TerrainEntities::initialize(EditorCamera* camera, std::shared_ptr<Collision> collision,
                                 std::shared_ptr<ToolSettings> tools, const Paths& paths)
{
    m_pCamera = camera;
    m_collision = std::move(collision);
    m_toolSettings = std::move(tools);
    // Growing this vector moves its elements and invalidates pointers from findObject; the large
    // reserve makes that rare but does not rule it out.
    m_objects.reserve(65536);
    m_selectionBoxes->build();
    m_assetManager = std::make_shared<OrdwrightAssetManager>();
    // Without an asset set path nothing is loaded and the manager stays as constructed. When no
    // expand function is given, paths are passed through unchanged.
    if (!paths.assetSets.empty())
        m_assetManager->load(paths.assetSets, paths.terrainMaterials,
                             paths.expand ? paths.expand : [](const std::string& p) { return p; });
    m_boxManager = std::make_shared<BoxManager>();
    m_boxManager->initialize();
    m_blueprintManager = std::make_shared<BlueprintManager>();
    m_blueprintManager->initialize(paths.blueprintFolder);
    m_grid = std::make_shared<OrdwrightGrid>();
    m_grid->initialize();
    m_bSnap = false;
}

void TerrainEntities::shutdown()
{
    // Must come first: it asks the systems to remove their objects and takes the pick shapes out
    // of the collision world, so both still have to be usable.
    clear();
    // What the renderer draws goes before it does; the systems themselves live on with the document.
    if (m_character)
        m_character->release();
    if (m_grid)
        m_grid->shutdown();
    if (m_boxManager)
        m_boxManager->shutdown();
    m_selectionBoxes->remove();
    m_blueprintManager->shutdown();
}

int TerrainEntities::registerObject(OrdwrightInterface* system)
{
    // Ids come from a counter and are not reused before clear, while the index is just the current
    // slot in m_objects and can change. Code that keeps hold of an object must therefore keep the
    // id, not the index.
    const int id = m_iNextId++;
    m_objects.push_back({id, system});
    m_indexById[id] = m_objects.size() - 1;
    return id;
}

void TerrainEntities::unregisterLast(int id)
{
    // A refused object must not leave its id routed to a system that never knew it.
    if (!m_objects.empty() && m_objects.back().id == id) {
        m_objects.pop_back();
        m_indexById.erase(id);
    }
}

void TerrainEntities::addPickSphere(int id, const Transform& transform)
{
    if (!m_collision || m_collision->world() == nullptr)
        return;
    PickSphere sphere;
    // A pine is a tall thing whose foot is in the ground: a small sphere there can hardly be
    // clicked, its box can.
    const EntityRef* ref = findObject(id);
    // Only objects of the asset system are asked for bounds. The others keep the empty default and
    // take the sphere branch below.
    const Bounds bounds = ref != nullptr && ref->system == m_assetManager.get() ? m_assetManager->getBounds(id) : Bounds{};
    if (!bounds.isEmpty()) {
        sphere.box = true;
        sphere.centre = (bounds.min + bounds.max) * 0.5f;
        // Bullet's box shape takes half extents about its own origin. Bounds from (-1, -1, 0) to
        // (1, 1, 10) give half extents (1, 1, 5) and the centre (0, 0, 5), which is kept apart
        // because the shape itself cannot hold an offset.
        sphere.shape = std::make_unique<btBoxShape>(btVector3((bounds.max.x - bounds.min.x) * 0.5f,
                                                              (bounds.max.y - bounds.min.y) * 0.5f,
                                                              (bounds.max.z - bounds.min.z) * 0.5f));
    } else {
        sphere.shape = std::make_unique<btSphereShape>(0.5f);
    }
    sphere.object = std::make_unique<btCollisionObject>();
    sphere.object->setCollisionShape(sphere.shape.get());
    // The user index is the way back from a ray hit to the object's id.
    sphere.object->setUserIndex(id);
    m_pickSpheres[id] = std::move(sphere);
    // Placed and scaled before it joins the world, so the bounding box Bullet computes on adding
    // is already right. The object has no broadphase handle yet, so fitPickShape skips its own
    // update of that box.
    fitPickShape(id, transform);
    m_collision->world()->addCollisionObject(m_pickSpheres[id].object.get(), PickGroup, -1);
}

void TerrainEntities::fitPickShape(int id, const Transform& transform)
{
    const auto found = m_pickSpheres.find(id);
    if (found == m_pickSpheres.end())
        return;
    // A sphere keeps its radius of 0.5 whatever the object's scale; only its placement follows.
    if (!found->second.box) {
        movePickSphere(id, transform.m_position, transform.m_rotation);
        return;
    }
    // Bullet needs positive extents, so a mirrored scale loses its sign and a zero scale is raised
    // to 0.0001.
    const glm::vec3 scale = glm::max(glm::abs(transform.m_scale), glm::vec3(1e-4f));
    found->second.shape->setLocalScaling(btVector3(scale.x, scale.y, scale.z));
    // Normalising a quaternion of length zero would give NaN, so such a rotation counts as none.
    const glm::quat rotation = glm::dot(transform.m_rotation, transform.m_rotation) > 0.0f
                                   ? glm::normalize(transform.m_rotation)
                                   : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // The box's centre is stored unscaled in the object's frame and has to go through scale and
    // rotation here. With the centre (0, 0, 5), scale 2 and no rotation, the shape sits 10 above
    // the object's position.
    movePickSphere(id, transform.m_position + rotation * (scale * found->second.centre), rotation);
    // Moving or scaling an object already in the world leaves its cached bounding box behind, and
    // rays would be tested against the old place until it is updated.
    if (m_collision && m_collision->world() != nullptr && found->second.object->getBroadphaseHandle() != nullptr)
        m_collision->world()->updateSingleAabb(found->second.object.get());
}

void TerrainEntities::movePickSphere(int id, const glm::vec3& position, const glm::quat& rotation)
{
    const auto found = m_pickSpheres.find(id);
    if (found == m_pickSpheres.end())
        return;
    btTransform placement;
    placement.setOrigin(btVector3(position.x, position.y, position.z));
    // btQuaternion normalises through its matrix (s = 2 / |q|^2).
    placement.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    // A zero quaternion makes that division fail and fills the matrix with invalid numbers. The
    // negated comparison also catches NaN, and both end as the identity.
    if (!(glm::dot(rotation, rotation) > 0.0f))
        placement.setBasis(btMatrix3x3::getIdentity());
    found->second.object->setWorldTransform(placement);
}

void TerrainEntities::removePickSphere(int id)
{
    const auto found = m_pickSpheres.find(id);
    if (found == m_pickSpheres.end())
        return;
    // Out of the world first, then freed, since erasing the entry destroys the object the world
    // points to.
    if (m_collision && m_collision->world() != nullptr)
        m_collision->world()->removeCollisionObject(found->second.object.get());
    m_pickSpheres.erase(found);
}

EntityRef* TerrainEntities::findObject(int id)
{
    const auto found = m_indexById.find(id);
    // The pointer goes into m_objects, so it is good only until an object is added or removed.
    // Unknown ids, 0 among them, give null.
    return found == m_indexById.end() ? nullptr : &m_objects[found->second];
}

int TerrainEntities::addAsset(const std::string& name, const glm::vec3& position, const glm::quat& rotation, float scale,
                              const PropertyMap& properties)
{
    // The id is registered before the instance exists because the system stores the object under
    // it. A refusal takes the registration back and returns 0, which is no valid id.
    const int id = registerObject(m_assetManager.get());
    // An empty map means "use the defaults of this asset", so a caller cannot ask for an asset
    // with no properties by passing one.
    const PropertyMap used = properties.empty() ? m_assetManager->getDefaultProperties(name) : properties;
    if (!m_assetManager->createInstance(id, name, position, rotation, scale, used)) {
        unregisterLast(id);
        return 0;
    }
    addPickSphere(id, m_assetManager->getTransform(id));
    return id;
}

int TerrainEntities::addBlueprint(const std::string& name, const Transform& placement)
{
    const int id = registerObject(m_blueprintManager.get());
    if (!m_blueprintManager->addBlueprint(id, name, placement)) {
        unregisterLast(id);
        LOG_ERROR("Failed to add blueprint! Name: ", name);
        return 0;
    }
    // The transform is read back from the manager, not taken from the placement: the manager's
    // position lies at the blueprint's centre, as blueprintPlacement shows.
    addPickSphere(id, m_blueprintManager->getTransform(id));
    return id;
}

void TerrainEntities::placeCharacter(const Transform& transform)
{
    // There is at most one character. Placing it again moves the existing one under its old id
    // instead of registering another.
    if (m_characterObject.id > 0) {
        if (m_characterObject.id == m_iPrimaryId) {
            m_primaryTransform = transform;
            // The primary object is the one selected last, so its stored transform is the last
            // entry. Without this refresh the gizmo would stay at the old place and the next drag
            // would start from there.
            if (!m_selectionTransforms.empty())
                m_selectionTransforms.back() = transform;
        }
        m_character->setTransform(m_characterObject.id, transform);
        // The position is read back after setting, so the sphere goes where the character system
        // reports the character. The sphere needs no rotation.
        movePickSphere(m_characterObject.id, m_character->getTransform(m_characterObject.id).m_position,
                       glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    if (!m_character) {
        m_character = std::make_shared<OrdwrightCharacter>();
        m_character->initialize();
    }
    const int id = registerObject(m_character.get());
    m_characterObject = {id, m_character.get()};
    m_character->setTransform(id, transform);
    addPickSphere(id, transform);
}

void TerrainEntities::placeGrid(const Transform& transform)
{
    if (m_gridObject.id > 0) {
        const Transform current = m_grid->getTransform(m_gridObject.id);
        // Moving an existing grid changes its position only; rotation and spacing stay as they
        // were, whatever the argument holds.
        const Transform t = makeTransform(transform.m_position, current.m_rotation, current.m_scale);
        if (m_gridObject.id == m_iPrimaryId) {
            m_primaryTransform = t;
            if (!m_selectionTransforms.empty())
                m_selectionTransforms.back() = t;
        }
        m_grid->setTransform(m_gridObject.id, t);
        movePickSphere(m_gridObject.id, t.m_position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const int id = registerObject(m_grid.get());
    m_gridObject = {id, m_grid.get()};
    m_grid->setTransform(id, makeTransform(transform.m_position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                           glm::vec3(16.0f, 0.0f, 0.0f)));
    addPickSphere(id, transform);
}

float TerrainEntities::gridHeight() { return m_gridObject.id > 0 ? m_grid->getTransform(m_gridObject.id).m_position.z : 0.0f; }

void TerrainEntities::select(int id, bool additive)
{
    // Passing 0 without additive is the way to empty the selection. With additive, an unknown id
    // or 0 keeps the selected objects but leaves none of them primary.
    EntityRef* ref = findObject(id);
    if (!additive) {
        for (int selected : m_selection) {
            if (EntityRef* other = findObject(selected))
                other->system->deselect(selected);
        }
        m_selection.clear();
        m_selectionTransforms.clear();
    }
    if (ref == nullptr || id < 1) {
        m_iPrimaryId = 0;
        return;
    }
    // Selecting an object again changes nothing, not even which one is primary, and so m_selection
    // never holds an id twice.
    if (std::find(m_selection.begin(), m_selection.end(), id) != m_selection.end())
        return;
    m_iPrimaryId = id;
    m_selection.push_back(id);
    m_primaryTransform = ref->system->getTransform(id);
    // Pushed together with the id above: entry i of both lists belongs to the same object, and
    // applyDrag refuses to run if their lengths differ.
    m_selectionTransforms.push_back(m_primaryTransform);
    // The drag starts from the identity for a new selection, so nothing left from an earlier drag
    // is applied to it.
    m_dragTransform = Transform{};
    m_dragPosition = glm::vec3(0.0f);
    m_dragRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    m_dragScale = glm::vec3(1.0f);
    ref->system->select(id);
    // The panel shows one asset's properties, so it is filled only when that asset is the whole
    // selection.
    if (ref->system->getSystemType() == AssetSystem && m_selection.size() == 1 && m_pInterface != nullptr) {
        const PropertyMap properties = m_assetManager->getProperties(id);
        m_pInterface->showAssetProperties(properties, m_toolSettings ? m_toolSettings->propertyKey : std::string());
        m_pInterface->selectAssetInList(ref->system->getName(id));
    }
}

void TerrainEntities::removeObjectAt(std::size_t index)
{
    if (index >= m_objects.size())
        return;
    // Copied, because the slot is overwritten below while the id and system are still needed.
    const EntityRef e = m_objects[index];
    if (e.id < 1)
        return;
    e.system->remove(e.id);
    removePickSphere(e.id);
    // The last object fills the gap, which keeps removal cheap but changes the order and that
    // object's index. With ids 1, 2, 3, removing index 0 leaves 3, 2.
    m_objects[index] = m_objects.back();
    m_indexById[m_objects[index].id] = index;
    // Must follow the line above: when the removed object is itself the last one, that line has
    // just written its id again.
    m_indexById.erase(e.id);
    m_objects.pop_back();
    const int type = e.system->getSystemType();
    // Forgetting the id lets placeCharacter or placeGrid register a new object next time instead
    // of moving one that is gone.
    if (type == CharacterSystem)
        m_characterObject = {};
    else if (type == GridSystem)
        m_gridObject = {};
}

void TerrainEntities::deleteSelection()
{
    if (!isDragging()) {
        for (int id : m_selection) {
            // Looked up afresh for each id, since every removal may have moved another selected
            // object to a different index.
            const auto found = m_indexById.find(id);
            if (found != m_indexById.end())
                removeObjectAt(found->second);
        }
    }
    m_selection.clear();
    m_selectionTransforms.clear();
    m_iPrimaryId = 0;
}

void TerrainEntities::toggleSelectedBlueprints()
{
    for (int id : m_selection) {
        EntityRef* ref = findObject(id);
        if (ref != nullptr && id > 0 && ref->system->getSystemType() == BlueprintSystem)
            m_blueprintManager->toggleVisible(id);
    }
}

void TerrainEntities::clear()
{
    m_selection.clear();
    m_selectionTransforms.clear();
    for (const EntityRef& e : m_objects) {
        e.system->remove(e.id);
        removePickSphere(e.id);
    }
    m_objects.clear();
    m_indexById.clear();
    m_pickSpheres.clear();
    m_iPrimaryId = 0;
    // Numbering starts again at 1, so an id kept from before a clear may later name a different
    // object.
    m_iNextId = 1;
    m_primaryTransform = Transform{};
    if (m_grid)
        m_grid->hide();
    m_characterObject = {};
    m_gridObject = {};
}

int TerrainEntities::duplicateObject(const EntityRef& ref)
{
    if (ref.system == nullptr)
        return 0;
    switch (ref.system->getSystemType()) {
    case AssetSystem: {
        const Transform t = ref.system->getTransform(ref.id);
        // Assets take a single scale factor, so the copy uses the x component for all three axes.
        return addAsset(ref.system->getName(ref.id), t.m_position, t.m_rotation, t.m_scale.x,
                        m_assetManager->getProperties(ref.id));
    }
    case BlueprintSystem: {
        // The name is copied first: adding may grow the tables the reference points into.
        const std::string name = ref.system->getName(ref.id);
        return addBlueprint(name, blueprintPlacement(ref.id));
    }
    // The character and the grid exist once at most and are not copied; 0 tells the caller that
    // nothing was made.
    default:
        return 0;
    }
}

Transform TerrainEntities::blueprintPlacement(int id)
{
    Transform t = m_blueprintManager->getTransform(id);
    // The manager's position is the centre, while a placement is the blueprint's origin. At (10,
    // 0, 0) with centre (2, 0, 1), no rotation and scale 1, the result is (8, 0, -1). This must
    // precede setScale, since the offset still needs the real scale.
    t.setPosition(t.m_position - t.m_rotation * (t.m_scale * m_blueprintManager->getCentreTransform(id).m_position));
    t.setScale(glm::vec3(1.0f));
    return t;
}

void TerrainEntities::setPropertyOnSelection(const std::string& key, std::uint32_t value)
{
    if (m_iPrimaryId <= 0)
        return;
    for (int id : m_selection) {
        if (EntityRef* ref = findObject(id))
            ref->system->setProperty(id, key, value);
    }
}

EntityRef* TerrainEntities::showSelectedProperty()
{
    EntityRef* primary = findObject(m_iPrimaryId);
    if (primary == nullptr)
        return nullptr;
    const PropertyMap properties = m_assetManager->getProperties(m_iPrimaryId);
    // An object without properties leaves the panel as it was. A key missing from a filled map is
    // shown as 0.
    if (!properties.empty() && m_pInterface != nullptr) {
        const auto found = properties.find(m_toolSettings ? m_toolSettings->propertyKey : std::string());
        m_pInterface->showPropertyValue(found == properties.end() ? 0u : found->second);
    }
    return primary;
}

std::uint32_t TerrainEntities::getAssetProperty(int id)
{
    const PropertyMap properties = m_assetManager->getProperties(id);
    const auto found = properties.find(m_toolSettings ? m_toolSettings->propertyKey : std::string());
    // 0 stands both for a stored zero and for a property the object does not have.
    return found == properties.end() ? 0u : found->second;
}

bool TerrainEntities::hasBlueprintOrGridSelected()
{
    for (int id : m_selection) {
        EntityRef* ref = findObject(id);
        if (ref != nullptr) {
            const int type = ref->system->getSystemType();
            if (type == BlueprintSystem || type == GridSystem)
                return true;
        }
    }
    return false;
}

bool TerrainEntities::showToolGizmo(int toolKind)
{
    m_iShownGizmo = 0;
    if (m_iPrimaryId < 1)
        return false;
    // The result says whether there is a primary object, not whether a gizmo appears: with an
    // object selected and a tool outside 7 to 9 it is true while the shown gizmo stays 0.
    if (toolKind >= 7 && toolKind <= 9)
        m_iShownGizmo = toolKind;
    return true;
}

void TerrainEntities::placeGizmo(const Transform& transform)
{
    const glm::vec3 eye = m_pCamera != nullptr ? m_pCamera->position() : glm::vec3(0.0f);
    // Size grows with the distance from the eye, so the gizmo covers about the same part of the
    // screen: at 50 units away its scale is 10.
    const float s = 0.2f * glm::length(transform.m_position - eye);
    EntityRef* primary = findObject(m_iPrimaryId);
    // The grid takes world axes even in local mode. localMode applies the same test for the drag,
    // and the two must agree or the handles would point elsewhere than the motion.
    const bool local = m_bLocalSpace && primary != nullptr && primary->system->getSystemType() != GridSystem;
    m_gizmoTransform = makeTransform(transform.m_position, local ? transform.m_rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                     glm::vec3(s));
}

void TerrainEntities::resetGizmo()
{
    m_dragTransform = Transform{};
    // The systems' present transforms become the new starting point, so a finished drag is not
    // applied a second time by the next one. The last object found ends up as the primary
    // transform.
    for (std::size_t i = 0; i < m_selection.size() && i < m_selectionTransforms.size(); ++i) {
        if (EntityRef* ref = findObject(m_selection[i])) {
            m_selectionTransforms[i] = ref->system->getTransform(m_selection[i]);
            m_primaryTransform = m_selectionTransforms[i];
        }
    }
    m_iMoveAxis = m_iRotateAxis = -1;
    m_bScaling = false;
    m_dragPosition = m_dragTransform.m_position;
    m_dragRotation = m_dragTransform.m_rotation;
    m_dragScale = m_dragTransform.m_scale;
}

void TerrainEntities::update(bool snapRequested)
{
    // Blueprints and the grid snap whether or not it was asked for.
    m_bSnap = snapRequested || hasBlueprintOrGridSelected();
    if (m_gridObject.id > 0)
        m_grid->update(m_pCamera != nullptr ? m_pCamera->position() : glm::vec3(0.0f));
    // While a drag runs, applyDrag places the gizmo; m_primaryTransform still holds the transform
    // from its start and would pull it back.
    if (!m_selectionTransforms.empty() && !isDragging())
        placeGizmo(m_primaryTransform);

    std::vector<Transform> boxes;
    for (int id : m_selection) {
        if (boxes.size() >= SelectionBoxes::kCapacity)
            break;
        EntityRef* ref = findObject(id);
        if (ref == nullptr)
            continue;
        const Bounds b = ref->system->getBounds(id);
        Transform t = ref->system->getTransform(id);
        // Systems without bounds (boxes, the character, the grid) get a unit box at the object:
        // their scale says nothing of their size (the grid's is its spacing, (16, 0, 0) at first).
        if (b.isEmpty()) {
            boxes.push_back(makeTransform(t.m_position, t.m_rotation, glm::vec3(1.0f)));
            continue;
        }
        const glm::vec3 size = glm::abs(b.max - b.min);
        glm::vec3 localPosition = b.min + size * 0.5f;
        if (ref->system->getSystemType() == BlueprintSystem)
            localPosition = glm::vec3(0.0f);
        // A unit box is stretched to the bounds and moved to their middle. Bounds from (0, 0, 0)
        // to (2, 4, 6) on an unrotated object at (10, 0, 0) with scale 2 give a box at (12, 4, 6)
        // of size (4, 8, 12). A blueprint's position is its centre already, so it gets no offset.
        Transform box = makeTransform(t.m_position + t.m_rotation * (t.m_scale * localPosition), t.m_rotation,
                                      t.m_scale * size);
        boxes.push_back(box);
    }
    m_selectionBoxes->setBoxes(boxes);

    m_icons.clear();
    const int tool = m_toolSettings ? m_toolSettings->tool : 0;
    // Icons are left out while a brush tool is active, and selected objects have their box
    // instead. White is the default, cyan marks a visible blueprint, magenta the grid.
    if (!isBrushTool(tool)) {
        for (const EntityRef& e : m_objects) {
            if (std::find(m_selection.begin(), m_selection.end(), e.id) != m_selection.end())
                continue;
            glm::vec3 colour(1.0f);
            const int type = e.system->getSystemType();
            if (type == BlueprintSystem && m_blueprintManager->isVisible(e.id))
                colour = {0.0f, 1.0f, 1.0f};
            else if (type == GridSystem)
                colour = {1.0f, 0.0f, 1.0f};
            m_icons.push_back({e.system->getTransform(e.id).m_position, colour});
        }
    }
}

}  // namespace ordwright
