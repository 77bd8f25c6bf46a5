#pragma once
// Who sent a client's script message, as the scripts see it: the player of the user the
// transport reported, user 0 standing for this process's own user (the host's own client).
#include <cstdint>

// False when the user has no player in the session: its message is dropped.
bool scriptSenderPlayer(std::uint64_t userId, std::uint32_t& playerId);
