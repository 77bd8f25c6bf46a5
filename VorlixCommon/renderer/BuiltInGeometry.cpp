#include "VorlixCommon/renderer/BuiltInGeometry.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace rend {

namespace {

struct Face {
    float normal[3];
    float corners[4][3];
};

constexpr Face kFaces[6] = {
    {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
    {{1, 0, 0}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
    {{-1, 0, 0}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},
    {{0, 0, 1}, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}},
    {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
};

PipelineState* makeImmutableBuffer(const char* name, const void* data, std::uint32_t size, std::uint32_t stride)
{
    if (startedDevice() != nullptr)
        logChannel(LogFlag::Buffer, "Creating buffer with { Size : ", size, " Stride : ", stride,
                   " } binding type : Vertex Buffer - ", name, " ");
    return createBufferState(name, data, size, stride, resource::BufferUsage_Immutable, BIND_VERTEX_BUFFER);
}

}  // namespace

const std::array<float, 24>& billboardVertices()
{
    static const std::array<float, 24> kVertices = {1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                                     1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0};
    return kVertices;
}

std::vector<float> cubeVertices(float halfX, float halfY, float halfZ)
{
    std::vector<float> vertices;
    vertices.reserve(kCubeVertexCount * 7);
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (const Face& face : kFaces) {
        for (int corner : kOrder) {
            const float* p = face.corners[corner];
            vertices.insert(vertices.end(), {p[0] * halfX, p[1] * halfY, p[2] * halfZ, 1.0f, face.normal[0],
                                             face.normal[1], face.normal[2]});
        }
    }
    return vertices;
}

PipelineState* createBillboardBuffer(const char* name)
{
    PipelineState* state = makeImmutableBuffer(name, billboardVertices().data(), 96, 16);
    state->addVertexElement("POSITION", 16, 0);
    return state;
}

PipelineState* createCubeVertexBuffer(float halfX, float halfY, float halfZ)
{
    const std::vector<float> vertices = cubeVertices(halfX, halfY, halfZ);
    PipelineState* state = makeImmutableBuffer("CubeVertexBufferNormal", vertices.data(),
                                               kCubeVertexCount * kCubeVertexStride, kCubeVertexStride);
    state->addVertexElement("POSITION", 16, 0);
    state->addVertexElement("NORMAL", 12, 0);
    return state;
}

}  // namespace rend
