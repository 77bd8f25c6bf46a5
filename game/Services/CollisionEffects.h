#pragma once
// What the player hears and sees when things collide. The contact points the physics recorded
// during a frame are classified (impact, rolling, sliding), merged per pair of touching shapes and
// turned into:
//  - one-shot "Collision - Impact" effects, at most 16 a frame, nearest to the camera first, where
//    bodies hit each other, terrain assets or the ground;
//  - a "Collision - Vehicle" sound when a creation of several moving bodies hits something;
//  - long-running rolling and sliding effects that follow a wheel or a sliding block for as long
//    as its contact is reported, and fade out over eight ticks once it is not.
//
// The game runs this at the frame's synchronisation, while no simulation runs, so what it looks
// up of bodies, shapes and materials (through CollisionWorldView) cannot change under it. Effects
// and sounds go out through CollisionEffectsOutput.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Audio/CollisionContacts.h"
#include "VorlixCommon/Effects/Effect.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/renderer/TaggedValue.h"

// A body of mass 76800 or more has size 1.
constexpr float kCollisionMassScale = 1.0f / 76800.0f;
constexpr int kMaxImpactEffectsPerFrame = 16;
constexpr std::size_t kMaxSustainedEffects = 128;
constexpr std::uint32_t kSustainedFadeTicks = 8;

// What the collision sounds look up of the world.
class CollisionWorldView {
public:
    virtual ~CollisionWorldView() = default;
    struct BodyInfo {
        // The revision the body's physics was built at, as contacts record it.
        std::uint32_t revision = 0;
        float mass = 0.0f;
        std::int32_t jointGroup = -1;
    };
    // False when there is no such body.
    virtual bool body(std::int32_t bodyId, BodyInfo& info) const = 0;
    // The hit sound material of the body's child shape that covers the point; false when no
    // child shape covers it (or the body has no physics).
    virtual bool shapeMaterialAt(std::int32_t bodyId, const Vec3f& point, float& material) const = 0;
    virtual float terrainMaterialAt(const Vec3f& point) const = 0;
    virtual float materialNamed(const std::string& name) const = 0;
    // The bodies joined to this one (itself included) that are not static, and their mass.
    virtual void movingJoinedBodies(std::int32_t bodyId, int& count, float& massSum) const = 0;
};

// Where the collision effects and sounds go.
class CollisionEffectsOutput {
public:
    virtual ~CollisionEffectsOutput() = default;
    // False when the effect was refused (its set's instance limit reached, or no such set).
    virtual bool playImpact(const std::map<std::string, TaggedValue>& parameters, const Vec3f& position,
                            const Vec3f& velocity, const glm::quat& rotation) = 0;
    virtual void playVehicle(const std::map<std::string, float>& parameters, const Vec3f& position,
                             const Vec3f& velocity) = 0;
    // A handle of a long-running effect; null when the set is unknown.
    virtual std::shared_ptr<Effect> createEffect(const std::string& name) = 0;
};

struct CollisionEffectData {
    std::int32_t bodyId = -1;
    std::int32_t childIndex = -1;
    // How many further events were merged into this one.
    std::int32_t mergeCount = 0;
    float material = 0.0f;
    float size = 0.0f;
    float speed = 0.0f;
    Vec3f position;
    Vec3f velocity;
    Vec3f normal;
};

struct VehicleImpact {
    Vec3f velocity;
    float speed = 0.0f;
    float parts = 0.0f;
    float size = 0.0f;
    Vec3f position;
};

struct SustainedContactSide {
    std::int32_t bodyId = -1;
    std::int32_t childIndex = -1;
    float material = 0.0f;
    float size = 0.0f;
    Vec3f position;
    Vec3f velocity;
    Vec3f normal;
    float speed = 0.0f;
};

struct SustainedContact {
    SustainedContactSide a;
    SustainedContactSide b;
};

// Turns merged contact records into effect data.
class CollisionEffectsExtracter {
public:
    explicit CollisionEffectsExtracter(const CollisionWorldView& world) : m_world(world) {}

    // Appends or merges up to two impact events; a side on a body of a moving creation makes a
    // vehicle entry for its joint group when it has none yet.
    void extractImpacts(const CollisionPair& pair, std::vector<CollisionEffectData>& impacts,
                        std::map<std::int32_t, VehicleImpact>& vehicles) const;
    // False when side A's shape cannot be found.
    bool extractRolling(const CollisionPair& pair, SustainedContact& contact) const;
    bool extractSliding(const CollisionPair& pair, SustainedContact& contact) const;

private:
    enum class SustainedKind { Rolling, Sliding };
    bool extractSustained(const CollisionPair& pair, SustainedKind kind, SustainedContact& contact) const;

    const CollisionWorldView& m_world;
};

// The long-running effects of one kind of ongoing contact (rolling or sliding): one pair of
// effects (A follows side A, B follows side B) per contact.
class CollisionEffectsSustained {
public:
    struct Entry {
        std::shared_ptr<Effect> effectA;
        std::shared_ptr<Effect> effectB;
        SustainedContactSide a;
        SustainedContactSide b;
        // Ticks since the contact was last reported.
        std::uint32_t age = 0;
        bool refreshed = false;
    };

    void initialize(const std::string& nameA, const std::string& nameB);
    void queueContact(const SustainedContact& contact) { m_pending.push(contact); }
    // ticks: the contact buffers consumed this frame; dt: the frame time in seconds.
    void update(CollisionEffectsOutput& output, std::uint32_t ticks, float dt);
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void add(CollisionEffectsOutput& output, const SustainedContact& contact);
    bool updateEntry(Entry& entry, std::uint32_t ticks, float dt);

    std::string m_nameA;
    std::string m_nameB;
    Queue<SustainedContact> m_pending{16, 8};
    std::vector<Entry> m_entries;
};

class CollisionEffects {
public:
    CollisionEffects(const CollisionWorldView& world, CollisionEffectsOutput& output);

    // One frame: the buffers completed since the last one, each with the buffer before it (for
    // the previous tick's contact of a pair; may be null), oldest first.
    struct Buffer {
        const CollisionPairBuffer* pairs = nullptr;
        const CollisionPairBuffer* previous = nullptr;
    };
    void update(const std::vector<Buffer>& buffers, const Vec3f& camera, float dt);

    const CollisionEffectsSustained& rolling() const { return m_rolling; }
    const CollisionEffectsSustained& sliding() const { return m_sliding; }

private:
    CollisionEffectsOutput& m_output;
    CollisionEffectsExtracter m_extracter;
    CollisionEffectsSustained m_rolling;
    CollisionEffectsSustained m_sliding;
    std::vector<CollisionPair> m_rollingPairs;
    std::vector<CollisionPair> m_slidingPairs;
    std::vector<CollisionPair> m_impactPairs;
};
