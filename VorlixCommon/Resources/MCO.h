#pragma once
// The result of a mesh import, and its ".mco" cache file: the cache container (block A = the
// 12-byte header {version 2, vertex flags, reserved 0}, block B = a bit-stream payload).
//
// Payload, each field on a byte boundary; u16, u32 and floats most significant byte first, matrices
// as their 64 bytes reversed, strings a u16 length and the bytes, vertex and key arrays raw
// (little-endian floats) with no length of their own:
//   isMesh, subMeshCount, nodeCount, boneBindCount, animationCount
//   per sub-mesh: name, vertexCount, boundsMin xyz, boundsMax xyz, vertices
//   per node: name, transform, childCount          (the node tree in pre-order)
//   per bone bind: name, offset
//   per animation: name, duration, trackCount, per track: name, then for position, rotation and
//     scale: key count k, k times, k values (xyz, or quaternion xyzw)
// A cache in a content folder is outside input: every count is checked against the bytes left, the
// node tree must use exactly nodeCount nodes, and every bone index must name a bone bind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class BitStream;

namespace MeshVertexFlag {
enum : std::uint32_t {
    Position = 0x1,
    TexCoord0 = 0x2,
    TexCoord1 = 0x4,
    TexCoord2 = 0x8,
    TexCoord3 = 0x10,
    TangentFrame = 0x20,
    Normal = 0x40,
    Color = 0x80,
    BoneIndices = 0x100,
    BoneWeights = 0x200,
};
}

struct MeshVertexLayout {
    std::vector<std::string> semanticNames;
    std::vector<std::uint32_t> semanticIndices;
    std::vector<std::uint32_t> elementSizes;
};

// Floats per vertex of the flags; fills the layout (elements in channel order) when given.
std::uint32_t buildVertexLayout(MeshVertexLayout* layout, std::uint32_t vertexFlags);

// Float offset of a channel inside a vertex of the flags (the channel need not be selected).
std::uint32_t vertexChannelOffset(std::uint32_t vertexFlags, std::uint32_t channel);

struct BoneTrackData {
    std::string name;
    std::vector<float> positionTimes;
    std::vector<glm::vec3> positions;
    std::vector<float> rotationTimes;
    std::vector<glm::quat> rotations;
    std::vector<float> scaleTimes;
    std::vector<glm::vec3> scales;
};

struct AnimationData {
    std::string name;
    float duration = 0.0f;
    std::vector<BoneTrackData> tracks;
};

struct MCO {
    static constexpr std::uint32_t kVersion = 2;
    // Vertex shaders index at most this many bone matrices.
    static constexpr std::uint32_t kMaxBones = 512;
    static constexpr std::size_t kMaxNameBytes = 255;

    struct SubMeshData {
        std::string name;
        std::uint32_t vertexCount = 0;
        glm::vec3 boundsMin{0.0f};
        glm::vec3 boundsMax{0.0f};
        std::vector<float> vertices;
    };
    struct NodeData {
        std::string name;
        glm::mat4 transform{1.0f};
        std::uint32_t childCount = 0;
    };
    struct BoneBindData {
        std::string name;
        glm::mat4 offset{1.0f};
    };

    std::uint32_t version = kVersion;
    std::uint32_t vertexFlags = 0;
    std::uint32_t reserved = 0;
    std::uint32_t isMesh = 0;
    std::vector<SubMeshData> subMeshes;
    std::vector<NodeData> nodes;
    std::vector<BoneBindData> boneBinds;
    std::vector<AnimationData> animations;

    std::vector<std::uint8_t> headerBytes() const;

    void serialize(BitStream& stream) const;
    // False when the payload is short, a count asks for more than remains, a name is longer than
    // 255 bytes, the node tree does not use exactly its nodes, or a bone index names no bone.
    bool deserialize(BitStream& stream);

    // The cache folder argument, when not empty, is used as given.
    static std::string getCachePath(std::uint32_t vertexFlags, std::uint32_t reserved, const std::string& meshPath,
                                    const std::string& cacheFolder);
    static bool save(const MCO& data, const std::string& meshPath, const std::string& cacheFolder);
    static std::unique_ptr<MCO> load(std::uint32_t vertexFlags, std::uint32_t reserved, const std::string& meshPath,
                                     const std::string& cacheFolder = {});
    // The payload of a cache image already checked by the container; null when it does not decode.
    static std::unique_ptr<MCO> fromPayload(std::uint32_t vertexFlags, const std::uint8_t* payload, std::size_t size);
};

// The pieces of the pattern between '*': "a*b" -> a, b; "a**b" -> a, "", b; "a*" -> a; "" -> none.
std::vector<std::string> splitString(const std::string& pattern);
// Every piece found in order, each after the previous one; not anchored at either end.
bool matchesWildcard(const std::string& text, const std::string& pattern);
