// A server's creation saved through the database task and made again from the file in a fresh
// registry: the same objects with the same ids, transforms and contents.
#include "Interactables/ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "ObjectModel/ShapeTestSupport.h"
#include "SaveGame/SaveTestSupport.h"

#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectModelSaveAccess.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "Renderer/RecordedCreationBatches.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <tuple>

namespace {

constexpr const char* kBlock = "7b5e1c3a-0f2d-4e6b-9a8c-1d2e3f405162";
constexpr const char* kPart = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";

// Every object of the registry reported as created: what the tracker's save entry holds for a
// creation built in one go.
class RegistryFeed : public SaveChangeFeed {
public:
    explicit RegistryFeed(GOMBase& registry) : m_registry(registry) {}
    // The first call for a type reports all its objects and later calls report none, so a repeated
    // save would not write them again. Types other than the three below are marked as taken but
    // add nothing.
    void takeChanges(NetObjType type, std::vector<SaveChange>& out) override
    {
        if (m_taken[static_cast<int>(type)]) return;
        m_taken[static_cast<int>(type)] = true;
        const auto add = [&](const auto& map) {
            for (std::uint32_t i = 0; i < map.count(); ++i) out.push_back({NetObjUpdateKind::Create, map.valueAt(i)});
        };
        if (type == NetObjType::Body) add(m_registry.getBodyMap());
        if (type == NetObjType::Shape) add(m_registry.getChildShapeMap());
        if (type == NetObjType::Interactable) add(m_registry.getControllerMap());
    }
    void getTickStateObjects(NetObjType, std::vector<std::shared_ptr<NetObj>>&) override {}

private:
    GOMBase& m_registry;
    // Indexed by the enum value of the type, which must therefore stay below 16.
    bool m_taken[16] = {};
};

// A shape without a body has bodyId -1, and one without a controller has controllerId 0. The
// fields are integers or ids, so the defaulted comparison can demand exact equality.
struct ShapeFacts {
    std::int32_t bodyId;
    Vec3i position, zAxis, xAxis, size;
    std::uint32_t colour;
    Uuid uuid;
    std::int32_t controllerId;
    bool operator==(const ShapeFacts&) const = default;
};

// It has no equality operator because the origin and rotation are floating point and are compared
// with a tolerance.
struct BodyFacts {
    bool isStatic;
    btVector3 origin;
    btQuaternion rotation;
    std::uint16_t worldId;
};

std::map<std::int32_t, ShapeFacts> shapeFacts(const GOMBase& registry)
{
    std::map<std::int32_t, ShapeFacts> facts;
    const auto& map = registry.getChildShapeMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const auto& shape = map.valueAt(i);
        // Shapes waiting for their destruction can still be in the map, but they do not count as
        // part of the creation.
        if (shape->wantsDestruction()) continue;
        const Vec3i size = shape->getShape()->getCellBox().size;
        facts[shape->getId()] = {shape->getParentBody() ? shape->getParentBody()->getId() : -1, shape->getPosition(),
                                 shape->getZAxis(), shape->getXAxis(), size, shape->getShape()->getColor(),
                                 shape->getShape()->getUuid(),
                                 shape->getController() ? shape->getController()->getId() : 0};
    }
    return facts;
}

std::map<std::int32_t, BodyFacts> bodyFacts(const GOMBase& registry)
{
    std::map<std::int32_t, BodyFacts> facts;
    const auto& map = registry.getBodyMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const auto& body = map.valueAt(i);
        const btTransform& t = body->getStoredTransform();
        facts[body->getId()] = {body->isStatic(), t.getOrigin(), t.getRotation(), body->getWorldId()};
    }
    return facts;
}

std::map<std::int32_t, std::vector<std::int32_t>> controllerChildren(const GOMBase& registry)
{
    std::map<std::int32_t, std::vector<std::int32_t>> children;
    const auto& map = registry.getControllerMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        // The lookup creates the entry even for a controller without children, so the size of the
        // result is the number of controllers and not of connections. The child lists keep their
        // order, which the comparison then requires as well.
        auto& list = children[map.keyAt(i)];
        for (const auto& child : map.valueAt(i)->getChildren()) list.push_back(child->getId());
    }
    return children;
}

// Saves every object of the registry through the database task into the file.
void saveRegistry(GOMBase& registry, const std::string& path)
{
    RegistryFeed feed(registry);
    ObjectModelSaveAccess access(registry);
    // Declared after the feed and the access object, so that it is destroyed before the two
    // objects it points to.
    DatabaseManager manager;
    manager.setChangeFeed(&feed);
    manager.setObjectAccess(&access);
    manager.createDatabase();
    // The path must not exist yet: true means that a new file was created. A failed assertion
    // leaves only this helper, which is why the caller wraps it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(manager.openSaveFile(path));
    manager.saveAll(0, true);
    // saveAll hands its work to the database task, so the failure flag tells nothing about this
    // save until the task has finished.
    manager.waitForTask();
    ASSERT_FALSE(manager.hasFailedWork());
}

// Loads the objects of the file around the origin into the registry.
void loadRegistry(GOMBase& registry, const std::string& path)
{
    ObjectModelSaveAccess access(registry);
    DatabaseManager manager;
    manager.setObjectAccess(&access);
    manager.createDatabase();
    ASSERT_FALSE(manager.openSaveFile(path));
    // Two pairs of limits, each from -50 to 50. Test bodies must be placed inside them or they are
    // not loaded.
    const float area[4] = {-50, 50, -50, 50};
    manager.requestLoadArea(0, area, [](std::uint32_t, const std::vector<std::uint32_t>&) {});
    // The task has to finish reading before its results can be delivered to the registry.
    manager.waitForTask();
    manager.deliverLoadedAreas();
}

using Cells = std::map<std::tuple<int, int, int>, std::uint32_t>;

// The colour of every cell of the body's blocks, from its child shapes.
Cells blockCells(const RigidBody& body)
{
    Cells cells;
    for (const auto& shape : body.getShapes()) {
        Vec3i low, high;
        // The low corner is included and the high one is not: a block of size 1 at (1, 1, 1)
        // covers that single cell. The mask below drops the top byte of the colour, so 0xFF010213
        // is stored as 0x010213.
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
        for (int x = low.x; x < high.x; ++x)
            for (int y = low.y; y < high.y; ++y)
                for (int z = low.z; z < high.z; ++z) cells[{x, y, z}] = shape->getShape()->getColor() & 0xFFFFFFu;
    }
    return cells;
}

// The body's blocks drawn into a grid of its own as the client's creation drawing does, read
// back over the box of the given cells and a margin of two cells; empty cells are left out.
Cells drawnCells(const std::shared_ptr<RigidBody>& body, const Cells& around)
{
    // The batches made below keep a pointer to this manager, so it is declared first and outlives
    // the creations.
    TransformManager transforms;
    CreationManager creations(
        [&] {
            auto batches = std::make_unique<rendertest::RecordedBatches>();
            batches->transforms = &transforms;
            return batches;
        },
        &transforms);
    creations.addWorld(0);
    creations.setVisibleWorld(0);
    // A fresh grid for every call, so that cells drawn by an earlier call cannot hide a block
    // missing from this one.
    body->setShapeGridData(std::make_shared<ShapeGridData>());
    creations.addBody(0, body);
    for (const auto& shape : body->getShapes()) creations.queueBlockAddition({shape, body});
    // The additions above are only queued; this tick draws them into the grid.
    creations.onGameTick(1);
    // The limits start inverted so that the first cell sets both. If there are no cells they stay
    // inverted, the loops below do not run and the result is empty.
    Vec3i min{INT_MAX, INT_MAX, INT_MAX}, max{INT_MIN, INT_MIN, INT_MIN};
    for (const auto& [cell, colour] : around) {
        min = Vec3i::min(min, {std::get<0>(cell), std::get<1>(cell), std::get<2>(cell)});
        max = Vec3i::max(max, {std::get<0>(cell) + 1, std::get<1>(cell) + 1, std::get<2>(cell) + 1});
    }
    Cells cells;
    // The maximum is already one past the last cell. For the single cell (1, 1, 1) the limits are
    // 1 and 2, so x runs from -1 to 3. The margin reveals cells drawn outside the blocks.
    for (int x = min.x - 2; x < max.x + 2; ++x)
        for (int y = min.y - 2; y < max.y + 2; ++y)
            for (int z = min.z - 2; z < max.z + 2; ++z) {
                // Emptiness is judged by the whole value before the top byte is masked off, so a
                // black block is not mistaken for an empty cell if its upper bits are set.
                const std::uint32_t value = rendertest::cellOf(*body->getShapeGridData(), {x, y, z});
                if (value != 0) cells[{x, y, z}] = value & 0xFFFFFFu;
            }
    creations.removeBody(0, body);
    return cells;
}

// A body that starts as one block (its grid chunk then holds that one cell) and grows block by
// block past the chunk's first box and into the chunks beside it keeps every block drawn and its
// bounds, and comes back from the save with the same blocks drawn in the same cells.
TEST(SaveRoundTrip, ABodyGrownPastItsFirstChunkKeepsEveryBlockDrawn)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    registrytest::ServerSession session;
    ShapeManager shapes{shapetest::fixture("minimal")};
    std::string blocks = R"({"blockList":[{"tiling":4,"uuid":")";
    blocks += kBlock;
    blocks += R"("}]})";
    ASSERT_TRUE(shapes.parseBlockList(shapetest::json(blocks), 0));
    GOMBase& registry = *session.registry;

    struct Block {
        Vec3i at, size;
        Vec3i min, max;  // the body's bounds afterwards
    };
    // The limits add up over the rows, with the maximum one past the last cell. The fourth block
    // starts at x 14 and is 4 long, which moves the maximum x to 18. The fifth starts at y 15 and
    // is 3 high, so y reaches 18 too, and its corner pulls the minimum to -3 and -1.
    const std::vector<Block> growth = {
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}},
        {{4, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 2, 2}},
        {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {5, 2, 3}},
        {{14, 1, 1}, {4, 1, 1}, {0, 0, 0}, {18, 2, 3}},
        {{-3, 15, -1}, {2, 3, 1}, {-3, 0, -1}, {18, 18, 3}},
        {{0, 0, 5}, {16, 16, 2}, {-3, 0, -1}, {18, 18, 7}},
    };
    auto body = registry.createDynamicBody(registrytest::at(0, 0, 20), 0);
    std::uint32_t colour = 0xFF000010u;
    for (const Block& block : growth) {
        SCOPED_TRACE(testing::Message() << block.at.x << " " << block.at.y << " " << block.at.z);
        // Every block gets its own colour, so a cell drawn for the wrong block fails the
        // comparison and not only a missing one. Six steps do not carry into the top byte.
        colour += 0x010203u;
        registry.attachShapeToBody(
            registry.createChildShape(block.at, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(shapetest::uuid(kBlock), colour, block.size)),
            body, true);
        // Run one frame before reading the bounds, so that they are checked after the attached
        // shape has been through an update.
        session.runFrames(1);
        Vec3i min, max;
        body->getLocalAabb(min, max);
        EXPECT_EQ(min, block.min);
        EXPECT_EQ(max, block.max);
        const Cells cells = blockCells(*body);
        // Comparing whole maps finds missing, misplaced and wrongly coloured cells as well as
        // extra ones within the margin.
        EXPECT_EQ(drawnCells(body, cells), cells);
    }
    const Cells before = blockCells(*body);
    const std::int32_t id = body->getId();
    ASSERT_NO_FATAL_FAILURE(saveRegistry(registry, path));

    // The test's own reference is dropped before the registry is cleaned up, so the old body is
    // not kept alive into the new session.
    body.reset();
    session.registry->cleanUp();
    // The reference named registry dangles from here on; the code below goes through
    // session.registry instead.
    session.registry.reset();
    session.ids.reset();
    session.registry = std::make_unique<GOMBase>();
    ASSERT_NO_FATAL_FAILURE(loadRegistry(*session.registry, path));
    const auto found = session.registry->getBodyMap().find(id);
    ASSERT_TRUE(found.found()) << session.log.dump();
    const std::shared_ptr<RigidBody> loaded = found.value();
    session.runFrames(1);
    Vec3i min, max;
    loaded->getLocalAabb(min, max);
    EXPECT_EQ(min, growth.back().min);
    EXPECT_EQ(max, growth.back().max);
    EXPECT_EQ(blockCells(*loaded), before);
    // Drawn from the loaded body but read over the box of the original cells, so lost blocks show
    // up as missing.
    EXPECT_EQ(drawnCells(loaded, before), before);
}

TEST(SaveRoundTrip, ACreationComesBackWithItsIdsTransformsAndContents)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    registrytest::ServerSession session;
    const std::string minimal = shapetest::fixture("minimal");
    ShapeManager shapes{minimal};
    std::string blocks = R"({"blockList":[{"tiling":4,"uuid":")";
    blocks += kBlock;
    blocks += R"("}]})";
    std::string parts = R"({"partList":[{"renderable":{"lodList":[]},"box":{"x":1,"y":1,"z":1},"uuid":")";
    parts += kPart;
    parts += R"("}]})";
    ASSERT_TRUE(shapes.parseBlockList(shapetest::json(blocks), 0));
    ASSERT_TRUE(shapes.parsePartList(shapetest::json(parts), 0));
    GOMBase& registry = *session.registry;

    // A static body of two blocks and two parts, each part with a logic controller, one wired to
    // the other; and a dynamic body of one block, placed turned.
    btTransform turned(btQuaternion(btVector3(0, 0, 1), 0.5f), btVector3(12, -7, 3));
    auto ground = registry.createStaticBody(registrytest::at(4, 5, 1), 0);
    registry.attachShapeToBody(
        registry.createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(shapetest::uuid(kBlock), 0xFF00FF00u, {3, 2, 1})),
        ground, true);
    registry.attachShapeToBody(
        registry.createChildShape({0, 0, 5}, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(shapetest::uuid(kBlock), 0xFF0000FFu, {1, 1, 4})),
        ground, true);
    std::vector<std::shared_ptr<LogicController>> gates;
    for (int i = 0; i < 2; ++i) {
        // The parts are turned away from the blocks' default axes, so a save that lost or swapped
        // the axes would fail the comparison.
        auto part = registry.createChildShape({4 + i, 0, 0}, {0, 1, 0}, {-1, 0, 0}, shapes.createPartShape(shapetest::uuid(kPart), 0xFF112233u));
        registry.attachShapeToBody(part, ground, true);
        // The id comes from the session's provider, as those of the shapes do, so the counter can
        // be checked against the file after loading.
        auto gate = controllertest::make<LogicController>(static_cast<std::uint32_t>(session.ids.getNextId(UniqueIdKind::Controller)));
        part->setController(gate);
        registry.addController(gate);
        gates.push_back(gate);
    }
    // This makes the second gate a child of the first, the only connection in the creation.
    ASSERT_TRUE(gates[0]->connectController(gates[1]));
    auto moving = registry.createDynamicBody(turned, 0);
    registry.attachShapeToBody(
        registry.createChildShape({1, 1, 1}, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(shapetest::uuid(kBlock), 0xFFABCDEFu, {2, 2, 2})),
        moving, true);

    const auto shapesBefore = shapeFacts(registry);
    const auto bodiesBefore = bodyFacts(registry);
    const auto wiringBefore = controllerChildren(registry);
    // Two blocks and two parts on the static body and one block on the dynamic one make five.
    // These counts keep the later comparisons from passing on empty maps.
    ASSERT_EQ(shapesBefore.size(), 5u);
    ASSERT_EQ(bodiesBefore.size(), 2u);
    ASSERT_EQ(wiringBefore.size(), 2u);

    {
        // The scope closes this manager and its file before the second manager opens the same
        // path.
        RegistryFeed feed(registry);
        ObjectModelSaveAccess access(registry);
        DatabaseManager manager;
        manager.setChangeFeed(&feed);
        manager.setObjectAccess(&access);
        manager.createDatabase();
        ASSERT_TRUE(manager.openSaveFile(path));
        manager.saveAll(0, true);
        manager.waitForTask();
        ASSERT_FALSE(manager.hasFailedWork());
    }

    // The session ends; a new one starts from the file.
    gates.clear();
    ground.reset();
    moving.reset();
    session.registry->cleanUp();
    session.registry.reset();
    // With the counters reset, the next ids checked below can only come from opening the file.
    session.ids.reset();
    session.registry = std::make_unique<GOMBase>();
    GOMBase& loaded = *session.registry;
    ObjectModelSaveAccess access(loaded);
    DatabaseManager manager;
    manager.setObjectAccess(&access);
    manager.createDatabase();
    ASSERT_FALSE(manager.openSaveFile(path));
    // The map is sorted by id, so its last key is the highest saved one and the next free id
    // follows it.
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::ChildShape), shapesBefore.rbegin()->first + 1);
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::Controller), wiringBefore.rbegin()->first + 1);
    std::vector<std::uint32_t> counts;
    const float area[4] = {-50, 50, -50, 50};
    // The callback writes into counts by reference, so the vector has to live until
    // deliverLoadedAreas has run.
    manager.requestLoadArea(0, area, [&](std::uint32_t, const std::vector<std::uint32_t>& c) { counts = c; });
    manager.waitForTask();
    manager.deliverLoadedAreas();
    ASSERT_EQ(counts.size(), 11u);
    // The first count is that of the bodies: the static and the dynamic one.
    EXPECT_EQ(counts[0], 2u);

    EXPECT_EQ(shapeFacts(loaded), shapesBefore) << session.log.dump();
    EXPECT_EQ(controllerChildren(loaded), wiringBefore);
    const auto bodiesAfter = bodyFacts(loaded);
    ASSERT_EQ(bodiesAfter.size(), bodiesBefore.size());
    for (const auto& [id, before] : bodiesBefore) {
        ASSERT_EQ(bodiesAfter.count(id), 1u) << id;
        const BodyFacts& after = bodiesAfter.at(id);
        EXPECT_EQ(after.isStatic, before.isStatic) << id;
        EXPECT_EQ(after.worldId, before.worldId) << id;
        EXPECT_LT((after.origin - before.origin).length(), 1e-5f) << id;
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared. It is 1 for equal rotations and smaller the further they
        // differ.
        EXPECT_GT(std::abs(after.rotation.dot(before.rotation)), 1.0f - 1e-5f) << id;
    }
}

}  // namespace
