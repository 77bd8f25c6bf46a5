// Tool messages from joined players into the server's dispatch: 172 (a tool's values) and 175
// (broadcast records, among them tool state events). Users 2 and 3 have joined and own one tool
// of every kind of the game's tool database; user 1 is the host, user 0 never joined. The input is
// a run of [u8 user (0..3)][u16 length, big-endian][packet bytes]. Whatever arrives, no tool
// changes owner and a player's paint colour changes only by its own messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "game/Session/Managers/ToolManager.h"
#include "support/FuzzSupport.h"

namespace {

std::uint32_t paintColourOf(const ToolManager& tools, std::int32_t playerId)
{
    for (const auto& tool : tools.getPlayerTools(playerId))
        if (const auto* paint = dynamic_cast<const PaintToolNetworkData*>(tool->getNetworkData())) return paint->getColor();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    static const SessionDescription description;
    UniqueIdProvider ids;
    NetObjManager replication;
    GOMBase registry;
    MessageManager messages;
    ToolManager tools;
    tools.loadToolDatabase();
    std::map<std::uint64_t, RequestSender> senders;
    for (std::uint64_t user : {2u, 3u}) {
        senders[user].known = true;
        senders[user].playerId = static_cast<std::int32_t>(user);
        tools.createPlayerTools(static_cast<std::int32_t>(user));
    }
    const std::uint32_t toolCount = tools.getToolCount();

    RequestServices services;
    services.registry = &registry;
    services.senderOf = fuzzsupport::senderLookup(senders);
    ClientCommunication requests(std::move(services));
    requests.setClock([] { return 0.0; });
    fuzzsupport::FuzzServer server;
    fuzzsupport::startRequestServer(server, description, &requests);

    std::uint32_t colours[2] = {paintColourOf(tools, 2), paintColourOf(tools, 3)};
    const std::uint8_t* at = data;
    std::size_t left = size;
    fuzzsupport::feedPackets(server, data, size, [&] {
        // The packet just fed came from the user byte at its start.
        const std::uint8_t user = left >= 3 ? at[0] % 4 : 0;
        const std::size_t length = left >= 3 ? (std::size_t(at[1]) << 8 | at[2]) : 0;
        const std::size_t step = std::min(left, 3 + length);
        at += step;
        left -= step;
        for (int player : {2, 3}) {
            const std::uint32_t now = paintColourOf(tools, player);
            if (now != colours[player - 2] && user != player) std::abort();
            colours[player - 2] = now;
        }
        for (const auto& tool : tools.getPlayerTools(2))
            if (tool->getPlayerId() != 2) std::abort();
        if (tools.getToolCount() != toolCount) std::abort();
    });
    tools.cleanUp();
    return 0;
}
