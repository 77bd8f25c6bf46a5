#pragma once
// The per-frame order of the controller operations. Every controller first computes its next
// value from the outputs its parents published (evaluate), and only then do all publish
// (commit), so a value moves one connection per tick whatever order the controllers are visited
// in.
//
// Frame with n ticks (n may be 0):
//   main thread, when n > 0: gameTick           onGameTick(n), on the server updateJointGroup
//   simulation step, per tick i: evaluateTick   evaluate on every controller
//                                (scripts, then the world step calling physicsTick)
//                                when i == 0 and n > 1: commit on every controller, between the
//                                two meetings of the phase barrier
//   main thread, after the step: synchronize    commit, then postSynchronize(n)
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "VorlixCommon/Framework/Map.h"

class ControllerBase;

namespace ControllerCycle {

using Controllers = std::span<const std::shared_ptr<ControllerBase>>;

void gameTick(Controllers controllers, std::uint32_t tickCount);
void evaluateTick(Controllers controllers);
void physicsTick(Controllers controllers);
void commitAll(Controllers controllers);
void postSynchronizeAll(Controllers controllers, std::uint32_t tickCount);
// commitAll, then postSynchronizeAll.
void synchronize(Controllers controllers, std::uint32_t tickCount);

// The controllers of a registry map, in its storage order.
Controllers controllersOf(const Map<std::int32_t, std::shared_ptr<ControllerBase>>& map);

// One whole frame on one thread, for a session that runs its simulation step inline: stepTick
// runs the scripts and the world step of tick i (calling physicsTick).
void runFrame(Controllers controllers, std::uint32_t tickCount, const std::function<void(std::uint32_t)>& stepTick);

}  // namespace ControllerCycle
