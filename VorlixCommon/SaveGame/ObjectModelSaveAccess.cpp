#include "VorlixCommon/SaveGame/ObjectModelSaveAccess.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ChestController.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/RadioController.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SimpleController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

namespace {

constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

template <typename T>
std::shared_ptr<ControllerBase> makeController(std::int32_t id)
{
    return std::make_shared<T>(static_cast<std::uint32_t>(id));
}

using ControllerMaker = std::shared_ptr<ControllerBase> (*)(std::int32_t);

ControllerMaker controllerMaker(NetObjTypeId typeId)
{
    switch (typeId) {
    case NetObjTypeId::ElectricMotor: return &makeController<ElectricMotor>;
    case NetObjTypeId::PetrolMotor: return &makeController<PetrolMotor>;
    case NetObjTypeId::SeatController: return &makeController<SeatController>;
    case NetObjTypeId::SteeringController: return &makeController<SteeringController>;
    case NetObjTypeId::SequenceController: return &makeController<SequenceController>;
    case NetObjTypeId::ButtonController: return &makeController<ButtonController>;
    case NetObjTypeId::LeverController: return &makeController<LeverController>;
    case NetObjTypeId::SensorController: return &makeController<SensorController>;
    case NetObjTypeId::ThrusterController: return &makeController<ThrusterController>;
    case NetObjTypeId::RadioController: return &makeController<RadioController>;
    case NetObjTypeId::HornController: return &makeController<HornController>;
    case NetObjTypeId::ToneController: return &makeController<ToneController>;
    case NetObjTypeId::LogicController: return &makeController<LogicController>;
    case NetObjTypeId::TimerController: return &makeController<TimerController>;
    case NetObjTypeId::ParticlePreviewController: return &makeController<ParticlePreviewController>;
    case NetObjTypeId::SpringController: return &makeController<SpringController>;
    case NetObjTypeId::LightController: return &makeController<LightController>;
    case NetObjTypeId::SpotLightController: return &makeController<SpotLightController>;
    case NetObjTypeId::ChestController: return &makeController<ChestController>;
    case NetObjTypeId::ScriptController: return &makeController<ScriptController>;
    case NetObjTypeId::PistonController: return &makeController<PistonController>;
    case NetObjTypeId::SimpleController: return &makeController<SimpleController>;
    default: return nullptr;
    }
}

std::shared_ptr<Joint> makeJoint(NetObjTypeId typeId, std::int32_t id)
{
    switch (typeId) {
    case NetObjTypeId::RotationalJoint: return std::make_shared<RotationalJoint>(id);
    case NetObjTypeId::SpringJoint: return std::make_shared<SpringJoint>(id);
    case NetObjTypeId::PistonJoint: return std::make_shared<PistonJoint>(id);
    default: return nullptr;
    }
}

std::uint32_t idOrNone(const std::shared_ptr<NetObj>& object)
{
    return object ? static_cast<std::uint32_t>(object->getId()) : kNoId;
}

void writeBounds(BitStream& stream, float minX, float maxX, float minY, float maxY)
{
    const float bounds[4] = {minX, maxX, minY, maxY};
    stream.writeCompound(bounds, 4);
}

}  // namespace

void ObjectModelSaveAccess::writeTypeHeader(const NetObj& object, BitStream& stream)
{
    switch (object.getNetObjType()) {
    case NetObjType::Body: {
        const auto& body = static_cast<const RigidBody&>(object);
        stream.write(body.getWorldId());
        const auto& groups = m_registry.getJointGroupMap();
        const auto group = groups.find(body.getJointGroupId());
        if (group.found() && group.value().m_bounds.state == Aabb::Finite) {
            const Aabb& box = group.value().m_bounds;
            writeBounds(stream, float(box.min.x()), float(box.max.x()), float(box.min.y()), float(box.max.y()));
        } else {
            // No group box yet (a body made this tick): its own origin keeps it findable, where
            // an empty box would put it at the world's centre and lose it for every other area.
            const btVector3& origin = body.getStoredTransform().getOrigin();
            writeBounds(stream, float(origin.x()) - 1, float(origin.x()) + 1, float(origin.y()) - 1,
                        float(origin.y()) + 1);
        }
        break;
    }
    case NetObjType::Shape:
        stream.write(idOrNone(static_cast<const ChildShape&>(object).getParentBody()));
        break;
    case NetObjType::Joint: {
        const auto& joint = static_cast<const Joint&>(object);
        stream.write(idOrNone(joint.getChildShapeA()));
        stream.write(idOrNone(joint.getChildShapeB()));
        break;
    }
    case NetObjType::Interactable: {
        const auto& controller = static_cast<const ControllerBase&>(object);
        stream.write(controller.getHostId());
        stream.write(controller.getHostType());
        break;
    }
    case NetObjType::Harvestable: {
        const auto& harvestable = static_cast<const Harvestable&>(object);
        const Aabb box = harvestable.getAabb();
        stream.write(harvestable.getWorldId());
        writeBounds(stream, float(box.min.x()), float(box.max.x()), float(box.min.y()), float(box.max.y()));
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<NetObj> ObjectModelSaveAccess::createObject(NetObjType type, NetObjTypeId typeId, std::int32_t id,
                                                            BitStream& stream)
{
    if (type == NetObjType::Body) {
        std::shared_ptr<RigidBody> body;
        if (typeId == NetObjTypeId::StaticBody)
            body = std::make_shared<StaticBody>(id);
        else if (typeId == NetObjTypeId::DynamicBody)
            body = std::make_shared<DynamicBody>(id);
        if (!body) return nullptr;
        body->setSelf(body);
        body->readCreationData(stream, true);
        if (!m_registry.addBody(body)) return nullptr;
        return body;
    }
    if (type == NetObjType::Shape) {
        auto shape = std::make_shared<ChildShape>(id);
        shape->setSelf(shape);
        shape->readCreationData(stream, true);
        if (!m_registry.addChildShape(shape)) return nullptr;
        return shape;
    }
    if (type == NetObjType::Interactable) {
        const ControllerMaker maker = controllerMaker(typeId);
        if (maker == nullptr) return nullptr;
        std::shared_ptr<ControllerBase> controller = maker(id);
        controller->setSelf(controller);
        controller->readCreationData(stream, true);
        if (!m_registry.addController(controller)) return nullptr;
        return controller;
    }
    if (type == NetObjType::Joint) {
        // The child shapes come with the update state, once every shape of the batch exists.
        std::shared_ptr<Joint> joint = makeJoint(typeId, id);
        if (!joint) return nullptr;
        joint->setSelf(joint);
        joint->readCreationData(stream, true);
        if (!m_registry.addJoint(joint)) return nullptr;
        return joint;
    }
    if (type == NetObjType::Container) {
        if (g_vorlixContainerManager == nullptr) return nullptr;
        auto container = std::make_shared<Container2>(id);
        container->setSelf(container);
        container->readCreationData(stream, true);
        if (!g_vorlixContainerManager->addContainer(container)) return nullptr;
        return container;
    }
    if (type == NetObjType::Harvestable) {
        auto harvestable = std::make_shared<Harvestable>(id);
        harvestable->setSelf(harvestable);
        if (!harvestable->readCreationRecord(stream)) return nullptr;
        // A row read from the file is new to every client: its first revision lets replication
        // create it there.
        harvestable->markChanged();
        if (!m_registry.addHarvestable(harvestable)) return nullptr;
        return harvestable;
    }
    if (type == NetObjType::Tool) {
        // Hotbar slots name tools by id, so a tool comes back under its own; its owner comes with
        // the update state.
        if (g_vorlixToolManagerBase == nullptr || g_vorlixToolManagerBase->getTool(static_cast<std::uint32_t>(id)))
            return nullptr;
        auto tool = std::make_shared<Tool>(id);
        tool->setSelf(tool);
        tool->readCreationData(stream, true);
        if (tool->getToolTypeId().isNil()) {
            LOG_ERROR("Skipped the save row of tool ", id, ": it names no tool kind");
            return nullptr;
        }
        g_vorlixToolManagerBase->addTool(tool);
        return tool;
    }
    LOG_ERROR("Objects of type ", static_cast<int>(type), " are not loaded from save rows yet (id ", id, ")");
    return nullptr;
}

void ObjectModelSaveAccess::readUpdateState(NetObj& object, BitStream& stream) { object.readUpdateState(stream, true); }

void ObjectModelSaveAccess::postLoad(NetObj& object) { object.onLoaded(); }

void ObjectModelSaveAccess::getLoadedIds(std::vector<std::int32_t>& bodies, std::vector<std::int32_t>& harvestables)
{
    const auto& map = m_registry.getBodyMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) bodies.push_back(map.keyAt(i));
    const auto& harvestableMap = m_registry.getHarvestableMap();
    for (std::uint32_t i = 0; i < harvestableMap.count(); ++i) harvestables.push_back(harvestableMap.keyAt(i));
}
