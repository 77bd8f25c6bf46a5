// The mesh instance batch without a device: dense slots, growth, registration with the processor
// and what build hands the renderable.
#include <cstring>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "support/TestSupport.h"

namespace {

using rend::MeshInstanceBatch;

constexpr std::uint32_t kPasses = 0x82;

// Searches the list of each pass, so false means that the renderable is in none of them and true
// that it is in at least one.
bool registered(const rend::RenderableProcessor& processor, const rend::Renderable* renderable)
{
    for (std::uint32_t bit = 0; bit < rend::RenderableProcessor::kPassCount; ++bit) {
        for (const rend::Renderable* entry : processor.list(bit)) {
            if (entry == renderable)
                return true;
        }
    }
    return false;
}

class BatchMeshInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Instanced, two lods with two sub meshes each. The processor and the pass mask are set
        // before a test adds an instance, because the first instance registers the renderable.
        m_renderable = std::make_shared<rend::Renderable>(true, 2, 2);
        m_batch.m_pProcessor = &m_processor;
        m_batch.setRenderable(m_renderable);
        m_batch.m_uPassMask = kPasses;
    }
    // Empties the batch and gives up its buffers while the processor is still there.
    void TearDown() override { m_batch.clear(true); }

    // A record whose every byte says which id wrote it.
    static std::array<std::uint8_t, 80> recordOf(std::uint32_t id)
    {
        std::array<std::uint8_t, 80> record;
        // Only the low eight bits of the id fit, so ids 0 and 256 fill their records alike. That
        // is why slotHolds compares the slot's id as well as the bytes.
        record.fill(static_cast<std::uint8_t>(id));
        return record;
    }
    bool slotHolds(std::uint32_t slot, std::uint32_t id) const
    {
        const auto expected = recordOf(id);
        return std::memcmp(m_batch.record(slot), expected.data(), 80) == 0 && m_batch.slotId(slot) == id;
    }
    void addWithRecord(std::uint32_t id)
    {
        // The instance has to be added first, since setInstance refuses an id it does not know.
        m_batch.addInstance(id);
        m_batch.setInstance(id, recordOf(id).data());
    }

    testsupport::RecordingConsole m_log{testsupport::AssertMode::Record};
    ResourceManager m_resources{2};
    rend::RenderableProcessor m_processor{nullptr, 0};
    std::shared_ptr<rend::Renderable> m_renderable;
    MeshInstanceBatch m_batch;
};

TEST_F(BatchMeshInstance, BindingAddsTheCustomDataElementToEverySubMesh)
{
    EXPECT_NE(m_renderable->m_uFlags & rend::RENDERABLE_INSTANCE_MATRIX, 0);
    int subMeshes = 0;
    m_batch.forEachSubMesh([&](rend::SubMesh& subMesh) {
        ++subMeshes;
        ASSERT_EQ(subMesh.instanceElements.size(), 1u);
        const rend::VertexElement& element = subMesh.instanceElements[0];
        EXPECT_EQ(element.semanticName, "CD");
        // The 80-byte record is a 64-byte matrix followed by these 16 bytes of custom data.
        EXPECT_EQ(element.size, 16u);
        EXPECT_EQ(element.semanticIndex, 0u);
        EXPECT_EQ(element.inputSlot, 1u);
        EXPECT_FALSE(element.perVertex);
    });
    // Two lods with two sub meshes each make four.
    EXPECT_EQ(subMeshes, 4);
    EXPECT_TRUE(m_log.asserts.empty());

    // Binding a renderable that is not instanced trips an assert, which the console records
    // instead of stopping the test.
    MeshInstanceBatch plain;
    plain.setRenderable(std::make_shared<rend::Renderable>(false, 1, 1));
    EXPECT_EQ(m_log.asserts, (std::vector<std::string>{"pRenderable->getInstanced()"}));
}

TEST_F(BatchMeshInstance, NewSlotIsIdentityAndShownAndAddingTwiceKeepsIt)
{
    EXPECT_EQ(m_batch.addInstance(40), 0u);
    EXPECT_EQ(m_batch.addInstance(41), 1u);
    // Changed by hand so that a second add that reset the slot would be noticed.
    m_batch.slotHidden(1) = 1;
    EXPECT_EQ(m_batch.addInstance(41), 1u);
    EXPECT_EQ(m_batch.count(), 2u);
    EXPECT_EQ(m_batch.slotHidden(1), 1) << "a second add leaves the slot as it was";

    float matrix[16];
    std::memcpy(matrix, m_batch.record(0), 64);
    // In a 4 by 4 matrix the diagonal lies at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (int i = 64; i < 80; ++i)
        EXPECT_EQ(m_batch.record(0)[i], 0) << i;
    EXPECT_EQ(m_batch.slotHidden(0), 0);
}

TEST_F(BatchMeshInstance, TheSlotAfterTheCapacityDoublesItAndKeepsEverySlot)
{
    // Fills the starting capacity of 256 exactly, with alternating hidden bytes so that a wrong
    // copy during growth shows up.
    for (std::uint32_t id = 0; id < 256; ++id) {
        addWithRecord(id);
        m_batch.slotHidden(id) = static_cast<std::uint8_t>(id & 1);
    }
    EXPECT_EQ(m_batch.capacity(), 256u);
    const std::int32_t before = g_allocationsLive.load();
    addWithRecord(256);
    EXPECT_EQ(m_batch.capacity(), 512u);
    EXPECT_EQ(g_allocationsLive.load(), before) << "three arrays made, three released";
    for (std::uint32_t id = 0; id <= 256; ++id) {
        EXPECT_TRUE(slotHolds(id, id)) << id;
        // Slot 256 is left out because the loop above set no hidden byte for it.
        if (id < 256)
            EXPECT_EQ(m_batch.slotHidden(id), id & 1) << id;
    }
}

TEST_F(BatchMeshInstance, RemovalMovesTheLastSlotIntoTheHole)
{
    // Slots 0, 1 and 2 hold ids 7, 8 and 9. Removing 7 moves 9 from slot 2 into slot 0, while 8
    // stays where it is, so a slot number must not be kept across a removal.
    for (std::uint32_t id : {7u, 8u, 9u})
        addWithRecord(id);
    m_batch.slotHidden(2) = 1;
    m_batch.removeInstance(7);
    EXPECT_EQ(m_batch.count(), 2u);
    EXPECT_TRUE(slotHolds(0, 9));
    EXPECT_EQ(m_batch.slotHidden(0), 1) << "the hidden byte moves with its slot";
    EXPECT_TRUE(slotHolds(1, 8));
    EXPECT_FALSE(m_batch.contains(7));

    // The write finds id 9 at its new slot, so the lookup from id to slot has moved along with the
    // record.
    EXPECT_TRUE(m_batch.setInstance(9, recordOf(99).data()));
    EXPECT_EQ(m_batch.record(0)[0], 99);
    EXPECT_FALSE(m_batch.setInstance(7, recordOf(77).data()));
    EXPECT_TRUE(slotHolds(1, 8)) << "an unknown id changes nothing";

    // Now 8 is in the last slot, so nothing has to move and 9 keeps slot 0.
    m_batch.removeInstance(8);
    EXPECT_TRUE(m_batch.contains(9));
    EXPECT_EQ(m_batch.slotOf(9), 0);
}

TEST_F(BatchMeshInstance, RegisteredExactlyWhileItHasInstances)
{
    EXPECT_FALSE(registered(m_processor, m_renderable.get()));
    m_batch.addInstance(1);
    m_batch.addInstance(2);
    EXPECT_EQ(m_renderable->m_uPassBits, kPasses);
    // One of two instances is left, so the renderable stays registered until the second removal.
    m_batch.removeInstance(1);
    EXPECT_TRUE(registered(m_processor, m_renderable.get()));
    m_batch.removeInstance(2);
    EXPECT_FALSE(registered(m_processor, m_renderable.get()));

    // Removing from an empty batch unregisters again, harmlessly.
    m_batch.removeInstance(5);
    EXPECT_FALSE(registered(m_processor, m_renderable.get()));
    m_batch.addInstance(3);
    m_batch.clear(false);
    EXPECT_FALSE(registered(m_processor, m_renderable.get()));
    EXPECT_EQ(m_batch.count(), 0u);
}

TEST_F(BatchMeshInstance, BuildCountsTheShownInstancesOfEverySubMesh)
{
    for (std::uint32_t id = 0; id < 5; ++id)
        m_batch.addInstance(id);
    m_batch.slotHidden(3) = 1;
    m_batch.build();
    // Five instances less the hidden one leave four, which need at least 4 * 80 = 320 bytes. The
    // buffer may be larger, so the size is only checked from below.
    EXPECT_EQ(m_renderable->m_uInstanceCount, 4u);
    m_batch.forEachSubMesh([](rend::SubMesh& subMesh) {
        ASSERT_NE(subMesh.instanceBuffer, nullptr);
        EXPECT_EQ(subMesh.instanceBuffer->m_uStride, 80u);
        EXPECT_GE(subMesh.instanceBuffer->m_uSize, 4u * 80u);
    });
}

TEST_F(BatchMeshInstance, AllHiddenLeavesNoInstanceBuffer)
{
    // The batch still has three instances, but none to draw, and build then leaves the buffer
    // pointers null. Code that draws must not expect a buffer just because the batch is not empty.
    for (std::uint32_t id = 0; id < 3; ++id) {
        m_batch.addInstance(id);
        m_batch.slotHidden(id) = 1;
    }
    m_batch.build();
    EXPECT_EQ(m_renderable->m_uInstanceCount, 0u);
    m_batch.forEachSubMesh([](rend::SubMesh& subMesh) { EXPECT_EQ(subMesh.instanceBuffer, nullptr); });
}

TEST_F(BatchMeshInstance, BuffersAreExchangedOnlyWhenTheCountChanges)
{
    m_batch.addInstance(1);
    m_batch.addInstance(2);
    m_batch.build();
    rend::PipelineState* first = m_renderable->m_lods[0].subMeshes[0].instanceBuffer;
    m_batch.build();
    EXPECT_EQ(m_renderable->m_lods[0].subMeshes[0].instanceBuffer, first) << "same count: same buffer";

    // clear(false) keeps the buffers; the same count again reuses them.
    m_batch.clear(false);
    m_batch.addInstance(5);
    m_batch.addInstance(6);
    m_batch.build();
    EXPECT_EQ(m_renderable->m_lods[0].subMeshes[0].instanceBuffer, first);

    // The count goes from 2 to 3, so at least 240 bytes are needed. The test checks the new size
    // and does not require a different pointer.
    m_batch.addInstance(7);
    m_batch.build();
    EXPECT_EQ(m_renderable->m_uInstanceCount, 3u);
    m_batch.forEachSubMesh([](rend::SubMesh& subMesh) {
        ASSERT_NE(subMesh.instanceBuffer, nullptr);
        EXPECT_GE(subMesh.instanceBuffer->m_uSize, 3u * 80u);
    });

    m_batch.clear(true);
    m_batch.forEachSubMesh([](rend::SubMesh& subMesh) { EXPECT_EQ(subMesh.instanceBuffer, nullptr); });
}

// Does without the fixture, whose own batch would allocate as well. The inner block ends the
// batch's life before the last check: the live count returns to its start, whereas the count of
// arrays made is a running total.
TEST(BatchMeshInstanceMemory, ArraysAreCountedFromConstructionToDestruction)
{
    const std::int32_t live = g_allocationsLive.load();
    const std::int32_t made = g_allocationsMade.load();
    {
        MeshInstanceBatch batch;
        EXPECT_EQ(g_allocationsLive.load(), live + 3);
        EXPECT_EQ(g_allocationsMade.load(), made + 3);
    }
    EXPECT_EQ(g_allocationsLive.load(), live);
}

}  // namespace
