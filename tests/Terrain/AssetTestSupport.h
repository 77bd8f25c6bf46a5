#pragma once
// Helpers of the terrain asset tests: a data folder of their own under $GAME_DATA, and a table
// that takes hand-made definitions.
#include <btBulletCollisionCommon.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/AssetPhysics.h"

namespace assettest {

// $GAME_DATA names a fresh temporary folder (or the repository's data folder) for the test's life.
class DataFolder {
public:
    DataFolder() { (void)m_directories.addPathVariable("$GAME_DATA", m_temp.path()); }
    explicit DataFolder(const std::string& gameData) { (void)m_directories.addPathVariable("$GAME_DATA", gameData); }

    // Writes a file below the folder, making its parents.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::string path = m_temp / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string path(const std::string& relative) const { return m_temp / relative; }
    // $SURVIVAL_DATA too, for the survival game's scripts.
    bool survival(const std::string& folder) { return m_directories.addPathVariable("$SURVIVAL_DATA", folder); }

private:
    testsupport::TempFolder m_temp;
    DirectoryManager m_directories;
};

// One convex hull of the given points, counted like the loader's.
inline btConvexHullShape* makeHull(std::initializer_list<btVector3> points)
{
    countAllocation();
    auto* hull = new btConvexHullShape(nullptr, 0, 16);
    for (const btVector3& point : points) hull->addPoint(point, false);
    hull->recalcLocalAabb();
    return hull;
}

// An asset table filled by hand.
class HandTable : public terrain::AssetPhysics {
public:
    void put(const Uuid& uuid, btCollisionShape* shape, std::uint32_t flags)
    {
        auto definition = std::make_unique<TerrainAssetPhysicsDef>();
        definition->m_pShape = shape;
        definition->m_uFlags = flags;
        m_table[uuid] = std::move(definition);
    }

protected:
    std::unique_ptr<terrain::AssetInstance> createUserData() const override
    {
        return std::make_unique<terrain::AssetInstance>();
    }
};

inline Uuid uuidOf(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = 0x5a;
    bytes[6] = 0x40;
    bytes[15] = tag;
    return Uuid(bytes);
}

}  // namespace assettest
