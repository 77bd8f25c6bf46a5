#include "VorlixCommon/Interactables/ControllerLinks.h"

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"

ControllerLinks* g_pControllerLinks = nullptr;

namespace {

// The registry's answers. No joint and no render registry exist in the session yet.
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
    std::shared_ptr<NetObj> getJoint(std::int32_t) override { return nullptr; }
    std::uint32_t getJointConnectionType(const NetObj&) override { return 0; }
    void setJointController(NetObj&, const std::shared_ptr<ControllerBase>&) override {}
    void setJointHostedController(NetObj&, const std::shared_ptr<ControllerBase>&) override {}
    std::shared_ptr<RigidBody> getJointBodyA(const NetObj&) override { return nullptr; }
    std::shared_ptr<RigidBody> getJointBodyB(const NetObj&) override { return nullptr; }
    Uuid getJointShapeUuid(const NetObj&) override { return {}; }
    Vec3i getJointPosition(const NetObj&) override { return {}; }
    btTransform getJointWorldTransform(const NetObj&) override { return btTransform::getIdentity(); }
    void removeControllerRender(std::uint16_t, std::int32_t) override {}
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>&) override {}
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>&) override {}
    std::uint32_t getPlaybackTick() override { return g_physicsTickState.tickNumber; }
};

}  // namespace

ControllerLinks& controllerLinks()
{
    static RegistryControllerLinks registryLinks;
    return g_pControllerLinks ? *g_pControllerLinks : registryLinks;
}
