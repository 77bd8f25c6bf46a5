// What the object manager reports to the creation renderer, over a server session's real bodies:
// bodies with their slots and grids, parts, blocks, joints and controllers as they come, change
// and go, and each body's pose written into its slot every frame, also after physics moved it.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Renderer/RecordedCreationBatches.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/ObjectModel/CreationReporter.h"

namespace {

using registrytest::at;
using rendertest::RecordedBatches;
using rendertest::cellOf;

class CreationReporterTest : public ::testing::Test {
protected:
    CreationReporterTest()
        : m_creations(
              [this] {
                  auto batches = std::make_unique<RecordedBatches>();
                  batches->transforms = &m_transforms;
                  m_batches = batches.get();
                  return batches;
              },
              &m_transforms)
    {
        m_creations.addWorld(0);
        m_creations.setVisibleWorld(0);
    }

    // One frame as the client runs it: the registry's tick applies the queued blocks, then the
    // report of this frame's objects and poses, then the drawing's update before the picture.
    void frame(std::uint32_t tick)
    {
        m_creations.onGameTick(tick);
        m_reporter.update(*m_session.registry, m_creations, &m_transforms);
        m_creations.preRender(0.016f);
    }

    glm::vec3 slotPosition(const std::shared_ptr<RigidBody>& body) const
    {
        return glm::vec3(m_transforms.slotMatrix(m_transforms.getSlot(static_cast<std::uint32_t>(body->getId())))[3]);
    }

    bool hasSlot(std::uint32_t id) const
    {
        std::uint32_t slot = 0;
        return m_transforms.findSlot(id, slot);
    }

    registrytest::ServerSession m_session;
    TransformManager m_transforms;
    RecordedBatches* m_batches = nullptr;
    CreationManager m_creations;
    CreationReporter m_reporter;
};

TEST_F(CreationReporterTest, BodiesBlocksAndPartsReachTheRendererAndGhostsDoNot)
{
    auto body = m_session.staticBody(at(1.0f, 2.0f, 3.0f), {{0, 0, 0}});
    auto part = m_session.part({0, 0, 4}, {1, 1, 1});
    m_session.registry->attachShapeToBody(part, body, true);
    auto ghost = m_session.registry->createGhostBody(btTransform::getIdentity(), 0);
    m_reporter.update(*m_session.registry, m_creations, &m_transforms);

    const auto bodyId = static_cast<std::uint32_t>(body->getId());
    ASSERT_TRUE(hasSlot(bodyId));
    EXPECT_EQ(slotPosition(body), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_batches->grids.count(bodyId), 1u);
    EXPECT_FALSE(hasSlot(static_cast<std::uint32_t>(ghost->getId())));
    EXPECT_EQ(m_batches->instances.count(static_cast<std::uint32_t>(part->getId())), 1u);
    EXPECT_EQ(m_reporter.reportedBodyCount(), 1u);

    // The block waits for the next tick; then its cell holds its colour.
    const std::shared_ptr<ShapeGridData> grid = body->getShapeGridData();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cellOf(*grid, {0, 0, 0}), 0u);
    frame(1);
    EXPECT_EQ(cellOf(*grid, {0, 0, 0}) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(CreationReporterTest, ChangesAreReportedAgainAndLeaversLeave)
{
    auto body = m_session.staticBody(btTransform::getIdentity(), {{0, 0, 0}});
    auto part = m_session.part({0, 0, 4}, {1, 1, 1});
    m_session.registry->attachShapeToBody(part, body, true);
    frame(1);
    frame(2);
    const auto partId = static_cast<std::uint32_t>(part->getId());
    ASSERT_EQ(m_batches->instances.count(partId), 1u);

    // A repainted part is drawn in its new colour.
    part->getShape()->setColor(0xFF00FF00u);
    part->bumpRevision();
    frame(3);
    EXPECT_EQ(m_batches->instances.at(partId).second.colour, 0xFF00FF00u);

    // A block attached later enters the grid; taken off again, it leaves it.
    auto block = m_session.block({4, 0, 0}, {1, 1, 1}, 1, 0x00ABCDEFu);
    m_session.registry->attachShapeToBody(block, body, true);
    frame(4);
    frame(5);
    EXPECT_EQ(cellOf(*body->getShapeGridData(), {4, 0, 0}) & 0xFFFFFFu, 0xABCDEFu);
    m_session.registry->detachShapeFromBody(block, body, true);
    frame(6);
    frame(7);
    EXPECT_EQ(cellOf(*body->getShapeGridData(), {4, 0, 0}), 0u);

    // A body that leaves the registry takes its slot, grid and parts with it.
    const auto bodyId = static_cast<std::uint32_t>(body->getId());
    m_session.registry->removeBody(body);
    frame(8);
    EXPECT_FALSE(hasSlot(bodyId));
    EXPECT_EQ(m_batches->grids.count(bodyId), 0u);
    EXPECT_EQ(m_batches->instances.count(partId), 0u);
    EXPECT_EQ(m_reporter.reportedBodyCount(), 0u);
    EXPECT_EQ(m_session.log.errorCount(), 0) << m_session.log.dump();
}

// A body replaced by a loose one hands its blocks over: the new body is drawn with them, whether
// the old one leaves in the same frame or a frame after its blocks moved.
TEST_F(CreationReporterTest, BlocksHandedToANewBodyAreDrawnInIt)
{
    for (const bool oldLeavesLater : {false, true}) {
        SCOPED_TRACE(oldLeavesLater ? "old body leaves a frame later" : "old body leaves in the same frame");
        auto built = m_session.staticBody(at(2.0f, 0, 0), {{0, 0, 0}, {0, 1, 0}});
        frame(1);
        frame(2);
        ASSERT_EQ(cellOf(*built->getShapeGridData(), {0, 1, 0}) & 0xFFFFFFu, 0xFFFFFFu);

        auto loose = m_session.registry->createDynamicBody(built->getStoredTransform(), 0);
        RigidBody::moveAllShapes(built, loose);
        if (oldLeavesLater) frame(3);
        built->destroy();
        frame(4);
        frame(5);
        const auto looseId = static_cast<std::uint32_t>(loose->getId());
        EXPECT_TRUE(hasSlot(looseId));
        EXPECT_EQ(m_batches->grids.count(looseId), 1u);
        ASSERT_NE(loose->getShapeGridData(), nullptr);
        EXPECT_EQ(cellOf(*loose->getShapeGridData(), {0, 1, 0}) & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_FALSE(hasSlot(static_cast<std::uint32_t>(built->getId())));
        m_session.registry->removeBody(loose);
        m_session.registry->removeBody(built);
        frame(6);
    }
}

// The frame whose report finds a body replaced (a piece cut off and let fall, a creation turned
// loose) draws the blocks in the new body: the old body's grid leaves with that frame's report,
// after the frame's ticks, so blocks left waiting for the next tick would be missing from the
// picture for a frame. Both of the replaced body's blocks are drawn, and a block added to a body
// that stays too.
TEST_F(CreationReporterTest, TheFrameThatDropsAReplacedBodyDrawsItsBlocksInTheNewOne)
{
    auto built = m_session.staticBody(at(2.0f, 0, 0), {{0, 0, 0}, {0, 1, 0}});
    auto standing = m_session.staticBody(at(-4.0f, 0, 0), {{0, 0, 0}});
    frame(1);
    const auto builtId = static_cast<std::uint32_t>(built->getId());
    ASSERT_EQ(m_batches->grids.count(builtId), 1u);

    auto loose = m_session.registry->createDynamicBody(built->getStoredTransform(), 0);
    RigidBody::moveAllShapes(built, loose);
    built->destroy();
    m_session.registry->attachShapeToBody(m_session.block({0, 0, 3}, {1, 1, 1}, 1, 0x00ABCDEFu), standing, true);
    frame(2);
    EXPECT_EQ(m_batches->grids.count(builtId), 0u);
    const auto looseId = static_cast<std::uint32_t>(loose->getId());
    ASSERT_EQ(m_batches->grids.count(looseId), 1u);
    EXPECT_EQ(cellOf(*m_batches->grids.at(looseId), {0, 0, 0}) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(cellOf(*m_batches->grids.at(looseId), {0, 1, 0}) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(cellOf(*standing->getShapeGridData(), {0, 0, 3}) & 0xFFFFFFu, 0xABCDEFu);
    EXPECT_EQ(m_session.log.errorCount(), 0) << m_session.log.dump();
}

TEST_F(CreationReporterTest, AJointIsDrawnOnItsFirstBodyOnceThatBodyIsReported)
{
    auto base = m_session.staticBody(btTransform::getIdentity(), {{0, 0, 0}});
    auto joint = m_session.registry->createSpringJoint(registrytest::uuidOf(20), 0xFF123456u);
    ASSERT_NE(joint, nullptr);
    joint->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, base->getShapes().front());
    base->getShapes().front()->addJoint({0, 0, 1}, joint);
    frame(1);
    const std::uint32_t instanceId = static_cast<std::uint32_t>(joint->getId()) + CreationManager::kJointInstanceOffset;
    ASSERT_EQ(m_batches->instances.count(instanceId), 1u);
    EXPECT_EQ(m_batches->instances.at(instanceId).first, static_cast<std::uint32_t>(base->getId()));
    EXPECT_EQ(m_batches->instances.at(instanceId).second.colour, 0xFF123456u);

    m_session.registry->removeJoint(joint);
    frame(2);
    EXPECT_EQ(m_batches->instances.count(instanceId), 0u);
}

TEST_F(CreationReporterTest, ABodyMovedByPhysicsIsWrittenAtItsNewPlaceInTheNextFrame)
{
    auto body = m_session.dynamicBody(at(0.0f, 0.0f, 6.0f), {{0, 0, 0}});
    m_session.runFrames(1);
    m_reporter.update(*m_session.registry, m_creations, &m_transforms);
    const float before = slotPosition(body).z;
    m_session.runFrames(20);
    m_reporter.update(*m_session.registry, m_creations, &m_transforms);
    const float after = slotPosition(body).z;
    const btVector3 simulated = body->getInterpolatedTransform().getOrigin();
    EXPECT_LT(after, before - 0.1f);
    EXPECT_FLOAT_EQ(after, simulated.z());
}

}  // namespace
