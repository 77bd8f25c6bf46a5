// UTF-8 and UTF-16 text from files and the network, in both directions. Decoding never fails,
// and text that is valid in one form survives a trip through the other.
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Framework/TextConversion.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string narrow = fuzzsupport::asText(data, size);
    const std::u16string wide = narrowToWide(narrow);
    // Whatever the bytes were, their decoded form is valid, so it converts back and forth intact.
    const std::string cleaned = wideToNarrow(wide);
    if (narrowToWide(cleaned) != wide) std::abort();

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string fromUnits = wideToNarrow(units);
    if (wideToNarrow(narrowToWide(fromUnits)) != fromUnits) std::abort();

    (void)utf8ToWide(narrow);
    (void)toForwardSlashes(toBackslashes(narrow));
    return 0;
}
