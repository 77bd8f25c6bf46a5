/*
 * Computes the vertex lists of the quad, cube, sphere and cone and wraps them in immutable vertex
 * buffers. The list functions need no device; the create functions hand their result to
 * createBufferState and then add vertex elements whose sizes must sum to the stride. Sphere and
 * cone are built from flat faces, so both are enlarged until those faces no longer cut into the
 * exact shape.
 */
#include "VorlixCommon/renderer/BuiltInGeometry.h"

#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace rend {

namespace {

// One cube side: its outward unit normal and four corners at plus or minus 1. The corners run
// round the side, so 0-1-2 and 2-3-0 split it along one diagonal.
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
    // Logged only with a started device, because otherwise createBufferState makes no GPU buffer.
    if (startedDevice() != nullptr)
        logChannel(LogFlag::Buffer, "Creating buffer with { Size : ", size, " Stride : ", stride,
                   " } binding type : Vertex Buffer - ", name, " ");
    return createBufferState(name, data, size, stride, resource::BufferUsage_Immutable, BIND_VERTEX_BUFFER);
}

constexpr int kVolumeSegments = 16;
constexpr int kSphereRings = 8;
constexpr float kPi = 3.14159265358979f;

void addPoint(std::vector<float>& out, float x, float y, float z) { out.insert(out.end(), {x, y, z, 1.0f}); }

PipelineState* makeVolumeBuffer(const char* name, const std::vector<float>& vertices)
{
    // The stride of 16 is the four floats addPoint writes. The sphere's 672 vertices give 10752
    // bytes, the cone's 96 give 1536.
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(float));
    PipelineState* state = makeImmutableBuffer(name, vertices.data(), bytes, 16);
    state->addVertexElement("POSITION", 16, 0);
    return state;
}

}  // namespace

std::vector<float> sphereVolumeVertices()
{
    // Rings of latitude and longitude on a sphere pushed out far enough that every flat face
    // lies outside the unit sphere: a face's corners lie within half a cell's diagonal of its
    // centre, so its plane is at least cos(that angle) times the radius from the origin.
    const float halfAzimuth = kPi / kVolumeSegments, halfPolar = kPi / (2 * kSphereRings);
    // Both half angles are pi/16, about 0.196, so the diagonal is about 0.278 and its cosine
    // 0.962. The radius becomes about 1.05, and the factor 1.01 keeps the faces about one percent
    // clear of the unit sphere.
    const float grow = 1.01f / std::cos(std::sqrt(halfAzimuth * halfAzimuth + halfPolar * halfPolar));
    auto at = [grow](int ring, int segment) {
        // Ring 0 is the pole at +z and ring 8 the pole at -z, where the points of all segments
        // coincide.
        const float polar = kPi * static_cast<float>(ring) / kSphereRings;
        const float azimuth = 2.0f * kPi * static_cast<float>(segment) / kVolumeSegments;
        return std::array<float, 3>{grow * std::sin(polar) * std::cos(azimuth), grow * std::sin(polar) * std::sin(azimuth),
                                    grow * std::cos(polar)};
    };
    // The two polar rings give 16 triangles each and the six between them 32 each: 224 triangles,
    // 672 vertices.
    std::vector<float> out;
    for (int ring = 0; ring < kSphereRings; ++ring) {
        for (int segment = 0; segment < kVolumeSegments; ++segment) {
            const auto a = at(ring, segment), b = at(ring + 1, segment), c = at(ring + 1, segment + 1),
                       d = at(ring, segment + 1);
            // In the last ring b and c both lie on the pole, so this triangle would have no area;
            // in ring 0 the same holds for d and a in the second one.
            if (ring != kSphereRings - 1) {
                addPoint(out, a[0], a[1], a[2]);
                addPoint(out, b[0], b[1], b[2]);
                addPoint(out, c[0], c[1], c[2]);
            }
            if (ring != 0) {
                addPoint(out, c[0], c[1], c[2]);
                addPoint(out, d[0], d[1], d[2]);
                addPoint(out, a[0], a[1], a[2]);
            }
        }
    }
    return out;
}

std::vector<float> coneVolumeVertices()
{
    // The middle of a 16-sided rim's edge lies at cos(pi/16) times the corner radius. Dividing by
    // that, a factor of about 1.02, makes the edges touch the unit circle from outside instead of
    // cutting across it.
    const float grow = 1.0f / std::cos(kPi / kVolumeSegments);
    auto rim = [grow](int segment) {
        const float azimuth = 2.0f * kPi * static_cast<float>(segment) / kVolumeSegments;
        return std::array<float, 2>{grow * std::cos(azimuth), grow * std::sin(azimuth)};
    };
    std::vector<float> out;
    for (int segment = 0; segment < kVolumeSegments; ++segment) {
        const auto a = rim(segment), b = rim(segment + 1);
        // Side: apex, then the rim seen from outside.
        addPoint(out, 0.0f, 0.0f, 0.0f);
        // b comes before a here but after it in the base, because the side faces away from the
        // axis and towards -z while the base faces +z; swapping either pair would turn those
        // triangles inside out.
        addPoint(out, b[0], b[1], 1.0f);
        addPoint(out, a[0], a[1], 1.0f);
        // Base, facing +z.
        addPoint(out, 0.0f, 0.0f, 1.0f);
        addPoint(out, a[0], a[1], 1.0f);
        addPoint(out, b[0], b[1], 1.0f);
    }
    return out;
}

PipelineState* createSphereVolumeBuffer() { return makeVolumeBuffer("LightSphere", sphereVolumeVertices()); }

PipelineState* createConeVolumeBuffer() { return makeVolumeBuffer("LightCone", coneVolumeVertices()); }

const std::array<float, 24>& billboardVertices()
{
    // Counter-clockwise as the camera sees the quad, so passes that cull back faces draw it too.
    static const std::array<float, 24> kVertices = {1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                                                     1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1};
    // The array is static, so the reference stays valid after the call and createBillboardBuffer
    // can pass on its data pointer.
    return kVertices;
}

std::vector<float> cubeVertices(float halfX, float halfY, float halfZ)
{
    std::vector<float> vertices;
    vertices.reserve(kCubeVertexCount * 7);
    // Corners 0 and 2 are repeated because the list is drawn without indices: 6 sides of 6
    // vertices with 7 floats each make the 252 floats reserved above.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (const Face& face : kFaces) {
        for (int corner : kOrder) {
            const float* p = face.corners[corner];
            // A single negative half extent would mirror the cube and reverse its winding, while
            // the normals would keep their direction.
            vertices.insert(vertices.end(), {p[0] * halfX, p[1] * halfY, p[2] * halfZ, 1.0f, face.normal[0],
                                             face.normal[1], face.normal[2]});
        }
    }
    return vertices;
}

PipelineState* createBillboardBuffer(const char* name)
{
    // 96 bytes are the 24 floats, six vertices of 16 bytes. The one POSITION element carries x, y,
    // u and v together.
    PipelineState* state = makeImmutableBuffer(name, billboardVertices().data(), 96, 16);
    state->addVertexElement("POSITION", 16, 0);
    return state;
}

PipelineState* createCubeVertexBuffer(float halfX, float halfY, float halfZ)
{
    const std::vector<float> vertices = cubeVertices(halfX, halfY, halfZ);
    // 36 vertices of 28 bytes are 1008 bytes, the same as the 252 floats of the list. The 16-byte
    // position and 12-byte normal below add up to the stride.
    PipelineState* state = makeImmutableBuffer("CubeVertexBufferNormal", vertices.data(),
                                               kCubeVertexCount * kCubeVertexStride, kCubeVertexStride);
    state->addVertexElement("POSITION", 16, 0);
    state->addVertexElement("NORMAL", 12, 0);
    return state;
}

}  // namespace rend
