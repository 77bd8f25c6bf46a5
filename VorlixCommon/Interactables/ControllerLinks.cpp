/*
 * Answers the controllers' questions about the object world from g_vorlixGOMBase and from the
 * joints themselves. Callers go through controllerLinks(), which prefers the implementation
 * installed in g_pControllerLinks and otherwise returns a shared default. Joints arrive as NetObj
 * handles and are cast back to Joint for each question. A missing registry or an object that is
 * not a joint gives an empty or neutral answer, so callers must be ready for empty pointers.
 */
#include "VorlixCommon/Interactables/ControllerLinks.h"

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"

// A plain pointer that owns nothing: whoever installs an object must keep it alive while it is set
// here.
ControllerLinks* g_pControllerLinks = nullptr;

namespace {

// Returns null when the object is not a Joint. The const_cast lets one helper serve both queries
// and setters; only the setters, which receive a non-const NetObj, may change the joint through
// the result.
Joint* asJoint(const NetObj& object)
{
    return const_cast<Joint*>(dynamic_cast<const Joint*>(&object));
}

// The registry's answers. No render registry exists in the session yet.
class RegistryControllerLinks final : public ControllerLinks {
public:
    std::shared_ptr<ControllerBase> getController(std::int32_t id) override
    {
        return g_vorlixGOMBase ? g_vorlixGOMBase->getController(id) : nullptr;
    }
    std::shared_ptr<ChildShape> getChildShape(std::int32_t id) override
    {
        return g_vorlixGOMBase ? g_vorlixGOMBase->getChildShape(id) : nullptr;
    }
    std::shared_ptr<NetObj> getJoint(std::int32_t id) override
    {
        return g_vorlixGOMBase ? g_vorlixGOMBase->getJoint(id) : nullptr;
    }
    std::uint32_t getJointConnectionType(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        // Zero is also the answer for an object that is not a joint, so it reads as having no
        // connection type.
        return j ? static_cast<std::uint32_t>(j->getConnectionInput()) : 0;
    }
    void setJointController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) override
    {
        if (Joint* j = asJoint(joint)) j->setController(controller);
    }
    void setJointHostedController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) override
    {
        if (Joint* j = asJoint(joint)) j->setHostedController(controller);
    }
    std::shared_ptr<RigidBody> getJointBodyA(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getBodyA() : nullptr;
    }
    std::shared_ptr<RigidBody> getJointBodyB(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getBodyB() : nullptr;
    }
    Uuid getJointShapeUuid(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getShapeUuid() : Uuid();
    }
    Vec3i getJointPosition(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getPositionA() : Vec3i();
    }
    // Body A's live world transform composed with the joint's visible frame.
    btTransform getJointWorldTransform(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        if (!j) return btTransform::getIdentity();
        std::shared_ptr<RigidBody> body = j->getBodyA();
        // The proxy is looked up by body id and can be absent even when the body exists. The
        // result is then the local frame alone, as if body A stood unrotated at the world origin.
        std::shared_ptr<BodyPhysicsProxy> proxy = body && g_vorlixGOMBase ? g_vorlixGOMBase->getBodyProxy(body->getId()) : nullptr;
        // The right-hand transform applies first. With an unrotated body at (10, 0, 0) and a joint
        // frame at (0, 2, 0), the joint lands at (10, 2, 0).
        return proxy ? proxy->getWorldTransform() * j->getLocalTransform() : j->getLocalTransform();
    }
    btTransform getJointLocalTransform(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getLocalTransform() : btTransform::getIdentity();
    }
    // The three render requests are accepted and dropped by this implementation.
    void removeControllerRender(std::uint16_t, std::int32_t) override {}
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>&) override {}
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>&) override {}
    std::uint32_t getPlaybackTick() override
    {
        const std::int32_t offset = g_vorlixTickLag ? g_vorlixTickLag->getDisplayOffset() : 0;
        // The offset may be negative. The cast wraps it and the unsigned sum wraps back: tick 100
        // with offset -3 gives 97.
        return g_physicsTickState.tickNumber + static_cast<std::uint32_t>(offset);
    }
};

}  // namespace

ControllerLinks& controllerLinks()
{
    // Built on the first call, so it does not depend on the order in which globals are
    // initialised. The installed pointer is read at each call, so a reference kept from earlier
    // does not follow a later change.
    static RegistryControllerLinks registryLinks;
    return g_pControllerLinks ? *g_pControllerLinks : registryLinks;
}
