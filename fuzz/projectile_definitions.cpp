// The projectile database, as a mod could replace it: every kind it yields answers its lookups.
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ProjectileManager manager;
    manager.loadDefinitionText(fuzzsupport::asText(data, size));
    for (std::uint32_t i = 0; i < manager.getDefinitionCount(); ++i) {
        const ProjectileDefinition& definition = manager.getDefinitionByIndex(i);
        if (definition.friction < 0.0f || definition.friction > 1.0f || !definition.batch) std::abort();
        (void)manager.getDefinition(definition.name);
    }
    (void)manager.getDefinitionByIndex(static_cast<std::uint32_t>(manager.getDefinitionCount()));
    return 0;
}
