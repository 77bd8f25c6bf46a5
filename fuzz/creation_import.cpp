// A creation text from a joined player, imported onto the player's empty lift as the server does
// it: the request, the import with the game's shapes in a real world, the placement on the lift
// (or the wait as a ghost creation) and a physics frame. The input is the text itself. Whatever
// the text, the import is made whole or refused with nothing left behind, and it never takes
// more than its bounds allow.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "VorlixCommon/Creations/CreationImportExportManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

namespace {

constexpr std::uint64_t kPlayer = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WorldManager& worlds = fuzzsupport::setUpWorld();
    World& world = *worlds.getSessionWorld();
    PhysicsBase& physics = *world.getPhysicsBase();
    g_physicsTickState = PhysicsTickState{};
    CompressedText text;
    if (!compressText(fuzzsupport::asText(data, size), text)) return 0;
    {
        // Fresh ids per input; the replication makes this process the server.
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        std::map<std::uint64_t, RequestSender> senders;
        RequestSender& sender = senders[kPlayer];
        sender.known = true;
        sender.playerId = 2;
        sender.character = registry.createCharacter(world.getWorldId(), kPlayer, "", btVector3(-2.0f, -2.0f, 2.0f));

        ClientCommunication requests(fuzzsupport::requestServices(registry, world, senders));
        const auto lift = registry.createLift(kPlayer, btVector3(4.0f, 4.0f, 0.0f), 0);
        if (lift) {
            fuzzsupport::NullSend answers;
            (void)requests.handleImportCreation(static_cast<std::uint32_t>(lift->getId()), text, kPlayer);
            requests.creations().waitForTasks();
            requests.update();
            requests.sendClientUpdates(answers);
            fuzzsupport::runFrame(registry, physics);
            lift->releaseAllBodies();
        }
        fuzzsupport::runFrame(registry, physics);
        registry.cleanUp();
    }
    return 0;
}
