// The bit stream as a receiver meets it: a packet of arbitrary bytes read by a sequence of reads
// the input itself chooses (every width, strings, byte runs, skips, alignment, records).
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InputReader input(data, size);
    // The first bytes choose the reads; the rest is the packet.
    const std::uint8_t opCount = input.take<std::uint8_t>() % 32;
    const std::string ops = input.takeBytes(opCount);
    const std::string packet = input.takeRest();
    BitStream stream(packet.data(), packet.size());

    for (unsigned char op : ops) {
        switch (op % 16) {
        case 0: { bool v; (void)stream.read(v); break; }
        case 1: { std::uint8_t v; (void)stream.read(v); break; }
        case 2: { std::int16_t v; (void)stream.read(v); break; }
        case 3: { std::uint32_t v; (void)stream.read(v); break; }
        case 4: { std::int64_t v; (void)stream.read(v); break; }
        case 5: { float v; (void)stream.read(v); break; }
        case 6: { double v; (void)stream.read(v); break; }
        case 7: { Uuid v; (void)stream.read(v); break; }
        case 8: { std::string v; (void)stream.readString16(v, op >> 4 ? 255 : 0xFFFF); break; }
        case 9: { std::vector<std::uint8_t> v; (void)stream.readBytes32(v, op >> 4 ? 4096 : 0xFFFFFFFFu); break; }
        case 10: { std::uint64_t v; (void)stream.readBits(v, op >> 2); break; }
        case 11: { std::uint8_t out[8]; (void)stream.readRawBits(out, op >> 4); break; }
        case 12: (void)stream.ignoreBits(op >> 3); break;
        case 13: (void)stream.alignReadToByteBoundary(); break;
        case 14: { float v[4]; (void)stream.readCompound(v, 4); break; }
        case 15: {
            // Relaying part of a packet into another stream, as a server forwards records.
            BitStream relay;
            relay.write(std::uint8_t(op));
            (void)relay.writeFrom(stream, op >> 2);
            std::uint64_t v;
            (void)relay.readBits(v, 12);
            break;
        }
        }
    }
    return 0;
}
