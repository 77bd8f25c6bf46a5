// Random bytes as a .mco file shipped in a content folder next to its source. The header the loader
// would expect is taken from the file itself, so inputs reach the payload decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Resources/CacheFile.h"
#include "VorlixCommon/Resources/MCO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kMcoHeader = 12;
    if (size < CacheFile::kHeaderSize + kMcoHeader)
        return 0;
    const std::vector<std::uint8_t> header(data + CacheFile::kHeaderSize, data + CacheFile::kHeaderSize + kMcoHeader);
    const std::uint32_t storedCrc = std::uint32_t(data[0]) | (std::uint32_t(data[1]) << 8) |
                                    (std::uint32_t(data[2]) << 16) | (std::uint32_t(data[3]) << 24);
    const std::uint32_t vertexFlags = std::uint32_t(header[4]) | (std::uint32_t(header[5]) << 8) |
                                      (std::uint32_t(header[6]) << 16) | (std::uint32_t(header[7]) << 24);
    const auto payload = CacheFile::parse(data, size, header, storedCrc);
    if (!payload)
        return 0;
    const auto mesh = MCO::fromPayload(vertexFlags, payload->data(), payload->size());
    if (!mesh)
        return 0;
    // What was accepted must hold together: vertex arrays of the stated size, writable again.
    const std::uint32_t stride = buildVertexLayout(nullptr, vertexFlags);
    for (const auto& sub : mesh->subMeshes)
        if (sub.vertices.size() != std::size_t(sub.vertexCount) * stride)
            std::abort();
    BitStream out;
    mesh->serialize(out);
    return 0;
}
