// Billboard particles drawn by the engine's own render call on the real device: the atlas texture
// gives each quad its shape, each blend mode changes the frame as it should over a grey
// background, and glow and a dissolve threshold change a quad's colour and shape. The frames are
// saved beside the test as particle_texture_shape.png, particle_blend_modes.png and
// particle_glow_dissolve.png for a look.
#include "BatchDrawSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"

namespace {

using batchtest::Colour;
using batchtest::kBlack;

// One pass bit: the engine draws in the last bit it is registered under.
constexpr std::uint32_t kPass = 0x40000;

class ParticleBillboardDraw : public batchtest::ParticleDrawFixture, protected batchtest::ParticleSystemsSupport {
protected:
    void SetUp() override
    {
        ParticleDrawFixture::SetUp();
        if (!started())
            return;
        m_textures = batchtest::particleTestFolder(m_data);
        // Opaque white over the top half, fully transparent below.
        ASSERT_TRUE(restest::writeImage((m_textures / "top_half.tga").string(), 8, 8,
                                        [](int, int y) { return y < 4 ? 0xFFFFFFFFu : 0xFFFFFF00u; }));
        ASSERT_TRUE(restest::writeImage((m_textures / "white.tga").string(), 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
        // White, opaque over the top half and a quarter opaque below.
        ASSERT_TRUE(restest::writeImage((m_textures / "top_opaque.tga").string(), 8, 8,
                                        [](int, int y) { return y < 4 ? 0xFFFFFFFFu : 0xFFFFFF40u; }));
        m_engine = std::make_unique<InstancedParticleEngine>();
        m_engine->setCamera(glm::mat4(1.0f));
    }

    void TearDown() override
    {
        releaseSystems();
        ParticleDrawFixture::TearDown();
    }

    // One still particle per emitter, size x size, of the colour and blend mode, with the texture.
    // `extra` adds keys to the emitter ("" or a list starting with a comma).
    static std::string emitter(const std::string& texture, const std::string& blend, std::array<float, 4> colour,
                               float size, const std::string& extra = "")
    {
        char text[1024];
        std::snprintf(text, sizeof text,
                      R"({"visual_particle_quota": 1, "emission_rate": 1000, "time_to_live": 100, "velocity": 0,
                          "angle": 0, "default_particle_width": %g, "default_particle_height": %g,
                          "diffuse": "Test/%s", "scene_blend": "%s",
                          "color": {"r": %g, "g": %g, "b": %g, "a": %g}%s})",
                      size, size, texture.c_str(), blend.c_str(), colour[0], colour[1], colour[2], colour[3],
                      extra.c_str());
        return text;
    }

    // Defines the systems and registers them with the engine.
    void define(const std::vector<std::string>& emitters)
    {
        defineSystems(emitters);
        m_engine->attachRenderer(m_processor.get(), kPass);
    }

    // Starts definition i at the view point (x, y), depth in front of the camera.
    void place(std::size_t i, float x, float y, float depth = 2.0f) { startSystem(i, {x, y, -depth}); }

    // The particles are emitted in one frame and listed for drawing in the next.
    void simulateAndDraw(const char* png)
    {
        m_engine->update(0.016f, glm::vec3(0.0f));
        m_engine->update(0.016f, glm::vec3(0.0f));
        drawFrame(glm::mat4(1.0f), kPass, png);
    }

    std::filesystem::path m_textures;
};

}  // namespace

TEST_F(ParticleBillboardDraw, TheAtlasTextureGivesTheQuadItsShape)
{
    if (!started())
        return;
    define({emitter("top_half.tga", "alpha_blend", {1.0f, 0.0f, 0.0f, 1.0f}, 2.0f),
            emitter("white.tga", "alpha_blend", {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f),
            emitter("top_half.tga", "alpha_blend", {0.0f, 0.0f, 1.0f, 1.0f}, 2.0f),
            emitter("no_such_file.tga", "alpha_blend", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f)});
    // Two textures and the stand-in for the missing one; one technique for all the same settings
    // but the missing texture's layer is the same too.
    EXPECT_EQ(m_engine->atlas().getImageCount(), 3u);
    EXPECT_EQ(m_descs[0]->emitters[0].render.atlasImage, m_descs[2]->emitters[0].render.atlasImage);
    place(0, -2.0f, 2.0f);
    place(1, 2.0f, 2.0f);
    place(2, -2.0f, -2.0f);
    place(3, 2.0f, -2.0f);
    simulateAndDraw("particle_texture_shape.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    EXPECT_EQ(m_engine->lastDrawCalls(), 1u) << "blended particles alone take one draw";
    expectProbes({
        {-2.0f, 2.5f, {255, 0, 0, 255}, "top half of the red quad"},
        {-2.9f, 2.9f, {255, 0, 0, 255}, "top left corner of the red quad"},
        {-2.0f, 1.5f, kBlack, "transparent bottom half of the red quad"},
        {-2.0f, 3.3f, kBlack, "above the red quad (2 high)"},
        {2.0f, 2.0f, {0, 255, 0, 255}, "the green quad, whole"},
        {2.0f, 2.7f, kBlack, "above the green quad (1 high)"},
        {-2.0f, -1.5f, {0, 0, 255, 255}, "top half of the blue quad"},
        {-2.0f, -2.5f, kBlack, "bottom half of the blue quad"},
    });
    // The stand-in is a checker board: some of the quad shows it, nothing beside the quad does.
    int lit = 0, litBeside = 0;
    for (float y = -2.4f; y <= -1.6f; y += 0.125f)
        for (float x = 1.6f; x <= 2.4f; x += 0.125f) {
            lit += at(x, y) != kBlack ? 1 : 0;
            litBeside += at(x + 1.2f, y) != kBlack ? 1 : 0;
        }
    EXPECT_GT(lit, 8) << "the missing texture's stand-in is drawn";
    EXPECT_EQ(litBeside, 0);
}

TEST_F(ParticleBillboardDraw, EachBlendModeChangesTheFrameAsItShould)
{
    if (!started())
        return;
    const float grey = 128.0f / 255.0f;
    define({emitter("white.tga", "opaque", {grey, grey, grey, 1.0f}, 8.0f),
            emitter("white.tga", "addative", {0.5f, 0.0f, 0.0f, 1.0f}, 1.5f),
            emitter("white.tga", "alpha_blend", {1.0f, 0.0f, 0.0f, 0.5f}, 1.5f),
            emitter("white.tga", "subtract", {0.25f, 0.25f, 0.0f, 1.0f}, 1.5f),
            emitter("white.tga", "multiply", {1.0f, 0.0f, 1.0f, 1.0f}, 1.5f),
            emitter("white.tga", "blend_add", {0.0f, 0.0f, 0.5f, 1.0f}, 1.5f)});
    // Different blend modes never share a technique.
    EXPECT_EQ(m_engine->techniqueCount(), 6u);
    place(0, 0.0f, 0.0f, 3.0f);
    place(1, -2.0f, 2.0f);
    place(2, 2.0f, 2.0f);
    place(3, -2.0f, -2.0f);
    place(4, 2.0f, -2.0f);
    place(5, 0.0f, 0.0f);
    simulateAndDraw("particle_blend_modes.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    EXPECT_EQ(m_engine->lastDrawCalls(), 3u) << "opaque and blended in one draw, then subtract, then multiply";
    expectProbes({
        {-3.5f, 0.0f, {128, 128, 128, 255}, "the opaque grey background"},
        {-2.0f, 2.0f, {255, 128, 128, 255}, "additive red adds to the grey"},
        {2.0f, 2.0f, {192, 64, 64, 255}, "half-transparent red covers half of the grey"},
        {-2.0f, -2.0f, {64, 64, 128, 255}, "subtract takes its colour off the grey"},
        {2.0f, -2.0f, {128, 0, 128, 255}, "multiply keeps the grey's red and blue"},
        {0.0f, 0.0f, {64, 64, 191, 255}, "blend-add covers half and adds its colour"},
    });
}

TEST_F(ParticleBillboardDraw, GlowBrightensAQuadAndADissolveThresholdCutsOutItsThinnerTexels)
{
    if (!started())
        return;
    // Glow of exposure 1 and strength 1 doubles the colour; a Cutoff curve held at 0.5 keeps the
    // texels whose alpha is above one half and dissolves the quarter-opaque ones.
    const std::string glow = R"(, "glow": true, "glow_strength": 1, "glow_exposure": 1)";
    const std::string dissolve = R"(, "affector": [{"name": "Cutoff", "length": 1, "fade": 0,
        "control_point": [{"time": 0, "scale": 0.5}, {"time": 1, "scale": 0.5}]}])";
    define({emitter("white.tga", "addative", {0.25f, 0.0f, 0.0f, 1.0f}, 1.5f),
            emitter("white.tga", "addative", {0.25f, 0.0f, 0.0f, 1.0f}, 1.5f, glow),
            emitter("top_opaque.tga", "alpha_blend", {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f),
            emitter("top_opaque.tga", "alpha_blend", {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, dissolve)});
    place(0, -2.0f, 2.0f);
    place(1, 2.0f, 2.0f);
    place(2, -2.0f, -2.0f);
    place(3, 2.0f, -2.0f);
    simulateAndDraw("particle_glow_dissolve.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    expectProbes({
        {-2.0f, 2.0f, {64, 0, 0, 255}, "the red quad without glow"},
        {2.0f, 2.0f, {128, 0, 0, 255}, "the red quad with glow, twice as bright"},
        {-2.0f, -1.5f, {255, 255, 255, 255}, "the opaque top half without a threshold"},
        {-2.0f, -2.5f, {64, 64, 64, 255}, "the quarter-opaque bottom half without a threshold"},
        {2.0f, -1.5f, {255, 255, 255, 255}, "the opaque top half above the threshold stays"},
        {2.0f, -2.5f, kBlack, "the quarter-opaque bottom half below the threshold is cut out"},
    });
}
