// Hypertext markup from layouts, the HUD's prompts and the tile editor: any bytes parse, words
// hold no blanks, and no byte of the text is shown twice.
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Gui/HyperTextMarkup.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzzsupport::asText(data, size);
    HyperTextMarkup markup;
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t shown = 0;
        for (const HyperTextItem& item : markup.parse(text)) {
            shown += item.text.size();
            for (const std::string& word : item.words) {
                if (word.empty() || word.find_first_of(" \t\n") != std::string::npos) std::abort();
                shown += word.size();
            }
        }
        if (shown > text.size()) std::abort();
    }
    return 0;
}
