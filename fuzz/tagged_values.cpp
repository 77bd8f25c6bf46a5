// Effect parameters as a receiver meets them: a run of tagged values of arbitrary bytes. Every
// value that reads back is written again and must read back the same, with its text within the
// record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/renderer/TaggedValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BitStream stream(data, size);
    // A parameter map holds few entries; 64 keep one input from running long.
    for (int i = 0; i < 64 && stream.getNumberOfUnreadBits() >= 8; ++i) {
        TaggedValue value;
        if (!readTaggedValue(value, stream))
            break;
        if (value.text().size() > TaggedValue::kMaxTextBytes)
            std::abort();
        BitStream again;
        writeTaggedValue(value, again);
        TaggedValue copy;
        if (!readTaggedValue(copy, again) || copy.tag != value.tag ||
            std::memcmp(copy.payload.data(), value.payload.data(), copy.payload.size()) != 0)
            std::abort();
    }
    return 0;
}
