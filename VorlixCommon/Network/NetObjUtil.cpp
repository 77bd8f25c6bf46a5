/*
 * Turns replication records into changes of the object registries, with one function for each kind
 * of record. They share find, which picks the registry by object type, and create also uses small
 * factories that pick the class by type id. create registers an object only after its payload is
 * read, and update, preUpdate, remove and readTickState then look it up by type and id. The
 * pointer-returning functions answer null on failure, which NetObjReceiver takes as the end of the
 * message, whereas a tick state for an unknown object is simply passed over.
 */
#include "VorlixCommon/Network/NetObjUtil.h"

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
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

namespace NetObjUtil {
namespace {

// Callers pass their own line so that the report names the place that failed.
void raise(const char* text, int line) { assertFailed(text, "NetObjUtil", line); }

// The "not found" text of each kind; harvestables and tools join the registry with their own
// managers and are not found until then.
const char* notFoundText(NetObjType type)
{
    switch (type) {
    case NetObjType::Body: return "0 && \"RigidBody not found!\"";
    case NetObjType::Shape: return "0 && \"ChildShape not found!\"";
    case NetObjType::Joint: return "0 && \"Joint not found!\"";
    case NetObjType::Interactable: return "0 && \"Controller not found!\"";
    case NetObjType::Container: return "0 && \"Container not found!\"";
    case NetObjType::Harvestable: return "0 && \"Harvestable not found!\"";
    case NetObjType::Character: return "0 && \"Character not found!\"";
    case NetObjType::Lift: return "0 && \"Lift not found!\"";
    case NetObjType::Tool: return "0 && \"Tool not found!\"";
    }
    // The type is read from a record and can hold a number that matches none of the cases.
    return "0 && \"Unimplemented!\"";
}

// Separates a type that exists but whose object is missing from a number that names no type; the
// two raise different texts.
bool knownType(NetObjType type) { return static_cast<std::uint8_t>(type) < kNetObjTypeCount; }

// The single lookup behind the functions below. A missing manager, an unknown type and an unknown
// id all answer null, so callers need no manager checks of their own for an object they have
// found.
std::shared_ptr<NetObj> find(NetObjType type, std::uint32_t id)
{
    if (g_vorlixGOMBase == nullptr) return nullptr;
    // Ids travel unsigned but are looked up signed: 4294967295 becomes -1 here. Tools are the
    // exception and are looked up by the unsigned id.
    const auto signedId = static_cast<std::int32_t>(id);
    switch (type) {
    case NetObjType::Body: return g_vorlixGOMBase->getBody(signedId);
    case NetObjType::Shape: return g_vorlixGOMBase->getChildShape(signedId);
    case NetObjType::Interactable: return g_vorlixGOMBase->getController(signedId);
    case NetObjType::Joint: return g_vorlixGOMBase->getJoint(signedId);
    case NetObjType::Character: return g_vorlixGOMBase->getCharacter(signedId);
    case NetObjType::Lift: return g_vorlixGOMBase->getLift(signedId);
    case NetObjType::Harvestable: return g_vorlixGOMBase->getHarvestable(signedId);
    case NetObjType::Container:
        // The creative inventory (id 0) is built on every machine and never replicated: a
        // record naming it changes nothing here.
        if (g_vorlixContainerManager == nullptr || signedId == ContainerManager2::CreativeInventoryId) return nullptr;
        return g_vorlixContainerManager->getContainer(signedId);
    case NetObjType::Tool: return g_vorlixToolManagerBase != nullptr ? g_vorlixToolManagerBase->getTool(id) : nullptr;
    default: return nullptr;
    }
}

// Null for a type id that is not a joint; create then raises and registers nothing. The factories
// for controllers and bodies answer the same way.
std::shared_ptr<Joint> jointOf(NetObjTypeId typeId, std::int32_t id)
{
    switch (typeId) {
    case NetObjTypeId::RotationalJoint: return std::make_shared<RotationalJoint>(id);
    case NetObjTypeId::SpringJoint: return std::make_shared<SpringJoint>(id);
    case NetObjTypeId::PistonJoint: return std::make_shared<PistonJoint>(id);
    default: return nullptr;
    }
}

// Gives the cases of controllerOf one return type and keeps the conversion to an unsigned id in
// one place.
template <typename T>
std::shared_ptr<ControllerBase> makeController(std::int32_t id)
{
    return std::make_shared<T>(static_cast<std::uint32_t>(id));
}

// A new controller class needs a case here. Without one its create record yields null, and a
// receiving client drops the rest of that message.
std::shared_ptr<ControllerBase> controllerOf(NetObjTypeId typeId, std::int32_t id)
{
    using I = NetObjTypeId;
    switch (typeId) {
    case I::ElectricMotor: return makeController<ElectricMotor>(id);
    case I::PetrolMotor: return makeController<PetrolMotor>(id);
    case I::SeatController: return makeController<SeatController>(id);
    case I::SteeringController: return makeController<SteeringController>(id);
    case I::SequenceController: return makeController<SequenceController>(id);
    case I::ButtonController: return makeController<ButtonController>(id);
    case I::LeverController: return makeController<LeverController>(id);
    case I::SensorController: return makeController<SensorController>(id);
    case I::ThrusterController: return makeController<ThrusterController>(id);
    case I::RadioController: return makeController<RadioController>(id);
    case I::HornController: return makeController<HornController>(id);
    case I::ToneController: return makeController<ToneController>(id);
    case I::LogicController: return makeController<LogicController>(id);
    case I::TimerController: return makeController<TimerController>(id);
    case I::ParticlePreviewController: return makeController<ParticlePreviewController>(id);
    case I::SpringController: return makeController<SpringController>(id);
    case I::LightController: return makeController<LightController>(id);
    case I::SpotLightController: return makeController<SpotLightController>(id);
    case I::ChestController: return makeController<ChestController>(id);
    case I::ScriptController: return makeController<ScriptController>(id);
    case I::PistonController: return makeController<PistonController>(id);
    case I::SimpleController: return makeController<SimpleController>(id);
    default: return nullptr;
    }
}

// The type id from the record decides the class once, at creation; later records find the body by
// id alone.
std::shared_ptr<RigidBody> bodyOf(NetObjTypeId typeId, std::int32_t id)
{
    switch (typeId) {
    case NetObjTypeId::StaticBody: return std::make_shared<StaticBody>(id);
    case NetObjTypeId::DynamicBody: return std::make_shared<DynamicBody>(id);
    case NetObjTypeId::GhostBody: return std::make_shared<GhostBody>(id);
    default: return nullptr;
    }
}

}  // namespace

// The cases follow one order: build the object, give it its own pointer with setSelf, read the
// payload, register it last. Until that last step find cannot return it, so other code does not
// meet a half-read object through the registry.
std::shared_ptr<NetObj> create(NetObjType type, NetObjTypeId typeId, std::uint32_t id, BitStream& stream, bool fromDatabase)
{
    if (g_vorlixGOMBase == nullptr) return nullptr;
    const auto signedId = static_cast<std::int32_t>(id);
    // Ids the registry never hands out, and ids it already holds, name no new object.
    if (signedId <= 0 || find(type, id) != nullptr) {
        // Ids from 2147483648 up turn negative and are refused together with 0. The test for 0
        // also covers the creative inventory: find answers null for it, so the lookup alone would
        // let a create record for it through. The payload is left unread.
        LOG_ERROR_CH(LogFlag::Network, "Create record for ", type, " ", signedId, " refused: the id is taken or invalid");
        return nullptr;
    }
    switch (type) {
    case NetObjType::Body: {
        auto body = bodyOf(typeId, signedId);
        // An unknown type id leaves the switch and reaches the raise at the end of the function.
        if (!body) break;
        body->setSelf(body);
        body->readCreationData(stream, fromDatabase);
        // The registry can refuse the body; the null answer then tells the caller that no object
        // was made.
        return g_vorlixGOMBase->addBody(body) ? body : nullptr;
    }
    case NetObjType::Shape: {
        auto shape = std::make_shared<ChildShape>(signedId);
        shape->setSelf(shape);
        shape->readCreationData(stream, fromDatabase);
        return g_vorlixGOMBase->addChildShape(shape) ? shape : nullptr;
    }
    case NetObjType::Interactable: {
        auto controller = controllerOf(typeId, signedId);
        if (!controller) break;
        controller->setSelf(controller);
        controller->readCreationData(stream, fromDatabase);
        return g_vorlixGOMBase->addController(controller) ? controller : nullptr;
    }
    case NetObjType::Joint: {
        auto joint = jointOf(typeId, signedId);
        if (!joint) break;
        joint->setSelf(joint);
        joint->readCreationData(stream, fromDatabase);
        return g_vorlixGOMBase->addJoint(joint) ? joint : nullptr;
    }
    case NetObjType::Character: {
        auto character = std::make_shared<Character>(signedId);
        character->setSelf(character);
        character->readCreationData(stream, fromDatabase);
        // Runs on the state just read, so it comes after the payload and before the registry makes
        // the character findable.
        character->initialize();
        return g_vorlixGOMBase->addCharacter(character) ? character : nullptr;
    }
    case NetObjType::Lift: {
        auto lift = std::make_shared<Lift>(signedId);
        lift->setSelf(lift);
        lift->readCreationData(stream, fromDatabase);
        lift->initialize();
        if (g_vorlixGOMBase->addLift(lift)) return lift;
        // A refused lift has already been initialized, so letting go of the pointer is not enough:
        // it is taken out of the world first.
        lift->removeFromWorld();
        return nullptr;
    }
    case NetObjType::Harvestable: {
        // The reader for harvestables reports failure, unlike readCreationData in the other cases,
        // and it is not told whether the data comes from the database.
        auto harvestable = std::make_shared<Harvestable>(signedId);
        harvestable->setSelf(harvestable);
        // A record the client cannot read names no object: it is refused rather than filed at
        // the origin of no world.
        if (!harvestable->readCreationRecord(stream)) return nullptr;
        return g_vorlixGOMBase->addHarvestable(harvestable) ? harvestable : nullptr;
    }
    case NetObjType::Container: {
        // Without the manager, find answers null as it does for a free id, so the check at the top
        // lets the record through and the manager is tested again here. Tools need the same second
        // test.
        if (g_vorlixContainerManager == nullptr) {
            raise(notFoundText(type), __LINE__);
            return nullptr;
        }
        auto container = std::make_shared<Container2>(signedId);
        container->setSelf(container);
        container->readCreationData(stream, fromDatabase);
        return g_vorlixContainerManager->addContainer(container) ? container : nullptr;
    }
    case NetObjType::Tool: {
        if (g_vorlixToolManagerBase == nullptr) {
            raise(notFoundText(type), __LINE__);
            return nullptr;
        }
        auto tool = std::make_shared<Tool>(signedId);
        tool->setSelf(tool);
        tool->readCreationData(stream, fromDatabase);
        tool->checkTypeId();
        // The call gives no result to test here, so a tool counts as created once it has been
        // handed over.
        g_vorlixToolManagerBase->addTool(tool);
        return tool;
    }
    default:
        // A known type without a case of its own raises its "not found" text; a number outside the
        // known range goes on to "Unimplemented".
        if (knownType(type)) {
            raise(notFoundText(type), __LINE__);
            return nullptr;
        }
        break;
    }
    // Reached for a type id that its factory does not know and for an unknown type number. Nothing
    // has been registered at this point.
    raise("0 && \"Unimplemented!\"", __LINE__);
    return nullptr;
}

std::shared_ptr<NetObj> preUpdate(NetObjType type, std::uint32_t id)
{
    // Only joints have a pre-update: it lets go of both child shapes until the update that follows.
    if (type != NetObjType::Joint) {
        raise("0 && \"Unimplemented!\"", __LINE__);
        return nullptr;
    }
    auto joint = find(type, id);
    if (!joint) {
        raise(notFoundText(type), __LINE__);
        return nullptr;
    }
    // The sender writes this record ahead of the shape records and the joint's update after them.
    // The shapes can therefore be removed, made or changed in between without the joint holding on
    // to them.
    joint->onPreUpdate();
    return joint;
}

std::shared_ptr<NetObj> update(NetObjType type, std::uint32_t id, BitStream& stream, bool fromDatabase)
{
    // The object may have been created earlier in the same message: a queued create is followed by
    // an update record in a later pass. This lookup works because create has already registered
    // the object by then.
    auto object = find(type, id);
    if (!object) {
        raise(knownType(type) ? notFoundText(type) : "0 && \"Unimplemented!\"", __LINE__);
        return nullptr;
    }
    // The object's own class decides how the payload is read, so this needs no switch over types.
    object->readUpdateState(stream, fromDatabase);
    return object;
}

std::shared_ptr<NetObj> remove(NetObjType type, std::uint32_t id, BitStream& stream)
{
    auto object = find(type, id);
    if (!object) {
        raise(knownType(type) ? notFoundText(type) : "0 && \"Unimplemented!\"", __LINE__);
        return nullptr;
    }
    // Read while the object is still registered, before the switch below begins to take it away.
    object->readDestroyData(stream, false);
    switch (type) {
    case NetObjType::Character:
        // The cast relies on find having searched the character registry for this same type; a new
        // case has to pair type and class in the same way.
        g_vorlixGOMBase->removeCharacter(std::static_pointer_cast<Character>(object));
        break;
    case NetObjType::Lift:
        // Takes the lift's physics out of its world as well.
        g_vorlixGOMBase->removeLift(std::static_pointer_cast<Lift>(object));
        break;
    case NetObjType::Harvestable:
        // And the harvestable's collision.
        g_vorlixGOMBase->removeHarvestable(std::static_pointer_cast<Harvestable>(object));
        break;
    case NetObjType::Container:
        // No test for the manager is needed: without it find would have answered null and the
        // function would have returned above.
        g_vorlixContainerManager->removeContainer(std::static_pointer_cast<Container2>(object));
        break;
    default:
        // The owning manager drops the object in a later tick.
        object->destroy();
        break;
    }
    // The pointer held here keeps the object alive after its removal, and a non-null answer tells
    // the receiver to go on with the next record.
    return object;
}

bool readTickState(NetObjType type, std::uint32_t id, std::uint32_t serverTick, BitStream& stream)
{
    // These are the three types that writeTickStates chooses from on the sending side. A further
    // type has to be added in both places.
    if (type != NetObjType::Body && type != NetObjType::Interactable && type != NetObjType::Character) {
        LOG_ERROR_CH(LogFlag::Network, "Unimplemented state update received: ", type, " (", int(type), ")");
        raise("0 && \"Unimplemented!\"", __LINE__);
        return false;
    }
    auto object = find(type, id);
    // Quiet, unlike update and remove: tick states travel in unreliable messages and wait for the
    // next game tick, so one can name an object that is already gone or not yet made. The caller
    // has framed the record by its size and goes on to the next.
    if (!object) return false;
    // The server's tick goes along with the payload, so the object can tell which moment the state
    // belongs to.
    object->readTickState(static_cast<std::int32_t>(serverTick), stream);
    return true;
}

}  // namespace NetObjUtil
