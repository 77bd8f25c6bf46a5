/*
 * Checks the order and content of a rendered frame without a GPU. Frame joins a RenderStateManager
 * to a device that turns requests into short text lines, and the pipeline tests compare those
 * lines, whole or by prefix, with the expected ones. Frame::draw empties the line log before it
 * renders, so a test sees one frame at a time, while the created targets and the queued light
 * count carry over. The wording of the lines is therefore part of the tests: changing a log format
 * means changing the expected strings. Smaller tests call the target list, field of view, shadow
 * size and projection functions directly.
 */
#include <algorithm>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Renderer/RecordingRenderer.h"
#include "VorlixCommon/renderer/RenderStateManager.h"

namespace {

using namespace rend;

// An empty list gives an empty string, which is why depth-only bindings show up below with two
// spaces, as in "targets  [DepthBuffer]".
std::string join(const std::vector<TargetId>& ids)
{
    std::string text;
    for (TargetId id : ids)
        text += (text.empty() ? "" : ",") + std::string(targetName(id));
    return text;
}

// The prefix is written by hand so that it stays lower case while the digits are upper case: 1984
// becomes 0x7C0. Expected masks have to use the same spelling.
std::string hex(std::uint32_t value)
{
    std::ostringstream stream;
    stream << "0x" << std::hex << std::uppercase << value;
    return stream.str();
}

// Records the frame's requests as short lines.
class RecordingFrameDevice : public FrameDevice {
public:
    void createTarget(const TargetSpec& spec) override
    {
        // The whole spec is kept besides the line, because the resize test compares sizes as
        // numbers.
        created.push_back(spec);
        log("create " + std::string(targetName(spec.id)) + " " + std::to_string(spec.width) + "x" +
            std::to_string(spec.height));
    }
    void releaseScreenTargets() override { log("release"); }
    void createShadowMap(std::uint32_t size) override { log("shadowmap " + std::to_string(size)); }
    void resizeBackBuffer(std::uint32_t width, std::uint32_t height) override
    {
        log("backbuffer " + std::to_string(width) + "x" + std::to_string(height));
    }
    void setVSync(bool on) override { log(on ? "vsync on" : "vsync off"); }
    // Clearing the target with null succeeds even when the flag is off, so a test can refuse a
    // caller's target without disturbing frames that have none. Nothing is logged here.
    bool setCallerTarget(FrameTarget* target) override { return target == nullptr || acceptsCallerTarget; }
    // Stored without a line, and each write replaces the last, so after several frames a test sees
    // the values of the latest write.
    void writeFrameConstants(const FrameConstants& constants) override { frameConstants = constants; }
    void writeShadowConstants(const std::array<glm::mat4, 4>&, const glm::vec4&) override { log("shadow constants"); }
    void setTexelConstants(TargetId target) override { log("texel " + std::string(targetName(target))); }
    void setViewport(std::uint32_t width, std::uint32_t height) override
    {
        log("viewport " + std::to_string(width) + "x" + std::to_string(height));
    }
    void clearColour(TargetId target, const glm::vec4&) override { log("clear " + std::string(targetName(target))); }
    void clearDepthStencil(TargetId target, std::uint32_t slice, bool depth, std::uint8_t stencil) override
    {
        // The word "depth" appears when depth is cleared too. This keeps the full clear, "clear
        // DepthCopy[0] depth stencil 0x0", apart from the stencil-only one before the light
        // volumes, "clear DepthCopy[0] stencil 0x80".
        log("clear " + std::string(targetName(target)) + "[" + std::to_string(slice) + "]" + (depth ? " depth" : "") +
            " stencil " + hex(stencil));
    }
    void setTargets(const std::vector<TargetId>& colour, TargetId depth, std::uint32_t slice) override
    {
        // The slice is added just for the shadow map, where it names the cascade, as in
        // [ShadowMap2]. For other depth targets it is dropped from the text.
        log("targets " + join(colour) + " [" + targetName(depth) + (depth == TargetId::ShadowMap ? std::to_string(slice) : "") + "]");
    }
    void setTextures(const std::vector<TargetId>& textures, std::uint32_t firstSlot) override
    {
        log("textures@" + std::to_string(firstSlot) + " " + join(textures));
    }
    void unbindTextures(std::uint32_t count, std::uint32_t firstSlot) override
    {
        log("unbind " + std::to_string(count) + "@" + std::to_string(firstSlot));
    }
    void fullScreenPass(PostPass pass, std::uint32_t blend, std::uint32_t depthStencil, std::uint32_t reference) override
    {
        // The suffix holds the blend state, the depth-stencil state and the stencil reference. The
        // settings test cuts it off at the last " b", so a new field placed before the blend
        // number would break that test.
        log("pass " + std::string(postPassDesc(pass).name) + " b" + std::to_string(blend) + " d" +
            std::to_string(depthStencil) + " r" + hex(reference));
    }
    void drawScene(RenderableProcessor& processor, const glm::mat4& view, const glm::mat4& projection,
                   std::uint32_t mask, const std::vector<std::string>& defines) override
    {
        std::string line = "scene " + hex(mask);
        for (const std::string& define : defines)
            line += " " + define;
        log(line);
        // The processor still runs its own render, as it would with a real device, so the lists of
        // renderables are walked and not just the request recorded.
        processor.render(view, projection, mask, defines);
    }
    std::uint32_t queuedLightCount() override { return lights; }
    void drawLightVolumes() override
    {
        log("light volumes " + std::to_string(lights));
        // Drawing empties the queue, and the full-frame test checks for this. The line above must
        // log the count before it is reset.
        lights = 0;
    }
    void drawDebug() override { log("debug"); }
    // Shares its prefix with the resize line "backbuffer 640x480", so counting lines by this
    // prefix works only on a log cleared after init or resize.
    void bindBackBuffer() override { log("backbuffer"); }

    void log(const std::string& line) { calls.push_back(line); }
    // Lines starting with the prefix, in order.
    std::vector<std::string> linesStarting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : calls) {
            // Searching backwards from position 0 can match nowhere but at the start, which makes
            // this a prefix test.
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        }
        return found;
    }

    std::vector<TargetSpec> created;
    std::vector<std::string> calls;
    FrameConstants frameConstants{};
    std::uint32_t lights = 0;
    bool acceptsCallerTarget = true;
};

// The manager is declared last because it is given pointers to the other two members. It is thus
// built after them and destroyed before them.
struct Frame {
    Frame() : manager(&renderer, &device) {}
    void draw(const FrameSettings& settings, FrameTarget* target = nullptr)
    {
        manager.settings() = settings;
        // Drops the lines left by init or an earlier frame. It happens before renderFrame, so work
        // that the new settings cause inside the frame, such as remaking the shadow map, stays in
        // the log.
        device.calls.clear();
        ViewParams params;
        params.renderTarget = target;
        // The camera stands at (0, 0, 5) and looks along +Y with Z up.
        const glm::mat4 view = glm::lookAtRH(glm::vec3(0, 0, 5), glm::vec3(0, 10, 5), glm::vec3(0, 0, 1));
        manager.renderFrame(view, manager.makeGameProjection(0.0f), params, 0.016f);
    }
    rendertest::RecordingRenderer renderer;
    RecordingFrameDevice device;
    RenderStateManager manager;
};

// Sets just the shadow and SSAO levels. FXAA, depth of field, bloom, god rays and dynamic lights
// come from the defaults of FrameSettings, so a changed default alters the expected full frame.
FrameSettings allOn()
{
    FrameSettings settings;
    settings.shadowResolution = 2;
    settings.shadowQuality = 2;
    settings.ssao = 3;
    return settings;
}

TEST(FramePipeline, FullFrameRunsEveryStepInOrder)
{
    Frame frame;
    frame.manager.init(1280, 720);
    // Queued by hand, as no scene object supplies lights here. Without them the stencil clear and
    // the light volumes would be missing from the frame.
    frame.device.lights = 3;
    frame.draw(allOn());
    // The scene image alternates between two targets: FXAA writes A to B, horizontal depth of
    // field B to A, vertical depth of field A to B. Bloom, the late overlays and the final copy
    // therefore all use SceneColourB. Adding or removing one full-screen step that swaps them
    // changes the names in all the lines after it.
    const std::vector<std::string> expected = {
        // Shadow cascades (the map was made at init for the default resolution 3, remade at 2).
        "shadowmap 1024", "viewport 1024x1024",
        "clear ShadowMap[0] depth stencil 0x0", "targets  [ShadowMap0]", "scene 0x6 SHADOW_PASS",
        "clear ShadowMap[1] depth stencil 0x0", "targets  [ShadowMap1]", "scene 0x6 SHADOW_PASS",
        "clear ShadowMap[2] depth stencil 0x0", "targets  [ShadowMap2]", "scene 0x6 SHADOW_PASS",
        "clear ShadowMap[3] depth stencil 0x0", "targets  [ShadowMap3]", "scene 0x6 SHADOW_PASS",
        "shadow constants",
        // Clears.
        "viewport 1280x720", "clear SceneColourA", "clear GBuffer0", "clear GBuffer1", "clear GBuffer2",
        "clear DepthBuffer[0] depth stencil 0x0", "clear DepthCopy[0] depth stencil 0x0", "clear ShadowFactor",
        "clear Ssao", "clear SsaoFinal", "clear Bloom", "clear LightAccumulation",
        // First person, depth pre-pass, overlays, G-buffer, depth copy.
        "targets GBuffer0,GBuffer1,GBuffer2 [DepthBuffer]", "scene 0x8 GBUFFER",
        "targets  [DepthBuffer]", "scene 0x1",
        "targets SceneColourA [DepthBuffer]", "scene 0x30",
        "targets GBuffer0,GBuffer1,GBuffer2 [DepthBuffer]", "scene 0x7C0 GBUFFER",
        "targets  [DepthCopy]", "textures@0 DepthBuffer", "pass copy depth b0 d1 r0x0", "unbind 1@0",
        // Lighting.
        "targets ShadowFactor [None]", "textures@0 ShadowMap,DepthBuffer", "pass shadow medium b1 d0 r0x0", "unbind 2@0",
        "targets LightAccumulation [None]",
        "textures@0 GBuffer0,GBuffer1,GBuffer2,DepthBuffer,ShadowFactor,Gradient,EnvironmentCube",
        "pass sunlight b1 d0 r0x0", "unbind 7@0",
        "clear DepthCopy[0] stencil 0x80", "targets LightAccumulation [DepthCopy]",
        "textures@0 GBuffer0,GBuffer1,GBuffer2,DepthBuffer", "light volumes 3", "unbind 4@0",
        "targets Ssao [None]", "texel Ssao", "textures@0 GBuffer1,DepthBuffer", "pass SSAO high b1 d0 r0x0", "unbind 2@0",
        "targets SsaoBlur [None]", "textures@0 Ssao,DepthBuffer", "pass smart blur horizontal b1 d0 r0x0", "unbind 2@0",
        "targets SsaoFinal [None]", "textures@0 SsaoBlur,DepthBuffer", "pass smart blur vertical b1 d0 r0x0", "unbind 2@0",
        // Composition.
        "targets SceneColourA [DepthBuffer]",
        "textures@0 GBuffer0,GBuffer1,GBuffer2,DepthCopy,LightAccumulation,SsaoFinal", "pass composition b1 d11 r0x8",
        "unbind 6@0",
        // Forward stage.
        "targets SceneColourA [DepthBuffer]", "scene 0x800", "scene 0x1000 GLASS_DEPTH",
        "targets SceneColourA,GBuffer0 [DepthBuffer]", "scene 0x2000",
        "targets SceneColourA [DepthBuffer]", "textures@3 DepthCopy", "scene 0xC000", "unbind 1@3",
        "targets  [DepthBuffer]", "textures@0 DepthCopy", "pass copy depth b0 d2 r0x10", "unbind 1@0",
        "targets SceneColourA [DepthBuffer]", "scene 0x10000 GLASS_COLOR", "scene 0x1000 GLASS_DEPTH",
        "textures@5 EnvironmentCube", "scene 0x20000 GLASS_FINAL", "unbind 1@5",
        "targets SceneColourA,GBuffer0 [DepthBuffer]", "textures@1 DepthCopy,ShadowMap", "scene 0x40000", "unbind 2@1",
        "targets SceneColourA [DepthBuffer]", "textures@3 DepthCopy", "scene 0x380000", "unbind 1@3",
        // Post-processing: FXAA swaps the scene into B.
        "targets SceneColourB [None]", "texel SceneColourB", "textures@0 SceneColourA", "pass FXAA b1 d0 r0x0", "unbind 1@0",
        "targets SceneColourA [None]", "textures@0 SceneColourB,DepthBuffer", "pass depth of field horizontal b1 d0 r0x0",
        "unbind 2@0",
        "targets SceneColourB [None]", "textures@0 SceneColourA,DepthBuffer", "pass depth of field vertical b1 d0 r0x0",
        "unbind 2@0",
        "targets Bloom [None]", "texel Bloom", "textures@0 SceneColourB,GBuffer0", "pass bloom b1 d0 r0x0", "unbind 2@0",
        "targets Bloom [None]", "texel Bloom", "textures@0 DepthBuffer,ShadowMap", "pass god rays b5 d0 r0x0", "unbind 2@0",
        "targets BloomBlur [None]", "texel BloomBlur", "textures@0 Bloom", "pass blur horizontal b1 d0 r0x0", "unbind 1@0",
        "targets Bloom [None]", "texel Bloom", "textures@0 BloomBlur", "pass blur vertical b1 d0 r0x0", "unbind 1@0",
        "targets SceneColourB [None]", "texel SceneColourB", "textures@0 Bloom", "pass add bloom b5 d0 r0x0", "unbind 1@0",
        // Late overlays, debug, copy out.
        "targets SceneColourB [DepthBuffer]", "scene 0x400000", "targets SceneColourB [None]", "scene 0x800000",
        "debug", "backbuffer", "textures@0 SceneColourB", "pass copy b1 d0 r0x0", "unbind 1@0",
    };
    EXPECT_EQ(frame.device.calls, expected);
    EXPECT_EQ(frame.device.lights, 0u);
}

// The expected passes are names without state numbers, so a row describes which steps run and in
// what order, not how they blend.
struct SettingsCase {
    const char* name;
    std::int32_t shadowResolution;
    std::int32_t ssao;
    bool fxaa, dof, bloom, godrays;
    std::vector<std::string> passes;
};

class FrameSettingsSequence : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(FrameSettingsSequence, RunsOnlyThePassesItsSettingsAsk)
{
    const SettingsCase& c = GetParam();
    Frame frame;
    frame.manager.init(640, 480);
    FrameSettings settings;
    settings.shadowResolution = c.shadowResolution;
    settings.shadowQuality = 1;
    settings.ssao = c.ssao;
    settings.fxaa = c.fxaa;
    settings.dof = c.dof;
    settings.bloom = c.bloom;
    settings.godrays = c.godrays;
    frame.draw(settings);
    std::vector<std::string> passes;
    for (const std::string& line : frame.device.calls) {
        // The shadow cascades are scene draws and not passes, so the "shadow constants" line
        // stands in for them. Taking the last " b" matters for names such as "pass blur horizontal
        // b1 d0 r0x0", which contain an earlier one. Where there is none, as in "shadow
        // constants", the whole line is kept.
        if (line.rfind("pass ", 0) == 0 || line == "shadow constants")
            passes.push_back(line.substr(0, line.rfind(" b")));
    }
    EXPECT_EQ(passes, c.passes);
    // The final copy reads the last image of the ping-pong.
    const auto textures = frame.device.linesStarting("textures@0");
    // Depth of field swaps the images twice and so cancels out, which leaves FXAA alone to decide
    // where the image ends up.
    EXPECT_EQ(textures.back(), std::string("textures@0 ") + (c.fxaa ? "SceneColourB" : "SceneColourA"));
}

// "pass copy depth" occurs twice in each row: once after the G-buffer and once in the forward
// stage. With shadow resolution 0 the sunlight pass still runs, and god rays skip their own pass
// but keep the blur and the add. In the last row 9 and 7 fall back to the highest levels, so SSAO
// 7 gives "SSAO high", while the shadow pass stays low because its quality is fixed at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameSettingsSequence,
    ::testing::Values(
        SettingsCase{"NoShadowsNoSsaoFxaa", 0, 0, true, false, false, false,
                     {"pass copy depth", "pass sunlight", "pass composition", "pass copy depth", "pass FXAA", "pass copy"}},
        SettingsCase{"NoShadowsNoSsaoNoFxaa", 0, 0, false, false, false, false,
                     {"pass copy depth", "pass sunlight", "pass composition", "pass copy depth", "pass copy"}},
        SettingsCase{"GodraysWithoutShadowsStillBlurAndAddBloom", 0, 0, false, false, false, true,
                     {"pass copy depth", "pass sunlight", "pass composition", "pass copy depth", "pass blur horizontal",
                      "pass blur vertical", "pass add bloom", "pass copy"}},
        SettingsCase{"ShadowsLowSsaoLow", 1, 1, false, false, false, false,
                     {"shadow constants", "pass copy depth", "pass shadow low", "pass sunlight", "pass SSAO low",
                      "pass smart blur horizontal", "pass smart blur vertical", "pass composition", "pass copy depth",
                      "pass copy"}},
        SettingsCase{"OutOfRangeSettingsClamped", 9, 7, false, false, false, false,
                     {"shadow constants", "pass copy depth", "pass shadow low", "pass sunlight", "pass SSAO high",
                      "pass smart blur horizontal", "pass smart blur vertical", "pass composition", "pass copy depth",
                      "pass copy"}}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// The editor's tool handles come last, over a cleared depth buffer of their own, and only
// while one is registered: a frame without them is the frame above.
TEST(FramePipeline, ToolHandlesDrawOverTheSceneWithTheirOwnDepth)
{
    Frame frame;
    frame.manager.init(640, 480);
    // Declared after the frame, so it is destroyed while the manager still exists.
    Renderable handles(false, 1, 1);
    // The sub-mesh and the registration below carry the same pass bit, so the object belongs to
    // this one pass.
    handles.m_lods[0].subMeshes[0].passMask = 0x4000000;
    ASSERT_TRUE(frame.manager.processor(0).addRenderable(&handles, 0x4000000));
    frame.draw(allOn());
    const auto& calls = frame.device.calls;
    const auto overlay = std::find(calls.begin(), calls.end(), "scene 0x800000");
    // Must stop the test when the line is missing, since the iterator arithmetic below would
    // otherwise start from the end of the log.
    ASSERT_NE(overlay, calls.end());
    const std::vector<std::string> tail(overlay + 1, overlay + 5);
    EXPECT_EQ(tail, (std::vector<std::string>{"clear DepthBuffer[0] depth stencil 0x0", "targets SceneColourB [DepthBuffer]",
                                              "scene 0x4000000", "debug"}));
    // The second frame uses the same manager and settings, so the handle pass can disappear only
    // because its list is empty again.
    frame.manager.processor(0).removeRenderable(&handles, 0x4000000);
    frame.draw(allOn());
    EXPECT_TRUE(frame.device.linesStarting("scene 0x4000000").empty());
}

// The terrain editor's line objects go with the tile editor's grid pass, against the scene's
// depth and before the overlays without depth; a frame without them is the frame above.
TEST(FramePipeline, EditorLinesDrawWithTheSceneDepthAfterTheGridPass)
{
    Frame frame;
    frame.manager.init(640, 480);
    Renderable boxes(true, 1, 1);
    boxes.m_lods[0].subMeshes[0].passMask = 0x2000000;
    ASSERT_TRUE(frame.manager.processor(0).addRenderable(&boxes, 0x2000000));
    frame.draw(allOn());
    const auto& calls = frame.device.calls;
    const auto grid = std::find(calls.begin(), calls.end(), "scene 0x400000");
    ASSERT_NE(grid, calls.end());
    // Starts one line before the grid pass to include the binding it draws with. No "targets" line
    // stands between 0x400000 and 0x2000000, which shows that both draw with the same colour and
    // depth targets. The order is also not that of the bits: 0x2000000 comes before 0x800000.
    const std::vector<std::string> around(grid - 1, grid + 4);
    EXPECT_EQ(around, (std::vector<std::string>{"targets SceneColourB [DepthBuffer]", "scene 0x400000", "scene 0x2000000",
                                                "targets SceneColourB [None]", "scene 0x800000"}));
    frame.manager.processor(0).removeRenderable(&boxes, 0x2000000);
    frame.draw(allOn());
    EXPECT_TRUE(frame.device.linesStarting("scene 0x2000000").empty());
}

TEST(FramePipeline, CallerTargetGetsTheFinalImageAndTheBackBufferNothing)
{
    Frame frame;
    frame.manager.init(320, 200);
    FrameSettings settings = allOn();
    settings.dof = false;
    // Serves as a non-null token: the recording device compares it with null and does not read
    // through it.
    FrameTarget* caller = reinterpret_cast<FrameTarget*>(&frame);
    frame.draw(settings, caller);
    const auto& calls = frame.device.calls;
    // The frame ends by binding the back buffer again, after the copy. No pass follows that line,
    // so nothing is drawn to the back buffer.
    const std::vector<std::string> tail(calls.end() - 6, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"debug", "targets CallerTarget [None]", "textures@0 SceneColourB",
                                              "pass copy b1 d0 r0x0", "unbind 1@0", "backbuffer"}));
    EXPECT_EQ(frame.device.linesStarting("clear CallerTarget").size(), 1u);
    // With a caller target, the clear at the start of the frame goes to that target in place of
    // SceneColourA.
    EXPECT_TRUE(frame.device.linesStarting("clear SceneColourA").empty());
}

// A target the device cannot draw into (another size, say) must not swallow the frame.
TEST(FramePipeline, RefusedCallerTargetSendsTheFrameToTheBackBuffer)
{
    Frame frame;
    frame.manager.init(320, 200);
    frame.device.acceptsCallerTarget = false;
    frame.draw(allOn(), reinterpret_cast<FrameTarget*>(&frame));
    EXPECT_TRUE(frame.device.linesStarting("clear CallerTarget").empty());
    EXPECT_TRUE(frame.device.linesStarting("targets CallerTarget").empty());
    EXPECT_EQ(frame.device.linesStarting("clear SceneColourA").size(), 1u);
    // Ending on the unbind, and not on "backbuffer" as with an accepted target, shows that the
    // copy was made after the back buffer was bound.
    EXPECT_EQ(frame.device.calls.back(), "unbind 1@0");
    EXPECT_EQ(frame.device.linesStarting("backbuffer").size(), 1u);
}

// Covers both reasons to skip the volumes: first an empty queue, then two queued lights with
// dynamic lighting switched off.
TEST(FramePipeline, NoLightsQueuedDrawsNoVolumes)
{
    Frame frame;
    frame.manager.init(320, 200);
    frame.draw(allOn());
    EXPECT_TRUE(frame.device.linesStarting("light volumes").empty());
    // The stencil clear belongs to the light volumes and has to go with them. The prefix leaves
    // out the word "depth", so the ordinary clear of DepthCopy at the start of the frame does not
    // match.
    EXPECT_TRUE(frame.device.linesStarting("clear DepthCopy[0] stencil").empty());
    FrameSettings noDynamic = allOn();
    noDynamic.dynamicLights = false;
    frame.device.lights = 2;
    frame.draw(noDynamic);
    EXPECT_TRUE(frame.device.linesStarting("light volumes").empty());
}

// Half and quarter sizes are rounded down: 7x5 gives 3x2 and 1x1, and 1366 / 4 gives 341.
struct SizeCase {
    std::uint32_t width, height;
    std::uint32_t halfW, halfH, quarterW, quarterH;
};

class ScreenTargetSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScreenTargetSizes, ResizeRebuildsEveryTargetAtItsSize)
{
    const SizeCase& c = GetParam();
    Frame frame;
    // Differs from every size in the table, because a resize to the current size does nothing, as
    // the end of this test checks.
    frame.manager.init(800, 600);
    frame.device.calls.clear();
    frame.device.created.clear();
    frame.manager.resize(c.width, c.height);
    // The old targets must be released before the back buffer is resized and the new ones are
    // created.
    ASSERT_EQ(frame.device.calls.front(), "release");
    ASSERT_EQ(frame.device.calls[1], "backbuffer " + std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(frame.device.created.size(), 14u);
    for (const TargetSpec& spec : frame.device.created) {
        std::uint32_t w = c.width, h = c.height;
        // Of the SSAO targets just the first is half size. SsaoBlur and SsaoFinal fall through to
        // the full size, so the blur passes write at screen resolution.
        if (spec.id == TargetId::Ssao) {
            w = c.halfW;
            h = c.halfH;
        } else if (spec.id == TargetId::Bloom || spec.id == TargetId::BloomBlur) {
            w = c.quarterW;
            h = c.quarterH;
        }
        EXPECT_EQ(spec.width, w) << targetName(spec.id);
        EXPECT_EQ(spec.height, h) << targetName(spec.id);
    }
    // The same size again changes nothing.
    frame.device.calls.clear();
    frame.manager.resize(c.width, c.height);
    EXPECT_TRUE(frame.device.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenTargetSizes,
                         ::testing::Values(SizeCase{1366, 768, 683, 384, 341, 192}, SizeCase{1920, 1080, 960, 540, 480, 270},
                                           SizeCase{7, 5, 3, 2, 1, 1}));

// Formats are compared by position over the fourteen entries, the same number the resize test
// expects. A target inserted in the list needs its format inserted at the same place here.
TEST(FrameTargets, FormatsOfTheTwelveTargets)
{
    std::vector<std::uint32_t> formats;
    for (const TargetSpec& spec : screenTargetSpecs(64, 64))
        formats.push_back(spec.format);
    EXPECT_EQ(formats, (std::vector<std::uint32_t>{7, 8, 7, 13, 6, 13, 13, 7, 7, 7, 13, 7, 12, 12}));
}

// An explicit angle of 0 means none is given and the setting decides. Any other value in the table
// wins: setting 3 with 70 gives 70, not 60.
struct FovCase {
    std::int32_t setting;
    float explicitDegrees;
    float degrees;
};

class GameFieldOfView : public ::testing::TestWithParam<FovCase> {};

TEST_P(GameFieldOfView, FromTheSettingOrGiven)
{
    EXPECT_FLOAT_EQ(gameFieldOfView(GetParam().setting, GetParam().explicitDegrees), GetParam().degrees);
}

// The rows fit 45 degrees plus 5 per step, with the setting held between 0 and 9: 3 gives 45 + 15
// = 60, 40 is treated as 9 and gives 90, and -4 is treated as 0 and gives 45.
INSTANTIATE_TEST_SUITE_P(Table, GameFieldOfView,
                         ::testing::Values(FovCase{0, 0, 45}, FovCase{3, 0, 60}, FovCase{9, 0, 90}, FovCase{40, 0, 90},
                                           FovCase{-4, 0, 45}, FovCase{3, 70, 70}));

struct ShadowSizeCase {
    std::int32_t resolution;
    std::uint32_t size;
};

class ShadowMapSizes : public ::testing::TestWithParam<ShadowSizeCase> {};

TEST_P(ShadowMapSizes, ClampedTable)
{
    EXPECT_EQ(shadowMapSize(GetParam().resolution), GetParam().size);
}

// Sizes double from 512 at level 1 to 4096 at level 4. Level 5 stays at 4096, and -1 becomes 0,
// which stands for no shadow map.
INSTANTIATE_TEST_SUITE_P(Table, ShadowMapSizes,
                         ::testing::Values(ShadowSizeCase{0, 0}, ShadowSizeCase{1, 512}, ShadowSizeCase{2, 1024},
                                           ShadowSizeCase{3, 2048}, ShadowSizeCase{4, 4096}, ShadowSizeCase{5, 4096},
                                           ShadowSizeCase{-1, 0}));

TEST(FramePipeline, ReversedPerspectivePutsNearAtOneAndFarAtZero)
{
    const glm::mat4 projection = reversedPerspective(60.0f, 1.5f, 0.1f, 2000.0f);
    auto depthAt = [&](float distance) {
        // The view looks along -Z, so a point at a distance in front of the camera has a negative
        // z. Dividing by w then gives the depth that would be stored.
        const glm::vec4 clip = projection * glm::vec4(0.0f, 0.0f, -distance, 1.0f);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depthAt(0.1f), 1.0f, 1e-5f);
    EXPECT_NEAR(depthAt(2000.0f), 0.0f, 1e-5f);
    // The end points alone would not show the direction in between: a nearer point has to have the
    // greater depth, so depth tests must treat greater as closer.
    EXPECT_GT(depthAt(1.0f), depthAt(2.0f));
}

TEST(RenderStateManager, DestroyedRenderablesLeaveTheProcessors)
{
    Frame frame;
    ASSERT_EQ(g_vorlixRenderStateManager, &frame.manager);
    {
        // The inner block ends the life of both objects while the manager is still there. They are
        // not removed by hand, so the empty lists below must come from their destruction.
        Renderable scene(false, 1, 1), preview(false, 1, 1);
        // A mask can put one object in several lists: 0x82 sets bits 1 and 7, and 0x380 sets bits
        // 7, 8 and 9. The checks below look at one of those bits for each processor.
        frame.manager.processor(0).addRenderable(&scene, 0x82);
        frame.manager.processor(1).addRenderable(&preview, 0x380);
        EXPECT_EQ(frame.manager.processor(0).list(7).size(), 1u);
        EXPECT_EQ(frame.manager.processor(1).list(9).size(), 1u);
    }
    // Goes through all the passes of both processors, so a pointer left behind under any of the
    // other mask bits is found as well.
    for (std::uint32_t bit = 0; bit < RenderableProcessor::kPassCount; ++bit) {
        EXPECT_TRUE(frame.manager.processor(0).list(bit).empty()) << bit;
        EXPECT_TRUE(frame.manager.processor(1).list(bit).empty()) << bit;
    }
}

TEST(FramePipeline, FrameConstantsCarryTheTimeBeforeThisFrame)
{
    Frame frame;
    frame.manager.init(320, 200);
    frame.manager.setCameraPosition({1, 2, 3});
    frame.draw(allOn());
    // The second frame is what tells the two values apart: the first starts at time 0, the second
    // is given 0.016, and the manager's own clock then stands at 0.032.
    frame.draw(allOn());
    EXPECT_FLOAT_EQ(frame.device.frameConstants.time.x, 0.016f);
    EXPECT_EQ(frame.device.frameConstants.cameraPosition, glm::vec4(1, 2, 3, 1));
    EXPECT_FLOAT_EQ(frame.device.frameConstants.clearColour.w, 100.0f);
    EXPECT_FLOAT_EQ(frame.device.frameConstants.nearFar.y, 2000.0f);
    EXPECT_FLOAT_EQ(frame.manager.time(), 0.032f);
}

}  // namespace
