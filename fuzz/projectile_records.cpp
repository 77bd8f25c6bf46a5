// Fire records as a client receives them on blob channel 3: any bytes in any world are either
// refused or flown and drawn without harm.
#include <cstdint>
#include <deque>
#include <map>

#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "support/FuzzSupport.h"

namespace {
// Queues the whole input as blobs by world id, then lets a ProjectileManager with two worlds draw
// on them through four ticks. The test and the manager share one InputChannel, so what the test
// pushes into its queues is what the manager can pop.
class InputChannel : public ProjectileChannel {
public:
    void setData(const ProjectileBlob&, std::uint8_t) override {}
    void sendToServer(const ProjectileBlob&) override {}
    int popReceivedData(std::uint16_t worldId, ProjectileBlob& blob) override
    {
        // A world id not seen before gets an empty queue here, so it answers 1 (nothing left) like
        // a drained one; 0 means blob was filled.
        std::deque<ProjectileBlob>& queue = received[worldId];
        if (queue.empty()) return 1;
        blob = std::move(queue.front());
        queue.pop_front();
        return 0;
    }
    void clearReceivedData() override { received.clear(); }
    int popClientData(ProjectileBlob&) override { return 1; }
    void clearClientData() override {}
    std::map<std::uint16_t, std::deque<ProjectileBlob>> received;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InputReader input(data, size);
    auto channel = std::make_shared<InputChannel>();
    ProjectileManager manager(nullptr, channel);
    manager.loadDefinitionText(R"({"projectiles": {"a": {"mesh": "a.rend"}, "b": {}}})");
    // Worlds 0 and 1 exist, while a blob's id byte can name any from 0 to 255.
    manager.addWorld(0, nullptr);
    manager.addWorld(1, nullptr);
    manager.setCurrentWorld(0);
    // Blobs: world id (one byte), origin user (one byte), length (one byte), bytes.
    while (input.remaining() > 0) {
        ProjectileBlob blob;
        blob.worldId = input.take<std::uint8_t>();
        blob.originUserId = input.take<std::uint8_t>();
        const std::string bytes = input.takeBytes(input.take<std::uint8_t>());
        blob.bytes.assign(bytes.begin(), bytes.end());
        channel->received[blob.worldId].push_back(blob);
    }
    // This state is global and would otherwise carry the last run's tick into this one.
    g_physicsTickState = PhysicsTickState{};
    for (std::uint32_t tick = 1; tick <= 4; ++tick) {
        g_physicsTickState.tickNumber = tick;
        g_physicsTickState.ticksThisFrame = 1;
        manager.onGameTick();
        manager.update(0);
        manager.preRender(0.02f);
    }
    return 0;
}
