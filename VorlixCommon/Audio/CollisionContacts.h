#pragma once
// Contact points between bodies, as the collision sounds and the scripted parts' collision
// callbacks see them. The physics library reports every contact point that survives a step to
// collisioncapture::contactProcessed, which drops what cannot matter (characters, objects without
// a proxy, contacts at rest), orders the two sides so that side A is a body and appends one record
// to the current buffer. The buffers form a ring; advanceCollisionPairBuffers starts the next
// one and hands back the one just completed, whose records stay untouched until the ring comes
// round again, so the buffer before it can still be looked back at.
//
// The records are then classified (impact, rolling, sliding or nothing), merged per pair of
// touching shapes, and turned into collision callbacks for scripted parts. The game reads the
// buffers at the frame's synchronisation, while no simulation runs, so what it looks up of the
// bodies and parts cannot change under it.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/SpinLock.h"

class btManifoldPoint;
struct TerrainAssetPhysicsProperties;

struct CollisionPair {
    std::int32_t idA = -1;
    std::uint8_t proxyTypeA = 0;
    // The body's id, or the harvestable's.
    std::int32_t idB = -1;
    std::uint8_t proxyTypeB = 0;
    std::uint32_t revisionA = 0;
    std::uint32_t revisionB = 0;
    std::int32_t childIndexA = -1;
    std::int32_t childIndexB = -1;
    std::int32_t jointGroupA = -1;
    std::int32_t jointGroupB = -1;
    Vec3f pointA;
    Vec3f pointB;
    Vec3f linearVelocityA;
    // Zero for a static or kinematic B.
    Vec3f linearVelocityB;
    // Velocity of each side's material at its contact point (zero when static or kinematic).
    Vec3f pointVelocityA;
    Vec3f pointVelocityB;
    // From B toward A.
    Vec3f normal;
    // The terrain asset's physics data when B is a terrain asset.
    const TerrainAssetPhysicsProperties* terrainAsset = nullptr;
    // How many contact points were summed into the record.
    float weight = 1.0f;
};

constexpr int kCollisionPairsPerBuffer = 128;
constexpr int kCollisionPairBufferCount = 8;

struct CollisionPairBuffer {
    std::unique_ptr<CollisionPair[]> pairs;
    std::int32_t count = 0;
};

class CollisionPairBuffers {
public:
    // Allocates every buffer, counts 0, write index 0.
    void allocate();
    // Frees them: the hook records nothing until the next allocate.
    void release();
    bool isAllocated() const { return m_allocated.load(std::memory_order_acquire); }

    // The write buffer, its count reset, moves on; returns the buffer the tick just completed.
    int advance();
    int writeIndex() const { return m_writeIndex.load(std::memory_order_acquire); }
    const CollisionPairBuffer& buffer(int index) const { return m_buffers[static_cast<std::size_t>(index)]; }

    // A slot of the current write buffer, or null when it is full or there are no buffers.
    CollisionPair* reserve();

private:
    std::array<CollisionPairBuffer, kCollisionPairBufferCount> m_buffers;
    std::atomic<int> m_writeIndex{0};
    std::atomic<bool> m_allocated{false};
    SpinLock m_lock;
};

extern CollisionPairBuffers g_collisionPairBuffers;
int advanceCollisionPairBuffers();

namespace collisioncapture {
// The physics library's contact-processed callback: always false, the point is never changed.
bool contactProcessed(btManifoldPoint& point, void* object0, void* object1);
}  // namespace collisioncapture

enum class CollisionClass : std::uint32_t { None = 0, Impact = 1, Rolling = 2, Sliding = 3 };

CollisionClass classifyCollision(const CollisionPair& pair, const CollisionPair* previous);
// The same contact (both ids and child indices and the terrain asset) in another buffer, or null.
const CollisionPair* findPreviousPair(const CollisionPairBuffer& previousBuffer, const CollisionPair& pair);
// One averaged record per pair of touching shapes, in key order.
void mergeCollisionPairs(std::vector<CollisionPair>& pairs);

// Whether a pair can reach scripted parts at all: the surfaces meet at 1 or more and the two sides
// are not bodies of one creation.
bool collisionReachesScripts(const CollisionPair& pair);
