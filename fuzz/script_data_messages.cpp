// A client's script data message (142, read past its id) as the host takes it: its blobs go into
// the script data store under the client's caps, and the script manager drains the script
// channels into its call dispatch, where each packet's name, type and target are checked.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/SessionScriptBlobStore.h"
#include "support/FuzzSupport.h"

namespace {

struct Host {
    NetObjManager server;
    BlobDataManager scriptData{143, 142};
    SessionScriptBlobStore store{&scriptData, nullptr};
    LuaManager manager;
    Host()
    {
        fuzzsupport::setUpFolders();
        for (std::uint8_t channel = kFirstScriptDataChannel; channel <= kLastScriptDataChannel; ++channel)
            scriptData.acceptClientChannel(channel);
        manager.initialize(true);
        manager.setBlobStore(&store);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Host* host = new Host();
    BitStream stream(data, size);
    host->scriptData.receiveFromClient(5, stream);
    host->manager.update(0.0f);
    // Whatever the scripts did not take is gone by the frame's end.
    for (std::uint8_t channel = kFirstScriptDataChannel; channel <= kLastScriptDataChannel; ++channel)
        host->scriptData.clearClientData(channel);
    host->scriptData.synchronize();
    return 0;
}
