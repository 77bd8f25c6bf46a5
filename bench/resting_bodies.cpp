// One-block dynamic bodies on a ground plate that is in every world as the terrain is, built the
// way the server builds them (a body, its block, its physics rebuilt and added to the world): the heap bytes each body holds, and the time
// of a tick (the physics step, the interpolation update and the server's pull of poses into bodies)
// once they have come to rest and gone to sleep, against the same bodies kept awake; and the time
// to take all of them out of the world again, the median over scenes built and settled anew, since
// one removal is over in milliseconds and a busy machine moves it by half.
//
// Each removal is timed after a sweep through more memory than the caches hold. A bench that does
// nothing else keeps a small world's every object cached from the ticks that settled it, so the
// smallest world would be timed on cache hits and the larger ones on misses; in a running game a
// frame's drawing, sound and network pass through the caches in between, and every size meets the
// same memory. The time with the caches left warm is printed beside it.
//
//   bench_resting_bodies [bodies...]      (default: 1,000, 4,000 and 16,000)
//   bench_resting_bodies profile <bodies> <ticks>
//   bench_resting_bodies remove <bodies>
//
// The second form settles the bodies and then only ticks them at rest, for a profiler; the third
// settles them and takes them out.
#include <btBulletDynamicsCommon.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "platform/memory/HeapPolicy.h"
#include "PlainBlock.h"
#include "Timing.h"

namespace {

constexpr int kSettleTicks = 200;  // 5 s of game time: the bodies land and their sleep timers run out
constexpr int kTimedTicks = 40;
constexpr int kRuns = 5;
// Bodies taken out over the removal scenes of one size, in all: a small world's removal is over
// in a millisecond or two, so it gets more scenes. Half of them are timed cold, half warm; a
// large world gets at least 7 of each, since on a busy machine the median of 5 moved by a sixth
// from one run to the next.
constexpr int kRemovalBodies = 40000;
constexpr int kMinRemovalScenes = 14;
constexpr std::size_t kSweepBytes = std::size_t(256) << 20;

int removalScenes(int count) { return std::max(kMinRemovalScenes, kRemovalBodies / count); }

// Walks a buffer larger than any cache, writing to every line of it, so that what the caches held
// before is gone.
void sweepCaches()
{
    static std::vector<unsigned char> buffer(kSweepBytes);
    for (std::size_t i = 0; i < buffer.size(); i += 64) ++buffer[i];
}

// The general heap's blocks in use and the physics library's, which have a heap of their own.
std::size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + physicsHeapBytes();
}

struct Scene {
    std::shared_ptr<PhysicsBase> physics = std::make_shared<PhysicsBase>();
    btBoxShape groundShape{btVector3(1000, 1000, 1)};
    std::shared_ptr<TerrainSurfacePhysicsProxy> ground = std::make_shared<TerrainSurfacePhysicsProxy>();
    std::vector<std::shared_ptr<DynamicBody>> bodies;
    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;
    std::vector<std::int32_t> pulled;
    std::size_t bytesPerBody = 0;

    Scene(ShapeManager& shapes, const ShapeEntry& entry, int count)
    {
        physics->initWorld();
        g_worldPhysicsLookup = [this](std::uint16_t) { return physics; };
        PhysicsObjectDescription description;
        description.shape = &groundShape;
        description.startTransform = btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1));
        description.friction = 3.1f;
        buildPhysicsObjects(*ground, description);
        physics->addProxy(ground);

        const std::size_t before = heapBytes();
        int columns = 1;
        while (columns * columns < count) ++columns;
        for (int i = 0; i < count; ++i) {
            // A block 0.25 across every metre, dropped from 2 cm.
            const btVector3 at(float(i % columns) - columns * 0.5f, float(i / columns) - columns * 0.5f, 0.02f);
            auto body = std::make_shared<DynamicBody>(i + 1, 1, btTransform(btQuaternion::getIdentity(), at));
            body->setSelf(body);
            auto child = std::make_shared<ChildShape>(Vec3i(0, 0, 0), Vec3i(0, 0, 1), Vec3i(1, 0, 0),
                                                      shapes.createBlockShape(entry.m_uuid, 0, Vec3i(1, 1, 1)), 100000 + i);
            child->setSelf(child);
            body->addShape(child);
            body->markChanged();
            auto proxy = body->rebuildPhysics(true);
            physics->addBodyPhysics(proxy);
            bodies.push_back(body);
            proxies.push_back(proxy);
        }
        bytesPerBody = (heapBytes() - before) / std::size_t(count);
    }
    ~Scene()
    {
        removeAll(false);
        for (auto& body : bodies) {
            while (body->getShapeCount() > 0) {
                const std::shared_ptr<ChildShape> shape = body->getShapes().back();
                body->removeShape(shape);
            }
        }
        bodies.clear();
        physics->removeProxy(ground);
        physics->destroyWorld();
        g_worldPhysicsLookup = nullptr;
    }

    // Takes every body's physics out of the world, as removing the bodies does; milliseconds.
    double removeAll(bool coldCaches)
    {
        if (coldCaches) sweepCaches();
        const auto start = bench::Clock::now();
        for (auto& proxy : proxies) physics->removeBodyPhysics(proxy);
        const double ms = bench::millisecondsSince(start);
        proxies.clear();
        return ms;
    }
    void tick()
    {
        g_physicsTickState.ticksThisFrame = 1;
        ++g_physicsTickState.tickNumber;
        physics->stepTicks();
        physics->updateInterpolation();
        // The server's pull: the bodies the world lists, found by id (body i has id i + 1).
        physics->collectBodiesToPull(pulled);
        for (std::int32_t id : pulled) bodies[std::size_t(id - 1)]->updateFromPhysics(true);
    }
    int sleeping() const
    {
        int count = 0;
        for (const auto& proxy : proxies) count += proxy->getRigidBody()->getActivationState() == ISLAND_SLEEPING;
        return count;
    }
    void keepAwake(bool awake)
    {
        for (const auto& proxy : proxies) {
            if (awake) proxy->getRigidBody()->forceActivationState(DISABLE_DEACTIVATION);
            else proxy->getRigidBody()->forceActivationState(ACTIVE_TAG);
            proxy->noteWritten();
        }
    }
    double msPerTick()
    {
        std::vector<double> runs;
        for (int r = 0; r < kRuns; ++r) {
            const auto start = bench::Clock::now();
            for (int t = 0; t < kTimedTicks; ++t) tick();
            runs.push_back(bench::millisecondsSince(start) / kTimedTicks);
        }
        return bench::median(runs);
    }
};

std::string formatted(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

// The times to take `count` settled bodies out of scenes built and settled one after another,
// the first of them timed already, whose scene is gone: even scenes cold, odd ones warm.
struct Removals {
    std::vector<double> cold, warm;
    void add(double ms) { (cold.size() > warm.size() ? warm : cold).push_back(ms); }
    bool coldNext() const { return cold.size() <= warm.size(); }
    std::size_t size() const { return cold.size() + warm.size(); }
};

void timeRemovals(ShapeManager& shapes, const ShapeEntry& entry, int count, Removals& runs)
{
    while (int(runs.size()) < removalScenes(count)) {
        Scene scene(shapes, entry, count);
        for (int t = 0; t < kSettleTicks; ++t) scene.tick();
        runs.add(scene.removeAll(runs.coldNext()));
    }
}

void addRemovalLines(int count, const Removals& runs, std::vector<std::string>& lines)
{
    const std::string bodies = "removing " + std::to_string(count) + " bodies";
    lines.push_back(bodies + ": " + formatted(bench::median(runs.cold)) + " ms");
    lines.push_back(bodies + " with the caches still warm from settling them: " + formatted(bench::median(runs.warm)) + " ms");
}

}  // namespace

int main(int argc, char** argv)
{
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    // The body code runs on the server only; the manager's existence is the server test.
    NetObjManager server;
    const auto folder = std::filesystem::temp_directory_path() / ("bench-resting-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ShapeManager shapes(folder.string());
    const ShapeEntry entry = bench::addPlainBlock(shapes);

    if (argc > 3 && std::string(argv[1]) == "profile") {
        Scene scene(shapes, entry, std::max(1, std::atoi(argv[2])));
        for (int t = 0; t < kSettleTicks; ++t) scene.tick();
        const auto start = bench::Clock::now();
        const int ticks = std::max(1, std::atoi(argv[3]));
        for (int t = 0; t < ticks; ++t) scene.tick();
        std::printf("%d asleep, %.3f ms a resting tick\n", scene.sleeping(), bench::millisecondsSince(start) / ticks);
        std::filesystem::remove_all(folder);
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "remove") {
        const int count = std::max(1, std::atoi(argv[2]));
        Removals runs;
        timeRemovals(shapes, entry, count, runs);
        std::vector<std::string> lines;
        addRemovalLines(count, runs, lines);
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
        std::filesystem::remove_all(folder);
        return 0;
    }
    std::vector<int> sizes{1000, 4000, 16000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        double oneMinute = 0;
        if (std::fscanf(load, "%lf", &oneMinute) == 1) std::printf("load average (1 minute) at start: %.2f\n", oneMinute);
        std::fclose(load);
    }
    std::printf("one-block bodies; ms per tick: median of %d runs of %d ticks\n", kRuns, kTimedTicks);
    std::printf("%8s %12s %10s %12s %12s %8s\n", "bodies", "bytes/body", "asleep", "resting ms", "awake ms", "ratio");
    std::vector<std::string> lines;
    for (int count : sizes) {
        Removals removals;
        {
            Scene scene(shapes, entry, count);
            for (int t = 0; t < kSettleTicks; ++t) scene.tick();
            const int asleep = scene.sleeping();
            const double resting = scene.msPerTick();
            scene.keepAwake(true);
            const double awake = scene.msPerTick();
            scene.keepAwake(false);
            // Asleep again before they are removed: removing a body wakes its neighbours, which
            // sleeping ones have to notice.
            for (int t = 0; t < kSettleTicks; ++t) scene.tick();
            removals.add(scene.removeAll(removals.coldNext()));
            std::printf("%8d %12zu %10d %12.3f %12.3f %8.2f\n", count, scene.bytesPerBody, asleep, resting, awake, resting / awake);
            lines.push_back(std::to_string(asleep) + " asleep, " + formatted(resting) + " ms a resting tick");
        }
        timeRemovals(shapes, entry, count, removals);
        addRemovalLines(count, removals, lines);
    }
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::filesystem::remove_all(folder);
    return 0;
}
