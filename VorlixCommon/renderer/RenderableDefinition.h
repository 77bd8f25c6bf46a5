#pragma once
// What a renderable definition file adds to the renderable record: the vertex streams a level
// asks the mesh import for, the custom data the owners of renderables read back, the pass masks
// material flags select, a local-space box, and the small matrix helpers the renderer shares.
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "VorlixCommon/Framework/MathTypes.h"

// Vertex streams of a mesh import, one bit per name a level's "includes" may list.
enum VertexLayoutFlags : std::uint32_t {
    VertexLayout_Position = 0x1,
    VertexLayout_Uv0 = 0x2,
    VertexLayout_Uv1 = 0x4,
    VertexLayout_Uv2 = 0x8,
    VertexLayout_Uv3 = 0x10,
    VertexLayout_Tangent = 0x20,
    VertexLayout_Normal = 0x40,
    VertexLayout_VertexColor = 0x80,
    VertexLayout_BlendIndices = 0x100,
    VertexLayout_BlendWeights = 0x200,
};

namespace renderable_definition {

// A level without "includes": position, first uv set, tangent and normal.
constexpr std::uint32_t kDefaultVertexLayout = 0x63;
// Pose meshes carry positions and normals only; animation files are read for their animations.
constexpr std::uint32_t kPoseVertexLayout = 0x41;
constexpr std::uint32_t kAnimationVertexLayout = 0;
// Poses a level can blend between.
constexpr std::size_t kMaxPoses = 3;

inline const std::string kDefaultMeshPath = "$GAME_DATA/Mesh/cube.mesh";
inline const std::string kDebugShaderPath = "$GAME_DATA/Shaders/hlsl/debug.hlsl";
inline const std::string kDefaultVertexEntry = "mainVS";
inline const std::string kDefaultPixelEntry = "mainPS";

// Pass masks the material flags select; a sub-mesh without a flag is drawn opaque.
constexpr std::uint32_t kPassMaskOpaque = 0x82;
constexpr std::uint32_t kPassMaskAlpha = 0x104;
constexpr std::uint32_t kPassMaskAlphaBackface = 0x82;
constexpr std::uint32_t kPassMaskAdditive = 0x84000;
constexpr std::uint32_t kPassMaskGlass = 0x31000;
// The two shadow passes that "shadow" and "shadowOnly" switch.
constexpr std::uint32_t kShadowPasses = 0x6;

}  // namespace renderable_definition

// A local-space box. The empty box has its min at +FLT_MAX and its max at -FLT_MAX, so merging
// any point into it gives that point.
struct MinMaxBox {
    Vec3f min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vec3f max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void merge(const Vec3f& point);
    void merge(const MinMaxBox& other);
    // A sub-mesh's bounds: minimum x, y, z then maximum x, y, z.
    static MinMaxBox fromBounds(const float bounds[6]);
    void toBounds(float bounds[6]) const;
    friend bool operator==(const MinMaxBox&, const MinMaxBox&) = default;
};

// The custom data of one level: its own "custom" member and one value per sub-mesh record, in
// the order of the level's sub-meshes (null where the entry had none and its material no flags).
struct LodMetaData {
    Json::Value custom;
    std::vector<Json::Value> subMeshCustom;
};

// Handed to the loader's caller beside the renderable when the definition carries custom data or
// material flags; one LodMetaData per level of the renderable.
struct RenderableMetaData {
    Json::Value custom;
    std::vector<LodMetaData> lods;
};

// s on the diagonal, zero elsewhere (1 gives the identity). Matrices are stored column by column.
inline glm::mat4 mat4FromScalar(float s) { return glm::mat4(s); }

// m followed by a translation by v: the fourth column becomes m0 * v.x + m1 * v.y + m2 * v.z + m3.
inline glm::mat4 translateMat4(const glm::mat4& m, const glm::vec3& v)
{
    glm::mat4 result = m;
    result[3] = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
    return result;
}

// The rotation of m's upper-left 3 x 3 part as (x, y, z, w), by the trace-based conversion; out is
// also returned.
glm::quat& quatFromMat4Out(glm::quat& out, const glm::mat4& m);
