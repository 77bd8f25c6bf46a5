// Wiring requests from a hostile client against a wired structure: a row of the game's switches,
// lights, engines and bearings that user 2 built, one far away that user 3 built, and a row on
// user 3's lift. The input is a run of [u8 user (2 or 3)][12-byte record as it travels]; the
// ids are taken modulo the objects that exist so most records name real parts and bearings.
// Every record is applied within the checks or refused, and no part ever drives more than its
// kind allows or a bearing two drivers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

namespace {

struct WiringShapes {
    Uuid block, button, light, engine, bearing;
};

Uuid firstShapeWith(std::uint32_t flags)
{
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids()) {
        const ShapeEntry* entry = g_vorlixShapeManager->findShapeEntry(uuid);
        if (entry != nullptr && (entry->m_flags & flags) == flags) return uuid;
    }
    return Uuid();
}

const WiringShapes& wiringShapes()
{
    static const WiringShapes shapes = [] {
        WiringShapes s;
        s.block = firstShapeWith(ShapeFlag_Block);
        s.button = firstShapeWith(ShapeFlag_Button);
        s.light = firstShapeWith(ShapeFlag_SpotLight);
        if (s.light.isNil()) s.light = firstShapeWith(ShapeFlag_PointLight);
        s.engine = firstShapeWith(ShapeFlag_Engine);
        s.bearing = firstShapeWith(ShapeFlag_Bearing);
        return s;
    }();
    return shapes;
}

BuildRecord wiringBuild(std::uint8_t targetType, std::int32_t targetId, const Uuid& uuid, const Vec3i& at,
                        const Vec3i& size)
{
    BuildRecord r;
    r.targetType = targetType;
    r.targetId = targetId;
    r.shapeUuid = uuid;
    r.position = {at.x, at.y, at.z};
    r.xAxis = {1, 0, 0};
    r.zAxis = {0, 0, 1};
    r.blockSize = {size.x, size.y, size.z};
    return r;
}

// A block with a button, a light, two engines and four bearings on its top.
void buildWiredRow(ClientCommunication& requests, GOMBase& registry, std::uint64_t user, std::uint8_t targetType,
                   std::int32_t targetId, const Vec3i& at)
{
    const WiringShapes& shapes = wiringShapes();
    const std::uint32_t before = registry.getChildShapeMap().count();
    if (!requests.handleBuildShape(wiringBuild(targetType, targetId, shapes.block, at, {8, 1, 1}), user)) return;
    if (registry.getChildShapeMap().count() <= before) return;
    const auto host = registry.getChildShapeMap().valueAt(registry.getChildShapeMap().count() - 1);
    const auto body = host->getParentBody();
    if (!body) return;
    const Vec3i top = at + Vec3i(0, 0, 1);
    const Uuid parts[] = {shapes.button, shapes.light, shapes.engine, shapes.engine};
    for (int i = 0; i < 4; ++i)
        requests.handleBuildShape(wiringBuild(4, body->getId(), parts[i], top + Vec3i(i, 0, 0), {0, 0, 0}), user);
    for (int i = 4; i < 8; ++i) {
        BuildRecord bearing = wiringBuild(4, body->getId(), shapes.bearing, top + Vec3i(i, 0, 0), {0, 0, 0});
        bearing.hostChildShapeId = host->getId();
        bearing.jointPosition = {top.x + i, top.y, top.z};
        requests.handleBuildShape(bearing, user);
    }
}

template <typename MapType>
std::uint32_t idModulo(const MapType& map, std::uint32_t raw)
{
    if (map.count() == 0) return raw;
    // Mostly real ids; now and then the raw value, to reach the unknown-id paths.
    if ((raw & 0xF000'0000u) == 0xF000'0000u) return raw;
    return static_cast<std::uint32_t>(map.keyAt(raw % map.count()));
}

// The wiring a world may never hold, whatever was asked: a bearing with two drivers or an
// engine over its limit.
void checkWiring(GOMBase& registry)
{
    std::map<const NetObj*, int> drivers;
    const auto& controllers = registry.getControllerMap();
    for (std::uint32_t i = 0; i < controllers.count(); ++i) {
        const auto& controller = controllers.valueAt(i);
        const ControllerType type = controller->getControllerType();
        if ((type == ControllerType_ElectricMotor || type == ControllerType_PetrolMotor) &&
            controller->getJoints().size() > 5)
            std::abort();
        for (const auto& joint : controller->getJoints()) ++drivers[joint.get()];
    }
    for (const auto& [joint, count] : drivers)
        if (count > 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WorldManager& worlds = fuzzsupport::setUpWorld();
    World& world = *worlds.getSessionWorld();
    PhysicsBase& physics = *world.getPhysicsBase();
    g_physicsTickState = PhysicsTickState{};
    {
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        ContainerManager2 containers;
        const auto senders = fuzzsupport::joinedSenders(registry, world, &containers, btVector3(40.0f, 0.0f, 2.0f));
        ClientCommunication requests(fuzzsupport::requestServices(registry, world, senders, &containers));

        buildWiredRow(requests, registry, 2, 2, 0, {0, 0, 4});
        buildWiredRow(requests, registry, 3, 2, 0, {156, 0, 4});
        if (const auto lift = registry.createLift(3, btVector3(160, 16, 0), 0))
            buildWiredRow(requests, registry, 3, 5, lift->getId(), {160, 16, 8});
        fuzzsupport::runFrame(registry, physics);

        std::size_t at = 0;
        int frames = 0;
        while (at + 1 + ConnectRecord::kSize <= size) {
            const std::uint64_t user = 2u + (data[at] & 1u);
            BitStream in(data + at + 1, ConnectRecord::kSize);
            at += 1 + ConnectRecord::kSize;
            ConnectRecord record;
            if (!readRecord(in, record)) continue;
            record.controllerId = idModulo(registry.getControllerMap(), record.controllerId);
            record.targetId = (record.flags & 0x02) ? idModulo(registry.getJointMap(), record.targetId)
                                                    : idModulo(registry.getControllerMap(), record.targetId);
            requests.onConnect(user, record);
            checkWiring(registry);
            if (++frames <= 8) fuzzsupport::runFrame(registry, physics);
        }
        fuzzsupport::runFrame(registry, physics);
        registry.cleanUp();
    }
    return 0;
}
