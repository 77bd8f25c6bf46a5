// An explosion among buildings: a floor of strong blocks, walls of unbreakable blocks and
// columns of weak ones around the centre. Times the volume (generate and apply) against the raw
// work beneath its slab probe: one query of the compound AABB tree of each body near the blast
// per cell layer that sweeps the finished boxes, with the same mapping of the layer into the
// body's frame and no child tests. The ratio is explosion time over raw time. Median of seven
// runs after a warm-up run.
//
//   bench_explosion [radius]      (default: radii 2, 4 and 8 world units)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Explosions/Explosion.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "Timing.h"

namespace {

constexpr int kRuns = 7;
using bench::Clock;
using bench::millisecondsSince;
using bench::median;

Uuid kindUuid(std::uint8_t kind)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = 0x40;
    bytes[15] = kind;
    return Uuid(bytes);
}

struct Leaves : btDbvt::ICollide {
    std::size_t count = 0;
    void Process(const btDbvtNode*) override { ++count; }
};

Vec3i floorCell(const btVector3& p)
{
    return {std::int32_t(std::floor(p.x() * 4.0f)), std::int32_t(std::floor(p.y() * 4.0f)),
            std::int32_t(std::floor(p.z() * 4.0f))};
}

// The raw tree queries of every x layer of every box, against every body near the centre.
std::size_t sweepBoxes(const Explosion& explosion, const std::vector<std::shared_ptr<BodyPhysicsProxy>>& proxies,
                       std::size_t& queries)
{
    std::size_t leaves = 0;
    queries = 0;
    for (const ExplosionBox& box : explosion.getBoxes()) {
        for (std::int32_t x = box.m_min.x; x <= box.m_max.x; ++x) {
            const Vec3i lo(x, box.m_min.y, box.m_min.z);
            const Vec3i hi(x, box.m_max.y, box.m_max.z);
            for (const auto& proxy : proxies) {
                const btTransform toCompound = proxy->getTickQueryObject()->getWorldTransform().inverse();
                const Vec3i c0 = floorCell(toCompound * explosion.cellSamplePoint(lo));
                const Vec3i c1 = floorCell(toCompound * explosion.cellSamplePoint(hi));
                const Vec3i low = Vec3i::min(c0, c1);
                const Vec3i high = low + (c1 - c0).abs() + Vec3i(1, 1, 1);
                const btDbvtVolume volume =
                    btDbvtVolume::FromMM(btVector3(float(low.x), float(low.y), float(low.z)) * 0.25f,
                                         btVector3(float(high.x), float(high.y), float(high.z)) * 0.25f);
                const btDbvt* tree = proxy->m_pRaycastCompound->getDynamicAabbTree();
                Leaves found;
                tree->collideTV(tree->m_root, volume, found);
                leaves += found.count;
                ++queries;
            }
        }
    }
    return leaves;
}

}  // namespace

int main(int argc, char** argv)
{
    NetObjManager server;
    UniqueIdProvider ids;
    const auto folder = std::filesystem::temp_directory_path() / ("bench-explosion-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ShapeManager shapes(folder.string());
    const std::pair<std::uint8_t, std::int32_t> kinds[] = {{1, 3}, {2, 1}, {3, 0}};  // strong, weak, unbreakable
    for (const auto& [kind, quality] : kinds) {
        ShapeEntry entry;
        entry.m_uuid = kindUuid(kind);
        entry.m_flags = ShapeFlag_Box | ShapeFlag_Block;
        entry.m_qualityLevel = quality;
        shapes.addShapeEntry(entry);
    }
    WorldManager worlds(4096);
    worlds.createWorld(true, 1, 7, "");
    GOMBase registry;

    const btTransform origin(btQuaternion::getIdentity(), btVector3(0, 0, 10));
    const auto place = [&](std::uint8_t kind, const Vec3i& cell, const Vec3i& size) {
        auto body = registry.createStaticBody(origin, 0);
        auto shape = std::make_shared<BoxShape>(kindUuid(kind), 0xFFFFFFFFu, size, 500.0f, true);
        registry.attachShapeToBody(registry.createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape), body, true);
    };
    // A floor of 8 x 8 plates of strong blocks, four unbreakable walls and a ring of weak columns.
    for (int x = -4; x < 4; ++x)
        for (int y = -4; y < 4; ++y)
            place(1, {x * 16, y * 16, -8}, {16, 16, 2});
    place(3, {12, -12, -6}, {2, 24, 16});
    place(3, {-14, -12, -6}, {2, 24, 16});
    place(3, {-12, 12, -6}, {24, 2, 16});
    place(3, {-12, -14, -6}, {24, 2, 16});
    for (int i = 0; i < 16; ++i) {
        const double angle = i * 3.14159265 / 8.0;
        place(2, {std::int32_t(20 * std::cos(angle)), std::int32_t(20 * std::sin(angle)), -6}, {2, 2, 24});
    }
    g_physicsTickState = PhysicsTickState{};
    PhysicsBase& physics = *worlds.getSessionWorld()->getPhysicsBase();
    for (int frame = 0; frame < 2; ++frame) {
        g_physicsTickState.ticksThisFrame = 1;
        g_physicsTickState.tickNumber += 1;
        registry.synchronizedUpdate(kPhysicsTickSeconds);
        registry.onGameTick(1);
        physics.execute(kPhysicsTickSeconds);
        registry.synchronize(kPhysicsTickSeconds, 1);
    }
    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;
    const auto& bodies = registry.getBodyMap();
    for (std::uint32_t i = 0; i < bodies.count(); ++i)
        if (auto proxy = physics.getBodyPhysics(std::uint32_t(bodies.valueAt(i)->getId())))
            proxies.push_back(proxy);

    std::vector<float> radii{2.0f, 4.0f, 8.0f};
    if (argc > 1)
        radii = {float(std::atof(argv[1]))};
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("%zu bodies; level 2; median of %d runs after a warm-up run\n", proxies.size(), kRuns);
    std::printf("%8s %8s %14s %14s %12s %12s %10s\n", "radius", "boxes", "explosion ms", "raw trees ms", "raw queries",
                "raw leaves", "ratio");
    const btVector3 centre(0.1f, 0.1f, 10.1f);
    for (const float radius : radii) {
        // The raw side asks only the bodies whose bounds meet the explosion's cube, as the
        // explosion asks only the bodies in reach.
        std::vector<std::shared_ptr<BodyPhysicsProxy>> near;
        const btVector3 reach(radius, radius, radius);
        for (const auto& proxy : proxies) {
            btVector3 lo, hi;
            proxy->getTickQueryObject()->getCollisionShape()->getAabb(proxy->getTickQueryObject()->getWorldTransform(), lo, hi);
            if (TestAabbAgainstAabb2(lo, hi, centre - reach, centre + reach))
                near.push_back(proxy);
        }
        std::vector<double> whole, raw;
        std::size_t boxes = 0, queries = 0, leaves = 0;
        for (int run = 0; run <= kRuns; ++run) {
            Explosion explosion;
            auto start = Clock::now();
            explosion.generateExplosion(centre, 2, 0, -1, radius);
            explosion.applyExplosion();
            const double explodeMs = millisecondsSince(start);
            start = Clock::now();
            leaves = sweepBoxes(explosion, near, queries);
            const double rawMs = millisecondsSince(start);
            boxes = explosion.getBoxes().size();
            if (run == 0)
                continue;  // warm-up
            whole.push_back(explodeMs);
            raw.push_back(rawMs);
        }
        const double w = median(whole), r = median(raw);
        std::printf("%8.1f %8zu %14.3f %14.3f %12zu %12zu %10.2f\n", radius, boxes, w, r, queries, leaves,
                    r > 0 ? w / r : 0.0);
    }

    registry.cleanUp();
    for (auto& [id, world] : worlds.getWorlds())
        world->cleanUp();
    worlds.deleteWorlds();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
