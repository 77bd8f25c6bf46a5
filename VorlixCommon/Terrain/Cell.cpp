/*
 * Builds one terrain cell from a generator and brings it into the game in stages. generate() fills
 * up to four parts, picked by the content bits; a part not asked for stays a null pointer, which
 * the later calls test. addToWorld() then spawns harvestables and creations, while addToPhysics()
 * and removeFromPhysics() are a pair that moves the ground and asset bodies in and out. Asset,
 * harvestable and creation positions arrive local to the cell in x and y and are shifted to world
 * positions here; the ground mesh stays local and is placed by its start transform.
 */
#include "VorlixCommon/Terrain/Cell.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

namespace terrain {

HarvestableSpawner g_harvestableSpawner;

namespace {

// Custom material callback (internal-edge correction) and not drawn by the debug drawer.
constexpr int kGroundBodyFlags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT;
constexpr int kGroundQueryFlags = btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT;

std::string creationCounts(std::size_t bodies, std::size_t shapes, std::size_t controllers, std::size_t joints)
{
    return logConcat(bodies, " bodies, ", shapes, " shapes, ", controllers, " controllers, ", joints, " joints");
}

}  // namespace

btQuaternion cellRotation(const Quat4f& r)
{
    const float lengthSquared = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    // The comparison is negated so that NaN fails it too. The limit on the squared length matches
    // a length of 0.000001. For (0, 0, 0, 2) the squared length is 4, the factor 0.5 and the
    // result (0, 0, 0, 1).
    if (!(lengthSquared > 1e-12f) || !std::isfinite(lengthSquared)) return btQuaternion::getIdentity();
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return btQuaternion(r.x * inverse, r.y * inverse, r.z * inverse, r.w * inverse);
}

AssetInstance::~AssetInstance()
{
    // The objects point at the shape, so they are deleted before it.
    deleteCountedObject(m_pTickRaycastObject);
    deleteCountedObject(m_pInterpolatedRaycastObject);
    deleteCountedObject(m_pRigidBody);
    if (m_pShape) {
        if (m_releaseShape)
            m_releaseShape(m_pShape);
        else
            delete m_pShape;
    }
}

CellSurface::CellSurface() { countAllocation(); }
CellSurface::~CellSurface()
{
    // The proxy's objects use the mesh shape: they go first.
    m_pProxy.reset();
    // The shape reads its triangles through the mesh interface, and the interface points into this
    // surface's own arrays, so the order runs from user to used. Left to member order, the proxy
    // would be destroyed last, after the shape its objects use.
    m_pMeshShape.reset();
    m_pMeshInterface.reset();
    m_pTriangleInfoMap.reset();
    countDeallocation();
}

// Only stores the key and the content bits; the parts stay null until generate() runs.
Cell::Cell(std::int32_t x, std::int32_t y, std::uint16_t worldId, std::uint32_t content)
    : m_x(x), m_y(y), m_uWorldId(worldId), m_uContent(content)
{
    countAllocation();
}

Cell::~Cell()
{
    m_pSurface.reset();
    m_pAssets.reset();
    m_pResources.reset();
    m_pCreations.reset();
    logWrite(logConcat("Removed terrain cell (", m_x, ", ", m_y, ")"), LogColour::Plain, LogFlag::Terrain);
    countDeallocation();
}

const std::uint8_t* Cell::getMaterialIndices() const
{
    // A cell without a surface still answers with a full table of 0, the index for an unknown
    // material, so callers need no null check.
    static const std::uint8_t kNone[64 * 64] = {};
    return m_pSurface ? m_pSurface->m_materials : kNone;
}

void Cell::generate(ITerrainGenerator& generator, const AssetCollisionSource* assets)
{
    const auto start = std::chrono::steady_clock::now();
    // Each bit is tested on its own: content 0x5 builds the surface and the harvestables and
    // leaves the assets and creations null.
    if (m_uContent & CellContent_Surface) generateSurface(generator);
    if (m_uContent & CellContent_Assets) generateAssets(generator, assets);
    if (m_uContent & CellContent_Resources) generateResources(generator);
    if (m_uContent & CellContent_Creations) generateCreations(generator);
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    logWrite(logConcat("Generate terrain cell (", m_x, ", ", m_y, ") time: ", seconds, "s"), LogColour::Plain, LogFlag::Terrain);
}

void Cell::splitSquare(const float* heights, std::uint16_t a, std::uint16_t out[6])
{
    // For a = 0 the corners are b = 1, d = 33 and e = 34. With heights 0, 5, 0 and 1 for a, b, d
    // and e, the difference b-d is 5 and a-e is 1, so the square is cut along a-e into 0, 1, 34
    // and 0, 34, 33. In both branches the triangles run counter-clockwise seen from above, which
    // keeps their normals pointing up.
    const std::uint16_t b = a + 1, d = a + CellSurface::kSide, e = a + CellSurface::kSide + 1;
    if (std::fabs(heights[b] - heights[d]) > std::fabs(heights[a] - heights[e])) {
        const std::uint16_t split[6] = {a, b, e, a, e, d};
        std::copy(split, split + 6, out);
    } else {
        const std::uint16_t split[6] = {a, b, d, b, e, d};
        std::copy(split, split + 6, out);
    }
}

void Cell::generateSurface(ITerrainGenerator& generator)
{
    m_pSurface = std::make_unique<CellSurface>();
    CellSurface& surface = *m_pSurface;
    // World position of the cell's lower left corner: cell (-1, 2) starts at (-64, 128).
    const std::int32_t x0 = m_x * kSize, y0 = m_y * kSize;

    float heights[CellSurface::kVertexCount];
    // Samples lie 2 units apart with both borders included, which gives 33 a side. The last column
    // has the same world x as the first column of the next cell, so the two meshes are sampled at
    // the same points along the seam. For i = 64 and j = 2 the index is 1 * 33 + 32 = 65.
    for (std::int32_t j = 0; j <= kSize; j += 2) {
        for (std::int32_t i = 0; i <= kSize; i += 2) {
            const float h = generator.getHeightAt(x0 + i, y0 + j, 0);
            const std::int32_t index = (j / 2) * CellSurface::kSide + i / 2;
            heights[index] = h;
            float* vertex = &surface.m_vertices[index * 4];
            vertex[0] = float(i);
            vertex[1] = float(j);
            vertex[2] = h;
            vertex[3] = 0.0f;
        }
    }

    const PhysicsMaterialManager* materials = g_vorlixPhysicsMaterialManager;
    for (std::int32_t ly = 0; ly < kSize; ++ly) {
        for (std::int32_t lx = 0; lx < kSize; ++lx) {
            const std::string name = generator.getEffectMaterialAt(x0 + lx, y0 + ly);
            // Here x is the major axis, unlike in the vertex array, where y is: lx = 3, ly = 5 is
            // stored at 3 * 64 + 5 = 197. Without a material manager every entry is 0.
            surface.m_materials[lx * kSize + ly] = materials ? materials->getTerrainMaterialIndex(name) : 0;
        }
    }

    std::uint16_t* index = surface.m_indices;
    // 32 x 32 squares with two triangles each make the 2048 of kTriangleCount, so the index array
    // is filled exactly.
    for (std::int32_t r = 0; r < CellSurface::kSide - 1; ++r) {
        for (std::int32_t c = 0; c < CellSurface::kSide - 1; ++c) {
            splitSquare(heights, std::uint16_t(r * CellSurface::kSide + c), index);
            index += 6;
        }
    }

    // Bullet keeps these pointers and copies nothing, so the arrays must stay in place for as long
    // as the shape lives. The strides follow the layout above: three 16-bit indices a triangle,
    // four floats a vertex, the fourth being padding.
    btIndexedMesh mesh;
    mesh.m_numTriangles = CellSurface::kTriangleCount;
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(surface.m_indices);
    mesh.m_triangleIndexStride = 3 * sizeof(std::uint16_t);
    mesh.m_numVertices = CellSurface::kVertexCount;
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(surface.m_vertices);
    mesh.m_vertexStride = 4 * sizeof(float);
    mesh.m_indexType = PHY_SHORT;
    mesh.m_vertexType = PHY_FLOAT;
    surface.m_pMeshInterface = std::make_unique<btTriangleIndexVertexArray>();
    surface.m_pMeshInterface->addIndexedMesh(mesh, PHY_SHORT);
    // The constructor builds the bounding tree at once, so vertices and indices must be complete
    // by now. The flag turns on quantised boxes, which make the tree smaller.
    surface.m_pMeshShape = std::make_unique<btBvhTriangleMeshShape>(surface.m_pMeshInterface.get(), true);
    surface.m_pMeshShape->setMargin(surface.m_fMargin);
    surface.m_pTriangleInfoMap = std::make_unique<btTriangleInfoMap>();
    // Records how neighbouring triangles meet, for the contact correction that the body's custom
    // material flag asks for. The call also stores the map in the shape, hence the surface owns
    // the map next to it.
    btGenerateInternalEdgeInfo(surface.m_pMeshShape.get(), surface.m_pTriangleInfoMap.get());

    // Half the margin below the samples, so the collision surface (mesh plus margin) lies at them
    // less 0.02.
    const btTransform origin(btQuaternion::getIdentity(), btVector3(float(x0), float(y0), -0.5f * surface.m_fMargin));
    surface.m_pProxy = std::make_shared<TerrainSurfacePhysicsProxy>();
    PhysicsObjectDescription description;
    description.shape = surface.m_pMeshShape.get();
    description.startTransform = origin;
    description.bodyFlags = kGroundBodyFlags;
    description.queryFlags = kGroundQueryFlags;
    buildPhysicsObjects(*surface.m_pProxy, description);
}

void Cell::generateAssets(ITerrainGenerator& generator, const AssetCollisionSource* assets)
{
    // Created before the null test, so a cell asked for assets but given no collision source ends
    // with an empty list instead of a null one.
    m_pAssets = std::make_unique<std::vector<std::unique_ptr<AssetInstance>>>();
    const std::vector<TerrainAssetInstance>& list = generator.getAssetsForCell(m_x, m_y, 0);
    if (!assets) return;
    m_pAssets->reserve(list.size());
    for (const TerrainAssetInstance& entry : list) {
        // Only x and y are shifted: in cell (2, -1) the local point (10, 5, 3) becomes (138, -59,
        // 3).
        const Vec3f position{entry.pos.x + float(m_x * kSize), entry.pos.y + float(m_y * kSize), entry.pos.z};
        // Placements that give no instance are dropped, so the list never holds a null entry and
        // the physics methods can use each one directly.
        if (auto instance = assets->createCollisionObject(entry.uuid, position, entry.rot, entry.scale, entry.slopeNormal))
            m_pAssets->push_back(std::move(instance));
    }
    // Frees the room reserved for dropped placements, which would otherwise be held as long as the
    // cell.
    m_pAssets->shrink_to_fit();
}

void Cell::generateResources(ITerrainGenerator& generator)
{
    const std::vector<TerrainResourceInstance>& list = generator.getResourcesForCell(m_x, m_y);
    m_pResources = std::make_unique<std::vector<TerrainResourceInstance>>();
    m_pResources->reserve(list.size());
    // Taken by value because the position is changed below; the generator's own list must stay in
    // local coordinates.
    for (TerrainResourceInstance entry : list) {
        // An entry without a kind would make a harvestable of no kind at all.
        if (entry.uuid.isNil()) {
            LOG_WARNING_CH(LogFlag::Terrain, "Harvestable without uuid in terrain cell (", m_x, ", ", m_y, ") skipped");
            continue;
        }
        entry.pos.x += float(m_x * kSize);
        entry.pos.y += float(m_y * kSize);
        m_pResources->push_back(entry);
    }
}

std::string Cell::blueprintPath(const std::string& name)
{
    // Only plain relative names: the name comes from tile or script data, which may be shared
    // content, and must not reach files outside the blueprint folder.
    if (name.empty() || hasControlCharacter(name) || name.find('$') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find(':') != std::string::npos || name.front() == '/')
        return {};
    std::size_t start = 0;
    while (start <= name.size()) {
        // Walks the parts between slashes. "houses/barn" passes, while "a//b" and "a/" fail on an
        // empty part and "a/../b" on its second. The loop runs while start equals the size so that
        // the empty part after a final slash is seen.
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        start = end + 1;
    }
    return g_localBlueprintsFolder + "/" + name;
}

void Cell::generateCreations(ITerrainGenerator& generator)
{
    const std::vector<TerrainCreationInstance>& list = generator.getCreationsForCell(m_x, m_y);
    m_pCreations = std::make_unique<std::vector<CellCreation>>();
    for (const TerrainCreationInstance& entry : list) {
        const std::string path = blueprintPath(entry.name);
        if (path.empty()) {
            LOG_ERROR_CH(LogFlag::Terrain, "Creation \"", printablePath(entry.name), "\" in terrain cell (", m_x, ", ", m_y,
                         ") is not a name inside LocalBlueprints, skipped");
            continue;
        }
        CellCreation creation;
        creation.path = path;
        // An unreadable file is kept as an entry with empty text; addToWorld() reports it.
        creation.text = readTextFile(path);
        creation.transform = btTransform(cellRotation(entry.rot),
                                         btVector3(entry.pos.x + float(m_x * kSize), entry.pos.y + float(m_y * kSize), entry.pos.z));
        m_pCreations->push_back(std::move(creation));
    }
}

void Cell::addToWorld()
{
    // Call this once per cell: nothing records that it ran, and a second call would spawn and
    // import everything again.
    if (m_pResources) {
        for (const TerrainResourceInstance& entry : *m_pResources) {
            std::ostringstream position;
            position << std::fixed << std::setprecision(5) << "(" << entry.pos.x << "," << entry.pos.y << "," << entry.pos.z << ")";
            logWithColour(9, "Added harvestable: ", entry.uuid.toString(), " at: ", position.str());
            if (g_harvestableSpawner) g_harvestableSpawner(m_uWorldId, entry.uuid, entry.pos, entry.rot);
        }
    }
    if (m_pCreations && !m_pCreations->empty()) {
        std::size_t totals[4] = {};
        for (const CellCreation& creation : *m_pCreations) {
            CreationImport import;
            // Without both registries, or with empty text, the import stays empty and is counted
            // as zeros in the lines below.
            if (g_vorlixGOMBase && g_vorlixShapeManager && !creation.text.empty()) {
                CreationImporter importer(*g_vorlixGOMBase, *g_vorlixShapeManager, m_uWorldId, 0);
                import = importer.importText(creation.text, creation.transform);
            } else if (creation.text.empty()) {
                LOG_ERROR_CH(LogFlag::Terrain, "Creation \"", printablePath(creation.path), "\" could not be read");
            }
            const std::size_t counts[4] = {import.bodies.size(), import.childShapes.size(), import.controllers.size(), import.joints.size()};
            logWithColour(5, "Added creation: ", creationCounts(counts[0], counts[1], counts[2], counts[3]));
            for (int i = 0; i < 4; ++i) totals[i] += counts[i];
        }
        logWithColour(5, "Totals: ", creationCounts(totals[0], totals[1], totals[2], totals[3]));
    }
}

void Cell::addToPhysics(PhysicsBase& physics)
{
    if (m_pSurface) physics.addStaticProxy(m_pSurface->m_pProxy);
    if (!m_pAssets) return;
    for (const auto& asset : *m_pAssets) {
        // A body already in the world is reported and skipped together with its two query objects,
        // so none of the three is added twice.
        if (asset->m_pRigidBody->isInWorld()) {
            ::assertFailed("!pAssetInstance->m_pRigidBody->isInWorld()", ::logSourceName(__FILE__), __LINE__);
            continue;
        }
        // Group 1 with mask -1 is Bullet's default group colliding with all groups. The body must
        // exist here, while either query object may be null.
        physics.getDynamicsWorld()->addRigidBody(asset->m_pRigidBody, 1, -1);
        if (asset->m_pTickRaycastObject) physics.getTickRaycastWorld()->addCollisionObject(asset->m_pTickRaycastObject, 1, -1);
        if (asset->m_pInterpolatedRaycastObject)
            physics.getInterpolatedRaycastWorld()->addCollisionObject(asset->m_pInterpolatedRaycastObject, 1, -1);
    }
}

void Cell::removeFromPhysics(PhysicsBase& physics)
{
    // Mirrors addToPhysics() and has to run before the cell is destroyed, since the destructor
    // deletes the asset objects without taking them out of a world.
    if (m_pSurface) physics.removeStaticProxy(m_pSurface->m_pProxy);
    if (!m_pAssets) return;
    for (const auto& asset : *m_pAssets) {
        // The body stands for all three objects: when it is not in the world, its query objects
        // are left alone too.
        if (!asset->m_pRigidBody->isInWorld()) {
            ::assertFailed("pAssetInstance->m_pRigidBody->isInWorld()", ::logSourceName(__FILE__), __LINE__);
            continue;
        }
        physics.removeStaticObjects(asset->m_pRigidBody, asset->m_pTickRaycastObject, asset->m_pInterpolatedRaycastObject);
    }
}

}  // namespace terrain
