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

#include <gtest/gtest.h>

namespace {

constexpr const char* kBlock = "7b5e1c3a-0f2d-4e6b-9a8c-1d2e3f405162";
constexpr const char* kPart = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";

// Every object of the registry reported as created: what the tracker's save entry holds for a
// creation built in one go.
class RegistryFeed : public SaveChangeFeed {
public:
    explicit RegistryFeed(GOMBase& registry) : m_registry(registry) {}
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
    bool m_taken[16] = {};
};

struct ShapeFacts {
    std::int32_t bodyId;
    Vec3i position, zAxis, xAxis, size;
    std::uint32_t colour;
    Uuid uuid;
    std::int32_t controllerId;
    bool operator==(const ShapeFacts&) const = default;
};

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
        auto& list = children[map.keyAt(i)];
        for (const auto& child : map.valueAt(i)->getChildren()) list.push_back(child->getId());
    }
    return children;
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
        auto part = registry.createChildShape({4 + i, 0, 0}, {0, 1, 0}, {-1, 0, 0}, shapes.createPartShape(shapetest::uuid(kPart), 0xFF112233u));
        registry.attachShapeToBody(part, ground, true);
        auto gate = controllertest::make<LogicController>(static_cast<std::uint32_t>(session.ids.getNextId(UniqueIdKind::Controller)));
        part->setController(gate);
        registry.addController(gate);
        gates.push_back(gate);
    }
    ASSERT_TRUE(gates[0]->connectController(gates[1]));
    auto moving = registry.createDynamicBody(turned, 0);
    registry.attachShapeToBody(
        registry.createChildShape({1, 1, 1}, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(shapetest::uuid(kBlock), 0xFFABCDEFu, {2, 2, 2})),
        moving, true);

    const auto shapesBefore = shapeFacts(registry);
    const auto bodiesBefore = bodyFacts(registry);
    const auto wiringBefore = controllerChildren(registry);
    ASSERT_EQ(shapesBefore.size(), 5u);
    ASSERT_EQ(bodiesBefore.size(), 2u);
    ASSERT_EQ(wiringBefore.size(), 2u);

    {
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
    session.ids.reset();
    session.registry = std::make_unique<GOMBase>();
    GOMBase& loaded = *session.registry;
    ObjectModelSaveAccess access(loaded);
    DatabaseManager manager;
    manager.setObjectAccess(&access);
    manager.createDatabase();
    ASSERT_FALSE(manager.openSaveFile(path));
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::ChildShape), shapesBefore.rbegin()->first + 1);
    EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::Controller), wiringBefore.rbegin()->first + 1);
    std::vector<std::uint32_t> counts;
    const float area[4] = {-50, 50, -50, 50};
    manager.requestLoadArea(0, area, [&](std::uint32_t, const std::vector<std::uint32_t>& c) { counts = c; });
    manager.waitForTask();
    manager.deliverLoadedAreas();
    ASSERT_EQ(counts.size(), 11u);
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
        EXPECT_GT(std::abs(after.rotation.dot(before.rotation)), 1.0f - 1e-5f) << id;
    }
}

}  // namespace
