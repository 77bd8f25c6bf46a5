// Base64 text from outside (settings and content records): decoding never fails loudly, and
// whatever decodes comes back unchanged through an encode and a second decode.
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Framework/FileUtils.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzzsupport::asText(data, size);
    const std::optional<std::string> bytes = base64Decode(text);
    if (bytes) {
        const std::optional<std::string> again = base64Decode(base64Encode(*bytes));
        if (!again || *again != *bytes) std::abort();
    }
    // Any bytes survive an encode and decode.
    const std::optional<std::string> back = base64Decode(base64Encode(text));
    if (!back || *back != text) std::abort();
    return 0;
}
