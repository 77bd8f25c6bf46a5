// The rig skinned on the GPU from the "CB_BONES" buffer the animated mesh fills: drawn headless
// as points, read back and saved as PNG pictures, it keeps its bind pose until the tip bone
// turns, and then only the upper vertices move.
#include <epoxy/gl.h>

#include <array>
#include <filesystem>
#include <map>
#include <iostream>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include "../Renderer/RenderTestSupport.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "platform/gpu/FrameCapture.h"

namespace {

// Skins the rig's vertices with a small GL program and reads the pixels back to see where each
// vertex landed. SetUp creates the context and device, imports the rig with its animation and
// loads positions and weights into a vertex buffer. The test lets an AnimatedMesh compute and
// upload the bone matrices, and draw renders them once at rest and once at the end of the
// animation. litAt repeats the shader's view mapping on the CPU, so the two have to be changed
// together, and both scale with this picture size.
constexpr int kSize = 64;

// Two bones, as the rig has; the view maps x -2..2 and y -1..3 onto the picture.
const char* const kVertexShader = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 weights;
layout(std140, binding = 0) uniform CB_BONES { mat4 bones[2]; };
void main()
{
    vec4 skinned = weights.x * (bones[0] * vec4(position, 1.0)) + weights.y * (bones[1] * vec4(position, 1.0));
    gl_Position = vec4(skinned.x * 0.5, (skinned.y - 1.0) * 0.5, 0.0, 1.0);
    gl_PointSize = 3.0;
}
)";
// White points on the black clear colour let litAt decide from one colour channel.
const char* const kPixelShader = R"(#version 450
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// A failed compile is recorded as a test failure, but the shader name is still returned, and the
// caller has to delete it.
GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// Holds everything that must outlive the mesh under test. Members are destroyed in reverse order,
// so the device goes before the context it was created on.
class AnimatedMeshDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kSize, kSize);
        m_device = std::make_unique<rend::GLDevice>();
        ASSERT_EQ(m_device->create(m_context.get(), 0, kSize, kSize), rend::DeviceResult::Success);

        const aiScene* scene = m_importer.ReadFile(std::string(VORLIX_TEST_FIXTURES) + "/rig/bend.dae", aiProcess_Triangulate);
        ASSERT_NE(scene, nullptr);
        const aiMesh& mesh = *scene->mMeshes[0];
        // The shader's bone array and the two weight slots of a vertex have room for exactly two
        // bones.
        ASSERT_EQ(mesh.mNumBones, 2u);
        // A bone's index is its place in the mesh. The same number picks its weight slot below and
        // goes into the skeleton import, so that weight b meets matrix b in the shader.
        std::map<std::string, std::uint32_t> boneIndices;
        for (unsigned b = 0; b < mesh.mNumBones; ++b) boneIndices.emplace(mesh.mBones[b]->mName.C_Str(), b);
        // Five floats per vertex: the position, then one weight per bone, which stays zero where a
        // bone has no influence.
        m_vertices.assign(mesh.mNumVertices, {});
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            m_vertices[v] = {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z, 0.0f, 0.0f};
        // Assimp lists weights by bone, so they are spread to the vertices here: bone 1 writes
        // slot 4, which the shader reads as weights.y.
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
            for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
                m_vertices[mesh.mBones[b]->mWeights[w].mVertexId][3 + b] = mesh.mBones[b]->mWeights[w].mWeight;
        MCO data;
        ASSERT_TRUE(SkeletonResource::importSkeleton(data, *scene, boneIndices));
        ASSERT_TRUE(importAnimations(data, *scene, true));
        m_rig = SkeletonResource::create(data);
        m_animations = createAnimationSet(data);

        const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint pixel = compile(GL_FRAGMENT_SHADER, kPixelShader);
        m_program = glCreateProgram();
        glAttachShader(m_program, vertex);
        glAttachShader(m_program, pixel);
        glLinkProgram(m_program);
        // An attached shader is only marked for deletion and lives on until the program is
        // deleted.
        glDeleteShader(vertex);
        glDeleteShader(pixel);
        glGenVertexArrays(1, &m_vertexArray);
        glGenBuffers(1, &m_vertexBuffer);
        // The vertex array must be bound before the attributes are set up, since it records them
        // together with the buffer bound at that moment. draw then binds only the vertex array.
        glBindVertexArray(m_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(m_vertices[0])), m_vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        // A vertex takes 20 bytes, and its weights start 12 bytes in, after the three position
        // floats.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    }

    void TearDown() override
    {
        // gtest calls TearDown even when SetUp stopped early, and without a context no GL call may
        // be made.
        if (!m_context) return;
        // Names that SetUp did not reach are still 0, which the GL delete calls ignore.
        glDeleteBuffers(1, &m_vertexBuffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteProgram(m_program);
    }

    // Draws the points skinned by the buffer, saves the picture and returns its pixels (RGBA). The
    // device puts the clip-space origin at the upper left, so the rows read back top row first.
    std::vector<std::uint8_t> draw(GLuint bones, const std::string& name)
    {
        // Target, viewport and tests are set on every call, so the picture does not depend on
        // state left by the device or by the upload before it.
        glBindFramebuffer(GL_FRAMEBUFFER, m_context->getFramebuffer());
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // Without this the size written by the vertex shader is ignored and the 3-pixel marks are
        // lost.
        glEnable(GL_PROGRAM_POINT_SIZE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        // Slot 0 is the binding CB_BONES declares in the shader.
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, bones);
        glBindVertexArray(m_vertexArray);
        glDrawArrays(GL_POINTS, 0, GLsizei(m_vertices.size()));
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        // litAt indexes the rows as tightly packed, without padding between them.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        platform::gpu::Image image;
        image.width = kSize;
        image.height = kSize;
        image.rgba = pixels;
        // The name keeps the pictures of one run apart; a later run in the same directory writes
        // to the same paths.
        const std::string path = (std::filesystem::current_path() / ("animated_mesh_" + name + ".png")).string();
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
        std::cout << "picture written to " << path << std::endl;
        return pixels;
    }

    // Whether the picture is lit at the point's place.
    static bool litAt(const std::vector<std::uint8_t>& pixels, float x, float y)
    {
        // Follows the shader to clip space, then to pixels: x = -1 becomes 0.25 of the width,
        // column 16, and y = 2 becomes 0.25 of the height, row 16. Rows count from the top, so a
        // larger y gives a smaller row.
        const int column = int((x * 0.5f * 0.5f + 0.5f) * kSize);
        const int row = int((0.5f - (y - 1.0f) * 0.5f * 0.5f) * kSize);
        // A point outside the picture counts as unlit; x = 2 would give column 64, one past the
        // last.
        if (column < 0 || column >= kSize || row < 0 || row >= kSize) return false;
        return pixels[(std::size_t(row) * kSize + column) * 4] > 128;
    }

    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLDevice> m_device;
    Assimp::Importer m_importer;
    std::vector<std::array<float, 5>> m_vertices;
    // The renderables get raw pointers to the rig and its animations, so both must stay alive as
    // long as a mesh uses them.
    std::unique_ptr<SkeletonResource> m_rig;
    std::unique_ptr<AnimationSet> m_animations;
    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    GLuint m_vertexBuffer = 0;
};

TEST_F(AnimatedMeshDrawTest, BonesBufferDrawsTheBindPoseThenTheBentTip)
{
    rend::RenderableProcessor processor(nullptr, 0);
    ResourceManager resources(0);
    AnimatedMesh::Services services;
    services.processor = &processor;
    services.resources = &resources;
    // Path and options are ignored: every load returns a new renderable on the same rig.
    services.loadRenderable = [this](const std::string&, const AnimatedMesh::LoadOptions&) {
        auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
        renderable->m_lods[0].skeleton = m_rig.get();
        renderable->m_lods[0].animationSet = m_animations.get();
        return renderable;
    };
    {
        // The mesh lives in an inner block so that the buffer count can be checked after it is
        // gone, while the processor and resource manager it uses still exist.
        AnimatedMesh mesh(services);
        ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", 1, true));
        // The skeleton is updated before the upload because the bone matrices are made from its
        // current pose. No animation is enabled yet, which leaves the bind pose.
        mesh.getSkeleton()->updateAnimations(glm::mat4(1.0f));
        mesh.updateShaderConstants();
        // The pointer is used again for the second draw, so the test relies on the next upload
        // filling the same buffer.
        const rend::PipelineState* bones = mesh.getSubMesh(0).boneBuffer;
        ASSERT_NE(bones, nullptr);
        ASSERT_NE(bones->m_buffer->m_uBuffer, 0u);
        const std::vector<std::uint8_t> rest = draw(bones->m_buffer->m_uBuffer, "bind_pose");

        SkeletonAnimation* bend = mesh.getSkeleton()->getAnimation(m_animations->animations().begin()->first, false);
        ASSERT_NE(bend, nullptr);
        bend->enabled = true;
        // The clip's last moment is where the tip has made its full quarter turn.
        bend->setTime(bend->getResource()->getDuration());
        mesh.getSkeleton()->updateAnimations(glm::mat4(1.0f));
        mesh.updateShaderConstants();
        const std::vector<std::uint8_t> bent = draw(bones->m_buffer->m_uBuffer, "bent");
        // The device's copy holds exactly the matrices the mesh computed.
        std::vector<glm::mat4> onDevice(2);
        glBindBuffer(GL_UNIFORM_BUFFER, bones->m_buffer->m_uBuffer);
        // 128 bytes are two matrices of 64 bytes. The upload is a plain copy, so the comparison
        // can be exact.
        glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 128, onDevice.data());
        EXPECT_EQ(onDevice[0], mesh.getSubMesh(0).boneMatrices[0]);
        EXPECT_EQ(onDevice[1], mesh.getSubMesh(0).boneMatrices[1]);

        int upper = 0;
        for (const auto& v : m_vertices) {
            EXPECT_TRUE(litAt(rest, v[0], v[1])) << "bind pose lacks vertex (" << v[0] << ", " << v[1] << ")";
            // The point (0, 2) moves to (-1, 1), from column 32, row 16 to column 16, row 32.
            // Vertices from 0.5 to 1.5, around the joint, are checked only in the bind pose.
            if (v[1] > 1.5f) {
                // A quarter turn about Z around the tip joint at (0, 1, 0).
                EXPECT_TRUE(litAt(bent, 1.0f - v[1], 1.0f + v[0])) << "moved vertex missing";
                EXPECT_FALSE(litAt(bent, v[0], v[1])) << "vertex still at rest";
                ++upper;
            } else if (v[1] < 0.5f) {
                EXPECT_TRUE(litAt(bent, v[0], v[1])) << "lower vertex moved";
            }
        }
        // Makes sure the loop met upper vertices at all; otherwise the checks for movement would
        // pass without running.
        EXPECT_GT(upper, 0);
    }
    // Destroying the mesh must give its buffers back to the resource manager.
    EXPECT_EQ(resources.getBufferCount(), 0u);
}

}  // namespace
