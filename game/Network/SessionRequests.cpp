/*
 * Builds the request handler of a hosted session and ties it to the session's global managers. The
 * callbacks set up by makeSessionRequests look up worlds, players and the request manager at the
 * moment of each call. The registry, shapes and containers are instead copied into the handler's
 * services, so refreshSessionRequests has to run again whenever one of them may have been
 * replaced.
 */
#include "game/Network/SessionRequests.h"

#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/Session/Managers/PlayerManager.h"

void refreshSessionRequests(ClientCommunication& requests)
{
    RequestServices& services = requests.services();
    services.registry = g_vorlixGOMBase;
    services.shapes = g_vorlixShapeManager;
    services.containers = g_vorlixContainerManager;
}

std::unique_ptr<ClientCommunication> makeSessionRequests(std::uint32_t gameMode)
{
    RequestServices services;
    // Decided once, when the handler is made; a refresh leaves it as it is.
    services.inventoryMode = gameMode == kInventoryGameMode;
    services.physicsOf = [](std::uint16_t worldId) -> PhysicsBase* {
        // A missing world manager or an unknown world gives null physics.
        World* world = g_vorlixWorldManager != nullptr ? g_vorlixWorldManager->getWorld(worldId) : nullptr;
        return world != nullptr ? world->getPhysicsBase().get() : nullptr;
    };
    services.senderOf = [](std::uint64_t userId) {
        RequestSender sender;
        const PlayerBase* player = g_vorlixPlayerManager != nullptr ? g_vorlixPlayerManager->getPlayerByUserId(userId) : nullptr;
        if (player == nullptr) return sender;
        // Known means only that the player was found. The character stays unset when there is no
        // registry or when it fails the checks below.
        sender.known = true;
        sender.playerId = static_cast<std::int32_t>(player->getId());
        sender.inventoryId = player->getInventoryContainerId();
        sender.hotbarId = player->getHotbarContainerId();
        if (g_vorlixGOMBase != nullptr) {
            auto character = g_vorlixGOMBase->getCharacter(player->getCharacterId());
            // A character that is another user's is never the sender's.
            if (character && character->getOwnerId() == userId && !character->wantsDestruction())
                sender.character = std::move(character);
        }
        return sender;
    };
    // Hammer hits cut and remove on the request manager's next tick, like every other removal.
    services.queueBlockDestruction = [](const BlockDestructionRequest& request) {
        // Without a request manager the request is dropped.
        if (g_vorlixRequestManager != nullptr) g_vorlixRequestManager->requestBlockRegion(request);
    };
    services.queueShapeDestruction = [](const ShapeDestructionRequest& request) {
        if (g_vorlixRequestManager != nullptr) g_vorlixRequestManager->requestShapeDestruction(request);
    };
    auto requests = std::make_unique<ClientCommunication>(std::move(services));
    // The local services were moved from above, so the pointers are set through the handler's own.
    refreshSessionRequests(*requests);
    return requests;
}
