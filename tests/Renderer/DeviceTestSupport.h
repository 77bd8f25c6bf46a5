/*
 * SetUp brings up the context, starts a renderer on it and keeps that renderer's device as a
 * borrowed pointer. Drawing goes through drawTriangles, which uploads the vertices, gets the
 * shader from lineShader and submits one sub-mesh. Tests then read a pixel with texel and compare
 * it with near, using show for the failure text. The shader, the renderer and the context depend
 * on one another, so they are released in that order.
 */
#pragma once
// A started renderer on a headless context, with helpers to draw coloured triangles through the
// debug drawer's shader and to read texels back.
#include <epoxy/gl.h>

#include <array>
#include <cstring>

#include "RenderTestSupport.h"
#include "platform/gpu/FrameCapture.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"

namespace rendertest {

// The seven floats make 28 bytes, position first. drawTriangles describes this same layout to the
// vertex stream, so a field added here has to be added there too.
struct ColouredVertex {
    float x, y, z;
    float r, g, b, a;
};

class RendererFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 16;

    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kSize, kSize);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kSize, kSize, false));
        m_device = m_renderer->getDevice();
    }

    void TearDown() override
    {
        // The context goes last because the shader and the renderer were made on it and may still
        // need it while they are torn down.
        m_lineShader.reset();
        m_renderer.reset();
        m_context.reset();
    }

    // The debug drawer's permutation, compiled now.
    ShaderResource& lineShader()
    {
        // Compiled on the first request and then reused for the rest of the test.
        if (!m_lineShader) {
            m_lineShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/debugdrawer.glsl");
            m_lineShader->addPermutation("mainVS", "mainPS", {});
            m_device->finishShaderCompiles();
        }
        return *m_lineShader;
    }

    // Draws the triangles through drawInstanced with identity camera matrices.
    void drawTriangles(const std::vector<ColouredVertex>& vertices)
    {
        rend::PipelineState* stream = rend::PipelineState::create();
        stream->m_buffer = std::make_unique<rend::GLBuffer>();
        const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(ColouredVertex));
        ASSERT_EQ(m_device->createBuffer(vertices.data(), *stream->m_buffer,
                                         {bytes, sizeof(ColouredVertex), rend::resource::BufferUsage_Immutable}),
                  1);
        stream->m_uSize = bytes;
        stream->m_uStride = sizeof(ColouredVertex);
        stream->m_uBinding = rend::BIND_VERTEX_BUFFER;
        // The element sizes are the 12 bytes of x, y, z and the 16 bytes of r, g, b, a. Together
        // they must equal the stride of 28.
        stream->addVertexElement("POSITION", 12, 0);
        stream->addVertexElement("TEXCOORD", 16, 0);

        rend::SubMesh subMesh;
        subMesh.shaderDesc = {"mainVS", "mainPS", {}, &lineShader()};
        subMesh.vertexStream = stream;
        rend::Renderable renderable;
        // With both matrices at identity the positions count as clip coordinates, which fullScreen
        // relies on.
        m_renderer->setViewMatrix(glm::mat4(1.0f));
        m_renderer->setProjectionMatrix(glm::mat4(1.0f));
        m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
        rend::PipelineState::destroy(stream);
    }

    // One oversized triangle covers the screen: its long edge runs from (3, -1) to (-1, 3) through
    // (1, 1), so the square from -1 to 1 lies inside it and no diagonal seam appears.
    static std::vector<ColouredVertex> fullScreen(std::array<float, 4> colour, float depth = 0.5f)
    {
        return {{-1, -1, depth, colour[0], colour[1], colour[2], colour[3]},
                {3, -1, depth, colour[0], colour[1], colour[2], colour[3]},
                {-1, 3, depth, colour[0], colour[1], colour[2], colour[3]}};
    }

    std::unique_ptr<rend::GLTexture> makeTexture(const rend::TextureDescription& description)
    {
        auto texture = std::make_unique<rend::GLTexture>();
        EXPECT_TRUE(texture->create(description));
        return texture;
    }

    static rend::TextureDescription describe(std::uint32_t kind, std::uint32_t format, std::uint32_t usage, int width,
                                             int height, int slices = 1, int levels = 1)
    {
        rend::TextureDescription description;
        description.kind = kind;
        description.format = format;
        description.usage = usage;
        description.width = static_cast<std::uint16_t>(width);
        description.height = static_cast<std::uint16_t>(height);
        description.arraySize = static_cast<std::uint16_t>(slices);
        description.mipCount = static_cast<std::uint16_t>(levels);
        return description;
    }

    // RGBA of a texel of level 0, slice 0 (row 0 is the top row).
    static std::array<int, 4> texel(const rend::GLTexture& texture, int x, int y)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(texture.readBack(0, 0, bytes));
        // Assumes four bytes per texel and rows without padding. In a texture 16 wide, x = 2 and y
        // = 1 give (16 + 2) * 4 = 72.
        const std::size_t at = (static_cast<std::size_t>(y) * texture.getDescription().width + x) * 4;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }

    testsupport::RecordingConsole m_log;
    ShaderDataFolder m_data;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLRenderer> m_renderer;
    rend::GLDevice* m_device = nullptr;
    std::unique_ptr<ShaderResource> m_lineShader;
};

// The tolerance is inclusive and applies per channel: with 2, an actual 130 matches an expected
// 128 but 131 does not.
inline bool near(const std::array<int, 4>& actual, const std::array<int, 4>& expected, int tolerance = 2)
{
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) return false;
    }
    return true;
}

inline std::string show(const std::array<int, 4>& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
        std::to_string(c[3]) + ")";
}

}  // namespace rendertest
