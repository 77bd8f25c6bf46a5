// Collision sounds and effects from recorded contacts: impacts per side with their material and
// size, merged when close, the 16 nearest played; one vehicle sound per moving creation; rolling
// and sliding effects that follow their contact, blend and match swapped sides, fade over eight
// unreported ticks and end; at most 128 at once.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/Physics/PhysicsProxy.h"
#include "game/Services/CollisionEffects.h"
#include "support/TestSupport.h"

namespace {

float collisionNumberOf(const TaggedValue& value) { return std::bit_cast<float>(value.u32(0)); }

constexpr std::uint8_t kTerrain = 2;
constexpr std::uint8_t kAsset = 3;
constexpr std::uint8_t kBody = 4;

// Bodies by id; every body's shape covers any point unless it is listed as uncovered.
class FakeCollisionWorld final : public CollisionWorldView {
public:
    struct Body {
        float mass = 100.0f;
        std::int32_t jointGroup = 0;
        float material = 2.0f;
        std::uint32_t revision = 5;
        bool covered = true;
        bool isStatic = false;
    };
    std::map<std::int32_t, Body> bodies;
    float terrainMaterial = 7.0f;

    bool body(std::int32_t id, BodyInfo& info) const override
    {
        auto it = bodies.find(id);
        if (it == bodies.end()) return false;
        info = BodyInfo{it->second.revision, it->second.mass, it->second.jointGroup};
        return true;
    }
    bool shapeMaterialAt(std::int32_t id, const Vec3f&, float& material) const override
    {
        auto it = bodies.find(id);
        if (it == bodies.end() || !it->second.covered) return false;
        material = it->second.material;
        return true;
    }
    float terrainMaterialAt(const Vec3f&) const override { return terrainMaterial; }
    float materialNamed(const std::string& name) const override { return name == "Stone" ? 9.0f : 1.0f; }
    void movingJoinedBodies(std::int32_t id, int& count, float& massSum) const override
    {
        count = 0;
        massSum = 0.0f;
        const std::int32_t group = bodies.at(id).jointGroup;
        for (const auto& [other, body] : bodies) {
            if (body.jointGroup != group || body.isStatic) continue;
            ++count;
            massSum += body.mass;
        }
    }
};

// An effect handle that keeps what it was told.
class RecordedEffect final : public Effect {
public:
    explicit RecordedEffect(std::string effectName) : name(std::move(effectName)) {}
    void start() override { ++starts; }
    void setPosition(const Vec3f& p) override { position = p; }
    void setRotation(const glm::quat& r) override { rotation = r; }
    void setParameter(const std::string& key, const TaggedValue& value) override { parameters[key] = collisionNumberOf(value); }
    void destroy() override { destroyed = true; }

    std::string name;
    int starts = 0;
    Vec3f position;
    glm::quat rotation{1, 0, 0, 0};
    std::map<std::string, float> parameters;
    bool destroyed = false;
};

class RecordingCollisionOutput final : public CollisionEffectsOutput {
public:
    struct Impact {
        std::map<std::string, float> parameters;
        Vec3f position;
        glm::quat rotation;
    };
    struct Vehicle {
        std::map<std::string, float> parameters;
        Vec3f position;
        Vec3f velocity;
    };
    std::vector<Impact> impacts;
    std::vector<Vehicle> vehicles;
    std::vector<std::shared_ptr<RecordedEffect>> effects;
    // Impacts after this many are refused.
    std::size_t impactLimit = 1000;

    bool playImpact(const std::map<std::string, TaggedValue>& parameters, const Vec3f& position, const Vec3f&,
                    const glm::quat& rotation) override
    {
        if (impacts.size() >= impactLimit) return false;
        Impact impact{{}, position, rotation};
        for (const auto& [key, value] : parameters) impact.parameters[key] = collisionNumberOf(value);
        impacts.push_back(impact);
        return true;
    }
    void playVehicle(const std::map<std::string, float>& parameters, const Vec3f& position, const Vec3f& velocity) override
    {
        vehicles.push_back({parameters, position, velocity});
    }
    std::shared_ptr<Effect> createEffect(const std::string& name) override
    {
        effects.push_back(std::make_shared<RecordedEffect>(name));
        return effects.back();
    }
    std::vector<std::shared_ptr<RecordedEffect>> named(const std::string& name) const
    {
        std::vector<std::shared_ptr<RecordedEffect>> out;
        for (const auto& effect : effects) {
            if (effect->name == name) out.push_back(effect);
        }
        return out;
    }
};

struct PairBuffer {
    CollisionPairBuffer buffer;
    explicit PairBuffer(const std::vector<CollisionPair>& pairs)
    {
        buffer.pairs = std::make_unique<CollisionPair[]>(kCollisionPairsPerBuffer);
        for (const CollisionPair& pair : pairs) buffer.pairs[static_cast<std::size_t>(buffer.count++)] = pair;
    }
};

// Body `id` coming down onto the ground (or onto B) at `speed`.
CollisionPair fallingPair(std::int32_t id, Vec3f point, float speed = 3.0f, std::uint8_t typeB = kTerrain)
{
    CollisionPair pair;
    pair.idA = id;
    pair.proxyTypeA = kBody;
    pair.proxyTypeB = typeB;
    pair.revisionA = 5;
    pair.childIndexA = 0;
    pair.jointGroupA = id;
    pair.pointA = point;
    pair.pointB = point;
    pair.linearVelocityA = {0, 0, -speed};
    pair.pointVelocityA = {0, 0, -speed};
    pair.normal = {0, 0, 1};
    return pair;
}

// A wheel spinning in place on the ground (rolling) or a block moving along it (sliding).
CollisionPair groundContact(std::int32_t id, Vec3f point, bool rolling, float speed = 3.0f)
{
    CollisionPair pair = fallingPair(id, point, 0.0f);
    if (rolling) {
        pair.linearVelocityA = {speed, 0, 0};
        pair.pointVelocityA = {0, 0, 0};
    } else {
        pair.linearVelocityA = {speed, 0, 0};
        pair.pointVelocityA = {speed, 0, 0};
    }
    return pair;
}

struct CollisionFixture {
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    FakeCollisionWorld world;
    RecordingCollisionOutput output;
    CollisionEffects effects{world, output};
    Vec3f camera;

    // One frame consuming one buffer (or none).
    void frame(const std::vector<CollisionPair>& pairs, bool consumed = true, float dt = 0.0f)
    {
        PairBuffer buffer(pairs);
        std::vector<CollisionEffects::Buffer> buffers;
        if (consumed) buffers.push_back({&buffer.buffer, nullptr});
        effects.update(buffers, camera, dt);
    }
};

TEST(CollisionEffects, ImpactsCarryTheMaterialAndSizeOfEachSide)
{
    struct Case {
        const char* name;
        float mass;
        std::uint32_t revision;
        bool covered;
        std::uint8_t typeB;
        // Expected (material, size) of the impacts, in the order played (nearest first).
        std::vector<std::pair<float, float>> expected;
    };
    TerrainAssetPhysicsProperties rock;
    rock.material = "Stone";
    rock.mass = 200000.0f;
    const Case cases[] = {
        {"light block on the ground", 768.0f, 5, true, kTerrain, {{2.0f, 0.01f}, {7.0f, 0.01f}}},
        // The body's own size stops at 1; the ground is as big as what hit it.
        {"heavy block on the ground", 100000.0f, 5, true, kTerrain, {{2.0f, 1.0f}, {7.0f, 100000.0f / 76800.0f}}},
        {"onto a terrain asset", 768.0f, 5, true, kAsset, {{2.0f, 0.01f}, {9.0f, 1.0f}}},
        // A body rebuilt since the tick is not heard; the ground takes a size of 1 / 76800.
        {"body changed since the tick", 768.0f, 6, true, kTerrain, {{7.0f, 1.0f / 76800.0f}}},
        {"no shape at the contact", 768.0f, 5, false, kTerrain, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionFixture f;
        f.world.bodies[1] = {c.mass, 1, 2.0f, c.revision, c.covered};
        CollisionPair pair = fallingPair(1, {0, 0, 0});
        pair.proxyTypeB = c.typeB;
        if (c.typeB == kAsset) pair.terrainAsset = &rock;
        // Side B's event sits a little further from the camera.
        pair.pointB = {0, 0, -0.5f};
        f.camera = {0, 0, 10};
        f.frame({pair});
        ASSERT_EQ(f.output.impacts.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(f.output.impacts[i].parameters["Material"], c.expected[i].first);
            EXPECT_NEAR(f.output.impacts[i].parameters["Size"], c.expected[i].second, 1e-5f);
            EXPECT_FLOAT_EQ(f.output.impacts[i].parameters["Velocity"], 3.0f);
        }
        // The effect faces along the contact normal (+Z already).
        if (!f.output.impacts.empty()) EXPECT_NEAR(f.output.impacts[0].rotation.w, 1.0f, 1e-6f);
        EXPECT_TRUE(f.output.vehicles.empty());
    }
}

TEST(CollisionEffects, CloseImpactsOfOneMaterialMerge)
{
    CollisionFixture f;
    f.world.bodies[1] = {768.0f, 1};
    f.world.bodies[2] = {768.0f, 2};
    // Two blocks of one material land 0.5 apart: one event for the blocks, one for the ground.
    f.frame({fallingPair(1, {0, 0, 0}, 3.0f), fallingPair(2, {0.5f, 0, 0}, 4.0f)});
    ASSERT_EQ(f.output.impacts.size(), 2u);
    for (const auto& impact : f.output.impacts) {
        EXPECT_NEAR(impact.position.x, 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(impact.parameters.at("Size"), 0.02f);
        EXPECT_FLOAT_EQ(impact.parameters.at("Velocity"), 4.0f);
    }
}

TEST(CollisionEffects, TheSixteenNearestImpactsPlayUntilOneIsRefused)
{
    CollisionFixture f;
    std::vector<CollisionPair> pairs;
    // Twenty blocks 3 apart: each block and the ground under it make two events at one place.
    for (int i = 0; i < 20; ++i) {
        f.world.bodies[i + 1] = {768.0f, i + 1};
        pairs.push_back(fallingPair(i + 1, {static_cast<float>(19 - i) * 3.0f, 0, 0}));
    }
    f.frame(pairs);
    ASSERT_EQ(f.output.impacts.size(), 16u);
    for (std::size_t i = 1; i < f.output.impacts.size(); ++i)
        EXPECT_LE(f.output.impacts[i - 1].position.x, f.output.impacts[i].position.x);
    EXPECT_FLOAT_EQ(f.output.impacts.back().position.x, 21.0f);

    CollisionFixture refused;
    refused.output.impactLimit = 3;
    for (int i = 0; i < 20; ++i) refused.world.bodies[i + 1] = {768.0f, i + 1};
    refused.frame(pairs);
    EXPECT_EQ(refused.output.impacts.size(), 3u);
}

TEST(CollisionEffects, AMovingCreationOfSeveralBodiesSoundsOnce)
{
    CollisionFixture f;
    // Three bodies of one creation (joint group 9), 30000 in all; a loose block of its own group.
    f.world.bodies[1] = {10000.0f, 9};
    f.world.bodies[2] = {10000.0f, 9};
    f.world.bodies[3] = {10000.0f, 9};
    f.world.bodies[4] = {500.0f, 4};
    f.frame({fallingPair(1, {0, 0, 0}, 3.0f), fallingPair(2, {5, 0, 0}, 3.5f), fallingPair(4, {10, 0, 0})});
    ASSERT_EQ(f.output.vehicles.size(), 1u);
    const auto& vehicle = f.output.vehicles[0];
    EXPECT_FLOAT_EQ(vehicle.parameters.at("parts"), 3.0f);
    EXPECT_NEAR(vehicle.parameters.at("size"), 30000.0f / (3.0f * 76800.0f), 1e-6f);
    // The first record of the creation decides: its approach speed, point and velocity.
    EXPECT_FLOAT_EQ(vehicle.parameters.at("velocity"), 3.0f);
    EXPECT_FLOAT_EQ(vehicle.velocity.z, -3.0f);

    // A static body of the group does not count: two moving ones still make a vehicle, one does not.
    CollisionFixture lone;
    lone.world.bodies[1] = {10000.0f, 9};
    lone.world.bodies[2] = {10000.0f, 9, 2.0f, 5, true, true};
    lone.frame({fallingPair(1, {0, 0, 0})});
    EXPECT_TRUE(lone.output.vehicles.empty());
}

TEST(CollisionEffects, NoBufferMeansNoImpactButTheSustainedEffectsStillAge)
{
    CollisionFixture f;
    f.world.bodies[1] = {768.0f, 1};
    f.frame({groundContact(1, {0, 0, 0}, true)});
    ASSERT_EQ(f.effects.rolling().entries().size(), 1u);
    f.frame({fallingPair(1, {0, 0, 0})}, false);
    EXPECT_TRUE(f.output.impacts.empty());
    // A frame without ticks ages nothing.
    ASSERT_EQ(f.effects.rolling().entries().size(), 1u);
    EXPECT_EQ(f.effects.rolling().entries()[0].age, 1u);
}

TEST(CollisionEffects, ARollingWheelFadesOverEightUnreportedTicksAndEnds)
{
    CollisionFixture f;
    f.world.bodies[1] = {768.0f, 1};
    const CollisionPair wheel = groundContact(1, {0, 0, 0}, true, 2.0f);
    // A new entry is aged at once by the frame that made it; reports then keep it at age 0.
    f.frame({wheel});
    for (int i = 0; i < 40; ++i) f.frame({wheel});
    ASSERT_EQ(f.output.named("Collision - RollingA").size(), 1u);
    ASSERT_EQ(f.output.named("Collision - RollingB").size(), 1u);
    const auto a = f.output.named("Collision - RollingA")[0];
    const auto b = f.output.named("Collision - RollingB")[0];
    // The spin speed at the contact drives it at full strength while reported; only B fades.
    EXPECT_FLOAT_EQ(b->parameters["Intensity"], 2.0f);
    EXPECT_EQ(a->parameters.count("Intensity"), 0u);
    EXPECT_FLOAT_EQ(a->parameters["Velocity"], 2.0f);
    EXPECT_FLOAT_EQ(b->parameters["Material"], 7.0f);

    const float fades[] = {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (float fade : fades) {
        f.frame({});
        ASSERT_EQ(f.effects.rolling().entries().size(), 1u);
        EXPECT_FLOAT_EQ(b->parameters["Intensity"], 2.0f * fade);
    }
    EXPECT_FALSE(a->destroyed);
    f.frame({});
    EXPECT_TRUE(f.effects.rolling().entries().empty());
    EXPECT_TRUE(a->destroyed);
    EXPECT_TRUE(b->destroyed);
}

TEST(CollisionEffects, SustainedContactsBlendMatchSwappedSidesAndMoveOn)
{
    CollisionFixture f;
    f.world.bodies[1] = {768.0f, 1};
    f.world.bodies[2] = {768.0f, 2};
    // Two points of one sliding block 0.3 apart in one tick: different pairs (child indices), one entry.
    CollisionPair first = groundContact(1, {0, 0, 0}, false, 3.0f);
    CollisionPair second = groundContact(1, {0.3f, 0, 0}, false, 5.0f);
    second.childIndexA = 1;
    f.frame({first});
    f.frame({first, second});
    ASSERT_EQ(f.effects.sliding().entries().size(), 1u);
    const auto& entry = f.effects.sliding().entries()[0];
    EXPECT_NEAR(entry.a.position.x, 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(entry.b.speed, 4.0f);

    // The same contact seen from the other body refreshes the entry with the sides crossed back.
    CollisionFixture g;
    g.world.bodies[1] = {768.0f, 1};
    g.world.bodies[2] = {768.0f, 2};
    CollisionPair pair;
    pair.idA = 1;
    pair.proxyTypeA = kBody;
    pair.revisionA = 5;
    pair.jointGroupA = 1;
    pair.idB = 2;
    pair.proxyTypeB = kBody;
    pair.revisionB = 5;
    pair.jointGroupB = 2;
    pair.pointA = {0, 0, 0};
    pair.pointB = {0.2f, 0, 0};
    pair.linearVelocityA = {3, 0, 0};
    pair.pointVelocityA = {3, 0, 0};
    pair.normal = {0, 0, 1};
    g.frame({pair});
    ASSERT_EQ(g.effects.sliding().entries().size(), 1u);
    std::swap(pair.idA, pair.idB);
    std::swap(pair.pointA, pair.pointB);
    std::swap(pair.jointGroupA, pair.jointGroupB);
    std::swap(pair.linearVelocityA, pair.linearVelocityB);
    std::swap(pair.pointVelocityA, pair.pointVelocityB);
    pair.normal = {0, 0, -1};
    g.frame({pair});
    ASSERT_EQ(g.effects.sliding().entries().size(), 1u);
    EXPECT_EQ(g.effects.sliding().entries()[0].a.bodyId, 1);
    EXPECT_EQ(g.effects.sliding().entries()[0].age, 0u);

    // A block that jumps more than 1 starts a new entry; the old one coasts out.
    f.frame({groundContact(1, {3, 0, 0}, false)});
    EXPECT_EQ(f.effects.sliding().entries().size(), 2u);
    EXPECT_EQ(f.effects.sliding().entries()[0].age, 1u);
}

TEST(CollisionEffects, AtMost128SustainedEffectsAtOnce)
{
    CollisionFixture f;
    std::vector<CollisionPair> pairs;
    for (int i = 0; i < 129; ++i) {
        f.world.bodies[i + 1] = {768.0f, i + 1};
        pairs.push_back(groundContact(i + 1, {static_cast<float>(i) * 2.0f, 0, 0}, false));
    }
    // One buffer holds 128 records; the 129th arrives in the next frame and finds no room.
    pairs.pop_back();
    f.frame(pairs);
    f.frame({groundContact(129, {256, 0, 0}, false)});
    EXPECT_EQ(f.effects.sliding().entries().size(), 128u);
    EXPECT_EQ(f.output.named("Collision - SlidingB").size(), 128u);
}

}  // namespace
