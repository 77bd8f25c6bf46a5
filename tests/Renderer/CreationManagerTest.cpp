// The creation registry over a server session's real bodies, child shapes and joints, with each
// world's drawing recorded: worlds and their visibility, transform slots of bodies (oldest freed
// first, a full table), ghosts, parts, joints above the child shape ids, pose values of joints and
// controllers, and queued block changes applied per tick to the visible world only.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "Renderer/RecordedCreationBatches.h"

namespace {

using registrytest::at;
using rendertest::RecordedBatches;
using rendertest::cellOf;

// Fixture that builds a real server session, a transform table and a manager whose worlds draw
// into recorders. Tests drive the manager and then read the recorder of a world or the slot table
// to see what would have been drawn.
class CreationManagerTest : public ::testing::Test {
protected:
    // The factory gives every recorder it makes the same transform table the manager uses. The
    // manager takes ownership of the returned object, so the pointer kept in m_made is a plain
    // view and must not be deleted.
    CreationManagerTest()
        : m_creations(
              [this] {
                  auto batches = std::make_unique<RecordedBatches>();
                  batches->transforms = &m_transforms;
                  m_made.push_back(batches.get());
                  return batches;
              },
              &m_transforms)
    {
    }

    // The result of findWorld is dereferenced without a check, so the world must have been added
    // first. The downcast holds because the factory in the constructor makes nothing but
    // RecordedBatches.
    RecordedBatches& batchesOf(std::uint16_t worldId)
    {
        return static_cast<RecordedBatches&>(*m_creations.findWorld(worldId)->batchManager);
    }

    // A static body of one block at the origin, registered with the renderer in world 0.
    std::shared_ptr<StaticBody> registeredBody(const btTransform& pose = btTransform::getIdentity())
    {
        auto body = m_session.staticBody(pose, {{0, 0, 0}});
        // The grid is set before the body is registered. Tests later read cells through the body's
        // own grid data, so they see what the ticks wrote there.
        body->setShapeGridData(std::make_shared<ShapeGridData>());
        m_creations.addBody(0, body);
        return body;
    }

    bool hasSlot(std::uint32_t id) const
    {
        // The slot number is dropped; only the returned flag matters. This lets a test ask about
        // an id that has no slot without fetching a slot for it.
        std::uint32_t slot = 0;
        return m_transforms.findSlot(id, slot);
    }

    // Member order matters here. The manager is declared last, so the table and the pointer list
    // its constructor refers to exist before it, and it is destroyed while they and the session
    // are still alive.
    registrytest::ServerSession m_session;
    TransformManager m_transforms;
    std::vector<RecordedBatches*> m_made;
    CreationManager m_creations;
};

TEST_F(CreationManagerTest, NewWorldsStartHiddenAndOneIsShownAtATime)
{
    m_creations.addWorld(1);
    m_creations.addWorld(2);
    EXPECT_TRUE(m_session.log.contains("Added world 1 to CreationManager")) << m_session.log.dump();
    EXPECT_FALSE(batchesOf(1).visible);
    EXPECT_FALSE(batchesOf(2).visible);

    m_creations.setVisibleWorld(1);
    EXPECT_TRUE(batchesOf(1).visible);
    // World 1 is not hidden by a call of its own: showing world 2 has to do it.
    m_creations.setVisibleWorld(2);
    EXPECT_FALSE(batchesOf(1).visible);
    EXPECT_TRUE(batchesOf(2).visible);
    m_creations.setVisibleWorld(CreationManager::kNoWorld);
    EXPECT_FALSE(batchesOf(2).visible);
    EXPECT_EQ(m_creations.getVisibleWorld(), CreationManager::kNoWorld);
    // Passing kNoWorld is a valid request to hide everything, so it must not raise an assertion.
    EXPECT_TRUE(m_session.log.asserts.empty());

    // Adding a world twice keeps the first instance and its drawing.
    RecordedBatches* first = &batchesOf(1);
    m_creations.addWorld(1);
    EXPECT_EQ(&batchesOf(1), first);
    EXPECT_EQ(m_creations.getWorldCount(), 2u);
    // The second addWorld(1) raises one assertion and then returns to the caller; the world count
    // stays at 2.
    ASSERT_EQ(m_session.log.asserts.size(), 1u);
    // The recorder keeps the text of the failed condition, so rewording that condition in the
    // manager breaks this line.
    EXPECT_EQ(m_session.log.asserts[0], "itr == m_mapWorldInstances.end() && \"Create the same world twice?\"");

    // An unknown world is reported and nothing is shown.
    m_creations.setVisibleWorld(9);
    EXPECT_TRUE(m_session.log.contains("World not found 9"));
}

// Adding worlds can make the container of worlds grow or reorder. The records of world 0, namely
// its joint, its queued block and its drawn grid, must still be there afterwards.
TEST_F(CreationManagerTest, LaterWorldsKeepTheFirstWorldsRecords)
{
    m_creations.addWorld(0);
    m_creations.setVisibleWorld(0);
    auto body = registeredBody();
    auto joint = std::make_shared<SpringJoint>(5);
    joint->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, body->getShapes().front());
    m_creations.addJoint(0, joint);
    // No tick runs in this test, so this request stays in the queue and can be counted at the end.
    m_creations.queueBlockAddition({body->getShapes().front(), body});
    for (std::uint16_t world = 1; world <= 3; ++world)
        m_creations.addWorld(world);
    // The world is looked up again after the others were added, so the test does not depend on an
    // older pointer staying valid.
    CreationManager::WorldInstance* first = m_creations.findWorld(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->joints.count(), 1u);
    EXPECT_EQ(first->pendingBlockAdditions.size(), 1u);
    EXPECT_EQ(batchesOf(0).grids.count(static_cast<std::uint32_t>(body->getId())), 1u);
}

TEST_F(CreationManagerTest, BodiesTakeSlotsAndFreedSlotsReturnOldestFirst)
{
    m_creations.addWorld(0);
    std::vector<std::shared_ptr<StaticBody>> bodies;
    // Each body gets its own x position, so a slot's matrix tells which body it belongs to.
    for (int i = 0; i < 8; ++i)
        bodies.push_back(registeredBody(at(float(i), 0.0f, 0.0f)));
    std::vector<std::uint32_t> slots;
    for (const auto& body : bodies)
        slots.push_back(m_transforms.getSlot(static_cast<std::uint32_t>(body->getId())));
    // The check is relative to the first slot, so it does not matter which number the table hands
    // out first.
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], slots[0] + i);
    // The slot holds the body's pose when it was registered, and the body has its grid drawn.
    EXPECT_FLOAT_EQ(m_transforms.slotMatrix(slots[3])[3][0], 3.0f);
    EXPECT_EQ(batchesOf(0).grids.size(), bodies.size());

    // Free the slots of the sixth body, then of the third: new bodies get them in that order.
    m_creations.removeBody(0, bodies[5]);
    // With s as the first slot, the bodies hold s to s + 7. Freeing s + 5 and then s + 2 makes the
    // next two bodies take s + 5 and s + 2, so the free list works as a queue and neither as a
    // stack nor by lowest number.
    m_creations.removeBody(0, bodies[2]);
    EXPECT_EQ(batchesOf(0).grids.count(static_cast<std::uint32_t>(bodies[5]->getId())), 0u);
    auto first = registeredBody();
    auto second = registeredBody();
    EXPECT_EQ(m_transforms.getSlot(static_cast<std::uint32_t>(first->getId())), slots[5]);
    EXPECT_EQ(m_transforms.getSlot(static_cast<std::uint32_t>(second->getId())), slots[2]);
    auto third = registeredBody();
    // Once both freed slots are reused, the table grows again by one past the highest slot, s + 8.
    EXPECT_EQ(m_transforms.getSlot(static_cast<std::uint32_t>(third->getId())), slots.back() + 1);
    EXPECT_EQ(m_session.log.errorCount(), 0) << m_session.log.dump();
}

TEST_F(CreationManagerTest, ABodyBeyondTheTableIsReportedAndNeverBorrowsASlot)
{
    m_creations.addWorld(0);
    std::vector<std::shared_ptr<StaticBody>> bodies;
    // Every one of 1,024 bodies is drawn; the 1,025th is the first without a slot.
    const std::uint32_t capacity = 1024;
    // This body is created before the others but registered after them. The table fills in the
    // order of registration, so it is the one left without a slot.
    auto body = m_session.registry->createStaticBody(btTransform::getIdentity(), 0);
    for (std::uint32_t i = 0; i < capacity; ++i) {
        auto next = m_session.registry->createStaticBody(btTransform::getIdentity(), 0);
        m_creations.addBody(0, next);
        bodies.push_back(next);
    }
    // Body number 1,024 must still fit without an error, which puts the limit exactly between it
    // and the next one.
    EXPECT_EQ(m_session.log.errorCount(), 0);
    m_creations.addBody(0, body);
    EXPECT_TRUE(m_session.log.contains("ERROR: Out of Transform indices!")) << m_session.log.dump();
    EXPECT_FALSE(hasSlot(static_cast<std::uint32_t>(body->getId())));
    // A refused body leaves nothing half done: it has neither a slot nor a drawn grid.
    EXPECT_EQ(batchesOf(0).grids.count(static_cast<std::uint32_t>(body->getId())), 0u);

    // Once a body leaves, the next one takes exactly the slot it freed.
    const std::uint32_t freed = m_transforms.getSlot(static_cast<std::uint32_t>(bodies[100]->getId()));
    // The slot number is read before this call, because removal takes the body's entry out of the
    // table.
    m_creations.removeBody(0, bodies[100]);
    // The same body that was refused can be registered later; the failed attempt does not block a
    // second one.
    m_creations.addBody(0, body);
    EXPECT_EQ(m_transforms.getSlot(static_cast<std::uint32_t>(body->getId())), freed);
}

TEST_F(CreationManagerTest, GhostsAndTheirPartsAreNeverDrawn)
{
    m_creations.addWorld(0);
    auto ghost = m_session.registry->createGhostBody(btTransform::getIdentity(), 0);
    ASSERT_NE(ghost, nullptr);
    auto part = m_session.part({0, 0, 0}, {1, 1, 1});
    // The part is attached first, so that when addChildShape sees it, its owner is already the
    // ghost.
    m_session.registry->attachShapeToBody(part, ghost, true);
    m_creations.addBody(0, ghost);
    m_creations.addChildShape(0, part);
    EXPECT_FALSE(hasSlot(static_cast<std::uint32_t>(ghost->getId())));
    EXPECT_TRUE(batchesOf(0).grids.empty());
    EXPECT_TRUE(batchesOf(0).instances.empty());
    // Removing a ghost must be silent even though it never received a slot or a grid.
    m_creations.removeBody(0, ghost);
    EXPECT_EQ(m_session.log.errorCount(), 0) << m_session.log.dump();
}

TEST_F(CreationManagerTest, PartsFollowTheirBodysSlotAndJointsSitAboveChildShapeIds)
{
    m_creations.addWorld(0);
    auto body = registeredBody();
    auto part = m_session.part({4, 0, 0}, {1, 1, 2});
    m_session.registry->attachShapeToBody(part, body, true);
    m_creations.addChildShape(0, part);
    const auto partId = static_cast<std::uint32_t>(part->getId());
    ASSERT_EQ(batchesOf(0).instances.count(partId), 1u);
    // An instance is recorded under its id as a pair: the id of the body whose transform it
    // follows, and its look, placed relative to that body.
    const auto& [owner, look] = batchesOf(0).instances.at(partId);
    EXPECT_EQ(owner, static_cast<std::uint32_t>(body->getId()));
    // The centre of the cell box: x 4.5 cells, z 1 cell.
    EXPECT_FLOAT_EQ(look.position.x, 1.125f);
    // One cell is 0.25 units. The part starts at cell (4, 0, 0) with size (1, 1, 2), so its centre
    // is 4.5 × 0.25 = 1.125 on x and 1 × 0.25 = 0.25 on z.
    EXPECT_FLOAT_EQ(look.position.z, 0.25f);
    EXPECT_EQ(look.colour, 0xFF0000FFu);

    auto joint = std::make_shared<PistonJoint>(5);
    joint->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, body->getShapes().front());
    m_creations.addJoint(0, joint);
    // Joint 5 is drawn under 0x40000000 + 5. The offset keeps it apart from a child shape that
    // also has the id 5.
    EXPECT_EQ(batchesOf(0).instances.count(0x40000005u), 1u);
    EXPECT_EQ(batchesOf(0).instances.count(5u), 0u);
    // An incomplete piston poses at 0.
    m_creations.preRender(0.016f);
    // Poses are recorded under the instance id and a pose index, here 0. A pose that was never set
    // makes at() throw, which also fails the test.
    EXPECT_FLOAT_EQ(batchesOf(0).poses.at({0x40000005u, 0u}), 0.0f);
    EXPECT_EQ(batchesOf(0).updates, 1);

    // The caller passes the joint's own id, 5; the manager must add the offset itself to find the
    // drawn instance.
    m_creations.removeJoint(0, 5);
    EXPECT_EQ(batchesOf(0).instances.count(0x40000005u), 0u);
    EXPECT_EQ(m_creations.findWorld(0)->joints.count(), 0u);
    m_creations.removeChildShape(0, partId);
    EXPECT_TRUE(batchesOf(0).instances.empty());

    // A part of a body without a slot is not drawn.
    auto unregistered = m_session.staticBody(btTransform::getIdentity(), {{0, 0, 0}});
    // The owner of this part was never given to addBody, so there is no slot the part could
    // follow.
    auto orphan = m_session.part({0, 0, 4}, {1, 1, 1});
    m_session.registry->attachShapeToBody(orphan, unregistered, true);
    m_creations.addChildShape(0, orphan);
    EXPECT_TRUE(batchesOf(0).instances.empty());
}

TEST_F(CreationManagerTest, CallsForNoWorldOrAnUnknownWorldChangeNothing)
{
    m_creations.addWorld(0);
    auto body = m_session.staticBody(btTransform::getIdentity(), {{0, 0, 0}});
    m_creations.addBody(CreationManager::kNoWorld, body);
    m_creations.addBody(7, body);
    EXPECT_FALSE(hasSlot(static_cast<std::uint32_t>(body->getId())));
    // Two calls were made but one assertion is expected: kNoWorld trips it, while the unknown
    // world 7 is ignored without one.
    ASSERT_EQ(m_session.log.asserts.size(), 1u);
    EXPECT_EQ(m_session.log.asserts[0], "uWorldId != 0xffffui16");
    m_creations.onGameTick(0);
    // Tick numbers start at 1, so 0 is rejected. The assertion from the first call is still in the
    // list, hence back().
    EXPECT_EQ(m_session.log.asserts.back(), "uTickCount > 0");
}

// A block's cells in its body's grid, as the tick applied the queues.
struct BlockQueueCase {
    const char* name;
    // Per step: true queues an addition, false a removal, of the same block.
    std::vector<bool> queued;
    // Whether world 0, which holds the body, is the visible one; otherwise world 1 is shown.
    bool visible;
    bool present;
};

class BlockQueues : public CreationManagerTest, public ::testing::WithParamInterface<BlockQueueCase> {};

// Within one tick the removals run before the additions, whatever order they were queued in.
// Queuing an addition and then a removal therefore clears the cells first and fills them after,
// and the block stays.
TEST_P(BlockQueues, AppliesRemovalsFirstAndOnlyInTheVisibleWorld)
{
    m_creations.addWorld(0);
    m_creations.addWorld(1);
    m_creations.setVisibleWorld(GetParam().visible ? 0 : 1);
    auto body = registeredBody();
    auto block = m_session.block({2, 3, 4}, {2, 1, 1}, 1, 0x00112233u);
    // The block is attached after its body was registered, and attaching alone draws nothing. Its
    // cells can only come from the queues.
    m_session.registry->attachShapeToBody(block, body, true);
    for (bool add : GetParam().queued) {
        if (add)
            m_creations.queueBlockAddition({block, body});
        else
            m_creations.queueBlockRemoval({block, body});
    }
    m_creations.onGameTick(1);
    const ShapeGridData& grid = *body->getShapeGridData();
    // The colour sits in the lower 24 bits of a cell, so the checks below mask off the top byte.
    const std::uint32_t expected = GetParam().present ? 0x112233u : 0u;
    EXPECT_EQ(cellOf(grid, {2, 3, 4}) & 0xFFFFFFu, expected);
    EXPECT_EQ(cellOf(grid, {3, 3, 4}) & 0xFFFFFFu, expected);
    // A block of size (2, 1, 1) at x 2 fills x 2 and 3. The cell at x 4 must be wholly zero, top
    // byte included.
    EXPECT_EQ(cellOf(grid, {4, 3, 4}), 0u);
    const auto& instance = *m_creations.findWorld(0);
    // The tick empties the queue of the visible world. A hidden world keeps its request for a
    // later tick.
    EXPECT_EQ(instance.pendingBlockAdditions.empty(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockQueues,
    ::testing::Values(BlockQueueCase{"Added", {true}, true, true},
                      BlockQueueCase{"RemovedAndAddedInOneTickStays", {false, true}, true, true},
                      BlockQueueCase{"AddedAndRemovedInOneTickStillStays", {true, false}, true, true},
                      BlockQueueCase{"HiddenWorldWaits", {true}, false, false}),
    [](const ::testing::TestParamInfo<BlockQueueCase>& info) { return std::string(info.param.name); });

TEST_F(CreationManagerTest, AMovedBlockIsClearedWhereItWasDrawn)
{
    m_creations.addWorld(0);
    m_creations.setVisibleWorld(0);
    auto body = registeredBody();
    auto block = m_session.block({0, 0, 8}, {3, 1, 1}, 1, 0x00445566u);
    m_session.registry->attachShapeToBody(block, body, true);
    m_creations.queueBlockAddition({block, body});
    m_creations.onGameTick(1);
    // Without this check the test could pass with a block that was never drawn in the first place.
    ASSERT_EQ(cellOf(*body->getShapeGridData(), {2, 0, 8}) & 0xFFFFFFu, 0x445566u);
    // The same block moves up four cells before the renderer hears of it.
    block->transform(mat4iTranslation({0, 0, 4}));
    // By now the block reports its new place at z 12. The removal must clear the cells it was
    // drawn in, x 0 to 2 at z 8, so the manager cannot rely on the block's current position.
    m_creations.queueBlockRemoval({block, body});
    m_creations.queueBlockAddition({block, body});
    m_creations.onGameTick(2);
    const ShapeGridData& grid = *body->getShapeGridData();
    EXPECT_EQ(cellOf(grid, {2, 0, 8}), 0u);
    EXPECT_EQ(cellOf(grid, {0, 0, 8}), 0u);
    // The addition runs after the removal and draws at the new place, z 8 + 4 = 12.
    EXPECT_EQ(cellOf(grid, {2, 0, 12}) & 0xFFFFFFu, 0x445566u);
}

}  // namespace
