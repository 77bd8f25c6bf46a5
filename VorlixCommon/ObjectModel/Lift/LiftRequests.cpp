/*
 * Packs a lift's action on the client and applies it on the server. The writer and the handler
 * must agree on the layout, with the handler starting where Lift::writeAction began.
 */
#include "VorlixCommon/ObjectModel/Lift/LiftRequests.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"

void writeLiftActionMessage(BitStream& out, const Lift& lift)
{
    out.write(std::uint8_t(ID_C_LIFT_ACTION));
    // The signed id travels as its unsigned bit pattern; handleLiftAction casts it back for the
    // lookup.
    out.write(static_cast<std::uint32_t>(lift.getId()));
    lift.writeAction(out);
}

bool handleLiftAction(GOMBase& registry, std::uint64_t senderUserId, std::uint32_t liftId, BitStream& in)
{
    std::shared_ptr<Lift> lift = registry.getLift(static_cast<std::int32_t>(liftId));
    if (!lift) {
        LOG_INFO_REMOTE("Lift action from user ", senderUserId, ": lift ", liftId, " not found");
        return false;
    }
    if (lift->getOwnerId() != senderUserId) {
        LOG_INFO_REMOTE("Lift action from user ", senderUserId, " refused: lift ", liftId, " belongs to user ",
                lift->getOwnerId());
        return false;
    }
    // Runs last because it acts on the lift, so the owner has to be settled before.
    if (!lift->readAction(in)) {
        LOG_INFO_REMOTE("Lift action from user ", senderUserId, ": message too short");
        return false;
    }
    return true;
}
