// Bytes replication puts in the tick-state message (166) per moving body per game tick: N falling
// dynamic bodies of one block each on the server, offered to a client's replication every tick,
// one 166 message written per tick. Prints, per body count, over the measured ticks (after the
// bodies have started to move): the median message size, the states carried per body per tick
// (below 1 once the 2048-byte budget is spent: bodies of one joint group go out together and the
// overdraft delays the next message), the mean bytes per body per tick, the records' own size
// (8-byte header, state, padding) and the bare state the bodies write, and the bytes per body per
// tick as a ratio to each of the two.
//
//   bench_replication
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"

namespace {

constexpr int kWarmUpTicks = 20;
constexpr int kMeasuredTicks = 40;
constexpr std::uint64_t kClient = 7;

double median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    double messageBytes = 0, bodiesPerMessage = 0, wirePerBody = 0, recordPerBody = 0, statePerBody = 0;
};

Row measure(int bodyCount)
{
    NetObjManager replication;
    replication.addClient(kClient);
    UniqueIdProvider ids;
    WorldManager worlds(65536);
    worlds.createWorld(true, 1, 7, "");
    PhysicsBase& physics = *worlds.getSessionWorld()->getPhysicsBase();
    g_physicsTickState = PhysicsTickState{};
    Row row;
    {
        GOMBase registry;
        for (int i = 0; i < bodyCount; ++i) {
            auto body = registry.createDynamicBody(
                btTransform(btQuaternion::getIdentity(), btVector3(float(i % 32) * 3.0f, float(i / 32) * 3.0f, 20.0f)), 0);
            auto shape = std::make_shared<BoxShape>(Uuid(), 0xFFFFFFFFu, Vec3i(1, 1, 1), 500.0f, true);
            registry.attachShapeToBody(registry.createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, shape), body, true);
        }
        std::vector<double> messageBytes, carried, recordBytes, stateBytes;
        for (int tick = 0; tick < kWarmUpTicks + kMeasuredTicks; ++tick) {
            g_physicsTickState.ticksThisFrame = 1;
            g_physicsTickState.tickNumber += 1;
            g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
            registry.onGameTick(1);
            physics.execute(kPhysicsTickSeconds);
            physics.updateInterpolation();
            registry.synchronize(kPhysicsTickSeconds, 1);
            for (std::uint32_t i = 0; i < registry.getBodyMap().count(); ++i)
                replication.onNetObjChanged(registry.getBodyMap().valueAt(i));
            for (std::uint32_t i = 0; i < registry.getChildShapeMap().count(); ++i)
                replication.onNetObjChanged(registry.getChildShapeMap().valueAt(i));
            BitStream updates;
            replication.writeUpdates(kClient, updates);

            BitStream message;
            message.write(std::uint8_t(166));
            message.write(std::uint32_t(tick));
            message.write(std::uint32_t(tick));
            replication.writeTickStates(kClient, message);
            if (tick < kWarmUpTicks) continue;
            // Count the records and what their states alone take.
            BitStream read(message.getData(), message.getNumberOfBytesUsed());
            (void)read.ignoreBytes(9);
            int records = 0;
            std::size_t ownBytes = 0, bareBytes = 0;
            std::uint16_t size = 0;
            while (read.read(size) && size >= ReplicationRecords::kTickStateHeaderBytes) {
                ++records;
                ownBytes += size;
                std::uint32_t id = 0;
                (void)read.ignoreBytes(2);
                (void)read.read(id);
                if (auto body = registry.getBody(std::int32_t(id))) {
                    BitStream state;
                    body->writeTickState(state);
                    bareBytes += state.getNumberOfBytesUsed();
                }
                (void)read.ignoreBytes(size - ReplicationRecords::kTickStateHeaderBytes);
            }
            messageBytes.push_back(double(message.getNumberOfBytesUsed()));
            carried.push_back(records);
            if (records > 0) {
                recordBytes.push_back(double(ownBytes) / records);
                stateBytes.push_back(double(bareBytes) / records);
            }
        }
        row.messageBytes = median(messageBytes);
        double totalBytes = 0, totalCarried = 0;
        for (double bytes : messageBytes) totalBytes += bytes;
        for (double count : carried) totalCarried += count;
        row.bodiesPerMessage = totalCarried / (double(bodyCount) * kMeasuredTicks);
        row.wirePerBody = totalBytes / (double(bodyCount) * kMeasuredTicks);
        row.recordPerBody = median(recordBytes);
        row.statePerBody = median(stateBytes);
        for (std::uint32_t i = 0; i < registry.getChildShapeMap().count(); ++i) {
            const auto& shape = registry.getChildShapeMap().valueAt(i);
            if (shape->getParentBody()) registry.detachShapeFromBody(shape, std::static_pointer_cast<RigidBody>(shape->getParentBody()), true);
        }
        registry.cleanUp();
    }
    for (auto& [id, world] : worlds.getWorlds()) world->cleanUp();
    worlds.deleteWorlds();
    return row;
}

}  // namespace

int main()
{
    std::printf("%8s %16s %16s %20s %20s %18s %15s %14s\n", "bodies", "message_bytes", "states_body_tick",
                "bytes_per_body_tick", "record_bytes_body", "state_bytes_body", "ratio_to_record", "ratio_to_state");
    for (int bodies : {1, 8, 64, 256}) {
        const Row row = measure(bodies);
        std::printf("%8d %16.0f %16.2f %20.1f %20.1f %18.1f %15.2f %14.2f\n", bodies, row.messageBytes,
                    row.bodiesPerMessage, row.wirePerBody, row.recordPerBody, row.statePerBody,
                    row.recordPerBody > 0 ? row.wirePerBody / row.recordPerBody : 0.0,
                    row.statePerBody > 0 ? row.wirePerBody / row.statePerBody : 0.0);
    }
    return 0;
}
