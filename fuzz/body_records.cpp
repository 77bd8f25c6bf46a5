// Body and child-shape records as a client files them into the real registry: creation, update,
// tick and destroy records in the network and the save form, in any order and for any ids, with
// a physics frame between them so that the bodies' proxies are built from what was read.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

namespace {

// Reads the input as a run of commands and applies them to a registry built afresh for each input.
// A command is an op byte, a byte holding id and record form, a length byte and that many payload
// bytes. With few ids in play, later updates and destroys often meet objects made earlier, and
// otherwise do nothing. Frames run between records on the session world's physics. OpCount must
// stay last, because the op byte is reduced modulo it.
enum Op : std::uint8_t {
    CreateStaticBody,
    CreateDynamicBody,
    CreateChildShape,
    UpdateBody,
    UpdateChildShape,
    TickState,
    DestroyChildShape,
    RunFrame,
    OpCount,
};

// Runs one fixed tick. The global tick state is set before anything reads it, the registry ticks
// ahead of the physics step, and it synchronises last, after interpolation has been updated.
void runFrame(GOMBase& registry, PhysicsBase& physics)
{
    g_physicsTickState.ticksThisFrame = 1;
    g_physicsTickState.tickNumber += 1;
    g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
    registry.onGameTick(1);
    physics.execute(kPhysicsTickSeconds);
    physics.updateInterpolation();
    registry.synchronize(kPhysicsTickSeconds, 1);
}

template <typename Body>
void createBody(GOMBase& registry, std::int32_t id, BitStream& record, bool fromDatabase)
{
    // Both body kinds share one id space, and a taken id keeps its first body. The payload was
    // already consumed, so the next command still starts in the right place.
    if (registry.getBody(id)) return;
    auto body = std::make_shared<Body>(id);
    // The body gets its own shared pointer before reading, and is filled before the registry sees
    // it.
    body->setSelf(body);
    body->readCreationData(record, fromDatabase);
    body->bumpRevision();
    registry.addBody(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PhysicsBase& physics = *fuzzsupport::setUpWorld().getSessionWorld()->getPhysicsBase();
    // Keeps the tick number from carrying over between inputs, so an input gives the same run each
    // time.
    g_physicsTickState = PhysicsTickState{};
    fuzzsupport::InputReader input(data, size);
    {
        GOMBase registry;
        int frames = 0;
        while (input.remaining() > 0) {
            // Any byte maps to a real op: 13 % 8 = 5, TickState.
            const auto op = static_cast<Op>(input.take<std::uint8_t>() % OpCount);
            const std::uint8_t idAndForm = input.take<std::uint8_t>();
            // Ids run from 1 to 16. For 0x83 the low bits give id 4 and the top bit picks the save
            // form; the three bits between are ignored.
            const std::int32_t id = (idAndForm & 0x0F) + 1;
            const bool fromDatabase = (idAndForm & 0x80) != 0;
            const std::string bytes = input.takeBytes(input.take<std::uint8_t>());
            BitStream record(bytes.data(), bytes.size());

            switch (op) {
            case CreateStaticBody: createBody<StaticBody>(registry, id, record, fromDatabase); break;
            case CreateDynamicBody: createBody<DynamicBody>(registry, id, record, fromDatabase); break;
            case CreateChildShape: {
                if (registry.getChildShape(id)) break;
                auto shape = std::make_shared<ChildShape>(id);
                shape->setSelf(shape);
                // Only this exception is expected; any other type would escape and end the run.
                try {
                    shape->readCreationData(record, fromDatabase);
                } catch (const InvalidShapeException&) {
                    break;  // the record names no shape: it is refused
                }
                registry.addChildShape(shape);
                break;
            }
            case UpdateBody:
                if (auto body = registry.getBody(id)) body->readUpdateState(record, fromDatabase);
                break;
            case UpdateChildShape:
                if (auto shape = registry.getChildShape(id)) shape->readUpdateState(record, fromDatabase);
                break;
            case TickState:
                if (auto body = registry.getBody(id)) body->readTickState(static_cast<std::int32_t>(bytes.size()), record);
                break;
            case DestroyChildShape:
                if (auto shape = registry.getChildShape(id)) {
                    // The local pointer keeps the shape alive until it has been removed.
                    shape->readDestroyData(record, fromDatabase);
                    shape->destroy();
                    registry.removeChildShape(shape);
                }
                break;
            case RunFrame:
                // From the fifth on, frame commands do nothing, which bounds the cost of one
                // input.
                if (++frames <= 4) runFrame(registry, physics);
                break;
            default: break;
            }
        }
        registry.cleanUp();
    }
    return 0;
}
