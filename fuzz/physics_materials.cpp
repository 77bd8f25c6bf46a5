// The physics material database, as a mod could replace it.
#include <cstdint>

#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "support/FuzzSupport.h"

// Writes the input over one scratch file, loads it into a manager made afresh for the run, and
// asks that manager about each name it reports.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzsupport::scratchFolder() + "/physicsmaterials.json";
    fuzzsupport::writeFileOrDie(path, fuzzsupport::asText(data, size));
    PhysicsMaterialManager materials;
    // The file must be complete before this reads it.
    materials.loadFile(path);
    for (const std::string& name : materials.getMaterialNames()) {
        (void)materials.getMaterial(name);
        (void)materials.getTerrainMaterialIndex(name);
    }
    (void)materials.getMaterialName(1);
    return 0;
}
