#include "VorlixCommon/Resources/MCO.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Resources/CacheFile.h"
#include "VorlixCommon/renderer/TextureUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

struct Channel {
    std::uint32_t bit;
    const char* name;
    std::uint32_t index;
    std::uint32_t floats;
};
// Layout order, which is not bit order: the normal comes before the tangent frame.
const Channel kChannels[] = {
    {MeshVertexFlag::Position, "POSITION", 0, 3},   {MeshVertexFlag::TexCoord0, "TEXCOORD", 0, 2},
    {MeshVertexFlag::TexCoord1, "TEXCOORD", 1, 2},  {MeshVertexFlag::TexCoord2, "TEXCOORD", 2, 2},
    {MeshVertexFlag::TexCoord3, "TEXCOORD", 3, 2},  {MeshVertexFlag::Normal, "NORMAL", 0, 3},
    {MeshVertexFlag::TangentFrame, "TANGENT", 0, 3}, {MeshVertexFlag::TangentFrame, "BITANGENT", 0, 3},
    {MeshVertexFlag::Color, "COLOR", 0, 4},         {MeshVertexFlag::BoneIndices, "INDICES", 0, 4},
    {MeshVertexFlag::BoneWeights, "WEIGHTS", 0, 4},
};

void writeMatrix(BitStream& s, const glm::mat4& m)
{
    std::uint8_t bytes[64];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const float f = m[c][r];
            std::memcpy(bytes + 4 * (4 * c + r), &f, 4);
        }
    s.writeReversed(bytes, 64);
}

bool readMatrix(BitStream& s, glm::mat4& m)
{
    std::uint8_t bytes[64];
    if (!s.readReversed(bytes, 64))
        return false;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            std::memcpy(&m[c][r], bytes + 4 * (4 * c + r), 4);
    return true;
}

void writeFloats(BitStream& s, const float* values, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t raw;
        std::memcpy(&raw, values + i, 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = std::uint8_t(raw >> (8 * b));
    }
    if (!bytes.empty())
        s.writeBytes(bytes.data(), bytes.size());
}

std::size_t unreadBytes(const BitStream& s)
{
    return s.getNumberOfUnreadBits() / 8;
}

// Reads count little-endian floats after checking they are there.
bool readFloats(BitStream& s, std::uint64_t count, std::vector<float>& out)
{
    if (count > unreadBytes(s) / 4)
        return false;
    std::vector<std::uint8_t> bytes(count * 4);
    if (count && !s.readBytes(bytes.data(), bytes.size()))
        return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t raw = std::uint32_t(bytes[4 * i]) | (std::uint32_t(bytes[4 * i + 1]) << 8) |
                                  (std::uint32_t(bytes[4 * i + 2]) << 16) | (std::uint32_t(bytes[4 * i + 3]) << 24);
        std::memcpy(&out[i], &raw, 4);
    }
    return true;
}

bool readName(BitStream& s, std::string& name)
{
    std::uint16_t length = 0;
    {
        BitStream peek = s;
        if (!peek.read(length) || length > MCO::kMaxNameBytes)
            return false;
    }
    return s.readString16(name, MCO::kMaxNameBytes);
}

template <typename Vec, int N>
void writeKeys(BitStream& s, const std::vector<float>& times, const std::vector<Vec>& values)
{
    s.write(static_cast<std::uint32_t>(times.size()));
    writeFloats(s, times.data(), times.size());
    std::vector<float> flat;
    flat.reserve(values.size() * N);
    for (const Vec& v : values)
        for (int i = 0; i < N; ++i)
            flat.push_back(v[i]);
    writeFloats(s, flat.data(), flat.size());
}

template <typename Vec, int N>
bool readKeys(BitStream& s, std::vector<float>& times, std::vector<Vec>& values)
{
    std::uint32_t count = 0;
    if (!s.read(count) || std::uint64_t(count) * (4 + 4 * N) > unreadBytes(s))
        return false;
    std::vector<float> flat;
    if (!readFloats(s, count, times) || !readFloats(s, std::uint64_t(count) * N, flat))
        return false;
    values.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        for (int i = 0; i < N; ++i)
            values[k][i] = flat[k * N + i];
    return true;
}

// The pre-order tree must close exactly at the last node.
bool nodeTreeIsExact(const std::vector<MCO::NodeData>& nodes)
{
    if (nodes.empty())
        return true;
    std::uint64_t open = 1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (open == 0)
            return false;
        open = open - 1 + nodes[i].childCount;
        if (open > nodes.size())
            return false;
    }
    return open == 0;
}

}  // namespace

std::uint32_t buildVertexLayout(MeshVertexLayout* layout, std::uint32_t vertexFlags)
{
    std::uint32_t floats = 0;
    for (const Channel& c : kChannels) {
        if (!(vertexFlags & c.bit))
            continue;
        floats += c.floats;
        if (layout) {
            layout->semanticNames.emplace_back(c.name);
            layout->semanticIndices.push_back(c.index);
            layout->elementSizes.push_back(c.floats * 4);
        }
    }
    return floats;
}

std::uint32_t vertexChannelOffset(std::uint32_t vertexFlags, std::uint32_t channel)
{
    std::uint32_t floats = 0;
    for (const Channel& c : kChannels) {
        if (c.bit == channel)
            return floats;
        if (vertexFlags & c.bit)
            floats += c.floats;
    }
    return floats;
}

std::vector<std::uint8_t> MCO::headerBytes() const
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {version, vertexFlags, reserved})
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

void MCO::serialize(BitStream& s) const
{
    const std::uint32_t stride = buildVertexLayout(nullptr, vertexFlags);
    s.write(isMesh);
    s.write(static_cast<std::uint32_t>(subMeshes.size()));
    s.write(static_cast<std::uint32_t>(nodes.size()));
    s.write(static_cast<std::uint32_t>(boneBinds.size()));
    s.write(static_cast<std::uint32_t>(animations.size()));
    for (const SubMeshData& sub : subMeshes) {
        s.writeString16(sub.name);
        s.write(sub.vertexCount);
        for (int i = 0; i < 3; ++i)
            s.write(sub.boundsMin[i]);
        for (int i = 0; i < 3; ++i)
            s.write(sub.boundsMax[i]);
        writeFloats(s, sub.vertices.data(), std::min<std::size_t>(sub.vertices.size(), std::size_t(sub.vertexCount) * stride));
    }
    for (const NodeData& node : nodes) {
        s.writeString16(node.name);
        writeMatrix(s, node.transform);
        s.write(node.childCount);
    }
    for (const BoneBindData& bind : boneBinds) {
        s.writeString16(bind.name);
        writeMatrix(s, bind.offset);
    }
    for (const AnimationData& animation : animations) {
        s.writeString16(animation.name);
        s.write(animation.duration);
        s.write(static_cast<std::uint32_t>(animation.tracks.size()));
        for (const BoneTrackData& track : animation.tracks) {
            s.writeString16(track.name);
            writeKeys<glm::vec3, 3>(s, track.positionTimes, track.positions);
            writeKeys<glm::quat, 4>(s, track.rotationTimes, track.rotations);
            writeKeys<glm::vec3, 3>(s, track.scaleTimes, track.scales);
        }
    }
}

bool MCO::deserialize(BitStream& s)
{
    const std::uint32_t stride = buildVertexLayout(nullptr, vertexFlags);
    std::uint32_t subMeshCount = 0, nodeCount = 0, boneBindCount = 0, animationCount = 0;
    if (!s.read(isMesh) || !s.read(subMeshCount) || !s.read(nodeCount) || !s.read(boneBindCount) ||
        !s.read(animationCount))
        return false;
    // Every record takes at least a two-byte name: a count beyond that cannot be real.
    const std::uint64_t left = unreadBytes(s);
    if (subMeshCount > left / 2 || nodeCount > left / 2 || boneBindCount > left / 2 || animationCount > left / 2)
        return false;
    subMeshes.clear();
    subMeshes.reserve(subMeshCount);
    for (std::uint32_t i = 0; i < subMeshCount; ++i) {
        SubMeshData sub;
        if (!readName(s, sub.name) || !s.read(sub.vertexCount))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!s.read(sub.boundsMin[k]))
                return false;
        for (int k = 0; k < 3; ++k)
            if (!s.read(sub.boundsMax[k]))
                return false;
        if (!readFloats(s, std::uint64_t(sub.vertexCount) * stride, sub.vertices))
            return false;
        subMeshes.push_back(std::move(sub));
    }
    nodes.clear();
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        NodeData node;
        if (!readName(s, node.name) || !readMatrix(s, node.transform) || !s.read(node.childCount))
            return false;
        nodes.push_back(std::move(node));
    }
    if (!nodeTreeIsExact(nodes))
        return false;
    boneBinds.clear();
    for (std::uint32_t i = 0; i < boneBindCount; ++i) {
        BoneBindData bind;
        if (!readName(s, bind.name) || !readMatrix(s, bind.offset))
            return false;
        boneBinds.push_back(std::move(bind));
    }
    animations.clear();
    for (std::uint32_t i = 0; i < animationCount; ++i) {
        AnimationData animation;
        std::uint32_t trackCount = 0;
        if (!readName(s, animation.name) || !s.read(animation.duration) || !s.read(trackCount) ||
            trackCount > unreadBytes(s) / 2)
            return false;
        for (std::uint32_t t = 0; t < trackCount; ++t) {
            BoneTrackData track;
            if (!readName(s, track.name) || !readKeys<glm::vec3, 3>(s, track.positionTimes, track.positions) ||
                !readKeys<glm::quat, 4>(s, track.rotationTimes, track.rotations) ||
                !readKeys<glm::vec3, 3>(s, track.scaleTimes, track.scales))
                return false;
            animation.tracks.push_back(std::move(track));
        }
        animations.push_back(std::move(animation));
    }
    // Bone indices travel as floats; each must be a whole number naming a bone bind.
    if (vertexFlags & MeshVertexFlag::BoneIndices) {
        const std::uint32_t offset = vertexChannelOffset(vertexFlags, MeshVertexFlag::BoneIndices);
        const std::uint32_t limit = std::min<std::uint32_t>(std::max<std::uint32_t>(boneBindCount, 1), kMaxBones);
        for (const SubMeshData& sub : subMeshes)
            for (std::size_t v = 0; v < sub.vertexCount; ++v)
                for (int j = 0; j < 4; ++j) {
                    const float index = sub.vertices[v * stride + offset + j];
                    if (!(index >= 0.0f && index < float(limit)) || index != std::floor(index))
                        return false;
                }
    }
    return true;
}

std::string MCO::getCachePath(std::uint32_t vertexFlags, std::uint32_t reserved, const std::string& meshPath,
                              const std::string& cacheFolder)
{
    std::string folder = cacheFolder;
    if (folder.empty())
        folder = CacheFile::folderFor(expandEnginePath(meshPath), TextureUtil::getContentFolders(), "Mesh");
    const auto slash = meshPath.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? meshPath : meshPath.substr(slash + 1);
    const std::uint64_t key = (std::uint64_t(reserved) << 32) + vertexFlags;
    std::ostringstream s;
    s << folder << fileName << '_' << std::hex << hashName64(std::to_string(key)) << ".mco";
    return s.str();
}

bool MCO::save(const MCO& data, const std::string& meshPath, const std::string& cacheFolder)
{
    BitStream stream;
    data.serialize(stream);
    const std::string path = getCachePath(data.vertexFlags, data.reserved, meshPath, cacheFolder);
    std::string forward = path;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    if (!matchesWildcard(forward, "Cache/Mesh/*.mco")) {
        LOG_ERROR("Failed to write mesh cache file:", path, " the locations is invalid! ");
        return false;
    }
    if (!CacheFile::write(path, expandEnginePath(meshPath), data.headerBytes(), stream.getData(),
                          stream.getNumberOfBytesUsed())) {
        LOG_ERROR("Failed to create mesh cache:", path, " with size: ", stream.getNumberOfBytesUsed(),
                  " for mesh: ", meshPath);
        return false;
    }
    return true;
}

std::unique_ptr<MCO> MCO::fromPayload(std::uint32_t vertexFlags, const std::uint8_t* payload, std::size_t size)
{
    auto data = std::make_unique<MCO>();
    data->vertexFlags = vertexFlags;
    BitStream stream(payload, size);
    if (!data->deserialize(stream))
        return nullptr;
    return data;
}

std::unique_ptr<MCO> MCO::load(std::uint32_t vertexFlags, std::uint32_t reserved, const std::string& meshPath,
                               const std::string& cacheFolder)
{
    MCO expected;
    expected.vertexFlags = vertexFlags;
    expected.reserved = reserved;
    const std::string path = getCachePath(vertexFlags, reserved, meshPath, cacheFolder);
    const auto payload = CacheFile::read(path, expandEnginePath(meshPath), expected.headerBytes());
    if (!payload)
        return nullptr;
    auto data = fromPayload(vertexFlags, payload->data(), payload->size());
    if (!data) {
        LOG_ERROR("Failed to deserialize cache mesh:", path);
        return nullptr;
    }
    data->reserved = reserved;
    return data;
}

std::vector<std::string> splitString(const std::string& pattern)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(pattern);
    while (std::getline(in, piece, '*'))
        pieces.push_back(piece);
    return pieces;
}

bool matchesWildcard(const std::string& text, const std::string& pattern)
{
    std::size_t position = 0;
    for (const std::string& piece : splitString(pattern)) {
        const auto found = text.find(piece, position);
        if (found == std::string::npos)
            return false;
        position = found + piece.size();
    }
    return true;
}
