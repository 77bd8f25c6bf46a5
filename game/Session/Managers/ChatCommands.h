#pragma once
// The play session's chat commands: "/listplayers", "/reloadtextures", "/recreateterrain" and,
// in developer mode only, "/crashthegame". They live in the chat window's command table, beside
// the window's own "/time" and "/help" and the console's "/console".
#include <functional>
#include <string>

class ChatCommands {
public:
    // How the commands reach the session; the default ones reach the running game.
    struct Services {
        // Sends "list players" (164) when a play state with a connection is current; false otherwise.
        std::function<bool()> listPlayers;
        std::function<void()> reloadTextures;
        // Rebuilds the client world's terrain; false without a client world.
        std::function<bool()> recreateTerrain;
        // Ends the program through the crash reporter.
        std::function<void()> crash;
        bool developerMode = false;
    };

    ChatCommands();
    explicit ChatCommands(Services services);
    virtual ~ChatCommands() = default;

    // Puts the commands into the chat of the session's GUI manager (nothing without one); an
    // entry of the same word is replaced.
    void registerCommands();
    // The same, into any table of commands.
    void registerCommands(const std::function<void(const std::string& word, std::function<void(const std::string&)>)>& add);

private:
    Services m_services;
};
