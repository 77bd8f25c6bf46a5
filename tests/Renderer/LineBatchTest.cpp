/*
 * Checks how lines become vertices, how the batch's buffer grows, and when the batch registers
 * itself with a renderable processor. The batch is initialised with null pointers where a device
 * would be needed, so only sizes, counts and lists are examined.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/LineBatch.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using rend::Line;
using rend::LineBatch;

TEST(LineBatch, EachLineBecomesSixVerticesAlternatingEnds)
{
    // The two ends differ in x and in w (1 and 2), so a vertex that mixes them up fails the
    // comparison.
    const Line line{{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 0, 0, 1}};
    std::vector<float> vertices;
    LineBatch::buildVertices({line}, vertices);
    ASSERT_EQ(vertices.size(), 6u * 12u);
    // Six vertices form two triangles. Each vertex is 12 floats: its own end, the opposite end,
    // then the colour.
    const bool startFirst[6] = {true, false, true, true, false, false};
    for (int v = 0; v < 6; ++v) {
        const glm::vec4 own = startFirst[v] ? line.start : line.end;
        const glm::vec4 other = startFirst[v] ? line.end : line.start;
        const float* vertex = &vertices[12 * v];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(vertex[i], own[i]) << "vertex " << v;
            EXPECT_EQ(vertex[4 + i], other[i]) << "vertex " << v;
            EXPECT_EQ(vertex[8 + i], line.colour[i]) << "vertex " << v;
        }
    }
}

TEST(LineBatch, DoublesItsBufferOnlyPastTheCapacity)
{
    LineBatch batch;
    batch.init(nullptr, nullptr, nullptr);
    // One line takes 6 vertices * 12 floats * 4 bytes = 288 bytes.
    EXPECT_EQ(batch.bufferBytes(), 4096u * 288u);
    for (int i = 0; i < 4096; ++i)
        batch.addLine({});
    EXPECT_EQ(batch.capacity(), 4096u);
    batch.addLine({});
    EXPECT_EQ(batch.capacity(), 8192u);
    EXPECT_EQ(batch.bufferBytes(), 2359296u);
    EXPECT_EQ(batch.lineCount(), 4097u);
}

TEST(LineBatch, UploadRegistersOnlyWhenThereAreLines)
{
    rend::RenderableProcessor processor(nullptr, 0);
    LineBatch batch;
    batch.init(nullptr, nullptr, &processor);
    batch.upload();
    EXPECT_TRUE(processor.list(5).empty());
    EXPECT_EQ(batch.renderable().m_lods[0].subMeshes[0].vertexCountOverride, 0u);

    batch.addLine({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}});
    batch.addLine({{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}});
    batch.upload();
    ASSERT_EQ(processor.list(5).size(), 1u);
    // Bit 5 is 0x20, which is why the batch appears in list 5. Two lines give 2 * 6 = 12 vertices.
    EXPECT_EQ(batch.renderable().m_uPassBits, 0x20u);
    EXPECT_EQ(batch.renderable().m_lods[0].subMeshes[0].vertexCountOverride, 12u);
    // A repeated upload must not list the same renderable twice.
    batch.upload();
    EXPECT_EQ(processor.list(5).size(), 1u);

    // The owner's per-frame cycle: remove, refill, upload; an empty frame draws nothing.
    processor.removeRenderable(&batch.renderable(), LineBatch::kPassMask);
    batch.clearLines();
    batch.upload();
    EXPECT_TRUE(processor.list(5).empty());
}

}  // namespace
