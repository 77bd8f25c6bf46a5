#pragma once
// A server session with the real physics world that runs the controllers' evaluate and physics
// tick around each fixed tick, as the simulation step does, and helpers that build drive parts.
#include <json/reader.h>

#include "ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace drivetest {

using namespace registrytest;

const Uuid kBearingPart = uuidOf(20);
constexpr std::uint64_t kDriverUser = 76561;

struct DriveSession : ServerSession {
    DriveSession()
    {
        WorldCallbacks callbacks;
        callbacks.preTick = [this](std::uint32_t tick) {
            ControllerCycle::evaluateTick(ControllerCycle::controllersOf(registry->getControllerMap()));
            registry->applyTick(static_cast<std::int32_t>(tick));
        };
        callbacks.postTick = [this](std::uint32_t tick) {
            registry->updateJoints(tick);
            commitBetweenTicks(tick);
        };
        worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
    }

    // The session hands over between the first and second tick of a two-tick frame, while the
    // world's task waits at the phase barrier.
    void commitBetweenTicks(std::uint32_t tick)
    {
        if (tick == 0 && g_physicsTickState.ticksThisFrame > 1) registry->handOverBetweenTicks();
    }

    template <typename T>
    std::shared_ptr<T> controller(std::uint32_t id, const char* definition)
    {
        auto made = controllertest::make<T>(id);
        Json::Value json;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        const std::string text = definition;
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << errors;
        EXPECT_TRUE(made->loadDefinition(json));
        registry->addController(made);
        return made;
    }

    // A bearing standing on the base's block along `axis`, carrying a one-block body two cells
    // further along it.
    std::shared_ptr<RotationalJoint> bearingWithBlock(const std::shared_ptr<RigidBody>& base,
                                                      std::shared_ptr<DynamicBody>& carried, const btVector3& carriedAt)
    {
        carried = dynamicBody(btTransform(btQuaternion::getIdentity(), carriedAt), {{0, 0, 0}});
        auto bearing = registry->createRotationalJoint(kBearingPart, 0xFF00FF00u);
        const auto shapeA = base->getShapes().front();
        const auto shapeB = carried->getShapes().front();
        bearing->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, shapeA);
        shapeA->addJoint({0, 0, 1}, bearing);
        bearing->setAttachmentB({0, 0, -1}, {0, 0, 1}, {1, 0, 0}, shapeB);
        shapeB->addJoint({0, 0, -1}, bearing);
        return bearing;
    }

    // Side A on the base's first block at cellA, side B on the carried body's first block at
    // cellB, both sides sharing the axes.
    void mount(const std::shared_ptr<Joint>& joint, const std::shared_ptr<RigidBody>& base, const Vec3i& cellA,
               const std::shared_ptr<RigidBody>& carried, const Vec3i& cellB, const Vec3i& zAxis = {0, 0, 1},
               const Vec3i& xAxis = {1, 0, 0})
    {
        const auto shapeA = base->getShapes().front();
        const auto shapeB = carried->getShapes().front();
        joint->setAttachmentA(cellA, zAxis, xAxis, shapeA);
        shapeA->addJoint(cellA, joint);
        joint->setAttachmentB(cellB, zAxis, xAxis, shapeB);
        shapeB->addJoint(cellB, joint);
    }

    // Hosts the controller on a part of the body (one cell unless sized), as a placed part hosts it.
    void hostOn(const std::shared_ptr<RigidBody>& body, const Vec3i& cell,
                const std::shared_ptr<ControllerBase>& controller, const Vec3i& size = {1, 1, 1})
    {
        auto host = part(cell, size);
        registry->attachShapeToBody(host, body, true);
        host->setController(controller);
    }

    btTransform transformOf(const std::shared_ptr<RigidBody>& body) const
    {
        return registry->getBodyProxy(body->getId())->getWorldTransform();
    }

    float spin(const std::shared_ptr<RigidBody>& body) const
    {
        return registry->getBodyProxy(body->getId())->getRigidBody()->getAngularVelocity().z();
    }
};

}  // namespace drivetest
