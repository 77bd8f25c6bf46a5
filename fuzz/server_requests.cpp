// Request packets from joined players into the server's dispatch and its request handling, in a
// real world with the game's shapes: every record is applied within its checks or refused, and
// the world stays whole. The input is a run of [u8 user (0..3)][u16 length, big-endian][packet
// bytes]; users 2 and 3 have joined and have characters standing at the origin, user 1 is the
// host, user 0 never joined. A physics frame runs after every packet.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "VorlixCommon/Creations/CreationImportExportManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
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
    {
        // Fresh ids per input, so the ids a seed names are the ones its requests create; the
        // replication makes this process the server.
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        ContainerManager2 containers;
        auto senders = fuzzsupport::joinedSenders(registry, world, &containers);
        // Inventory mode: user 2 holds some of the first few shapes, user 3 a block and the wired
        // parts whose settings windows send client states.
        const auto& uuids = g_vorlixShapeManager->getShapeUuids();
        if (containers.beginTransaction()) {
            for (std::size_t i = 0; i < uuids.size() && i < 8; ++i) {
                ItemData item;
                item.uuid = uuids[i];
                containers.addItem(containers.getContainer(senders[2].inventoryId), item, 20, false);
            }
            for (const Uuid& uuid : fuzzsupport::wiredPartsForUserThree()) {
                ItemData item;
                item.uuid = uuid;
                containers.addItem(containers.getContainer(senders[3].inventoryId), item, 20, false);
            }
            containers.endTransaction();
        }

        RequestServices services = fuzzsupport::requestServices(registry, world, senders, &containers);
        services.inventoryMode = true;
        ClientCommunication requests(std::move(services));

        fuzzsupport::FuzzServer server;
        fuzzsupport::startRequestServer(server, description, &requests);

        // Each packet is followed by the server's frame: creation requests are carried out and
        // answered, and the first few packets get a physics step.
        fuzzsupport::NullSend answers;
        int frames = 0;
        fuzzsupport::feedPackets(server, data, size, [&] {
            requests.creations().waitForTasks();
            requests.update();
            requests.sendClientUpdates(answers);
            if (++frames <= 16) fuzzsupport::runFrame(registry, physics);
        });
        fuzzsupport::runFrame(registry, physics);
        registry.cleanUp();
    }
    return 0;
}
