// A creation file as the import screen and the world builder preview it: counts, block grids,
// part and joint places, with the game's shapes. The input is the file's text. Whatever the text,
// the preview ends (with what it built, or empty) without taking more than its bounds allow.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpWorld();
    ImportPreviewResult result;
    try {
        buildImportPreviewFromText(fuzzsupport::asText(data, size), result, *g_vorlixShapeManager);
    } catch (const std::exception&) {
        // An invalid shape id ends the build; what was built stays.
    }
    return 0;
}
