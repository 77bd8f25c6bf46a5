/*
 * Binds chat words to actions on the running game through a table of callable services. The
 * default constructor fills the table with functions that look up the game's globals when a
 * command runs, while the other constructor takes a table from its caller. Registration with the
 * GUI forwards to the overload that takes an add function, so both paths offer the same commands.
 */
#include "game/Session/Managers/ChatCommands.h"

#include <cstdlib>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/GuiManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/ClientWorld.h"
#include "game/States/PlayState.h"

namespace {

ChatCommands::Services gameCommandServices()
{
    ChatCommands::Services services;
    services.listPlayers = [] {
        // A null state and a state of another kind both end as a null play, and the command then
        // reports false.
        auto* play = g_vorlix != nullptr ? dynamic_cast<PlayState*>(g_vorlix->getCurrentState().get()) : nullptr;
        SessionConnection* connection = play != nullptr ? play->networkClient() : nullptr;
        return connection != nullptr && connection->sendListPlayers();
    };
    services.reloadTextures = [] {
        if (g_vorlixResourceManager != nullptr) g_vorlixResourceManager->reloadTextures();
    };
    services.recreateTerrain = [] {
        if (g_vorlixClientWorld == nullptr || g_vorlixClientWorld->getWorld() == nullptr) return false;
        // Without a local player the terrain is rebuilt around the origin.
        const Vec3f position = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPosition() : Vec3f{0.0f, 0.0f, 0.0f};
        g_vorlixClientWorld->recreateTerrain(position);
        return true;
    };
    services.crash = [] {
        LOG_ERROR("/crashthegame: ending the game on request");
        // abort runs no destructors and no exit handlers, so nothing of the normal shutdown
        // happens.
        std::abort();
    };
    // Read once, when the table is built: changing the flag afterwards neither adds nor removes
    // the developer command.
    services.developerMode = g_bDevMode;
    return services;
}

}  // namespace

ChatCommands::ChatCommands() : ChatCommands(gameCommandServices()) {}

ChatCommands::ChatCommands(Services services) : m_services(std::move(services)) {}

void ChatCommands::registerCommands()
{
    if (g_vorlixGuiManager == nullptr) return;
    registerCommands([](const std::string& word, std::function<void(const std::string&)> handler) {
        g_vorlixGuiManager->registerChatCommand(word, std::move(handler));
    });
}

void ChatCommands::registerCommands(
    const std::function<void(const std::string& word, std::function<void(const std::string&)>)>& add)
{
    // The handlers hold copies of the services: the chat's table may outlive this object.
    add("/listplayers", [run = m_services.listPlayers](const std::string&) {
        // Calling an empty std::function throws, and a caller's table may leave entries unset. The
        // result is dropped, so a failed request shows nothing in the chat.
        if (run) (void)run();
    });
    add("/reloadtextures", [run = m_services.reloadTextures](const std::string&) {
        if (run) run();
    });
    add("/recreateterrain", [run = m_services.recreateTerrain](const std::string&) {
        if (run) (void)run();
    });
    // A deliberate fault is a developer's tool: players never get it.
    if (m_services.developerMode)
        add("/crashthegame", [run = m_services.crash](const std::string&) {
            if (run) run();
        });
}
