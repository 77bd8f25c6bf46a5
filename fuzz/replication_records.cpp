// Random replication messages into a client's receiver over the real registry and container
// manager: update records (165) applied at once, tick-state records (166) queued and applied
// together, with the shape database loaded so that child shapes and joints can be created. The
// input is a run of [u8 message: even 165, odd 166] [u16 length, big-endian] [message body after
// the id byte].
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjReceiver.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpWorld();
    fuzzsupport::InputReader input(data, size);
    GOMBase registry;
    ContainerManager2 containers;
    {
        NetObjReceiver receiver(std::make_shared<TickLag>());
        std::uint32_t tick = 1;
        while (input.remaining() > 0) {
            const bool tickStates = (input.take<std::uint8_t>() & 1) != 0;
            const std::uint16_t high = input.take<std::uint8_t>();
            const std::uint16_t length = std::uint16_t(high << 8 | input.take<std::uint8_t>());
            const std::string bytes = input.takeBytes(length);
            BitStream message(bytes.data(), bytes.size());
            try {
                if (tickStates) {
                    receiver.queueTickStates(message);
                    receiver.processTickStates(tick += 2);
                } else {
                    receiver.receiveUpdates(message);
                }
            } catch (const InvalidShapeException&) {
                // A record naming a shape this side does not have ends the session by design.
            }
        }
    }
    registry.cleanUp();
    return 0;
}
