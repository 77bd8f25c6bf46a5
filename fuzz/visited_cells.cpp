// A world's visited-cell record as a shared save file holds it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VorlixCommon/Terrain/Visited.h"
#include "support/FuzzSupport.h"

namespace {

// In-memory store holding a single blob. The key is ignored, so whichever key the record asks
// with, it gets the fuzz input until a save replaces it.
class BytesStore : public terrain::VisitedBlobStore {
public:
    BytesStore(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}
    BlobResult getBlob(const BlobDataKey&, std::vector<std::uint8_t>& bytes) override
    {
        // Reports success even for empty input, so the record has to cope with zero bytes.
        bytes = m_bytes;
        return BlobResult::Success;
    }
    BlobResult setBlob(const BlobDataKey&, std::uint8_t, const void* bytes, std::uint32_t size) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        m_bytes.assign(begin, begin + size);
        return BlobResult::Success;
    }
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BytesStore store(data, size);
    terrain::Visited visited(0, &store);
    (void)visited.update(-1, -1, 0);
    (void)visited.update(9, 2, terrain::Visited::kResourcesSpawned);
    visited.save();
    // What was saved reads back to the same record.
    terrain::Visited again(0, &store);
    // Both sides are serialised forms: the bytes the save left in the store and those the reloaded
    // record writes.
    if (again.write() != store.m_bytes) std::abort();
    return 0;
}
