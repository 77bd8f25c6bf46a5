// Binding a controller to its host, the creation data that names the host, the placement a host
// gives, and removal through the host.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Interactables/LogicController.h"

using namespace controllertest;
using registrytest::at;

namespace {

// The fixture puts a one-cell part at cell (4, 0, 0) of a static body placed at x = 2. Both are
// registered in a real session, so a host id read from a stream can be resolved back to the part.
class ControllerHostTest : public ::testing::Test {
protected:
    ControllerHostTest()
    {
        body = session.registry->createStaticBody(at(2, 0, 0), 0);
        part = session.part({4, 0, 0}, {1, 1, 1});
        session.registry->attachShapeToBody(part, body, true);
    }

    // Declared ahead of body and part on purpose: members are destroyed in reverse order, so both
    // pointers are released while the session still exists.
    registrytest::ServerSession session{false};
    std::shared_ptr<StaticBody> body;
    std::shared_ptr<ChildShape> part;
};

}  // namespace

TEST_F(ControllerHostTest, ChildShapeHostsAndCreationDataNamesIt)
{
    auto first = make<LogicController>(1);
    part->setController(first);
    EXPECT_EQ(first->getHostType(), ControllerHostType_ChildShape);
    EXPECT_EQ(first->getHostChildShape(), part);
    EXPECT_EQ(first->getHostBody(), body);
    EXPECT_EQ(first->getWorldId(), 0);
    BitStream creation;
    first->writeCreationData(creation, false);
    // The data is the host id in four bytes, highest first, then one byte for the host type. An id
    // of 258 would give 0, 0, 1, 2, 1. The id is made unsigned before shifting, and the explicit
    // byte casts are needed because a braced list rejects narrowing.
    const auto id = static_cast<std::uint32_t>(part->getId());
    EXPECT_EQ(bytesOf(creation), (std::vector<std::uint8_t>{std::uint8_t(id >> 24), std::uint8_t(id >> 16),
                                                             std::uint8_t(id >> 8), std::uint8_t(id), 1}));

    auto copy = make<LogicController>(1);
    BitStream in = readerOf(creation);
    // Reading the data does more than fill in the copy: the part switches to the copy, and the
    // controller it held before loses its host. That one stays alive here through the local
    // pointer, so its empty link can be checked.
    copy->readCreationData(in, false);
    EXPECT_EQ(part->getController(), copy);
    EXPECT_EQ(copy->getHostChildShape(), part);
    EXPECT_EQ(first->getHostChildShape(), nullptr);

    // The part's centre: body at x = 2, cell 4 on its grid, half a cell in.
    const Vec3f position = copy->getWorldPosition();
    // A cell is 0.25 wide, so x is 2 + (4 + 0.5) * 0.25 = 3.125, while y and z are half a cell,
    // 0.125.
    EXPECT_NEAR(position.x, 2.0f + 1.125f, 1e-5f);
    EXPECT_NEAR(position.y, 0.125f, 1e-5f);
    EXPECT_NEAR(position.z, 0.125f, 1e-5f);
}

TEST_F(ControllerHostTest, UnhostedControllerStaysUnhosted)
{
    auto controller = make<LogicController>(1);
    BitStream creation;
    controller->writeCreationData(creation, false);
    // Without a host both the id and the type are written as zero, so the frame keeps its length
    // of five bytes.
    EXPECT_EQ(bytesOf(creation), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    auto copy = make<LogicController>(1);
    BitStream in = readerOf(creation);
    copy->readCreationData(in, false);
    EXPECT_EQ(copy->getHostType(), ControllerHostType_None);
    EXPECT_EQ(copy->getHostChildShape(), nullptr);
    EXPECT_EQ(copy->getHostBody(), nullptr);
    EXPECT_EQ(copy->getWorldPosition(), Vec3f{});
    EXPECT_TRUE(copy->isPersistent());

    // A host id nobody knows leaves it unhosted as well.
    BitStream unknown;
    // The same copy is used again, so this also shows that a failed lookup does not bring back an
    // earlier host.
    unknown.write(std::uint32_t(9999));
    unknown.write(std::uint8_t(ControllerHostType_ChildShape));
    copy->readCreationData(unknown, false);
    EXPECT_EQ(copy->getHostChildShape(), nullptr);
}

TEST_F(ControllerHostTest, ChildShapeWithoutDefinitionIsReportedOnce)
{
    auto bare = std::make_shared<ChildShape>(77);
    // The part is built by hand instead of by the registry, so its self pointer has to be set
    // here, as make does for controllers.
    bare->setSelf(bare);
    auto controller = make<LogicController>(1);
    bare->setController(controller);
    // The count must be exactly one. The refused host leaves the type at none, and asking for the
    // audio events afterwards must cope with the absent definition.
    EXPECT_EQ(session.log.count("ControllerBase::_setHostChildShape: WARNING: m_hostChildShape->getShape == null"), 1);
    EXPECT_EQ(controller->getHostType(), ControllerHostType_None);
    EXPECT_TRUE(controller->getAudioEvents().empty());
}

TEST_F(ControllerHostTest, RemovalThroughTheHostDropsEveryLink)
{
    auto removed = make<LogicController>(1);
    auto parent = make<LogicController>(2);
    auto child = make<LogicController>(3);
    part->setController(removed);
    // The removed controller sits in the middle of a chain, parent to removed to child, so the
    // removal has to clean up a link in either direction.
    ASSERT_TRUE(parent->connectController(removed));
    ASSERT_TRUE(removed->connectController(child));
    part->destroyController();
    // The controller is marked for destruction, but the local pointer keeps the object alive, so
    // its own lists can be compared with those of its neighbours.
    EXPECT_TRUE(removed->wantsDestruction());
    EXPECT_EQ(removed->getHostChildShape(), nullptr);
    EXPECT_TRUE(parent->getChildren().empty());
    EXPECT_TRUE(child->getParents().empty());
    EXPECT_TRUE(removed->getParents().empty());
}

TEST(ControllerJointHostTest, JointHostGivesWorldAndCellCentre)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    FakeLinks links;
    auto bodyB = std::make_shared<StaticBody>(5, 3, btTransform::getIdentity());
    // The joint must come from addJoint, because setJointHostedController looks it up by id in the
    // map of links before handing it to the controller.
    auto joint = links.addJoint(40, 0);
    joint->bodyB = bodyB;
    joint->position = Vec3i(4, 0, -2);
    auto controller = links.add<LogicController>(1);
    links.setJointHostedController(*joint, controller);
    EXPECT_EQ(controller->getHostType(), ControllerHostType_Joint);
    // Body A is still null at this point, so world 3 can come from body B alone.
    EXPECT_EQ(controller->getWorldId(), 3);
    EXPECT_EQ(controller->getHostId(), 40u);
    const Vec3f position = controller->getWorldPosition();
    // With no body A the cell centre is returned untransformed: (4 + 0.5) * 0.25 = 1.125, and for
    // z (-2 + 0.5) * 0.25 = -0.375.
    EXPECT_FLOAT_EQ(position.x, 1.125f);
    EXPECT_FLOAT_EQ(position.y, 0.125f);
    EXPECT_FLOAT_EQ(position.z, -0.375f);

    // Body A's transform takes the cell centre into the world.
    joint->bodyA = std::make_shared<StaticBody>(6, 3, btTransform(btQuaternion::getIdentity(), btVector3(10, 0, 0)));
    // The body was added after hosting and the result still follows, 10 + 1.125, so the position
    // is worked out on request and not kept from the time of binding.
    EXPECT_FLOAT_EQ(controller->getWorldPosition().x, 11.125f);
}
