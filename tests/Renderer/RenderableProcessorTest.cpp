/*
 * Registers renderables with a RenderableProcessor and checks its pass lists, its choice of levels
 * and the draws that reach a recording renderer. addRenderable files a renderable under each bit
 * of its mask, updateVisibility settles what is to be drawn, and render then walks the lists named
 * by its own mask, so a test has to make these calls in that order. The lists hold plain pointers
 * and the renderables are declared after the processor, thus destroyed before it; each test
 * therefore removes what it added.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Renderer/RecordingRenderer.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "support/TestSupport.h"

namespace {

using rend::Renderable;
using rend::RenderableProcessor;
using rendertest::RecordingRenderer;

// Returns the pass bits in rising order and adds a bit once for each entry found, so a renderable
// registered twice in one list shows up as a repeated bit.
std::vector<std::uint32_t> listsHolding(const RenderableProcessor& processor, const Renderable* renderable)
{
    std::vector<std::uint32_t> bits;
    for (std::uint32_t bit = 0; bit < RenderableProcessor::kPassCount; ++bit) {
        for (const Renderable* entry : processor.list(bit)) {
            if (entry == renderable)
                bits.push_back(bit);
        }
    }
    return bits;
}

// 0x82 stands for bits 1 and 7 and 0x208000 for bits 15 and 21. The third call repeats the first
// mask and must not add entries.
TEST(RenderableProcessor, RegistersOncePerPassBit)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 3);
    Renderable renderable(false, 1, 1);
    processor.addRenderable(&renderable, 0x82);
    processor.addRenderable(&renderable, 0x208000);
    processor.addRenderable(&renderable, 0x82);
    EXPECT_EQ(listsHolding(processor, &renderable), (std::vector<std::uint32_t>{1, 7, 15, 21}));
    EXPECT_EQ(renderable.m_uPassBits, 0x208082u);
    EXPECT_EQ(renderable.m_uProcessorIndex, 3);

    // Bit 2 was not registered, so the four lists stay as they are, yet the processor index still
    // goes back to 0.
    processor.removeRenderable(&renderable, 0x4);
    EXPECT_EQ(listsHolding(processor, &renderable).size(), 4u);
    EXPECT_EQ(renderable.m_uProcessorIndex, 0);
    // 0x8080 takes out bits 7 and 15, which leaves bits 1 and 21, that is 0x200002.
    processor.removeRenderable(&renderable, 0x8080);
    EXPECT_EQ(listsHolding(processor, &renderable), (std::vector<std::uint32_t>{1, 21}));
    EXPECT_EQ(renderable.m_uPassBits, 0x200002u);
    processor.removeRenderable(&renderable, 0xFFFFFFFF);
}

TEST(RenderableProcessor, RemovingKeepsTheOrderOfTheOthers)
{
    // Keeping the lists needs no renderer; only drawing does.
    RenderableProcessor processor(nullptr, 0);
    Renderable a, b, c;
    for (Renderable* r : {&a, &b, &c})
        processor.addRenderable(r, 0x80);
    processor.removeRenderable(&b, 0x80);
    EXPECT_EQ(processor.list(7), (std::vector<Renderable*>{&a, &c}));
    processor.removeRenderable(&a, 0x80);
    processor.removeRenderable(&c, 0x80);
}

struct LodCase {
    const char* name;
    std::vector<float> distances;
    float distance;
    std::uint32_t lod;
};

class LodSelection : public ::testing::TestWithParam<LodCase> {};

// The level is the first whose distance is greater than that of the object. With {10, 50} a
// distance of exactly 10 already gives level 1, and 500 stays at the last level. An empty list
// gives level 0.
TEST_P(LodSelection, PicksTheFirstLevelReachingPastTheDistance)
{
    RenderableProcessor processor(nullptr, 0);
    // The camera is away from the origin and the object is shifted from it along y only, so the
    // distance between them is exactly the one in the row.
    processor.setCameraPosition({1.0f, 2.0f, 3.0f});
    Transform transform;
    transform.setPosition(glm::vec3(1.0f, 2.0f + GetParam().distance, 3.0f));
    EXPECT_EQ(processor.selectLod(transform, GetParam().distances), GetParam().lod);
}

INSTANTIATE_TEST_SUITE_P(Table, LodSelection,
                         ::testing::Values(LodCase{"Near", {10, 50}, 5, 0}, LodCase{"Middle", {10, 50}, 30, 1},
                                           LodCase{"BeyondAll", {10, 50}, 500, 1}, LodCase{"OnTheFirstEdge", {10, 50}, 10, 1},
                                           LodCase{"NoDistances", {}, 30, 0}),
                         [](const ::testing::TestParamInfo<LodCase>& info) { return std::string(info.param.name); });

// Looks from the origin along +y with z up, so an object with a negative y lies behind the camera.
glm::mat4 cameraView() { return glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)); }
// The near and far arguments are swapped on purpose for reversed depth: a distance of 0.1 maps to
// depth 1 and a distance of 100 to depth 0.
glm::mat4 cameraProjection() { return glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 100.0f, 0.1f); }

void unitBounds(rend::SubMesh& subMesh)
{
    // The order is the three minima followed by the three maxima.
    const float bounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(bounds, bounds + 6, subMesh.bounds);
}

// Three instances and two sub-meshes give one draw per sub-mesh, each with the two instances in
// view. Culling lowers the instance count and not the number of draws.
TEST(RenderableProcessor, CulledInstancesAreLeftOutOfTheDraw)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 0);
    Renderable blocks(true, 1, 2);
    blocks.m_uFlags |= rend::RENDERABLE_FRUSTUM_CULLING | rend::RENDERABLE_INSTANCE_MATRIX;
    blocks.m_uInstanceCount = 3;
    blocks.m_transforms.resize(3);
    blocks.m_transforms[0].setPosition({0, 10, 0});
    blocks.m_transforms[1].setPosition({0, -10, 0});  // behind the camera
    blocks.m_transforms[2].setPosition({2, 20, 1});
    // Culling tests the bounds of the instances, so they have to be set before updateVisibility.
    for (rend::SubMesh& subMesh : blocks.m_lods[0].subMeshes)
        unitBounds(subMesh);
    processor.addRenderable(&blocks, 0x80);
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0x80, {"GBUFFER"});
    ASSERT_EQ(renderer.draws.size(), 2u);
    for (const auto& draw : renderer.draws) {
        EXPECT_EQ(draw.instanceCount, 2u);
        EXPECT_EQ(draw.defines, std::vector<std::string>{"GBUFFER"});
        EXPECT_FALSE(draw.depthOnly);
    }
    processor.removeRenderable(&blocks, 0xFFFFFFFF);
}

TEST(RenderableProcessor, SubMeshesDrawOnlyInTheirPasses)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 0);
    Renderable renderable(false, 1, 2);
    renderable.m_lods[0].subMeshes[0].passMask = 0x80;
    renderable.m_lods[0].subMeshes[1].passMask = 0x8002;
    // The mask is that of both sub-meshes together, 0x80 | 0x8002. The renderable is in all three
    // lists, and the sub-mesh masks decide what each pass draws.
    processor.addRenderable(&renderable, 0x8082);
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0x8082, {});
    ASSERT_EQ(renderer.draws.size(), 3u);
    // Shadow (bit 1) is depth-only and draws sub-mesh 1; G-buffer (bit 7) sub-mesh 0; forward
    // (bit 15) sub-mesh 1.
    EXPECT_EQ(renderer.draws[0].subMesh, &renderable.m_lods[0].subMeshes[1]);
    EXPECT_TRUE(renderer.draws[0].depthOnly);
    EXPECT_EQ(renderer.draws[1].subMesh, &renderable.m_lods[0].subMeshes[0]);
    EXPECT_FALSE(renderer.draws[1].depthOnly);
    EXPECT_EQ(renderer.draws[2].subMesh, &renderable.m_lods[0].subMeshes[1]);
    processor.removeRenderable(&renderable, 0xFFFFFFFF);
}

TEST(RenderableProcessor, HiddenEmptyAndZeroInstanceRenderablesDrawNothing)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 0);
    // Each of the three has its own reason to draw nothing: the visible flag, no levels, and an
    // instanced renderable whose instance count was not set.
    Renderable hidden(false, 1, 1), empty(false, 0, 0), noInstances(true, 1, 1);
    hidden.m_uVisible = 0;
    for (Renderable* r : {&hidden, &empty, &noInstances})
        processor.addRenderable(r, 0x80);
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0x80, {});
    EXPECT_TRUE(renderer.draws.empty());
    // Visibility takes effect only at the next update.
    hidden.m_uVisible = 1;
    processor.render(cameraView(), cameraProjection(), 0x80, {});
    EXPECT_TRUE(renderer.draws.empty());
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0x80, {});
    EXPECT_EQ(renderer.draws.size(), 1u);
    for (Renderable* r : {&hidden, &empty, &noInstances})
        processor.removeRenderable(r, 0xFFFFFFFF);
}

// With instance buffers already in place no level is chosen by distance: both levels are drawn,
// each with the full count of 5. No transforms are filled in for this.
TEST(RenderableProcessor, PrebuiltInstanceBuffersDrawEveryLevelWithAllInstances)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 0);
    Renderable renderable(true, 2, 1);
    renderable.m_lodDistances = {10.0f, 50.0f};
    renderable.m_uInstanceCount = 5;
    rend::PipelineState* buffer = rend::PipelineState::create();
    for (rend::RenderableLod& lod : renderable.m_lods)
        lod.subMeshes[0].instanceBuffer = buffer;
    processor.addRenderable(&renderable, 0x80);
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0x80, {});
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].instanceCount, 5u);
    EXPECT_EQ(renderer.draws[1].instanceCount, 5u);
    processor.removeRenderable(&renderable, 0xFFFFFFFF);
    // Both levels share this buffer and the test owns it, so it is destroyed once, after the
    // renderable has left the lists.
    rend::PipelineState::destroy(buffer);
}

class CountingCall : public rend::CustomRenderCall {
public:
    void render(Renderable*, const glm::mat4&, const glm::mat4&, std::uint32_t mask,
                const std::vector<std::string>&) override
    {
        masks.push_back(mask);
    }
    std::vector<std::uint32_t> masks;
};

// 0xC000 covers bits 14 and 15 and 0x380000 bits 19 to 21, but the renderable is only in lists 15
// and 21. Each render therefore makes one call, which gets the whole mask and not the single bit.
// The call takes the place of the normal draws.
TEST(RenderableProcessor, CustomCallRunsOncePerListDrawn)
{
    RecordingRenderer renderer;
    RenderableProcessor processor(&renderer, 0);
    Renderable renderable(false, 1, 1);
    CountingCall call;
    renderable.m_pCustomRenderCall = &call;
    processor.addRenderable(&renderable, 0x208000);
    processor.updateVisibility();
    processor.render(cameraView(), cameraProjection(), 0xC000, {});
    processor.render(cameraView(), cameraProjection(), 0x380000, {});
    EXPECT_EQ(call.masks, (std::vector<std::uint32_t>{0xC000, 0x380000}));
    EXPECT_TRUE(renderer.draws.empty());
    processor.removeRenderable(&renderable, 0xFFFFFFFF);
}

// The limits are 8 levels and 64 sub-meshes per level. One renderable exceeds each limit by one
// and the third meets both exactly. A refused one gives one error and enters no list, so only the
// third is removed.
TEST(RenderableProcessor, RefusesInstancedRenderablesBeyondTheUploadTable)
{
    testsupport::RecordingConsole log;
    RenderableProcessor processor(nullptr, 0);
    Renderable tooManyLods(true, 9, 1), tooManySubMeshes(true, 1, 65), fits(true, 8, 64);
    EXPECT_FALSE(processor.addRenderable(&tooManyLods, 0x80));
    EXPECT_FALSE(processor.addRenderable(&tooManySubMeshes, 0x80));
    EXPECT_TRUE(processor.addRenderable(&fits, 0x80));
    EXPECT_EQ(log.errorCount(), 2);
    processor.removeRenderable(&fits, 0xFFFFFFFF);
}

}  // namespace
