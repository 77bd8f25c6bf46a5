#include "TileEditorCommon/ITileEditorSystem.h"

#include "VorlixCommon/Framework/Assert.h"

namespace tilebuilder {

const Uuid& ITileEditorSystem::getUuid(int)
{
    static const Uuid nil;
    static const char* const kLabels[] = {"Asset", "BlueprintManager", "Character", "Grid"};
    const auto type = std::size_t(getSystemType());
    const std::string expression =
        std::string("!\"getUuid called on ") + (type < 4 ? kLabels[type] : "system") + "\"";
    // Reported, not fatal: the caller goes on with the nil uuid.
    assertFailed(expression.c_str(), logSourceName(__FILE__), __LINE__);
    return nil;
}

}  // namespace tilebuilder
