// Paint (148, 149) and hit (153) records from a hostile client, straight into the server's
// handlers, against a small block creation and a part on it. Painting only ever recolours: the
// creation keeps its cell count whatever the records say. The input is a run of
// [u8 selector][u8 clock step][record bytes]: the selector's low bits pick the record (0 paint,
// 1 joint paint, 2 hit), bit 2 the sender (user 2 or 3); the clock step advances the server's
// clock in hundredths of a second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

namespace {

std::shared_ptr<RigidBody> firstBody(GOMBase& registry)
{
    const auto& map = registry.getBodyMap();
    return map.count() > 0 ? map.valueAt(0) : nullptr;
}

std::int64_t creationCells(GOMBase& registry)
{
    std::int64_t cells = 0;
    const auto& map = registry.getBodyMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const auto& body = map.valueAt(i);
        if (!body || body->wantsDestruction()) continue;
        for (const auto& shape : body->getShapes()) {
            const Vec3i size = shape->getCellBox().size;
            cells += std::abs(std::int64_t(size.x) * size.y * size.z);
        }
    }
    return cells;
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
        const auto senders = fuzzsupport::joinedSenders(registry, world, nullptr);
        ClientCommunication requests(fuzzsupport::requestServices(registry, world, senders));
        double now = 0.0;
        requests.setClock([&] { return now; });

        // A 4 x 4 x 2 block on the ground and a part on top, of the first kinds that build.
        bool block = false, part = false;
        for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids()) {
            const bool isBlock = g_vorlixShapeManager->isBlock(uuid);
            if ((isBlock && block) || (!isBlock && part)) continue;
            BuildRecord build;
            build.shapeUuid = uuid;
            build.xAxis = {1, 0, 0};
            build.zAxis = {0, 0, 1};
            if (isBlock) {
                build.targetType = 2;
                build.position = {0, 0, 4};
                build.blockSize = {4, 4, 2};
            } else if (const auto body = firstBody(registry)) {
                build.targetType = 4;
                build.targetId = body->getId();
                build.position = {1, 1, 6};
            } else {
                continue;
            }
            try {
                (isBlock ? block : part) = requests.handleBuildShape(build, 2);
            } catch (...) {
            }
            if (block && part) break;
        }
        fuzzsupport::runFrame(registry, physics);
        const std::int64_t cells = creationCells(registry);

        std::size_t at = 0;
        while (at + 2 <= size) {
            const std::uint8_t selector = data[at];
            now += double(data[at + 1]) * 0.01;
            at += 2;
            const std::uint64_t user = (selector & 4) != 0 ? 3 : 2;
            BitStream in(data + at, size - at);
            switch (selector % 3) {
            case 0: {
                PaintRecord record;
                if (!readRecord(in, record)) return 0;
                at += PaintRecord::kSize;
                requests.handlePaintShape(record, user);
                break;
            }
            case 1: {
                JointPaintRecord record;
                if (!readRecord(in, record)) return 0;
                at += JointPaintRecord::kSize;
                requests.handlePaintJoint(record, user);
                break;
            }
            default: {
                HitRecord record;
                if (!readRecord(in, record)) return 0;
                at += HitRecord::kSize;
                requests.handleHit(record, user);
                break;
            }
            }
        }
        fuzzsupport::runFrame(registry, physics);
        // Hits on weak blocks may only queue destruction requests, which this session drops.
        if (creationCells(registry) != cells) __builtin_trap();
        registry.cleanUp();
    }
    return 0;
}
