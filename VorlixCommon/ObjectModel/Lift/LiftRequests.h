#pragma once
// The lift action message (171) on both sides: the owner's client sends its lift's id and the
// direction it holds; the server applies it only to a lift the sender owns.
#include <cstdint>

class BitStream;
class GOMBase;
class Lift;

// Client: message id, lift id (u32), then the lift's action.
void writeLiftActionMessage(BitStream& out, const Lift& lift);

// Server, with the stream after the message id and the lift id. False (and nothing changes) for
// an unknown lift, a lift of another player or a short message; each refusal is logged.
bool handleLiftAction(GOMBase& registry, std::uint64_t senderUserId, std::uint32_t liftId, BitStream& in);
