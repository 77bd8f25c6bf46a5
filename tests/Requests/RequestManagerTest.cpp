// The host's deferred world changes against a recording world: the order of a tick, the removal
// rules, debris selection and bytes, impulse points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "support/TestSupport.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/Scripting/LuaShapeDestruction.h"

namespace {

const Uuid kStrong = uuidFromString("61000000-0000-4000-8000-000000000001");   // quality 3
const Uuid kNever = uuidFromString("61000000-0000-4000-8000-000000000002");    // quality 0
const Uuid kUnknown = uuidFromString("61000000-0000-4000-8000-00000000000f");  // no definition

// A shape is flagged when destroyed and stays in the map. New ids are counted from the map's size,
// so erasing an entry would hand out an id twice.
struct FakeShape {
    RequestChildShape shape;
    std::int32_t bodyId = 0;
    bool destroyed = false;
};

// Stands in for the game world. Queries are answered from the public maps that a test fills
// beforehand; commands are only written down, in call order, for the test to read after the tick.
class FakeWorld : public RequestManagerServices {
public:
    bool server = true;
    std::map<std::int32_t, FakeShape> shapes;
    std::set<std::int32_t> bodies;
    // Body id to lift id. A body without an entry stands on no lift.
    std::map<std::int32_t, std::uint32_t> liftOf;
    // Effect set name to its instance limit. A name that is not listed counts as an unknown set.
    std::map<std::string, std::uint32_t> effectSets;
    std::vector<RequestPlayer> playerList;

    struct SentEffect {
        std::string name;
        bool withParameters;
        btVector3 position;
    };
    std::vector<SentEffect> sentEffects;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> userMessages;
    std::vector<std::int32_t> settled;
    std::vector<std::uint32_t> validatedLifts;
    std::vector<std::int32_t> removedOrder;
    std::map<std::int32_t, btVector3> characterImpulses;
    std::map<std::int32_t, btVector3> shapeImpulses;
    // Ray directions (from the centre) whose hits land on an object; everything else misses.
    std::function<RequestRayHit(const btVector3& direction)> rays = [](const btVector3&) { return RequestRayHit{}; };
    std::set<std::int32_t> characters;

    // Adds a shape, and its body if that is new, and returns the id: 100 for the first, 101 for
    // the second and so on. Size and position are in cells.
    std::int32_t addShape(std::int32_t bodyId, const Uuid& uuid, bool isBlock, Vec3i position = {},
                          Vec3i size = {1, 1, 1})
    {
        // Worked out before the map access below, which inserts the entry and changes the size.
        const auto id = static_cast<std::int32_t>(100 + shapes.size());
        FakeShape& fake = shapes[id];
        // Filled by position: id, uuid, block flag, colour, mass, box, grid position. The mass of
        // 2 enters the impulse caps checked further down.
        fake.shape = {id, uuid, isBlock, 0xFF112233u + std::uint32_t(id), 2.0f, CellBox{size, CellFace::All}, position};
        fake.bodyId = bodyId;
        bodies.insert(bodyId);
        return id;
    }
    bool alive(std::int32_t id) const { return shapes.count(id) && !shapes.at(id).destroyed; }

    bool isServer() const override { return server; }
    bool bodyExists(std::int32_t bodyId) const override { return bodies.count(bodyId) > 0; }
    // Goes through the map and so lists living shapes by rising id. Once a shape is destroyed, the
    // indexes of those behind it move down.
    std::vector<RequestChildShape> childShapes(std::int32_t bodyId) const override
    {
        std::vector<RequestChildShape> out;
        for (const auto& [id, fake] : shapes)
            if (fake.bodyId == bodyId && !fake.destroyed)
                out.push_back(fake.shape);
        return out;
    }
    std::optional<RequestChildShape> childShape(std::int32_t id) const override
    {
        if (!alive(id))
            return std::nullopt;
        return shapes.at(id).shape;
    }
    btTransform bodySimulationTransform(std::int32_t) const override
    {
        // Every body sits at x = 10 without rotation, so the player who is to receive debris of a
        // cut is placed there.
        return btTransform(btQuaternion::getIdentity(), btVector3(10, 0, 0));
    }
    float bodyMass(std::int32_t) const override { return 76800.0f; }
    // Returns one cut per id, in the order of the ids.
    std::vector<BlockCut> removeBlockRegion(std::int32_t, const std::vector<std::int32_t>& ids, const Vec3i& regionMin,
                                            const Vec3i& regionMax) override
    {
        std::vector<BlockCut> cuts;
        for (const std::int32_t id : ids)
            cuts.push_back(cutOne(id, regionMin, regionMax));
        return cuts;
    }
    // Cuts by intersecting the block's extent with the region. A block from x 0 to 4 and a region
    // from 1 to 3 give 1 to 3. The whole shape is then marked destroyed and no remainder is made.
    // Nothing here checks for an empty overlap, so leaving untouched blocks out is up to the
    // manager.
    BlockCut cutOne(std::int32_t id, const Vec3i& regionMin, const Vec3i& regionMax)
    {
        const FakeShape& fake = shapes.at(id);
        BlockCut cut;
        Vec3i low, high;
        cellBoxExtent(fake.shape.box, fake.shape.gridPosition, low, high);
        for (int axis = 0; axis < 3; ++axis) {
            cut.first[axis] = std::max(low[axis], regionMin[axis]);
            cut.last[axis] = std::min(high[axis], regionMax[axis]);
        }
        cut.done = true;
        shapes[id].destroyed = true;
        removedOrder.push_back(id);
        return cut;
    }
    bool destroyChildShape(std::int32_t, std::int32_t id) override
    {
        shapes[id].destroyed = true;
        removedOrder.push_back(id);
        return true;
    }
    // Notes the body and returns the lift under it, 0 for none. The lookup goes through count
    // first, so asking does not add an entry.
    std::uint32_t settleBody(std::int32_t bodyId) override
    {
        settled.push_back(bodyId);
        return liftOf.count(bodyId) ? liftOf[bodyId] : 0;
    }
    void validateLiftBodies(std::uint32_t liftId) override { validatedLifts.push_back(liftId); }
    // No value means that the shape has no definition, which is not the same as quality 0: the
    // removal rules are tested with both.
    std::optional<int> qualityLevel(const Uuid& uuid) const override
    {
        if (uuid == kStrong)
            return 3;
        if (uuid == kNever)
            return 0;
        return std::nullopt;
    }
    std::string materialEffectName(const Uuid&, const std::string& key) const override
    {
        // Any other key gives the hammer effect.
        return key == "destroyEffectProjectile" ? "Hit - Projectile" : "Hit - Hammer";
    }
    float materialSoundId(const Uuid&) const override { return 7.0f; }
    std::uint16_t renderableId(const Uuid&) const override { return 0x0102; }
    std::optional<std::uint32_t> effectSetMaxInstances(const std::string& name) const override
    {
        if (!effectSets.count(name))
            return std::nullopt;
        return effectSets.at(name);
    }
    void sendEffect(const std::string& name, const EffectParameters* parameters, const btVector3& position,
                    const btQuaternion&) override
    {
        // Keeps only whether parameters were passed, as the pointer belongs to the caller.
        sentEffects.push_back({name, parameters != nullptr, position});
    }
    void queueEffectMessageToUser(std::uint64_t userId, const BitStream& message) override
    {
        // The bytes are copied, because the message is only borrowed for the call.
        userMessages.emplace_back(
            userId, std::vector<std::uint8_t>(message.getData(), message.getData() + message.getNumberOfBytesUsed()));
    }
    std::vector<RequestPlayer> players() const override { return playerList; }
    RequestRayHit rayTest(const btVector3& from, const btVector3& to) const override
    {
        // Only the direction counts, not the length, so a test can describe its targets as cones
        // around the centre.
        return rays((to - from).normalized());
    }
    bool characterExists(std::int32_t id) const override { return characters.count(id) > 0; }
    void addCharacterImpulse(std::int32_t id, const btVector3& impulse) override
    {
        // The entry starts from explicit zeros because Bullet's default vector is uninitialised.
        // Later impulses add up. Even a zero impulse would create an entry, so an empty map proves
        // that there was no call.
        characterImpulses.try_emplace(id, 0, 0, 0).first->second += impulse;
    }
    // The index counts living shapes only, and anything outside the list gives no shape.
    std::optional<RequestChildShape> childShapeAt(std::int32_t bodyId, std::int32_t index) const override
    {
        const std::vector<RequestChildShape> list = childShapes(bodyId);
        if (index < 0 || index >= static_cast<int>(list.size()))
            return std::nullopt;
        return list[index];
    }
    void pushChildShapeImpulse(std::int32_t, std::int32_t id, const btVector3& impulse) override
    {
        shapeImpulses.try_emplace(id, 0, 0, 0).first->second += impulse;
    }
};

class RequestManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::unique_ptr<RequestManager> manager;

    // Effect limits are read in initDebrisEffects, here while no set is known. A test that adds
    // sets must call it again to make them count.
    void SetUp() override
    {
        manager = std::make_unique<RequestManager>(world);
        manager->initDebrisEffects();
    }

    // Builds a request for a part that addShape has already made, as the uuid is looked up with
    // at, which throws for an unknown id. Force 0 leaves the decision to the level.
    ShapeDestructionRequest part(std::int32_t body, std::int32_t shape, std::uint8_t level, std::uint8_t source,
                                 std::uint8_t force = 0)
    {
        ShapeDestructionRequest request;
        request.bodyId = body;
        request.childShapeId = shape;
        request.level = level;
        request.force = force;
        request.source = source;
        request.shapeUuid = world->shapes.at(shape).shape.shapeUuid;
        request.direction = btVector3(0, 0, 1);
        return request;
    }
    // The same for a block and a cell region, with the upper corner exclusive. Force is not set
    // here; a test that needs it sets it afterwards.
    BlockRegionRequest region(std::int32_t body, std::int32_t shape, Vec3i lo, Vec3i hi, std::uint8_t level,
                              std::uint8_t source)
    {
        BlockRegionRequest request;
        request.bodyId = body;
        request.childShapeId = shape;
        request.regionMin = lo;
        request.regionMax = hi;
        request.level = level;
        request.source = source;
        request.shapeUuid = world->shapes.at(shape).shape.shapeUuid;
        request.direction = btVector3(1, 0, 0);
        return request;
    }
};

// ---- Removal rules ------------------------------------------------------------------------------

struct RemovalCase {
    const char* name;
    bool useStrong;  // quality 3, else the given uuid
    Uuid uuid;
    std::uint8_t level;
    std::uint8_t force;
    bool removed;
};

class RemovalRules : public RequestManagerTest, public ::testing::WithParamInterface<RemovalCase> {};

// Runs each row against a part and a block in separate bodies, so that both kinds of request must
// come to the same verdict.
TEST_P(RemovalRules, DecideWhetherAPartAndABlockGo)
{
    const RemovalCase& c = GetParam();
    const Uuid uuid = c.useStrong ? kStrong : c.uuid;
    const std::int32_t partId = world->addShape(1, uuid, false);
    const std::int32_t blockId = world->addShape(2, uuid, true, {0, 0, 0}, {4, 1, 1});
    manager->requestShapeDestruction(part(1, partId, c.level, DestructionSource_Projectile, c.force));
    // Asks for one cell of four. The fake marks the whole block as gone after any cut, so alive is
    // enough to tell whether the manager let the cut through.
    BlockRegionRequest cut = region(2, blockId, {1, 0, 0}, {2, 1, 1}, c.level, DestructionSource_Projectile);
    cut.force = c.force;
    manager->requestBlockRegion(cut);
    manager->onGameTick(1);
    EXPECT_EQ(!world->alive(partId), c.removed);
    EXPECT_EQ(!world->alive(blockId), c.removed);
}

// Without force a shape goes when it has a quality above 0 and the level reaches it: 2 against 3
// stays, 3 against 3 goes. Force overrides both quality 0 and a missing definition. gtest allows
// only letters, digits and underscores in the generated names.
INSTANTIATE_TEST_SUITE_P(Table, RemovalRules,
                         ::testing::Values(RemovalCase{"BelowQuality", true, {}, 2, 0, false},
                                           RemovalCase{"AtQuality", true, {}, 3, 0, true},
                                           RemovalCase{"AboveQuality", true, {}, 255, 0, true},
                                           RemovalCase{"LevelZero", true, {}, 0, 0, false},
                                           RemovalCase{"QualityZeroNeverByLevel", false, kNever, 255, 0, false},
                                           RemovalCase{"QualityZeroForced", false, kNever, 0, 1, true},
                                           RemovalCase{"NoDefinition", false, kUnknown, 255, 0, false},
                                           RemovalCase{"NoDefinitionForced", false, kUnknown, 0, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestManagerTest, ARegionMeetingABlockOnlyAtAFaceLeavesIt)
{
    const std::int32_t touching = world->addShape(1, kStrong, true, {0, 0, 0}, {2, 1, 1});
    const std::int32_t cutThrough = world->addShape(1, kStrong, true, {0, 1, 0}, {4, 1, 1});
    // A real cut in the same body shows that the body's requests are handled at all, so the other
    // block was spared on purpose.
    manager->requestBlockRegion(region(1, cutThrough, {2, 1, 0}, {3, 2, 1}, 3, DestructionSource_Explosion));
    // The block ends at x = 2 where the region begins, so their overlap runs from 2 to 2 and holds
    // no cell.
    BlockRegionRequest faceOnly = region(1, touching, {2, 0, 0}, {3, 1, 1}, 3, DestructionSource_Explosion);
    manager->requestBlockRegion(faceOnly);
    manager->onGameTick(1);
    EXPECT_TRUE(world->alive(touching));
    EXPECT_FALSE(world->alive(cutThrough));
}

TEST_F(RequestManagerTest, RequestsRunOldestFirstAndATouchedBodySettlesOnce)
{
    const std::int32_t a = world->addShape(1, kStrong, false);
    const std::int32_t b = world->addShape(1, kStrong, true, {5, 0, 0});
    const std::int32_t c = world->addShape(1, kStrong, false);
    // Puts the body on lift 9, which must be checked again once the body has lost shapes.
    world->liftOf[1] = 9;
    // The later id is queued first, so the expected order c, a can only come from the queue and
    // not from sorting by id.
    manager->requestShapeDestruction(part(1, c, 3, DestructionSource_Script));
    manager->requestShapeDestruction(part(1, a, 3, DestructionSource_Script));
    manager->requestBlockRegion(region(1, b, {5, 0, 0}, {6, 1, 1}, 3, DestructionSource_Script));
    manager->onGameTick(1);
    // Blocks go before parts whatever the order they were queued in.
    EXPECT_EQ(world->removedOrder, (std::vector<std::int32_t>{b, c, a}));
    // Three removals in one body settle it once, after which its lift is validated once.
    EXPECT_EQ(world->settled, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(world->validatedLifts, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(manager->pendingBlockRegions() + manager->pendingShapeDestructions(), 0u);
}

TEST_F(RequestManagerTest, AGoneBodyOrShapeDropsTheRequestQuietly)
{
    const std::int32_t a = world->addShape(1, kStrong, false);
    manager->requestShapeDestruction(part(1, a, 3, DestructionSource_Projectile));
    // The body vanishes between the request and the tick, as it can when something else removes it
    // first.
    world->bodies.erase(1);
    const std::int32_t b = world->addShape(2, kStrong, false);
    // Flagged and not erased, because building the request below still looks up the shape's uuid.
    world->shapes[b].destroyed = true;
    manager->requestShapeDestruction(part(2, b, 3, DestructionSource_Projectile));
    manager->onGameTick(1);
    EXPECT_TRUE(world->removedOrder.empty());
    EXPECT_TRUE(world->sentEffects.empty());
    // A body that lost nothing is not settled either.
    EXPECT_TRUE(world->settled.empty());
}

TEST_F(RequestManagerTest, AClientQueuesNothingAndItsTickDoesNothing)
{
    world->server = false;
    const std::int32_t a = world->addShape(1, kStrong, false);
    manager->requestShapeDestruction(part(1, a, 3, DestructionSource_Projectile));
    manager->requestBlockRegion(region(1, a, {0, 0, 0}, {1, 1, 1}, 3, DestructionSource_Projectile));
    // Dropped on arrival and not merely ignored at the tick, so a client's queues cannot grow.
    EXPECT_EQ(manager->pendingShapeDestructions() + manager->pendingBlockRegions(), 0u);
    manager->onGameTick(1);
    EXPECT_TRUE(world->alive(a));
}

TEST_F(RequestManagerTest, ScriptsQueueThroughTheHook)
{
    const std::int32_t a = world->addShape(1, kNever, false);
    ShapeDestructionRequest request;
    request.bodyId = 1;
    request.childShapeId = a;
    // The level is left unset and the shape has quality 0, so only the force can remove it.
    request.force = 1;
    // The hook is a global that the manager must have filled in; this stops the test before it
    // calls an empty one.
    ASSERT_TRUE(g_luaShapeDestructionQueue);
    g_luaShapeDestructionQueue(request);
    manager->onGameTick(1);
    EXPECT_FALSE(world->alive(a));
    EXPECT_TRUE(world->sentEffects.empty());  // scripts' removals play nothing
}

struct HitEffectCase {
    const char* name;
    bool block;
    Uuid uuid;
    std::uint8_t source;
    const char* effect;  // null: nothing sent
    bool withParameters;
};

class HitEffects : public RequestManagerTest, public ::testing::WithParamInterface<HitEffectCase> {};

// A block hit plays its effect even when nothing was cut; a part hit only after a removal.
TEST_P(HitEffects, FollowTheSourceAndTheRemoval)
{
    const HitEffectCase& c = GetParam();
    const std::int32_t id = world->addShape(1, c.uuid, c.block);
    if (c.block)
        manager->requestBlockRegion(region(1, id, {0, 0, 0}, {1, 1, 1}, 3, c.source));
    else
        manager->requestShapeDestruction(part(1, id, 3, c.source));
    manager->onGameTick(1);
    // With no effect expected the test ends here, since the checks below read the first entry.
    if (!c.effect) {
        EXPECT_TRUE(world->sentEffects.empty());
        return;
    }
    ASSERT_EQ(world->sentEffects.size(), 1u);
    EXPECT_EQ(world->sentEffects[0].name, c.effect);
    EXPECT_EQ(world->sentEffects[0].withParameters, c.withParameters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HitEffects,
    ::testing::Values(HitEffectCase{"ProjectileBlock", true, kStrong, 1, "Hit - Projectile", true},
                      HitEffectCase{"ProjectileIndestructibleBlock", true, kNever, 1, "Hit - Projectile", true},
                      HitEffectCase{"HammerPart", false, kStrong, 2, "Hit - Hammer", false},
                      HitEffectCase{"ProjectileIndestructiblePart", false, kNever, 1, nullptr, false},
                      HitEffectCase{"ExplosionPart", false, kStrong, 3, nullptr, false},
                      HitEffectCase{"ScriptBlock", true, kStrong, 0, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Debris -------------------------------------------------------------------------------------

TEST_F(RequestManagerTest, AnExplosionCutCollectsOneSharedParameterSetAndACellEach)
{
    const std::int32_t id = world->addShape(1, kStrong, true, {0, 0, 0}, {4, 4, 1});
    manager->requestBlockRegion(region(1, id, {1, 1, 0}, {3, 3, 1}, 3, DestructionSource_Explosion));
    // At the centre of the body and so within reach of the debris.
    world->playerList.push_back({42, btVector3(10, 0, 0)});
    manager->onGameTick(1);
    // Debris goes out as one message per player and not through the effect call that hits use.
    EXPECT_EQ(world->sentEffects.size(), 0u);
    // One message per removed cell of the 2 x 2 x 1 region.
    ASSERT_EQ(world->userMessages.size(), 4u);
    BitStream first(world->userMessages[0].second.data(), world->userMessages[0].second.size());
    std::uint64_t key = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(first.read(key));
    ASSERT_TRUE(first.read(count));
    EXPECT_EQ(key, hashName64("Explosion - DebrisPart"));  // part budget unused
    ASSERT_EQ(count, 4u);
    // Entries in name order: Color, Material, Renderable, Size.
    std::vector<std::uint64_t> keys;
    // Each value has to be read to reach the next key, even though only the keys are compared.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t parameterKey = 0;
        TaggedValue value;
        ASSERT_TRUE(first.read(parameterKey));
        ASSERT_TRUE(readTaggedValue(value, first));
        keys.push_back(parameterKey);
    }
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{hashName64("Color"), hashName64("Material"), hashName64("Renderable"),
                                                hashName64("Size")}));
    // The collected debris belongs to one tick and must be gone afterwards, or it would be sent
    // again.
    EXPECT_TRUE(manager->debrisBlocks().empty());
    EXPECT_TRUE(manager->debrisBlockParams().empty());
}

// The result is strictly greater, so 13 gives 17 and not 13. The inputs 24, 48, 120 and 168 lie
// just below the squares 25, 49, 121 and 169; a divisor search that stops short of the square root
// would take those for primes.
TEST(RequestPrimes, NextPrimeIsTheSmallestPrimeAbove)
{
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {1, 2}, {2, 3}, {3, 5}, {4, 5}, {13, 17}, {23, 29}, {24, 29}, {25, 29}, {48, 53}, {120, 127}, {168, 173}};
    for (const auto& [x, prime] : cases)
        EXPECT_EQ(nextPrime(x), prime) << x;
}

// Fills the manager's debris lists directly, so the selection can be tested without cutting
// anything.
class DebrisTest : public RequestManagerTest {
protected:
    // The n entries share one position and differ only in the colour, which holds their index and
    // shows later which of them were chosen.
    void addParts(int n, const btVector3& at)
    {
        for (int i = 0; i < n; ++i) {
            DebrisPartEffect effect;
            effect.position = at;
            effect.parameters["Color"].tag = 2;
            effect.parameters["Color"].setU32(0, std::uint32_t(i));  // marks the entry
            manager->debrisPartEffects().push_back(effect);
        }
    }
    // One parameter set serves all n cells, as it does after a real cut.
    void addBlocks(int n, const btVector3& at)
    {
        manager->debrisBlockParams().push_back({{}, at - btVector3(1, 0, 0)});
        for (int i = 0; i < n; ++i)
            manager->debrisBlocks().push_back({0, at});
    }
    // Entry marks (the colour) of the part messages a user received, and the set of each message.
    std::vector<std::uint32_t> marksOf(std::uint64_t user) const
    {
        std::vector<std::uint32_t> marks;
        for (const auto& [to, bytes] : world->userMessages) {
            if (to != user)
                continue;
            BitStream stream(bytes.data(), bytes.size());
            std::uint64_t key, parameterKey;
            std::uint32_t count;
            TaggedValue value;
            // Reads only the first parameter, which is enough because addParts writes no other.
            EXPECT_TRUE(stream.read(key) && stream.read(count) && stream.read(parameterKey) &&
                        readTaggedValue(value, stream));
            marks.push_back(value.u32(0));
        }
        return marks;
    }
    // Lists the effect set key of each message to the user, in the order sent.
    std::vector<std::uint64_t> setsOf(std::uint64_t user) const
    {
        std::vector<std::uint64_t> sets;
        for (const auto& [to, bytes] : world->userMessages) {
            std::uint64_t key = 0;
            BitStream stream(bytes.data(), bytes.size());
            if (to == user && stream.read(key))
                sets.push_back(key);
        }
        return sets;
    }
};

TEST_F(DebrisTest, APrimeStrideSpreadsALimitedSelection)
{
    world->effectSets["Explosion - DebrisPart"] = 3;
    // SetUp has already read the limits, so the new one counts only after this second call.
    manager->initDebrisEffects();
    addParts(10, btVector3(0, 0, 0));
    world->playerList = {{1, btVector3(0, 0, 0)}};
    manager->onGameTick(1);
    // These are steps of 7 round a list of ten: 7, then 14 - 10 = 4, then 21 - 20 = 1. As 7 shares
    // no factor with 10, no entry could repeat before all ten had their turn.
    EXPECT_EQ(marksOf(1), (std::vector<std::uint32_t>{7, 4, 1}));
}

TEST_F(DebrisTest, ASingleEntryReachesEveryPlayerInReach)
{
    addParts(1, btVector3(0, 0, 0));
    // The reach is 40 and includes its edge: 40 receives, 40.01 does not. A player without a
    // position receives nothing.
    world->playerList = {{1, btVector3(40, 0, 0)}, {2, btVector3(0, 40.01f, 0)}, {3, std::nullopt},
                         {4, btVector3(0, 0, -3)}};
    manager->onGameTick(1);
    EXPECT_EQ(marksOf(1).size(), 1u);
    EXPECT_TRUE(marksOf(2).empty());
    EXPECT_TRUE(marksOf(3).empty());
    EXPECT_EQ(marksOf(4).size(), 1u);
    // Emptied even though two players got nothing; what was out of reach is not kept for later.
    EXPECT_TRUE(manager->debrisPartEffects().empty());
}

// Block debris borrows the part set while the player's part budget lasts.
TEST_F(DebrisTest, BlockDebrisSpendsTheUnusedPartBudgetFirst)
{
    world->effectSets["Explosion - DebrisPart"] = 2;
    world->effectSets["Explosion - DebrisBlock"] = 3;
    manager->initDebrisEffects();
    const std::uint64_t part = manager->debrisPartEffectHash();
    const std::uint64_t block = manager->debrisBlockEffectHash();
    addParts(2, btVector3(100, 0, 0));  // only near player 2
    addBlocks(20, btVector3(0, 0, 0));  // near both
    world->playerList = {{1, btVector3(0, 0, 0)}, {2, btVector3(70, 0, 0)}};
    manager->onGameTick(1);
    // Player 1 is 100 away from the part debris, so both part slots are free. Block debris takes
    // these two first and then its own three, 5 of the 20 cells.
    EXPECT_EQ(setsOf(1), (std::vector<std::uint64_t>{part, part, block, block, block}));
    // Player 2 spent its part budget on part debris; block debris then comes in the block set only.
    world->userMessages.clear();
    addParts(2, btVector3(30, 0, 0));
    addBlocks(20, btVector3(30, 0, 0));
    world->playerList = {{2, btVector3(30, 0, 0)}};
    manager->onGameTick(2);
    // The same list for another reason: the two part messages now carry real part debris, so the
    // blocks are left with their own three slots.
    EXPECT_EQ(setsOf(2), (std::vector<std::uint64_t>{part, part, block, block, block}));
}

struct LimitCase {
    const char* name;
    std::optional<std::uint32_t> maxInstances;
    std::uint32_t limit;
};

// The limit is read from the set when the effects are initialised, so the row's set is added
// before that call.
class DebrisLimits : public RequestManagerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DebrisLimits, ComeFromTheEffectSets)
{
    const LimitCase& c = GetParam();
    if (c.maxInstances)
        world->effectSets["Explosion - DebrisBlock"] = *c.maxInstances;
    manager->initDebrisEffects();
    EXPECT_EQ(manager->debrisBlockMaxInstances(), c.limit);
}

// A missing set falls back to 64, while a set that allows 0 is raised to 1.
INSTANTIATE_TEST_SUITE_P(Table, DebrisLimits,
                         ::testing::Values(LimitCase{"Missing", std::nullopt, 64}, LimitCase{"Zero", 0u, 1},
                                           LimitCase{"Set", 5u, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DebrisMessage, HoldsKeyParametersPositionZeroVelocityAndRotation)
{
    EffectParameters parameters;
    parameters["Size"].tag = 3;
    // The bit pattern of 1.0f; values are stored as raw 32-bit words.
    parameters["Size"].setU32(0, 0x3F800000u);
    BitStream stream;
    writeDebrisEffectMessage(stream, 0x0102030405060708ull, parameters, btVector3(1, 2, 3),
                             btQuaternion::getIdentity());
    const std::vector<std::uint8_t> expected = {
        1, 2, 3, 4, 5, 6, 7, 8,  // set key
        0, 0, 0, 1,              // parameter count
    };
    // Key 8, count 4, one parameter of 8 for its key and 5 for tag and value, then position 12,
    // velocity 12 and rotation 16: 65 bytes.
    ASSERT_EQ(stream.getNumberOfBytesUsed(), 8u + 4 + (8 + 5) + 12 + 12 + 16);
    const std::uint8_t* bytes = stream.getData();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
    // Puts four bytes together with the highest first and copies the bits into a float, which
    // avoids reading the buffer through a pointer of another type.
    const auto floatAt = [bytes](std::size_t offset) {
        const std::uint32_t bits = (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16) |
                                   (std::uint32_t(bytes[offset + 2]) << 8) | bytes[offset + 3];
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    };
    // The tail begins behind the set key, the count and the 13-byte parameter, at byte 25.
    const std::size_t position = 8 + 4 + 13;
    EXPECT_EQ(bytes[12 + 8], 3);  // the tag follows the parameter key
    const std::vector<float> tail = {3, 2, 1, 0, 0, 0, 1, 0, 0, 0};  // z y x, velocity, w z y x
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(floatAt(position + 4 * i), tail[i]) << i;
}

struct TurnCase {
    const char* name;
    btVector3 direction;
};

class ReferenceAxisTurn : public ::testing::TestWithParam<TurnCase> {};

// Applies the rotation to the reference axis, a hair off +Z, and expects the wanted direction. The
// dot product of two unit vectors reaches 1 only if they agree.
TEST_P(ReferenceAxisTurn, TurnsTheReferenceAxisOntoTheDirection)
{
    const btVector3 d = GetParam().direction;
    const btQuaternion q = orientationFromReferenceAxis(d);
    const btVector3 turned = quatRotate(q, btVector3(0, 0.0001f, 0.9999f).normalized());
    EXPECT_NEAR(turned.dot(d.normalized()), 1.0f, 1e-4f);
    EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
}

// Slant shows that the direction need not be of unit length. Reference asks for no turn at all and
// NegZ for nearly a half turn, where the rotation axis is hardest to find.
INSTANTIATE_TEST_SUITE_P(Table, ReferenceAxisTurn,
                         ::testing::Values(TurnCase{"X", {1, 0, 0}}, TurnCase{"Down", {0, -1, 0}},
                                           TurnCase{"Slant", {1, 2, -3}}, TurnCase{"Reference", {0, 0.0001f, 0.9999f}},
                                           TurnCase{"NegZ", {0.01f, 0, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Impulse points -----------------------------------------------------------------------------

TEST(ImpulseDirections, SpreadFromTheSouthPoleAndEndAtPhiZero)
{
    std::vector<btVector3> directions;
    fibonacciSphereDirections(directions);
    ASSERT_EQ(directions.size(), 1352u);
    // The golden angle, about 2.4 radians, by which each direction is turned from the one before.
    const float g = (3.0f - std::sqrt(5.0f)) * 3.1415927f;
    // The heights are the middles of 1352 equal slices between -1 and 1, so neither pole is hit
    // exactly: the first is -1 + 1/1352.
    const float y0 = -1.0f + 1.0f / 1352;
    const float r0 = std::sqrt(1 - y0 * y0);
    EXPECT_NEAR(directions[0].x(), std::cos(g) * r0, 1e-5f);
    EXPECT_NEAR(directions[0].y(), y0, 1e-5f);
    EXPECT_NEAR(directions[0].z(), std::sin(g) * r0, 1e-5f);
    const float yLast = 1.0f - 1.0f / 1352;
    EXPECT_NEAR(directions.back().y(), yLast, 1e-5f);
    // The first direction is already turned by one golden angle, while the last has angle 0 and so
    // lies on the +x side.
    EXPECT_NEAR(directions.back().z(), 0.0f, 1e-6f);
    EXPECT_GT(directions.back().x(), 0.0f);
}

class ImpulseTest : public RequestManagerTest {
protected:
    std::int32_t shapeId = 0;
    // The base creates the manager first; only then is the world given its one target of each
    // kind.
    void SetUp() override
    {
        RequestManagerTest::SetUp();
        shapeId = world->addShape(5, kStrong, false);
        world->characters.insert(77);
        // Upward rays hit the character, the first ray (straight down, nearly) and two others hit
        // the shape.
        world->rays = [](const btVector3& d) {
            // Heights rise by 2/1352, about 0.0015. The last ray, at 0.9993, is the only one above
            // 0.999, while -0.9993, -0.9978 and -0.9963 are below -0.995.
            if (d.y() > 0.999f)
                return RequestRayHit{RequestRayHit::Kind::Character, 77, 0};
            if (d.y() < -0.995f)
                return RequestRayHit{RequestRayHit::Kind::ChildShape, 5, 0};
            return RequestRayHit{};
        };
    }
};

TEST_F(ImpulseTest, AnImpulseQueuedDuringATickLandsTwoTicksLater)
{
    // A radius of 8 and a magnitude of 2 around the origin.
    manager->requestImpulsePoint({btVector3(0, 0, 0), 8.0f, 2.0f});
    // The first tick only takes the point in; the push comes with the second.
    manager->onGameTick(1);
    EXPECT_TRUE(world->characterImpulses.empty());
    EXPECT_TRUE(world->shapeImpulses.empty());
    manager->onGameTick(2);
    ASSERT_EQ(world->characterImpulses.count(77), 1u);
    ASSERT_EQ(world->shapeImpulses.count(shapeId), 1u);
    // Capped at M x 40 for a character and m x M x 0.4 for a shape of mass m = 2.
    EXPECT_NEAR(world->characterImpulses[77].length(), 80.0f, 1e-3f);
    EXPECT_NEAR(world->shapeImpulses[shapeId].length(), 1.6f, 1e-4f);
    // The push points away from the centre: up for the character above and down for the shape
    // below.
    EXPECT_GT(world->characterImpulses[77].y(), 0.0f);
    EXPECT_LT(world->shapeImpulses[shapeId].y(), 0.0f);
    world->characterImpulses.clear();
    // A point is used once, so a further tick must add nothing.
    manager->onGameTick(3);
    EXPECT_TRUE(world->characterImpulses.empty());
}

TEST_F(ImpulseTest, ANonPositiveRadiusIsReportedAndSkippedAlone)
{
    testsupport::RecordingConsole console;
    // The bad point is queued first, to show that it does not stop the good one behind it.
    manager->requestImpulsePoint({btVector3(0, 0, 0), 0.0f, 2.0f});
    manager->requestImpulsePoint({btVector3(0, 0, 0), 8.0f, 2.0f});
    manager->onGameTick(1);
    manager->onGameTick(2);
    manager->onGameTick(3);
    // One report in three ticks: the bad point is dropped and not tried again.
    EXPECT_EQ(console.count("RequestManager:375 Failed to use non-positive radius: 0"), 1);
    EXPECT_EQ(console.errorCount(), 1);
    EXPECT_EQ(world->characterImpulses.count(77), 1u);
}

TEST_F(ImpulseTest, ZeroMagnitudePushesNothing)
{
    manager->requestImpulsePoint({btVector3(0, 0, 0), 8.0f, 0.0f});
    manager->onGameTick(1);
    manager->onGameTick(2);
    // Empty and not just zero, so the world was not called at all.
    EXPECT_TRUE(world->characterImpulses.empty());
    EXPECT_TRUE(world->shapeImpulses.empty());
}

// ---- Script explosions ---------------------------------------------------------------------------

struct ScriptEffectCase {
    const char* name;
    const char* known;  // the one effect set the world has
    const char* requested;
    bool accepted;
    const char* sent;  // null: nothing sent
};

// Each row gives the world a single effect set and looks at how the script's name is resolved
// against it.
class ScriptExplosionEffects : public RequestManagerTest, public ::testing::WithParamInterface<ScriptEffectCase> {};

TEST_P(ScriptExplosionEffects, PlayTheNamedSetElseTheContentsOwn)
{
    const ScriptEffectCase& c = GetParam();
    world->effectSets[c.known] = 4;
    LuaExplosionRequest request;
    request.position[2] = 3.0f;
    request.effectName = c.requested;
    // Written in front of the effect name when the name alone is not known.
    request.contentKey = uuidFromString("11111111-2222-4333-8444-555555555555");
    ASSERT_TRUE(g_luaExplosionHandler);
    // The result tells the script whether the request was taken, which is not the same as whether
    // an effect played.
    EXPECT_EQ(g_luaExplosionHandler(request), c.accepted);
    if (c.sent == nullptr) {
        EXPECT_TRUE(world->sentEffects.empty());
        return;
    }
    ASSERT_EQ(world->sentEffects.size(), 1u);
    EXPECT_EQ(world->sentEffects[0].name, c.sent);
    EXPECT_EQ(world->sentEffects[0].position, btVector3(0, 0, 3));
}

// The plain name is enough if it exists; otherwise the content key followed by the name is tried.
// If neither is known the request is refused, but an empty name is accepted and plays nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptExplosionEffects,
    ::testing::Values(ScriptEffectCase{"AsNamed", "Blast", "Blast", true, "Blast"},
                      ScriptEffectCase{"UnderTheContentKey", "11111111-2222-4333-8444-555555555555Blast", "Blast", true,
                                       "11111111-2222-4333-8444-555555555555Blast"},
                      ScriptEffectCase{"Unknown", "Other", "Blast", false, nullptr},
                      ScriptEffectCase{"NoEffect", "Other", "", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
