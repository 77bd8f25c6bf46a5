// Creation requests (155 import onto a lift, 156 export of a lift) from joined players, through
// the server's dispatch, its readers and the import and export work in a real world with the
// game's shapes. The input is [u8 user (0..3)][u8 kind: even 155, odd 156][the message after its
// id]. Users 2 and 3 have joined, each with a lift (ids 1 and 2); user 1 is the host, user 0 never
// joined. Whatever the message, the request is carried out or refused and answered, the client
// may ask again afterwards, and the world stays whole.
#include <cstddef>
#include <cstdint>
#include <map>

#include "VorlixCommon/Creations/CreationImportExportManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WorldManager& worlds = fuzzsupport::setUpWorld();
    const SessionDescription& description = fuzzsupport::inventorySession();
    World& world = *worlds.getSessionWorld();
    PhysicsBase& physics = *world.getPhysicsBase();
    g_physicsTickState = PhysicsTickState{};
    fuzzsupport::InputReader input(data, size);
    const std::uint64_t user = input.take<std::uint8_t>() & 3u;
    const bool exportRequest = (input.take<std::uint8_t>() & 1u) != 0;
    const std::string body = input.takeRest();
    {
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        const auto senders = fuzzsupport::joinedSenders(registry, world, nullptr);
        ClientCommunication requests(fuzzsupport::requestServices(registry, world, senders));
        const auto liftA = registry.createLift(2, btVector3(4.0f, 4.0f, 0.0f), 0);
        const auto liftB = registry.createLift(3, btVector3(-8.0f, 4.0f, 0.0f), 0);

        fuzzsupport::FuzzServer server;
        fuzzsupport::startRequestServer(server, description, &requests);

        BitStream packet;
        packet.write(static_cast<std::uint8_t>(exportRequest ? ID_C_EXPORT_CREATION : ID_C_IMPORT_CREATION));
        packet.writeBytes(body.data(), body.size());
        fuzzsupport::feed(server, user, packet);
        fuzzsupport::NullSend answers;
        requests.creations().waitForTasks();
        requests.update();
        requests.sendClientUpdates(answers);
        fuzzsupport::runFrame(registry, physics);
        // Every outcome frees the client: a request sent now is taken.
        if (RequestClient* client = requests.findClient(user)) {
            if (client->importRunning || client->exportRunning) __builtin_trap();
        }
        for (const auto& lift : {liftA, liftB})
            if (lift) lift->releaseAllBodies();
        fuzzsupport::runFrame(registry, physics);
        registry.cleanUp();
    }
    return 0;
}
