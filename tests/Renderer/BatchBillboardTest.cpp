// The billboard batch without a device: growth, the per-instance data blocks the shader gets and
// the registration with the processor.
#include <cstring>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/renderer/BillboardBatch.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "support/TestSupport.h"

namespace {

using rend::Billboard;
using rend::BillboardBatch;

constexpr std::uint32_t kPasses = 0x20;

class BatchBillboard : public ::testing::Test {
protected:
    // The batch gets the processor before any test body runs, as update() registers through this
    // pointer. init() is left to the tests, since the growth test uses the batch without one.
    void SetUp() override { m_batch.m_pProcessor = &m_processor; }

    static Billboard billboard(float x, std::int32_t index = -1, std::uint32_t param = 0)
    {
        Billboard result;
        result.position[0] = x;
        result.index = index;
        result.param = param;
        return result;
    }
    // Reads one instance block back as floats. The block is sized in bytes and must hold whole
    // 4-byte words; memcpy carries the bits over unchanged. A block that does not exist makes at()
    // throw, which fails the test instead of reading past the list.
    std::vector<float> words(std::uint32_t block) const
    {
        const auto& data = m_batch.m_lods[0].subMeshes[0].dataBlocks.at(block);
        std::vector<float> result(data.size() / 4);
        std::memcpy(result.data(), data.data(), data.size());
        return result;
    }
    bool registered() const { return !m_processor.list(5).empty(); }

    testsupport::RecordingConsole m_log;
    // Declared before the batch, so it is destroyed after it: the batch holds a raw pointer to
    // this processor.
    rend::RenderableProcessor m_processor{nullptr, 0};
    BillboardBatch m_batch;
};

TEST_F(BatchBillboard, InitSetsUpTheSingleSubMesh)
{
    rend::SubMesh& subMesh = m_batch.m_lods[0].subMeshes[0];
    // A single null entry is planted so that the size check below can tell a list left alone from
    // one that init() cleared or extended.
    subMesh.constantBuffers.assign(1, nullptr);
    m_batch.init(nullptr, kPasses, nullptr);
    ASSERT_EQ(subMesh.instanceElements.size(), 3u);
    std::uint32_t stride = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(subMesh.instanceElements[i].semanticName, "CD");
        EXPECT_EQ(subMesh.instanceElements[i].semanticIndex, i);
        EXPECT_EQ(subMesh.instanceElements[i].inputSlot, 1u);
        EXPECT_FALSE(subMesh.instanceElements[i].perVertex);
        stride += subMesh.instanceElements[i].size;
    }
    // 48 bytes are twelve 4-byte words, the same twelve that the update test reads back per
    // billboard.
    EXPECT_EQ(stride, 48u);
    EXPECT_EQ(subMesh.shaderDesc.vertexEntry, "mainVS");
    EXPECT_EQ(subMesh.shaderDesc.pixelEntry, "mainPS");
    EXPECT_TRUE(subMesh.shaderDesc.defines.empty());
    EXPECT_EQ(subMesh.constantBuffers.size(), 1u) << "no transform buffer leaves the list as it was";
    EXPECT_EQ(subMesh.textures.size(), 1u);
    ASSERT_NE(subMesh.vertexStream, nullptr);
    EXPECT_EQ(subMesh.vertexStream->m_name, "BillboardBuffer");
    EXPECT_EQ(m_batch.passMask(), kPasses);
    EXPECT_TRUE(m_batch.isInstanced());
    EXPECT_EQ(m_batch.m_uFlags & rend::RENDERABLE_INSTANCE_MATRIX, 0);

    BillboardBatch relative;
    rend::PipelineState* transforms = rend::PipelineState::create();
    relative.init(nullptr, kPasses, transforms);
    const rend::SubMesh& placed = relative.m_lods[0].subMeshes[0];
    EXPECT_EQ(placed.shaderDesc.defines, (std::vector<std::string>{"TRANSFORM_BUFFER"}));
    EXPECT_EQ(placed.constantBuffers, (std::vector<rend::PipelineState*>{transforms}));
    rend::PipelineState::destroy(transforms);
}

TEST_F(BatchBillboard, TheAddAfterTheCapacityDoublesItAndKeepsTheRecords)
{
    // 512 adds fill the arrays exactly and the capacity is still 512, so growth comes with the add
    // that no longer fits, not with the one that fills the last place.
    for (std::uint32_t i = 0; i < 512; ++i)
        m_batch.add(i, billboard(static_cast<float>(i)));
    EXPECT_EQ(m_batch.capacity(), 512u);
    // Read right before the growing add, so the comparison covers the reallocation alone; an old
    // array kept alive would raise the count.
    const std::int32_t live = g_allocationsLive.load();
    m_batch.add(512, billboard(512.0f));
    EXPECT_EQ(m_batch.capacity(), 1024u);
    EXPECT_EQ(g_allocationsLive.load(), live) << "two arrays made, two released";
    for (std::uint32_t i = 0; i <= 512; ++i) {
        EXPECT_EQ(m_batch.billboard(i).position[0], static_cast<float>(i)) << i;
        EXPECT_EQ(m_batch.slotId(i), i) << i;
    }

    // The same id twice is two billboards.
    m_batch.add(7, billboard(1.0f));
    // 513 records plus this one: add() appends without looking for an existing record of the same
    // id.
    EXPECT_EQ(m_batch.count(), 514u);
}

TEST_F(BatchBillboard, UpdateWritesTwelveWordsPerBillboard)
{
    // The largest param shows that it is converted by value and not copied as bits: 4294967295 has
    // no exact float and rounds to 4294967296. The pad is filled with ones to prove that it never
    // reaches the block, whose last word has to be 0.
    Billboard marker = billboard(1.5f, -1, 4294967295u);
    marker.position[1] = 2.5f;
    marker.position[2] = 3.5f;
    marker.colour[0] = 0.25f;
    marker.colour[3] = 1.0f;
    marker.size[0] = 0.5f;
    marker.size[1] = 0.75f;
    marker.pad = 0xFFFFFFFFu;
    m_batch.init(nullptr, kPasses, nullptr);
    m_batch.add(1, marker);
    m_batch.add(2, billboard(9.0f, 3, 7));
    m_batch.update();

    // Four words each: position and index, then colour, then size, param and a zero.
    EXPECT_EQ(words(0), (std::vector<float>{1.5f, 2.5f, 3.5f, -1.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0.5f, 0.75f,
                                            4294967296.0f, 0.0f}));
    EXPECT_EQ(words(1)[3], 3.0f);
    EXPECT_EQ(words(1)[10], 7.0f);
    EXPECT_EQ(m_batch.m_uInstanceCount, 2u);
    EXPECT_TRUE(registered());
}

// The first update leaves a data block and a registration behind, so the second one has something
// to drop. Registration does not depend on the count: update() enters the batch again even with no
// billboards.
TEST_F(BatchBillboard, AnEmptyUpdateRegistersAndDrawsNothing)
{
    m_batch.init(nullptr, kPasses, nullptr);
    m_batch.add(1, billboard(1.0f));
    m_batch.update();
    m_batch.clear();
    EXPECT_FALSE(registered()) << "clear leaves the processor";
    m_batch.update();
    EXPECT_TRUE(m_batch.m_lods[0].subMeshes[0].dataBlocks.empty());
    EXPECT_EQ(m_batch.m_uInstanceCount, 0u);
    EXPECT_TRUE(registered());
}

}  // namespace
