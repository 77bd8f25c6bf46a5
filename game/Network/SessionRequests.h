#pragma once
// The request handling of a hosted session: the server's answers to client requests, run against
// the session's object registry, shapes, containers, worlds and players.
#include <memory>

#include "VorlixCommon/Requests/ClientCommunication.h"

// Game mode 14 (items are taken and given back) as the session description numbers it.
inline constexpr std::uint32_t kInventoryGameMode = 14;

std::unique_ptr<ClientCommunication> makeSessionRequests(std::uint32_t gameMode);
// The session's managers may come and go while the server runs; called before each receive.
void refreshSessionRequests(ClientCommunication& requests);
