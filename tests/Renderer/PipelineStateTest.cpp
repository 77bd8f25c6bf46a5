// Pipeline states and the renderer's sub-mesh drawing: element order, binding, vertex counts,
// topology, and draws that must leave the device alone.
#include "DeviceTestSupport.h"

namespace rend {
namespace {

using rendertest::RendererFixture;

// Writes each element as name, index, slot and rate, so {"COLOR", 16, 0, 1, false} becomes
// "COLOR0@1i", with v for per vertex and i for per instance. Sizes are left out, so comparing
// these lists doesn't check them.
std::vector<std::string> names(const std::vector<VertexElement>& elements)
{
    std::vector<std::string> out;
    for (const VertexElement& e : elements)
        out.push_back(e.semanticName + std::to_string(e.semanticIndex) + "@" + std::to_string(e.inputSlot) +
                      (e.perVertex ? "v" : "i"));
    return out;
}

// addVertexElement takes no slot: its elements wait and then go to m_uPendingSlot, here 3. The
// element given to addVertexElements brings its own slot 1 and lands behind them, and no pending
// names remain.
TEST(PipelineStateElements, PendingElementsGoFirstInThePendingSlot)
{
    PipelineState* state = PipelineState::create();
    state->m_uPendingSlot = 3;
    state->addVertexElement("POSITION", 12, 0);
    state->addVertexElement("NORMAL", 12, 0);
    state->addVertexElements({"TEXCOORD", 8, 0, 1, true});
    EXPECT_EQ(names(state->m_layout->m_elements),
              (std::vector<std::string>{"POSITION0@3v", "NORMAL0@3v", "TEXCOORD0@1v"}));
    EXPECT_TRUE(state->m_pendingNames.empty());
    PipelineState::destroy(state);
}

// Slot 0 holds the vertex stream, slot 1 the instance data and slot 2 the extra stream. The matrix
// takes four elements, LTW0 to LTW3, ahead of the sub-mesh's own instance elements. The extra
// stream's TEXCOORD was added with index 0 and comes out as TEXCOORD1.
TEST(PipelineStateElements, InstancedDrawsComposeStreamMatrixExtraAndExtraStreams)
{
    PipelineState stream;
    stream.addVertexElement("POSITION", 12, 0);
    stream.addVertexElement("NORMAL", 12, 0);
    PipelineState extra;
    extra.addVertexElement("TEXCOORD", 8, 0);
    SubMesh subMesh;
    subMesh.vertexStream = &stream;
    subMesh.extraVertexStreams = {&extra};
    subMesh.instanceElements = {{"COLOR", 16, 0, 1, false}};
    Renderable renderable;
    renderable.m_uFlags = RENDERABLE_INSTANCED | RENDERABLE_INSTANCE_MATRIX;
    EXPECT_EQ(names(GLRenderer::composeInstancedElements(renderable, subMesh)),
              (std::vector<std::string>{"POSITION0@0v", "NORMAL0@0v", "LTW0@1i", "LTW1@1i", "LTW2@1i", "LTW3@1i",
                                        "COLOR0@1i", "TEXCOORD1@2v"}));
    // Without the matrix flag only the LTW elements drop out; the others keep their slots and
    // indices.
    renderable.m_uFlags = RENDERABLE_INSTANCED;
    EXPECT_EQ(names(GLRenderer::composeInstancedElements(renderable, subMesh)),
              (std::vector<std::string>{"POSITION0@0v", "NORMAL0@0v", "COLOR0@1i", "TEXCOORD1@2v"}));
}

class PipelineStateTest : public RendererFixture {
protected:
    // Makes a state with a real device buffer but no initial data. The caller must pass the result
    // to PipelineState::destroy. The check is an EXPECT because a gtest ASSERT can't be used in a
    // function that returns a value.
    PipelineState* makeState(std::uint32_t size, std::uint32_t stride, std::uint32_t binding)
    {
        PipelineState* state = PipelineState::create();
        state->m_buffer = std::make_unique<GLBuffer>();
        EXPECT_EQ(m_device->createBuffer(nullptr, *state->m_buffer, {size, stride, resource::BufferUsage_Dynamic}), 1);
        state->m_uSize = size;
        state->m_uStride = stride;
        state->m_uBinding = binding;
        return state;
    }

    // Asks OpenGL itself what is bound at the slot; 0 means no buffer.
    static GLint boundUniformBuffer(GLuint slot)
    {
        GLint buffer = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, slot, &buffer);
        return buffer;
    }
};

TEST_F(PipelineStateTest, VertexCountsComeFromSizeAndStride)
{
    PipelineState* state = makeState(96, 12, BIND_VERTEX_BUFFER);
    EXPECT_EQ(state->vertexCount(), 8u);
    // With a stride of 0 there is nothing to divide by, and the count is the size itself.
    state->m_uStride = 0;
    EXPECT_EQ(state->vertexCount(), 96u);
    PipelineState::destroy(state);
}

TEST_F(PipelineStateTest, ConstantBuffersBindToTheSlotOrByTheirName)
{
    PipelineState* state = makeState(64, 0, BIND_CONSTANT_BUFFER);
    state->bind(4);
    EXPECT_EQ(boundUniformBuffer(4), static_cast<GLint>(state->m_buffer->m_uBuffer));

    // The debug drawer's stages know the camera blocks by name.
    GLShader* shader = lineShader().getPermutation({"mainVS", "mainPS", {}, &lineShader()});
    ASSERT_NE(shader, nullptr);
    state->setName("CB_VIEW");
    state->bindByName(shader);
    EXPECT_EQ(boundUniformBuffer(6), static_cast<GLint>(state->m_buffer->m_uBuffer));
    state->setName("CB_UNKNOWN");
    // A second state has a buffer of its own, so if the unknown name did bind to slot 6, the id
    // there would change.
    PipelineState* other = makeState(64, 0, BIND_CONSTANT_BUFFER);
    other->setName("CB_UNKNOWN");
    other->bindByName(shader);
    EXPECT_EQ(boundUniformBuffer(6), static_cast<GLint>(state->m_buffer->m_uBuffer)) << "an unknown name binds nothing";
    PipelineState::destroy(other);
    PipelineState::destroy(state);
}

TEST_F(PipelineStateTest, LineStatesLeaveTrianglesBehind)
{
    PipelineState* lines = makeState(24, 12, BIND_VERTEX_BUFFER);
    lines->m_uDrawKind = DRAW_LINES;
    // Starts from a strip, so a draw that left the topology alone would fail the check. It is set
    // again before drawInstanced for the same reason.
    m_device->setPrimitiveTopology(PrimitiveTopology::TriangleStrip);
    lines->draw(0);
    EXPECT_EQ(m_device->getPrimitiveTopology(), PrimitiveTopology::TriangleList);
    m_device->setPrimitiveTopology(PrimitiveTopology::TriangleStrip);
    lines->drawInstanced(2);
    EXPECT_EQ(m_device->getPrimitiveTopology(), PrimitiveTopology::TriangleList);

    // 1 selects the strip; the 2 that follows is ignored and the strip stays.
    m_renderer->setPrimitiveTopology(1);
    m_renderer->setPrimitiveTopology(2);
    EXPECT_EQ(m_device->getPrimitiveTopology(), PrimitiveTopology::TriangleStrip) << "2 is no topology";
    PipelineState::destroy(lines);
}

TEST_F(PipelineStateTest, ZeroInstancesAndMissingPermutationsTouchNothing)
{
    // 84 / 28 = 3 vertices, one triangle; the stride is the 12 bytes of position plus 16 of
    // colour.
    PipelineState* stream = makeState(84, 28, BIND_VERTEX_BUFFER);
    stream->addVertexElement("POSITION", 12, 0);
    stream->addVertexElement("TEXCOORD", 16, 0);  // the drawer's colour
    SubMesh subMesh;
    subMesh.shaderDesc = {"mainVS", "mainPS", {}, &lineShader()};
    subMesh.vertexStream = stream;
    Renderable renderable;
    // With zero instances the call returns before it builds the layout or binds the vertex buffer,
    // which the two checks below observe.
    m_renderer->drawInstanced(&renderable, &subMesh, 0, {}, false);
    EXPECT_TRUE(stream->m_bLayoutPending);
    EXPECT_EQ(m_device->getVertexBuffer(0), 0u);

    // An unregistered define finds no permutation: one message is logged and the layout stays
    // pending, so a later valid draw can still build it.
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {"NOT_REGISTERED"}, false);
    EXPECT_TRUE(stream->m_bLayoutPending);
    EXPECT_EQ(m_log.count("Could not find shader permutation"), 1);

    // The first real draw builds the layout once; later draws keep it.
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
    EXPECT_FALSE(stream->m_bLayoutPending);
    // Kept only to compare addresses: a rebuilt layout would be another object.
    const GLLayout* layout = stream->m_layout.get();
    EXPECT_EQ(m_device->getVertexBuffer(0), stream->m_buffer->m_uBuffer);
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
    EXPECT_EQ(stream->m_layout.get(), layout);

    // A destroyed state leaves no binding behind.
    PipelineState::destroy(stream);
    // subMesh still holds the destroyed stream's address, so it must not be drawn from here on.
    EXPECT_EQ(m_device->getVertexBuffer(0), 0u);
    EXPECT_EQ(m_device->getInputLayout(), nullptr);
}

TEST_F(PipelineStateTest, CameraBuffersHoldEachMatrixAndItsInverse)
{
    glm::mat4 view(1.0f);
    // glm stores matrices by column, so the translation sits in floats 12 to 14. The buffer holds
    // the matrix in floats 0 to 15 and its inverse in 16 to 31, which puts the inverse's x
    // translation at 28.
    view[3] = glm::vec4(1.0f, 2.0f, 3.0f, 1.0f);
    m_renderer->setViewMatrix(view);
    const GLint buffer = boundUniformBuffer(6);
    // Must stop the test here, because 0 names no buffer that could be read below.
    ASSERT_NE(buffer, 0);
    float values[32] = {};
    glGetNamedBufferSubData(static_cast<GLuint>(buffer), 0, sizeof(values), values);
    EXPECT_EQ(values[12], 1.0f);
    EXPECT_EQ(values[14], 3.0f);
    EXPECT_EQ(values[16 + 12], -1.0f) << "the inverse translates back";
    EXPECT_EQ(values[16 + 14], -3.0f);
}

}  // namespace
}  // namespace rend
