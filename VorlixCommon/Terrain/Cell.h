#pragma once
// One 64 x 64-unit square of a world's solid ground as the terrain physics keeps it. Built once
// on a worker from one generator (its ground mesh and material map, the collision bodies of the
// static assets on it, its one-time harvestables and creations); on the main thread it spawns
// what it carries once; the physics task puts its bodies into the world and takes them out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"

class PhysicsBase;
class TerrainSurfacePhysicsProxy;
struct btTriangleInfoMap;

namespace terrain {

enum CellContent : std::uint32_t {
    CellContent_Surface = 0x1,
    CellContent_Assets = 0x2,
    CellContent_Resources = 0x4,
    CellContent_Creations = 0x8,
};

// The physics of one placed static asset. The objects carry the asset kind's proxy as their user
// pointer; a body counts as in the world while it has a broadphase handle.
class AssetInstance : public Aligned16Base {
public:
    AssetInstance() = default;
    // Deletes the three objects and the shape (through releaseShape when one is set).
    virtual ~AssetInstance();
    AssetInstance(const AssetInstance&) = delete;
    AssetInstance& operator=(const AssetInstance&) = delete;

    btRigidBody* m_pRigidBody = nullptr;
    btCollisionObject* m_pTickRaycastObject = nullptr;
    btCollisionObject* m_pInterpolatedRaycastObject = nullptr;
    btCollisionShape* m_pShape = nullptr;
    void (*m_releaseShape)(btCollisionShape*) = nullptr;
};

// The asset collision database as a cell uses it: read-only once loaded, asked from workers.
class AssetCollisionSource {
public:
    virtual ~AssetCollisionSource() = default;
    // The physics of one placement at a world position; null for a kind it does not know.
    virtual std::unique_ptr<AssetInstance> createCollisionObject(const Uuid& uuid, const Vec3f& position, const Quat4f& rotation,
                                                                 float scale, const Vec3f& slopeNormal) const = 0;
};

// Makes a harvestable of the kind in the world (main thread). Set by the harvestable subsystem;
// while it is empty a cell's harvestables are logged and not spawned.
using HarvestableSpawner = std::function<void(std::uint16_t worldId, const Uuid& uuid, const Vec3f& position, const Quat4f& rotation)>;
extern HarvestableSpawner g_harvestableSpawner;

// A creation placed by the generator: the blueprint's text read on the worker, imported on the
// main thread, which alone may touch the object registry.
struct CellCreation {
    std::string path;
    std::string text;
    btTransform transform;
};

struct alignas(16) CellSurface {
    static constexpr std::int32_t kSide = 33;
    static constexpr std::int32_t kVertexCount = kSide * kSide;
    static constexpr std::int32_t kTriangleCount = 2048;
    static constexpr float kMargin = 0.04f;

    CellSurface();
    ~CellSurface();
    CellSurface(const CellSurface&) = delete;
    CellSurface& operator=(const CellSurface&) = delete;

    float m_fMargin = kMargin;
    // 1-based positions in the material manager's name list, 0 unknown; index lx * 64 + ly.
    std::uint8_t m_materials[64 * 64] = {};
    // Cell-local points (2 i, 2 j, height, 0); index j * 33 + i.
    float m_vertices[kVertexCount * 4] = {};
    std::uint16_t m_indices[kTriangleCount * 3] = {};
    std::shared_ptr<TerrainSurfacePhysicsProxy> m_pProxy;
    std::unique_ptr<btTriangleIndexVertexArray> m_pMeshInterface;
    std::unique_ptr<btBvhTriangleMeshShape> m_pMeshShape;
    std::unique_ptr<btTriangleInfoMap> m_pTriangleInfoMap;
};

class alignas(16) Cell : public TerrainMaterialCell {
public:
    static constexpr std::int32_t kSize = 64;

    Cell(std::int32_t x, std::int32_t y, std::uint16_t worldId, std::uint32_t content);
    ~Cell() override;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Worker thread, the generator locked. assets may be null (no asset bodies are made).
    void generate(ITerrainGenerator& generator, const AssetCollisionSource* assets);
    // Main thread, once the cell is finished: spawns its harvestables and imports its creations.
    void addToWorld();
    // Physics task, before a step.
    void addToPhysics(PhysicsBase& physics);
    void removeFromPhysics(PhysicsBase& physics);

    std::int32_t getX() const { return m_x; }
    std::int32_t getY() const { return m_y; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    std::uint32_t getContent() const { return m_uContent; }
    const CellSurface* getSurface() const { return m_pSurface.get(); }
    const std::vector<std::unique_ptr<AssetInstance>>* getAssets() const { return m_pAssets.get(); }
    const std::vector<TerrainResourceInstance>* getResources() const { return m_pResources.get(); }
    const std::vector<CellCreation>* getCreations() const { return m_pCreations.get(); }

    const std::uint8_t* getMaterialIndices() const override;

    // Splits a square a (lower left), b (right), d (above), e (diagonal) along the diagonal with the
    // smaller height difference; a tie goes to b-d. Fills six indices.
    static void splitSquare(const float* heights, std::uint16_t a, std::uint16_t out[6]);
    // The LocalBlueprints path of a generator's creation name, or empty when the name is not a plain
    // relative path inside that folder.
    static std::string blueprintPath(const std::string& name);

private:
    void generateSurface(ITerrainGenerator& generator);
    void generateAssets(ITerrainGenerator& generator, const AssetCollisionSource* assets);
    void generateResources(ITerrainGenerator& generator);
    void generateCreations(ITerrainGenerator& generator);

    std::int32_t m_x;
    std::int32_t m_y;
    std::uint16_t m_uWorldId;
    std::uint32_t m_uContent;
    std::unique_ptr<CellSurface> m_pSurface;
    std::unique_ptr<std::vector<std::unique_ptr<AssetInstance>>> m_pAssets;
    std::unique_ptr<std::vector<TerrainResourceInstance>> m_pResources;
    std::unique_ptr<std::vector<CellCreation>> m_pCreations;
};

// A rotation matrix from a stored quaternion; the zero quaternion (an entry without a rotation)
// reads as no rotation, any other is normalised.
btQuaternion cellRotation(const Quat4f& rotation);

}  // namespace terrain
