/*
 * Checks the light renderer's bookkeeping on the CPU, with placeholder pointers in place of real
 * shaders and meshes. Lights are added to fixed arrays, counted, and emptied by a draw. The tests
 * cover the limit per kind, what being disabled does to adds and draws, and a renderer constructed
 * with one of its four resources missing.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/LightRenderer.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "support/TestSupport.h"

namespace {

using rend::LightRenderer;

// Stand-in shader and mesh handles: without a device nothing reads them.
ShaderResource* fakeShader() { return reinterpret_cast<ShaderResource*>(0x10); }
rend::PipelineState* fakeMesh() { return reinterpret_cast<rend::PipelineState*>(0x20); }

TEST(LightRenderer, KeepsTheFirst256OfEachKind)
{
    LightRenderer lights(fakeShader(), fakeMesh(), fakeShader(), fakeMesh());
    // 300 adds of each kind overrun the limit by 44. The loop index is stored in the position, so
    // slot 255 holding x = 255 shows that the late lights were dropped and did not overwrite
    // earlier ones.
    for (int i = 0; i < 300; ++i) {
        lights.addSpotLight({float(i), 0, 0}, {0, 0, -1}, 0.5f, 10.0f, {1, 1, 1}, 0.1f);
        lights.addPointLight({0, float(i), 0}, 2.0f, {1, 0, 0});
    }
    EXPECT_EQ(lights.arrays().spotCount, 256u);
    EXPECT_EQ(lights.arrays().pointCount, 256u);
    EXPECT_EQ(lights.arrays().spots[255].positionFade, glm::vec4(255, 0, 0, 0.1f));
    EXPECT_EQ(lights.arrays().spots[0].colourCone.w, 0.5f);
    EXPECT_EQ(lights.arrays().points[3].positionRadius, glm::vec4(0, 3, 0, 2));
    EXPECT_EQ(lights.arrays().points[3].colour.w, 0.0f);
    // Drawing ends the batch: the counts return to zero even though no device exists, so the next
    // frame starts empty.
    lights.draw();
    EXPECT_EQ(lights.lightCount(), 0u);
}

TEST(LightRenderer, DisabledIgnoresAddsAndKeepsCounts)
{
    LightRenderer lights(fakeShader(), fakeMesh(), fakeShader(), fakeMesh());
    lights.addPointLight({0, 0, 0}, 1.0f, {1, 1, 1});
    lights.setEnabled(false);
    lights.addSpotLight({0, 0, 0}, {0, 0, -1}, 0.5f, 10.0f, {1, 1, 1}, 0.1f);
    lights.draw();
    // The spot light came after the switch-off and was ignored. The point light came before it and
    // is still counted, because a disabled draw does not clear the arrays.
    EXPECT_EQ(lights.arrays().spotCount, 0u);
    EXPECT_EQ(lights.arrays().pointCount, 1u);
}

struct MissingCase {
    const char* name;
    bool coneShader, coneMesh, sphereShader, sphereMesh;
};

class LightRendererMissing : public ::testing::TestWithParam<MissingCase> {};

// The recording console has to exist before the renderer, since the single error is expected
// straight after construction. Enabling afterwards must not override the missing resource, so the
// add is ignored and the final draw only has to return without touching a null pointer.
TEST_P(LightRendererMissing, StaysOffWithAnError)
{
    testsupport::RecordingConsole log;
    const MissingCase& c = GetParam();
    LightRenderer lights(c.coneShader ? fakeShader() : nullptr, c.coneMesh ? fakeMesh() : nullptr,
                         c.sphereShader ? fakeShader() : nullptr, c.sphereMesh ? fakeMesh() : nullptr);
    EXPECT_EQ(log.errorCount(), 1);
    lights.setEnabled(true);
    EXPECT_FALSE(lights.isEnabled());
    lights.addPointLight({0, 0, 0}, 1.0f, {1, 1, 1});
    EXPECT_EQ(lights.lightCount(), 0u);
    lights.draw();
}

INSTANTIATE_TEST_SUITE_P(Table, LightRendererMissing,
                         ::testing::Values(MissingCase{"ConeShader", false, true, true, true},
                                           MissingCase{"ConeMesh", true, false, true, true},
                                           MissingCase{"SphereShader", true, true, false, true},
                                           MissingCase{"SphereMesh", true, true, true, false}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
