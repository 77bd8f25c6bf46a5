// Harvestables: their creation record, their collision through the harvestable manager, and
// their way through the save file.
#include "ObjectModel/RegistryTestSupport.h"
#include "Terrain/AssetTestSupport.h"

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectModelSaveAccess.h"
#include "VorlixCommon/Terrain/Client/HarvestableAssetRendering.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/HarvestableAssetPhysics.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Kinds the session tests expect to find in the game data, where kBush belongs to the script class
// BerryBush. The tests that use no game data take the same strings merely as well-formed uuids.
constexpr const char* kBush = "2c7a9e14-58b3-4d6f-a1e2-9b4c3d7f0a68";
constexpr const char* kPile = "e5136f8b-0c2d-4e9a-b7f4-3a8d6c1e2f57";

// Gives the four bytes of a float with the highest byte first, whatever the byte order of the
// machine running the test. The bits are copied with memcpy because reading a float through an
// integer pointer is undefined behaviour. 1.5f has the bits 0x3FC00000 and becomes 3F C0 00 00.
std::vector<std::uint8_t> bigEndian(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8), std::uint8_t(bits)};
}

// Builds the record by hand and compares it byte for byte, so a change of order or width shows
// here even if writer and reader change together. The record takes 2 + 16 + 12 + 16 = 46 bytes:
// world id, uuid, position, rotation.
TEST(Harvestable, CreationDataPutsEachValueInNetworkOrderAsOneBlock)
{
    const Uuid uuid = uuidFromString("00112233-4455-6677-8899-aabbccddeeff");
    Harvestable harvestable(5, 0x0102, uuid, {1.5f, -2.0f, 3.25f}, {0.1f, 0.2f, 0.3f, 0.9f});
    BitStream stream;
    harvestable.writeCreationData(stream, false);
    // World id 0x0102 has two different bytes, so a swapped order cannot pass unnoticed.
    std::vector<std::uint8_t> expected = {0x01, 0x02};
    // The uuid goes out from its last byte to its first, the reverse of how it is stored.
    for (int i = 15; i >= 0; --i) expected.push_back(uuid[std::size_t(i)]);
    // Position and rotation are reversed as well: z, y, x and then w, z, y, x.
    for (float value : {3.25f, -2.0f, 1.5f, 0.9f, 0.3f, 0.2f, 0.1f}) {
        const auto bytes = bigEndian(value);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(stream.getNumberOfBytesUsed(), Harvestable::kCreationDataBytes);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()), expected);

    // Read back on another machine: the same object.
    Harvestable copy(5);
    // The record does not hold the object's id, so the reader had to be constructed with the id 5
    // beforehand.
    BitStream in(stream.getData(), stream.getNumberOfBytesUsed());
    EXPECT_TRUE(copy.readCreationRecord(in));
    EXPECT_EQ(copy.getWorldId(), 0x0102);
    EXPECT_EQ(copy.getUuid(), uuid);
    EXPECT_EQ(copy.getPosition(), (Vec3f{1.5f, -2.0f, 3.25f}));
    EXPECT_EQ(copy.getRotation(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.9f}));
}

// Reading must be all or nothing: a record that ends early or holds an unusable value leaves the
// target as its id-only constructor made it, with no world and not valid.
TEST(Harvestable, ARecordItCannotReadLeavesItUnchanged)
{
    testsupport::RecordingConsole log;
    Harvestable source(5, 3, uuidFromString(kBush), {1, 2, 3}, {0, 0, 0, 1});
    BitStream full;
    source.writeCreationData(full, true);
    // Every length short of the whole record, cut inside each value.
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(17), std::size_t(18),
                               std::size_t(29), std::size_t(30), Harvestable::kCreationDataBytes - 1}) {
        // A fresh target for each length, so that nothing read in an earlier round can hide a
        // partial write. Lengths 0 and 1 end in the world id, 2 and 17 in the uuid, 18 and 29 in
        // the position, 30 and 45 in the rotation.
        Harvestable target(6);
        BitStream in(full.getData(), length);
        EXPECT_FALSE(target.readCreationRecord(in)) << length;
        EXPECT_FALSE(target.isValid()) << length;
        EXPECT_EQ(target.getWorldId(), Harvestable::kNoWorld) << length;
    }
    // A position that is not finite is refused too.
    Harvestable nan(7, 3, uuidFromString(kBush), {NAN, 2, 3}, {0, 0, 0, 1});
    BitStream bad;
    // Writing accepts the NaN; the refusal comes from the reader. That is why the message below
    // names object 8, the target, and not object 7, the source.
    nan.writeCreationData(bad, true);
    Harvestable target(8);
    BitStream in(bad.getData(), bad.getNumberOfBytesUsed());
    EXPECT_FALSE(target.readCreationRecord(in));
    EXPECT_TRUE(log.contains("Harvestable 8: position is not finite")) << log.dump();
}

// The box is the position minus and plus 1 on each axis, so x = 10 gives 9 to 11. Small whole
// numbers are exact in a float, which allows comparing without a tolerance.
TEST(Harvestable, ItsBoxReachesOneUnitEveryWay)
{
    Harvestable harvestable(1, 0, Uuid(), {10, 20, 30}, {0, 0, 0, 1});
    const Aabb box = harvestable.getAabb();
    EXPECT_EQ(box.state, Aabb::Finite);
    EXPECT_EQ(box.min, btVector3(9, 19, 29));
    EXPECT_EQ(box.max, btVector3(11, 21, 31));
}

// A server session whose harvestable manager knows the game data's kinds.
class HarvestableSession : public ::testing::Test {
protected:
    // The definitions come first because addWorld builds the world's tables from the definitions
    // known at that moment.
    HarvestableSession()
    {
        manager.loadDefinitions();
        manager.addWorld(0);
    }
    // A destructor body runs before the members are destroyed, so the registry lets go of its
    // objects while the manager and the physics are still there.
    ~HarvestableSession() override { session.registry->cleanUp(); }

    // Creates through the registry and not through the manager, so the tests also cover how the
    // manager learns of new objects. World 0 is the one the constructor added.
    std::shared_ptr<Harvestable> spawn(const char* kind, const Vec3f& at)
    {
        return session.registry->createHarvestable(0, uuidFromString(kind), at, {0, 0, 0, 1});
    }
    // Casts a ray straight down from 5 units above the place and tells whether a harvestable is
    // the closest thing hit. With a null pointer any harvestable counts, otherwise it must be the
    // given one.
    bool rayHits(const Vec3f& at, const std::shared_ptr<Harvestable>& harvestable)
    {
        PhysicsHit hit;
        const bool found = session.physics().rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, {at.x, at.y, at.z + 5},
                                                            {0, 0, -10}, hit);
        // The order of these conditions matters: the cast to HarvestablePhysicsProxy is valid only
        // once a hit was found and its type is known.
        return found && hit.proxyType == PhysicsProxyType::Harvestable &&
               (!harvestable || static_cast<HarvestablePhysicsProxy*>(hit.proxy)->m_harvestableId == harvestable->getId());
    }

    // The kinds' renderables registered with the scene processor, over every pass.
    std::size_t drawn() const
    {
        // A renderable listed in several passes is counted in each, so the tests only ask whether
        // this sum is zero.
        std::size_t count = 0;
        for (std::uint32_t bit = 0; bit < rend::RenderableProcessor::kPassCount; ++bit) count += processor.list(bit).size();
        return count;
    }

    // Members are built from top to bottom and destroyed in reverse. The manager stands last
    // because it keeps a pointer to the processor, which must outlive it.
    assettest::DataFolder data{VORLIX_DATA_DIR "/Data"};
    registrytest::ServerSession session;
    ResourceManager resources{2};
    rend::RenderableProcessor processor{nullptr, 0};
    HarvestableManager manager{&processor};
};

TEST_F(HarvestableSession, ASpawnedHarvestableCollidesInItsWorldUntilItIsRemoved)
{
    const Vec3f at{5, 5, 20};
    auto bush = spawn(kBush, at);
    ASSERT_TRUE(bush);
    EXPECT_GT(bush->getRevision(), 0);
    EXPECT_EQ(session.registry->getHarvestable(bush->getId()), bush);
    EXPECT_TRUE(manager.hasCollision(bush->getId()));
    EXPECT_TRUE(rayHits(at, bush));
    // Placed at a quarter of the kind's size: the bush's ring of radius 2.4 reaches 0.6 out.
    const auto* record = manager.getCollision(bush->getId());
    // Both pointers are checked before the shape is read, since an object without collision would
    // have no record to look into.
    ASSERT_TRUE(record && record->m_pProxy);
    btVector3 lo, hi;
    record->m_pShape->getAabb(btTransform::getIdentity(), lo, hi);
    // The box of a Bullet shape can include its collision margin, so the reach is compared within
    // 0.1.
    EXPECT_NEAR(hi.x(), 0.6f, 0.1f);
    EXPECT_EQ(manager.getScript(uuidFromString(kBush))->className, "BerryBush");

    bush->destroy();
    // The removal is checked after one frame has run. The shared pointer held here keeps the
    // object readable, so its id can still be asked for once the registry has dropped it.
    session.runFrames(1);
    EXPECT_EQ(session.registry->getHarvestable(bush->getId()), nullptr);
    EXPECT_FALSE(manager.hasCollision(bush->getId()));
    EXPECT_FALSE(rayHits(at, bush));
    EXPECT_TRUE(session.log.asserts.empty()) << session.log.dump();
}

TEST_F(HarvestableSession, AHarvestableIsDrawnInItsWorldWhileTheClientShowsThatWorld)
{
    manager.addWorld(3);
    const auto home = manager.getAssetRendering(0);
    ASSERT_TRUE(home && home->findAsset(uuidFromString(kBush)) && home->findAsset(uuidFromString(kBush))->renderable)
        << session.log.dump();
    auto bush = spawn(kBush, {5, 5, 20});
    ASSERT_TRUE(bush);
    // Instances are found by the harvestable's own id, not by its kind.
    const terrain::AssetRenderInstance* drawnBush = home->findInstance(static_cast<std::uint32_t>(bush->getId()));
    ASSERT_NE(drawnBush, nullptr);
    EXPECT_EQ(drawnBush->uuid, uuidFromString(kBush));
    EXPECT_EQ(manager.getAssetRendering(3)->instanceCount(), 0u);
    // At its place, at a quarter of the kind's size.
    const rend::Renderable& kind = *home->findAsset(uuidFromString(kBush))->renderable;
    ASSERT_EQ(kind.m_uInstanceCount, 1u);
    EXPECT_NEAR(kind.m_transforms[0].m_scale.x, 0.25f, 1e-6f);
    EXPECT_NEAR(kind.m_transforms[0].m_position.y, 5.0f, 1e-6f);
    // The instance exists, but no world has been shown yet, so no pass may hold it.
    EXPECT_EQ(drawn(), 0u) << "made hidden";

    struct Step {
        std::uint16_t shown;
        bool drawsBush;
    };
    // World 0 comes up twice to show that hiding a world keeps its instances and showing it again
    // brings them back.
    for (const Step step : {Step{0, true}, Step{3, false}, Step{0, true}, Step{HarvestableManager::kNoWorld, false}}) {
        manager.setVisibleWorld(step.shown);
        EXPECT_EQ(drawn() > 0, step.drawsBush) << "world " << step.shown << " shown";
    }
    // The world is made visible again before the bush goes, so the zero below comes from the
    // missing instance and not from a hidden world.
    manager.setVisibleWorld(0);
    bush->destroy();
    session.runFrames(1);
    EXPECT_EQ(home->instanceCount(), 0u);
    EXPECT_EQ(drawn(), 0u) << "a kind without instances is not drawn";
    EXPECT_TRUE(session.log.asserts.empty()) << session.log.dump();
}

// The registry creates and removes such an object like any other; the manager just has no shape to
// give it.
TEST_F(HarvestableSession, AKindWithoutDefinitionIsAnObjectWithoutCollision)
{
    auto unknown = session.registry->createHarvestable(0, assettest::uuidOf(3), {0, 0, 20}, {0, 0, 0, 1});
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(manager.hasCollision(unknown->getId()));
    EXPECT_TRUE(session.registry->removeHarvestable(unknown));
}

TEST_F(HarvestableSession, AWorldWithoutTablesGetsNoCollisionAndAnError)
{
    // The fixture added world 0 alone, so world 4 has no tables. The object is still created and
    // the failure shows in the log.
    auto elsewhere = session.registry->createHarvestable(4, uuidFromString(kBush), {0, 0, 20}, {0, 0, 0, 1});
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(manager.hasCollision(elsewhere->getId()));
    EXPECT_TRUE(session.log.contains("Harvestable physics not found for world id: 4")) << session.log.dump();
}

TEST_F(HarvestableSession, AddingAWorldTwiceKeepsItsTable)
{
    const auto table = manager.getAssetPhysics(0);
    manager.addWorld(0);
    EXPECT_EQ(manager.getAssetPhysics(0), table);
    // One message comes from the fixture's constructor and one from the repeated call, which logs
    // although it keeps the old table.
    EXPECT_EQ(session.log.count("Added world 0 to HarvestableManager"), 2);
    // One assert for each table, rendering before physics.
    ASSERT_EQ(session.log.asserts.size(), 2u);
    EXPECT_EQ(session.log.asserts[0], "itrRend == m_mapAssetRendering.end()");
    EXPECT_EQ(session.log.asserts[1], "existing == m_mapAssetPhysics.end()");
}

TEST_F(HarvestableSession, RemovingItsWorldTablesStillTakesTheObjectsOutOfThePhysics)
{
    const Vec3f at{-5, 3, 20};
    auto pile = spawn(kPile, at);
    // The hit is checked first, as a miss after the removal would otherwise prove nothing.
    ASSERT_TRUE(pile && rayHits(at, pile));
    // With the world's tables gone, removal has to find the collision through the object's id.
    manager.removeWorld(0);
    EXPECT_TRUE(session.registry->removeHarvestable(pile));
    EXPECT_FALSE(rayHits(at, pile));
    EXPECT_FALSE(manager.hasCollision(pile->getId()));
}

TEST(HarvestableDefinitions, EachBadEntryIsReportedAndSkipped)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    HarvestableManager manager;
    const struct {
        const char* name;
        std::string text;
        // The number of entries this one call accepted, not the total in the manager, which is
        // shared by the cases.
        std::size_t kept;
        // Null means that the case makes no demand on the log, not that the log must stay empty.
        const char* logged;
    } cases[] = {
        {"good", R"({"harvestableList": [{"uuid": ")" + std::string(kBush) + R"("}]})", 1, nullptr},
        {"bad uuid", R"({"harvestableList": [{"uuid": "bush"}, {"uuid": ")" + std::string(kPile) + R"("}]})", 1,
         "Invalid UUID {bush} in 'defs'"},
        {"entry of the wrong type", R"({"harvestableList": [3, null, "x"]})", 0, "Invalid UUID {}"},
        {"list of the wrong type", R"({"harvestableList": 3})", 0, nullptr},
        {"not json", "{\"harvestableList\": [", 0, "Failed to parse harvestable definitions"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(manager.addDefinitions(c.text, "defs"), c.kept) << c.name;
        if (c.logged) EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.dump();
    }
    // A definition whose mesh path leaves the data folders loads without collision.
    assettest::DataFolder data;
    // The second case already added this kind without a mesh, so the path reported below can only
    // come from this later entry.
    manager.addDefinitions(R"({"harvestableList": [{"uuid": ")" + std::string(kPile) +
                               R"(", "col": "$GAME_DATA/../../etc/hull.obj"}]})",
                           "defs");
    // Cleared here so that the message has to come from addWorld, which is where mesh paths are
    // opened.
    log.clear();
    manager.addWorld(1);
    EXPECT_TRUE(log.contains("is outside the data folders")) << log.dump();
    EXPECT_TRUE(log.asserts.empty());
}

// Every harvestable of the registry as created: what the tracker's save entry holds.
class HarvestableFeed : public SaveChangeFeed {
public:
    explicit HarvestableFeed(GOMBase& registry) : m_registry(registry) {}
    void takeChanges(NetObjType type, std::vector<SaveChange>& out) override
    {
        // Answers once, and for harvestables alone. A second request gets nothing, so no object is
        // handed to the save twice.
        if (type != NetObjType::Harvestable || m_taken) return;
        m_taken = true;
        const auto& map = m_registry.getHarvestableMap();
        for (std::uint32_t i = 0; i < map.count(); ++i) out.push_back({NetObjUpdateKind::Create, map.valueAt(i)});
    }
    // Reports no objects, so what reaches the file comes from the create changes above.
    void getTickStateObjects(NetObjType, std::vector<std::shared_ptr<NetObj>>&) override {}

private:
    // Held by reference, so the registry must outlive the feed.
    GOMBase& m_registry;
    bool m_taken = false;
};

// A copy of the saved values, detached from the object, so it can still be compared after the
// registry is gone. Equality is exact, floats included: the file must return the same bits.
struct HarvestableFacts {
    std::uint16_t worldId;
    Uuid uuid;
    Vec3f position;
    std::array<float, 4> rotation;
    bool operator==(const HarvestableFacts&) const = default;
};

// The map is sorted by id, and ids rise with creation, so the first entry is the oldest object and
// the last the newest. The save test relies on both ends.
std::map<std::int32_t, HarvestableFacts> harvestableFacts(const GOMBase& registry)
{
    std::map<std::int32_t, HarvestableFacts> facts;
    const auto& map = registry.getHarvestableMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const auto& h = *map.valueAt(i);
        facts[h.getId()] = {h.getWorldId(), h.getUuid(), h.getPosition(), h.getRotation()};
    }
    return facts;
}

TEST_F(HarvestableSession, SavedHarvestablesComeBackFromTheFileWithTheirCollision)
{
    testsupport::TempFolder temp;
    const std::string path = temp / "World.db";
    const Vec3f near{3, 4, 20};
    ASSERT_TRUE(spawn(kBush, near));
    ASSERT_TRUE(spawn(kPile, {-30, 12, 21}));
    // Far outside the area loaded below.
    ASSERT_TRUE(spawn(kPile, {400, 400, 22}));
    const auto before = harvestableFacts(*session.registry);
    ASSERT_EQ(before.size(), 3u);
    {
        // These three live in a block so that the first database is gone before the file is opened
        // again. Destruction runs in reverse, so the database goes before the feed and the access
        // it points to.
        HarvestableFeed feed(*session.registry);
        ObjectModelSaveAccess access(*session.registry);
        DatabaseManager database;
        database.setChangeFeed(&feed);
        database.setObjectAccess(&access);
        database.createDatabase();
        // True for a new file in the fresh folder; the second opening below finds the file and
        // gives false.
        ASSERT_TRUE(database.openSaveFile(path));
        database.saveAll(0, true);
        // Saving runs as a task, so its outcome can be asked for only after the wait.
        database.waitForTask();
        ASSERT_FALSE(database.hasFailedWork());
    }

    // A new session opens the file.
    session.registry->cleanUp();
    // No harvestable may be left at this place, or the final ray test could hit a leftover instead
    // of a loaded object.
    EXPECT_FALSE(rayHits(near, nullptr));
    // Released before the new one is made, since the assignment below would otherwise build the
    // second registry while the first still exists.
    session.registry.reset();
    session.ids.reset();
    session.registry = std::make_unique<GOMBase>();
    ObjectModelSaveAccess access(*session.registry);
    DatabaseManager database;
    database.setObjectAccess(&access);
    database.createDatabase();
    ASSERT_FALSE(database.openSaveFile(path));
    // The counter was reset and no area is loaded yet, so this value comes from the file. It also
    // counts the far pile, whose id is the highest.
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::Harvestable), before.rbegin()->first + 1);
    // From -50 to 50 on both axes: (3, 4) and (-30, 12) lie inside, (400, 400) outside.
    const float area[4] = {-50, 50, -50, 50};
    database.requestLoadArea(0, area, [](std::uint32_t, const std::vector<std::uint32_t>&) {});
    database.waitForTask();
    // Loaded objects reach the registry in this separate step, which has to follow the wait.
    database.deliverLoadedAreas();

    auto after = harvestableFacts(*session.registry);
    auto expected = before;
    // Drops the far pile, the last one created and so the highest id.
    expected.erase(std::prev(expected.end()));
    EXPECT_EQ(after, expected) << session.log.dump();
    for (const auto& [id, facts] : after) {
        const auto harvestable = session.registry->getHarvestable(id);
        EXPECT_GT(harvestable->getRevision(), 0) << id;
        EXPECT_TRUE(manager.hasCollision(id)) << id;
    }
    // The lowest id belongs to the bush, the first one spawned, which stood at this place.
    EXPECT_TRUE(rayHits(near, session.registry->getHarvestable(before.begin()->first)));
}

}  // namespace
