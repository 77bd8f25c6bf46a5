/*
 * Takes a list of controllers through one operation at a time, finishing the pass over the whole
 * list before the next pass starts. runFrame strings these passes together into a frame, and the
 * smaller functions let a caller place them itself. The list is a span, so the controllers stay
 * owned by whoever holds the pointers.
 */
#include "VorlixCommon/Interactables/ControllerCycle.h"

#include "VorlixCommon/Interactables/ControllerBase.h"

namespace ControllerCycle {

void gameTick(Controllers controllers, std::uint32_t tickCount)
{
    const bool server = SharedCore::isServer();
    for (const auto& controller : controllers) {
        controller->onGameTick(tickCount);
        if (server) controller->updateJointGroup();
    }
}

void evaluateTick(Controllers controllers)
{
    for (const auto& controller : controllers) controller->evaluate();
}

void physicsTick(Controllers controllers)
{
    for (const auto& controller : controllers) controller->onPhysicsTick();
}

void commitAll(Controllers controllers)
{
    for (const auto& controller : controllers) controller->commit();
}

void postSynchronizeAll(Controllers controllers, std::uint32_t tickCount)
{
    for (const auto& controller : controllers) controller->postSynchronize(tickCount);
}

void synchronize(Controllers controllers, std::uint32_t tickCount)
{
    commitAll(controllers);
    postSynchronizeAll(controllers, tickCount);
}

Controllers controllersOf(const Map<std::int32_t, std::shared_ptr<ControllerBase>>& map)
{
    // An empty map has no first value to take the address of. Otherwise the span points into the
    // map's own storage, so it must not be used after the map changes.
    if (map.count() == 0) return {};
    return Controllers(&map.valueAt(0), map.count());
}

void runFrame(Controllers controllers, std::uint32_t tickCount, const std::function<void(std::uint32_t)>& stepTick)
{
    if (tickCount > 0) gameTick(controllers, tickCount);
    for (std::uint32_t tick = 0; tick < tickCount; ++tick) {
        evaluateTick(controllers);
        if (stepTick) stepTick(tick);
        // With one tick, synchronize makes the only commit. With three, evaluate runs three times
        // and commit twice: after tick 0 and at the end.
        if (tick == 0 && tickCount > 1) commitAll(controllers);
    }
    synchronize(controllers, tickCount);
}

}  // namespace ControllerCycle
