// Identifiers written as text in content files, saves and scripts: each conversion either
// refuses the text or gives an identifier whose text form reads back as the same identifier.
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Framework/Uuid.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzzsupport::asText(data, size);
    const std::optional<Uuid> parsed = tryUuidFromString(text);
    if (parsed && tryUuidFromString(parsed->toString()) != parsed) std::abort();
    try {
        const Uuid thrown = uuidFromString(text);
        if (!parsed || thrown != *parsed) std::abort();
    } catch (const BadUuidCast&) {
        if (parsed) std::abort();
    }
    if (const std::optional<Uuid> script = uuidFromScriptText(text); script && !script->isNil()) {
        if (uuidFromScriptText(script->toString()) != script) std::abort();
    }
    return 0;
}
