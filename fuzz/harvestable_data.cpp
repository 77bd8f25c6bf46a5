// Harvestable data from outside: a definition file (content may bring one) and a harvestable's
// creation record (a save row or a replication record). The first byte picks which.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    fuzzsupport::InputReader input(data, size);
    if (input.take<std::uint8_t>() % 2 == 0) {
        HarvestableManager manager;
        manager.addDefinitions(input.takeRest(), "fuzz");
        // Every kept definition is built into a world's tables (collision meshes included).
        manager.addWorld(0);
        return 0;
    }
    const std::string record = input.takeRest();
    BitStream stream(record.data(), record.size());
    Harvestable harvestable(1);
    if (!harvestable.readCreationRecord(stream)) return 0;
    // What was taken writes back to the same bytes.
    BitStream out;
    harvestable.writeCreationData(out, true);
    if (out.getNumberOfBytesUsed() != Harvestable::kCreationDataBytes ||
        std::memcmp(out.getData(), record.data(), Harvestable::kCreationDataBytes) != 0)
        std::abort();
    (void)harvestable.getAabb();
    return 0;
}
