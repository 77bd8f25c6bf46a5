#pragma once
// The host's executor of deferred world changes. Projectile and hammer hits, explosions and
// scripts queue removals and pushes here; onGameTick carries them out once per tick in a fixed
// order, so nothing changes a body while another subsystem is iterating it. A client's instance
// accepts nothing and its tick does nothing.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Requests/RequestManagerServices.h"

struct LuaExplosionRequest;

// The push of an explosion: rays from the centre out to the radius.
struct ImpulsePointRequest {
    btVector3 position{0, 0, 0};
    float radius = 0.0f;
    float magnitude = 0.0f;
};

struct DebrisPartEffect {
    EffectParameters parameters;
    btVector3 position{0, 0, 0};
    btQuaternion rotation{0, 0, 0, 1};
};

// Shared by all the cells that one cut removed from one block.
struct DebrisBlockParams {
    EffectParameters parameters;
    btVector3 centre{0, 0, 0};
};

struct DebrisBlock {
    std::uint32_t index = 0;  // into m_debrisBlockParams
    btVector3 position{0, 0, 0};
};

class RequestManager {
public:
    static constexpr float kDebrisReach = 40.0f;
    static constexpr std::uint32_t kDefaultDebrisLimit = 64;
    static constexpr int kImpulseDirections = 1352;
    // Block debris entries collected in one tick at most.
    static constexpr std::size_t kMaxDebrisBlocks = 65536;

    // Without a world (a process that cannot change one) every request is dropped.
    explicit RequestManager(std::shared_ptr<RequestManagerServices> services = nullptr);
    ~RequestManager();
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    // Reads the debris effect limits; runs once the effect sets are loaded.
    void initDebrisEffects();
    void bindEffects() { initDebrisEffects(); }
    void onGameTick(std::uint32_t ticks);

    // Appends (host only); the block, part and impulse queues of one tick.
    void requestBlockRegion(const BlockRegionRequest& request);
    void requestShapeDestruction(const ShapeDestructionRequest& request);
    // Becomes due one tick later than a removal queued at the same time, so the pieces the
    // removal cuts loose are bodies of their own when the push reaches them.
    void requestImpulsePoint(const ImpulsePointRequest& request);
    // A host script's explosion: plays its effect (as named, else under the calling content's
    // key), blows the volume's removals into the queues and queues the push. False when a named
    // effect exists neither way; then nothing happens.
    bool onScriptExplosion(const LuaExplosionRequest& request);

    std::uint32_t debrisPartMaxInstances() const { return m_debrisPartMaxInstances; }
    std::uint32_t debrisBlockMaxInstances() const { return m_debrisBlockMaxInstances; }
    std::size_t pendingBlockRegions() const { return m_blockRegionRequests.size(); }
    std::size_t pendingShapeDestructions() const { return m_shapeDestructionRequests.size(); }
    const std::deque<BlockRegionRequest>& blockRegionRequests() const { return m_blockRegionRequests; }
    const std::deque<ShapeDestructionRequest>& shapeDestructionRequests() const { return m_shapeDestructionRequests; }

    // Exposed for the debris tests: the lists a tick's removals fill.
    std::vector<DebrisPartEffect>& debrisPartEffects() { return m_debrisPartEffects; }
    std::vector<DebrisBlock>& debrisBlocks() { return m_debrisBlocks; }
    std::vector<DebrisBlockParams>& debrisBlockParams() { return m_debrisBlockParams; }
    std::uint64_t debrisPartEffectHash() const { return m_debrisPartEffectHash; }
    std::uint64_t debrisBlockEffectHash() const { return m_debrisBlockEffectHash; }

    void playDebrisPartEffects(const std::vector<RequestPlayer>& players, std::vector<std::uint32_t>& counters);
    void playDebrisBlockEffects(const std::vector<RequestPlayer>& players, const std::vector<std::uint32_t>& counters);

private:
    void impulseOnPoints();
    void swapDelayedImpulses();
    void removeBlocks();
    void removeParts();
    void processTouchedBodies();
    void touchBody(std::int32_t bodyId);
    bool isRemovable(const Uuid& shapeUuid, std::uint8_t level, std::uint8_t force) const;
    std::string effectNameFor(const Uuid& shapeUuid, std::uint8_t source) const;
    void applyImpulsePoint(const ImpulsePointRequest& request);

    std::shared_ptr<RequestManagerServices> m_services;
    std::deque<BlockRegionRequest> m_blockRegionRequests;
    std::deque<ShapeDestructionRequest> m_shapeDestructionRequests;
    std::vector<std::uint32_t> m_touchedBodyIds;
    std::deque<ImpulsePointRequest> m_impulsePointQueue;
    std::deque<ImpulsePointRequest> m_impulsePointQueueDelayed;
    std::vector<DebrisPartEffect> m_debrisPartEffects;
    std::uint64_t m_debrisPartEffectHash = 0;
    std::uint32_t m_debrisPartMaxInstances = kDefaultDebrisLimit;
    std::vector<DebrisBlock> m_debrisBlocks;
    std::vector<DebrisBlockParams> m_debrisBlockParams;
    std::uint64_t m_debrisBlockEffectHash = 0;
    std::uint32_t m_debrisBlockMaxInstances = kDefaultDebrisLimit;
};

extern RequestManager* g_vorlixRequestManager;

// The smallest prime above x (x >= 1).
std::uint32_t nextPrime(std::uint32_t x);
// The rotation that turns the axis (0, 0.0001, 0.9999) onto d.
btQuaternion orientationFromReferenceAxis(const btVector3& d);
// Appends the evenly spread ray directions of an impulse point.
void fibonacciSphereDirections(std::vector<btVector3>& directions);
// One debris message: set key, parameters, position, zero velocity, rotation.
void writeDebrisEffectMessage(BitStream& stream, std::uint64_t setKey, const EffectParameters& parameters,
                              const btVector3& position, const btQuaternion& rotation);
