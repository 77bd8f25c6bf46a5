// The tile island as solid ground in a session's world: a second world of the same seed (as a
// joined machine makes it) stands on the same cells, and a body dropped on a slope comes to rest
// on it.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/World/World.h"

using namespace registrytest;

namespace {

constexpr std::int32_t kTileIsland = 0;
constexpr std::uint32_t kSeed = 20261219;

float generatorHeight(World& world, int x, int y)
{
    terrain::ITerrainGenerator& generator = *world.getTerrainGenerators().front();
    generator.lock();
    const float height = generator.getHeightAt(x, y, 0);
    generator.unlock();
    return height;
}

// The first thing a ray straight down at (x, y) meets: a cell's ground, or else an asset (whose
// objects carry no proxy in a session without physics materials).
struct Hit {
    float z = NAN;
    bool ground = false;
};

Hit down(World& world, float x, float y)
{
    PhysicsHit hit;
    if (!world.getPhysicsBase()->rayTestClosest(EPhysicsCastWorld::DynamicsWorld, btVector3(x, y, 300), btVector3(0, 0, -600), hit))
        return {};
    return {hit.point.z(), hit.proxy != nullptr && hit.proxyType == PhysicsProxyType::TerrainSurface};
}

float speed(const std::shared_ptr<DynamicBody>& body)
{
    const btRigidBody& rb = *body->getBodyProxy()->getRigidBody();
    return rb.getLinearVelocity().length() + rb.getAngularVelocity().length();
}

}  // namespace

TEST(TileWorldGround, AWorldOfTheSameSeedStandsOnTheSameGround)
{
    ServerSession s(true, kTileIsland, kSeed);
    World& host = *s.worlds->getSessionWorld();
    ASSERT_EQ(host.getWorldData().terrainType, TerrainType_Alpha);
    World joined(1, kSmallContactPool);
    joined.loadTerrain(host.getWorldData());
    ASSERT_NE(joined.getTerrainPhysics(), nullptr);
    EXPECT_EQ(joined.getTerrainPhysics()->getCells().size(), host.getTerrainPhysics()->getCells().size());

    int bare = 0, samples = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int y = -600; y <= 600; y += 50) {
        for (int x = -600; x <= 600; x += 50) {
            const float expected = generatorHeight(host, x, y) - 0.02f;
            const Hit a = down(host, float(x), float(y)), b = down(joined, float(x), float(y));
            ++samples;
            EXPECT_EQ(a.z, b.z) << x << ", " << y;
            EXPECT_EQ(a.ground, b.ground) << x << ", " << y;
            if (a.ground && std::fabs(a.z - expected) < 0.001f) ++bare;
            lowest = std::min(lowest, expected);
            highest = std::max(highest, expected);
        }
    }
    // Rocks and trees stand on a few samples; the rest is the bare ground of the tiles.
    EXPECT_GE(bare, samples * 9 / 10);
    EXPECT_GT(highest - lowest, 1.0f) << "the tiles' ground is not level";
    joined.cleanUp();
    EXPECT_TRUE(s.log.asserts.empty()) << s.log.dump();
}

TEST(TileWorldGround, ABodyDroppedOnASlopeComesToRestOnIt)
{
    ServerSession s(true, kTileIsland, kSeed);
    World& world = *s.worlds->getSessionWorld();
    // The steepest bare spot of a few near the centre, away from rocks and trees.
    btVector3 spot;
    float steepest = 0.0f;
    for (int y = -200; y <= 200; y += 20) {
        for (int x = -200; x <= 200; x += 20) {
            const float gradient = std::hypot(generatorHeight(world, x + 2, y) - generatorHeight(world, x - 2, y),
                                              generatorHeight(world, x, y + 2) - generatorHeight(world, x, y - 2)) / 4.0f;
            if (gradient > 0.35f || gradient <= steepest) continue;
            bool clear = true;
            for (int dy = -2; dy <= 2 && clear; dy += 2)
                for (int dx = -2; dx <= 2 && clear; dx += 2)
                    clear = down(world, float(x + dx), float(y + dy)).ground;
            if (!clear) continue;
            steepest = gradient;
            spot = btVector3(float(x), float(y), generatorHeight(world, x, y));
        }
    }
    ASSERT_GT(steepest, 0.1f) << "no slope near the centre";

    auto crate = s.dynamicBody(at(spot.x(), spot.y(), spot.z() + 1.5f), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    s.runFrames(240);
    EXPECT_LT(speed(crate), 0.05f) << "slope " << steepest;
    // It lies on the ground where it was dropped: its lowest corner is no more than the slope
    // across its half metre above the ground there, and it did not slide away.
    const btVector3 now = crate->getBodyProxy()->getWorldTransform().getOrigin();
    EXPECT_LT(btVector3(now.x() - spot.x(), now.y() - spot.y(), 0).length(), 0.5f);
    EXPECT_NEAR(lowestZ(*crate), spot.z(), 0.5f * steepest + 0.1f);
}

TEST(TileWorldGround, TheIslandsRocksAndTreesStandOnItsGround)
{
    // A tile's assets stand where its hills put the ground under them: none is buried under a
    // hill or hangs above a hollow, at any detail level.
    ServerSession s(true, kTileIsland, kSeed);
    World& world = *s.worlds->getSessionWorld();
    terrain::ITerrainGenerator& generator = *world.getTerrainGenerators().front();
    int checked = 0;
    generator.lock();
    for (int cy = -11; cy <= 10; ++cy) {
        for (int cx = -11; cx <= 10; ++cx) {
            for (int level = 0; level < 4; ++level) {
                for (const terrain::TerrainAssetInstance& asset : generator.getAssetsForCell(cx, cy, level)) {
                    const float x = asset.pos.x + float(cx * 64), y = asset.pos.y + float(cy * 64);
                    const float ground = generator.getHeightInterpolated(x, y, 0);
                    EXPECT_NEAR(asset.pos.z, ground, 0.25f) << "an asset of cell (" << cx << ", " << cy << ") at level " << level;
                    ++checked;
                }
            }
        }
    }
    generator.unlock();
    EXPECT_GT(checked, 0) << "the island has no assets to look at";
}
