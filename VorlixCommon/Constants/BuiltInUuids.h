#pragma once
// Identities of the six built-in tools, in definition order, which is also the order of their
// legacy numeric ids 20000 to 20005 in old save games.
#include "VorlixCommon/Framework/Uuid.h"

#include <array>
#include <cstdint>

extern const Uuid connectToolUuid;   // legacy 20000
extern const Uuid sledgehammerUuid;  // legacy 20001
extern const Uuid liftUuid;          // legacy 20002
extern const Uuid paintToolUuid;     // legacy 20003
extern const Uuid weldToolUuid;      // legacy 20004
extern const Uuid handbookUuid;      // legacy 20005

inline constexpr std::uint32_t kFirstBuiltInLegacyId = 20000;

// The six, in definition order; builtInUuids()[i] has legacy id kFirstBuiltInLegacyId + i.
const std::array<Uuid, 6>& builtInUuids();
