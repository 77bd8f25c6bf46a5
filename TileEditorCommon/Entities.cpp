/*
 * Keeps the placed objects in one list sorted by id, and passes adds and removals on to the pick
 * objects and the system that owns the object. Loading goes through the same add methods as
 * placing, so records read from a tile get fresh ids, and the managers should be set beforehand to
 * supply default colours and judge blueprints. Positions are tile-wide in memory and relative to
 * their 64-unit cell in the records, so the writers subtract the cell's origin and the readers add
 * it back.
 */
#include "TileEditorCommon/Entities.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Grid.h"
#include "TileEditorCommon/Placement.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace tilebuilder {

Entities::Entities()
{
    // Room up front, so that adds do not move the records in ordinary use.
    m_entities.reserve(65536);
    m_gizmo.initialize();
}

Entities::~Entities()
{
    // Clearing calls into the blueprint manager and the grid, so both must outlive this object.
    clear();
    setPickWorld(nullptr);
}

int Entities::addAsset(const Uuid& asset, const Vec3f& position, const Quatf& rotation, float scale,
                       const std::map<std::string, std::uint32_t>& colors)
{
    // A refused add still uses up its id.
    const int id = m_nextId++;
    if (asset.isNil()) {
        LOG_ERROR("Failed to add asset! Uuid: ", asset.toString());
        return 0;
    }
    Entity entity;
    entity.id = id;
    entity.system = TileEditorSystemType::Asset;
    entity.asset = asset;
    entity.transform = {position, rotation, scale};
    entity.colors = colors;
    // Only an empty colour map takes the defaults here; readCellAssets fills in a partial one
    // itself.
    if (colors.empty() && m_pAssets != nullptr) entity.colors = m_pAssets->getDefaultColors(asset);
    m_entities.push_back(std::move(entity));
    // Reads the transform from the list because the local entity has been moved from.
    createPickObject(id, toTransform(m_entities.back().transform));
    return id;
}

int Entities::addBlueprint(const std::string& name, const EntityTransform& transform)
{
    const int id = m_nextId++;
    // The manager is asked before the record exists, so a refusal leaves the list untouched.
    // Without a manager only an empty name is refused.
    const bool refused = name.empty() || (m_pBlueprints != nullptr && !m_pBlueprints->addBlueprint(id, name, toTransform(transform)));
    if (refused) {
        LOG_ERROR("Failed to add blueprint! Name: ", name);
        return 0;
    }
    Entity entity;
    entity.id = id;
    entity.system = TileEditorSystemType::Blueprint;
    entity.name = name;
    entity.transform = transform;
    m_entities.push_back(std::move(entity));
    // The transform is looked up by id, so the record must already be in the list.
    createPickObject(id, getTransform(id));
    return id;
}

// Returns the list's size when the id is absent, which callers test for.
std::size_t Entities::indexOf(int id) const
{
    // Entities are only ever appended with the next id and erased in place, so the list stays
    // sorted by id: a tile's thousands of assets are found without a scan.
    const auto found = std::lower_bound(m_entities.begin(), m_entities.end(), id,
                                        [](const Entity& entity, int key) { return entity.id < key; });
    return found != m_entities.end() && found->id == id ? std::size_t(found - m_entities.begin()) : m_entities.size();
}

// The owning system and the pick object go first, while the record still exists. Erasing shifts
// the later records, so indices and pointers to them no longer hold. The selection is left as it
// is.
bool Entities::remove(int id)
{
    const std::size_t index = indexOf(id);
    if (id < 1 || index == m_entities.size()) return false;
    const TileEditorSystemType type = m_entities[index].system;
    if (type == TileEditorSystemType::Blueprint && m_pBlueprints != nullptr) m_pBlueprints->remove(id);
    if (type == TileEditorSystemType::Character && m_character) m_character->remove(id);
    if (type == TileEditorSystemType::Grid && m_pGrid != nullptr) m_pGrid->remove(id);
    removePickObject(id);
    m_entities.erase(m_entities.begin() + std::ptrdiff_t(index));
    if (id == m_characterEntity) m_characterEntity = 0;
    if (id == m_gridEntity) m_gridEntity = 0;
    return true;
}

void Entities::clear()
{
    // The selection and its saved transforms are emptied before the ids they refer to vanish.
    // Removal then runs from the back, so no record has to shift.
    m_selection.clear();
    m_savedTransforms.clear();
    while (!m_entities.empty()) remove(m_entities.back().id);
    m_primarySelection = 0;
    // Ids may restart only because the list is now empty; otherwise new records would break the
    // order that indexOf searches by.
    m_nextId = 1;
    m_characterEntity = m_gridEntity = 0;
    if (m_pBlueprints != nullptr) m_pBlueprints->reset();
}

// The pointer holds only until a removal or an add that outgrows the reserved room.
Entity* Entities::getEntity(int id)
{
    const std::size_t index = indexOf(id);
    return index == m_entities.size() ? nullptr : &m_entities[index];
}

bool Entities::cellOf(const Vec3f& p, int cellsX, int cellsY, int& cellX, int& cellY)
{
    // Both range tests are written as negated conditions so that a NaN coordinate is rejected too.
    if (!(p.z > -kHeightLimit && p.z < kHeightLimit)) return false;
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= 64.0f * float(cellsX) && p.y <= 64.0f * float(cellsY))) return false;
    // The lower cell of a shared border takes it; the tile's far border belongs to the last cell.
    cellX = std::min(int(std::floor(p.x / 64.0f)), cellsX - 1);
    cellY = std::min(int(std::floor(p.y / 64.0f)), cellsY - 1);
    // On a tile two cells wide, x = 64 floors to cell 1 and steps back to 0, while x = 128 was
    // capped to cell 1 and stays there.
    if (cellX > 0 && p.x == 64.0f * float(cellX)) --cellX;
    if (cellY > 0 && p.y == 64.0f * float(cellY)) --cellY;
    return true;
}

// One pass sorts the objects into cells; those outside the tile or the height limit land in none
// and so are not written. On a tile 4 cells wide, cell (2, 1) is entry 6. The indices go stale
// once an entity is removed.
Entities::CellMembers Entities::cellMembers(int cellsX, int cellsY) const
{
    CellMembers members(std::size_t(std::max(0, cellsX)) * std::size_t(std::max(0, cellsY)));
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        int cx, cy;
        if (cellOf(m_entities[i].transform.position, cellsX, cellsY, cx, cy))
            members[std::size_t(cy) * std::size_t(cellsX) + std::size_t(cx)].push_back(i);
    }
    return members;
}

namespace {

std::vector<std::size_t> membersOf(const Entities::CellMembers& all, int cellX, int cellY, int cellsX)
{
    // Without the column test, a cellX equal to cellsX would pick the first cell of the next row.
    if (cellX < 0 || cellY < 0 || cellX >= cellsX) return {};
    const std::size_t index = std::size_t(cellY) * std::size_t(cellsX) + std::size_t(cellX);
    return index < all.size() ? all[index] : std::vector<std::size_t>{};
}

}  // namespace

// Sorts all objects again on each call, which suits writing a single cell.
std::size_t Entities::writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                      std::uint32_t& count, int cellsX, int cellsY) const
{
    return writeCellAssets(out, capacity, cellX, cellY, sizeClass, count,
                           membersOf(cellMembers(cellsX, cellsY), cellX, cellY, cellsX));
}

std::size_t Entities::writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY,
                                          std::uint32_t& count, int cellsX, int cellsY) const
{
    return writeCellBlueprints(out, capacity, cellX, cellY, count, membersOf(cellMembers(cellsX, cellsY), cellX, cellY, cellsX));
}

std::size_t Entities::writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                      std::uint32_t& count, const std::vector<std::size_t>& members) const
{
    count = 0;
    if (sizeClass < 0 || sizeClass > 3) return 0;
    tile::ByteWriter writer(out, capacity);
    const float lo = kSizeClassLimits[sizeClass], hi = kSizeClassLimits[sizeClass + 1];
    for (std::size_t index : members) {
        const Entity& e = m_entities[index];
        if (e.system != TileEditorSystemType::Asset) continue;
        // The bound is a squared length, so the scale enters squared: a diagonal of 10 at scale
        // 0.5 gives 100 * 0.25 = 25, below 64 and so class 0. Without a bounds function every
        // asset counts as size 0.
        const float d2 = (m_assetBounds ? m_assetBounds(e.asset) : 0.0f) * e.transform.scale * e.transform.scale;
        const bool last = sizeClass == 3;
        // The lower limit is included and the upper is not, so a squared diagonal of exactly 64
        // goes to class 1 and no asset is written in two classes. The last class skips the upper
        // test, as squaring its limit overflows a float.
        if (!(d2 >= lo * lo && (last || d2 < hi * hi))) continue;
        tile::AssetRecord record;
        // An object at x = 70 in cell 1 is stored as 6; the height is stored unshifted.
        record.position[0] = e.transform.position.x - 64.0f * float(cellX);
        record.position[1] = e.transform.position.y - 64.0f * float(cellY);
        record.position[2] = e.transform.position.z;
        const Quatf& q = e.transform.rotation;
        record.rotation[0] = q.x, record.rotation[1] = q.y, record.rotation[2] = q.z, record.rotation[3] = q.w;
        record.scale[0] = record.scale[1] = record.scale[2] = e.transform.scale;
        record.uuid = e.asset;
        record.colors = e.colors;
        tile::writeAssetRecord(writer, record);
        ++count;
    }
    // When the buffer runs out the count is zeroed along with the length, so the two always agree.
    if (writer.failed()) count = 0;
    return writer.failed() ? 0 : writer.position();
}

std::size_t Entities::writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY,
                                          std::uint32_t& count, const std::vector<std::size_t>& members) const
{
    count = 0;
    tile::ByteWriter writer(out, capacity);
    for (std::size_t index : members) {
        const Entity& e = m_entities[index];
        if (e.system != TileEditorSystemType::Blueprint) continue;
        tile::BlueprintRecord record;
        record.position[0] = e.transform.position.x - 64.0f * float(cellX);
        record.position[1] = e.transform.position.y - 64.0f * float(cellY);
        record.position[2] = e.transform.position.z;
        const Quatf& q = e.transform.rotation;
        record.rotation[0] = q.x, record.rotation[1] = q.y, record.rotation[2] = q.z, record.rotation[3] = q.w;
        record.name = e.name;
        // Counts only the records the writer accepted, since the reader relies on the count.
        if (tile::writeBlueprintRecord(writer, record)) ++count;
    }
    if (writer.failed()) count = 0;
    return writer.failed() ? 0 : writer.position();
}

bool Entities::readCellAssets(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count,
                              std::uint32_t version)
{
    tile::ByteCursor cursor(data, size);
    tile::AssetRecord record;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tile::readAssetRecord(cursor, version, record)) return false;
        const Vec3f position{record.position[0] + 64.0f * float(cellX), record.position[1] + 64.0f * float(cellY),
                             record.position[2]};
        const Quatf rotation{record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        if (m_pAssets != nullptr) {
            // Must come before the colours, which are looked up by the uuid found here.
            if (version < 4) record.uuid = m_pAssets->findAssetByName(record.name);
            // emplace adds only the missing names, so a colour stored in the record wins over the
            // kind's default.
            if (!record.uuid.isNil())
                for (const auto& [name, colour] : m_pAssets->getDefaultColors(record.uuid)) record.colors.emplace(name, colour);
        }
        // A record whose kind stays nil is refused and logged by addAsset, and reading goes on
        // with the next one.
        addAsset(record.uuid, position, rotation, record.scale[0], record.colors);
    }
    return true;
}

bool Entities::readCellBlueprints(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count)
{
    tile::ByteCursor cursor(data, size);
    tile::BlueprintRecord record;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tile::readBlueprintRecord(cursor, record)) return false;
        EntityTransform transform;
        transform.position = {record.position[0] + 64.0f * float(cellX), record.position[1] + 64.0f * float(cellY),
                              record.position[2]};
        transform.rotation = {record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        // writeCellBlueprints stores no scale, so 1 is set here in place of the struct's default
        // of 0.25.
        transform.scale = 1.0f;
        // A blueprint that is refused is skipped without ending the read; only a record that
        // cannot be read returns false.
        addBlueprint(record.name, transform);
    }
    return true;
}

}  // namespace tilebuilder
