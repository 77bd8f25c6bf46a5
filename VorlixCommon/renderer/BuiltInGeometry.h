#pragma once
// Geometry that needs no definition file: the billboard quad, the cube with face normals, and the
// light volumes (a sphere and a cone).
#include <array>
#include <cstdint>
#include <vector>

namespace rend {

class PipelineState;

// Six (x, y, u, v) vertices over the unit square, u = x, v = 1 - y; two triangles, front-facing
// (counter-clockwise) for a viewer looking down -z.
const std::array<float, 24>& billboardVertices();

constexpr std::uint32_t kCubeVertexCount = 36;
constexpr std::uint32_t kCubeVertexStride = 28;
// 36 vertices of (x, y, z, 1, nx, ny, nz): faces -Z, +X, -X, +Z, -Y, +Y, each the triangles
// (a, b, c) and (c, d, a), counter-clockwise seen from outside. Positions scale by the half
// extents; normals do not.
std::vector<float> cubeVertices(float halfX, float halfY, float halfZ);

// An immutable vertex buffer of the billboard quad ("BillboardBuffer" or
// "BillboardBufferNonInstanced"), or of the cube ("CubeVertexBufferNormal"), with its elements;
// the GPU buffer exists only when a started device is current. Callers own the result
// (PipelineState::destroy).
PipelineState* createBillboardBuffer(const char* name);
PipelineState* createCubeVertexBuffer(float halfX, float halfY, float halfZ);

// Light volumes as (x, y, z, 1) triangle lists, counter-clockwise seen from outside, each
// enclosing its exact shape (the faces lie outside, never inside): a sphere of radius 1 about the
// origin, and a cone with its apex at the origin opening along +z to a base of radius 1 at z = 1.
std::vector<float> sphereVolumeVertices();
std::vector<float> coneVolumeVertices();
// Immutable vertex buffers ("LightSphere", "LightCone") of those vertices; callers own them.
PipelineState* createSphereVolumeBuffer();
PipelineState* createConeVolumeBuffer();

}  // namespace rend
