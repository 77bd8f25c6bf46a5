/*
 * Reads a model file through Assimp and rewrites it as an MCO, with a disk cache in front. load
 * asks the cache first and falls back to import, which picks the reader, runs convertMesh on each
 * mesh in file order, collects bone binds, skeleton and animations, and saves the cache last.
 * convertMesh expands faces into interleaved vertices and gets its skinning data from
 * collectInfluences. One map from bone name to index, owned by import, is shared by all meshes, so
 * the numbers in the vertices match the order of the bone binds.
 */
#include "VorlixCommon/Resources/MeshImporter.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/Resources/WcharIOSystem.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <map>

namespace MeshImporter {
namespace {

using Influence = std::pair<std::uint32_t, float>;

// At most four influences per vertex: the four largest weights, then normalised.
std::vector<std::vector<Influence>> collectInfluences(const aiMesh& mesh,
                                                      const std::map<std::string, std::uint32_t>& boneIndices)
{
    // One list per mesh vertex. The at() below relies on convertMesh having entered this mesh's
    // bone names beforehand and throws for an unknown one; weights that point past the vertex
    // count are dropped.
    std::vector<std::vector<Influence>> lists(mesh.mNumVertices);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const std::uint32_t index = boneIndices.at(bone.mName.C_Str());
        for (unsigned w = 0; w < bone.mNumWeights; ++w)
            if (bone.mWeights[w].mVertexId < mesh.mNumVertices)
                lists[bone.mWeights[w].mVertexId].emplace_back(index, bone.mWeights[w].mWeight);
    }
    for (auto& list : lists) {
        // Stable, so among equal weights the bone listed first in the mesh stays ahead and
        // survives the cut to four.
        std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) { return a.second > b.second; });
        if (list.size() > 4) {
            LOG_WARNING("Vertex contains more than 4 bone bindings!");
            list.resize(4);
        }
        float sum = 0.0f;
        for (const auto& influence : list)
            sum += influence.second;
        // Rescaled after the cut so that the kept weights add up to 1: of 0.4, 0.3, 0.2, 0.05,
        // 0.05 the first four sum to 0.95 and become about 0.421, 0.316, 0.211, 0.053. The test
        // avoids a division by zero for a vertex without influences.
        if (sum > 0.0f)
            for (auto& influence : list)
                influence.second *= 1.0f / sum;
    }
    return lists;
}

// Each face corner becomes a vertex of its own, so a vertex shared by two triangles is written
// twice. boneIndices grows here and keeps the numbers given by earlier meshes.
MCO::SubMeshData convertMesh(const aiScene& scene, const aiMesh& mesh, std::uint32_t flags, bool negateBitangent,
                             std::map<std::string, std::uint32_t>& boneIndices)
{
    // A known name is left untouched; a new one gets the map's size before insertion, so the
    // numbers run 0, 1, 2 without gaps. This has to come before collectInfluences.
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
        boneIndices.emplace(mesh.mBones[b]->mName.C_Str(), std::uint32_t(boneIndices.size()));
    std::vector<std::vector<Influence>> influences;
    const bool wantBones = flags & (MeshVertexFlag::BoneIndices | MeshVertexFlag::BoneWeights);
    if (wantBones && mesh.mNumBones > 0)
        influences = collectInfluences(mesh, boneIndices);

    const std::uint32_t stride = buildVertexLayout(nullptr, flags);
    MCO::SubMeshData sub;
    // Starts inverted so that the first position sets both ends; without the Position flag or
    // without faces the box stays inverted.
    sub.boundsMin = glm::vec3(FLT_MAX);
    sub.boundsMax = glm::vec3(-FLT_MAX);
    std::vector<unsigned> corners;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        for (unsigned i = 0; i < mesh.mFaces[f].mNumIndices; ++i)
            corners.push_back(mesh.mFaces[f].mIndices[i]);
    sub.vertexCount = std::uint32_t(corners.size());
    // Channels the mesh lacks stay zero; weights without bones say "all of the first bone".
    sub.vertices.assign(corners.size() * stride, 0.0f);

    // Counts in floats, not bytes: with a stride of 8, corner 2 starts at float 16, plus the
    // channel's offset. Use it only for a channel in the flags, since the stride has no room for
    // others.
    auto at = [&](std::size_t corner, std::uint32_t channel) {
        return sub.vertices.data() + corner * stride + vertexChannelOffset(flags, channel);
    };
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const unsigned v = corners[c];
        // The corner is skipped but its zeroed vertex remains, so vertexCount still matches the
        // array.
        if (v >= mesh.mNumVertices)
            continue;
        if (flags & MeshVertexFlag::Position) {
            const aiVector3D& p = mesh.mVertices[v];
            float* out = at(c, MeshVertexFlag::Position);
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            sub.boundsMin = glm::min(sub.boundsMin, glm::vec3(p.x, p.y, p.z));
            sub.boundsMax = glm::max(sub.boundsMax, glm::vec3(p.x, p.y, p.z));
        }
        for (unsigned k = 0; k < 4; ++k) {
            // The UV flags are adjacent bits: k = 0 gives 0x2 and k = 3 gives 0x10. A third UV
            // component is dropped.
            const std::uint32_t bit = MeshVertexFlag::TexCoord0 << k;
            if ((flags & bit) && mesh.mNumUVComponents[k] != 0 && mesh.mTextureCoords[k]) {
                float* out = at(c, bit);
                out[0] = mesh.mTextureCoords[k][v].x, out[1] = mesh.mTextureCoords[k][v].y;
            }
        }
        if ((flags & MeshVertexFlag::Normal) && mesh.HasNormals()) {
            float* out = at(c, MeshVertexFlag::Normal);
            out[0] = mesh.mNormals[v].x, out[1] = mesh.mNormals[v].y, out[2] = mesh.mNormals[v].z;
        }
        if ((flags & MeshVertexFlag::TangentFrame) && mesh.HasTangentsAndBitangents()) {
            float* out = at(c, MeshVertexFlag::TangentFrame);
            const float sign = negateBitangent ? -1.0f : 1.0f;
            out[0] = mesh.mTangents[v].x, out[1] = mesh.mTangents[v].y, out[2] = mesh.mTangents[v].z;
            out[3] = sign * mesh.mBitangents[v].x, out[4] = sign * mesh.mBitangents[v].y,
            out[5] = sign * mesh.mBitangents[v].z;
        }
        if ((flags & MeshVertexFlag::Color) && mesh.HasVertexColors(0)) {
            float* out = at(c, MeshVertexFlag::Color);
            const aiColor4D& col = mesh.mColors[0][v];
            out[0] = col.r, out[1] = col.g, out[2] = col.b, out[3] = col.a;
        }
        // Null when the mesh has no bones or no bone flag is set. An empty list is a vertex no
        // bone touches; its indices and weights stay zero.
        const std::vector<Influence>* list = influences.empty() ? nullptr : &influences[v];
        if (flags & MeshVertexFlag::BoneIndices) {
            float* out = at(c, MeshVertexFlag::BoneIndices);
            // Stored as floats because the vertex array holds nothing else; whole numbers below
            // MCO::kMaxBones are exact in a float.
            for (std::size_t j = 0; list && j < list->size(); ++j)
                out[j] = float((*list)[j].first);
        }
        if (flags & MeshVertexFlag::BoneWeights) {
            float* out = at(c, MeshVertexFlag::BoneWeights);
            if (!list)
                out[0] = 1.0f;
            for (std::size_t j = 0; list && j < list->size(); ++j)
                out[j] = (*list)[j].second;
        }
    }
    // The sub-mesh takes the name of its material, not of the mesh, and MeshResource uses it as
    // such; it stays empty when there is none.
    aiString name;
    if (mesh.mMaterialIndex < scene.mNumMaterials &&
        aiGetMaterialString(scene.mMaterials[mesh.mMaterialIndex], "?mat.name", 0, 0, &name) == aiReturn_SUCCESS)
        sub.name = name.C_Str();
    return sub;
}

bool startsWithBinaryMeshHeader(const std::string& expandedPath)
{
    // A file that is missing or shorter than two bytes counts as not binary, so import then takes
    // the text route.
    std::ifstream file(expandedPath, std::ios::binary);
    unsigned char header[2] = {0, 0};
    return file.read(reinterpret_cast<char*>(header), 2) && header[0] == 0x00 && header[1] == 0x10;
}

}  // namespace

std::unique_ptr<MCO> import(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder)
{
    const auto dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const bool isMesh = extension == ".mesh";
    // Our own ".mesh" files are OBJ text under that name; only the binary kind starts with its
    // header chunk id (0x1000, little-endian).
    const bool textMesh = isMesh && !startsWithBinaryMeshHeader(expandEnginePath(path));
    // These exporters write the bitangent with the opposite handedness to our shaders.
    const bool negateBitangent = (isMesh && !textMesh) || extension == ".dae";

    // The scene belongs to the importer and is freed with it on return, so whatever the result
    // needs is copied into the MCO.
    Assimp::Importer importer;
    // The importer owns and deletes the handler.
    importer.SetIOHandler(new WcharIOSystem());
    // convertMesh takes face corners as they come, so polygons have to be split here. Tangents
    // need normals and texture coordinates, so a mesh can still lack them afterwards.
    const unsigned steps = aiProcess_CalcTangentSpace | aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                           aiProcess_RemoveRedundantMaterials;
    const aiScene* scene = nullptr;
    if (textMesh) {
        // Read from memory with the hint "obj", as the file's extension does not name its real
        // format. Empty text leaves the scene null and ends in the error below.
        const std::string text = readTextFile(path);
        if (!text.empty())
            scene = importer.ReadFileFromMemory(text.data(), text.size(), steps, "obj");
    } else {
        scene = importer.ReadFile(expandEnginePath(path), steps);
    }
    if (!scene) {
        LOG_ERROR(importer.GetErrorString());
        return nullptr;
    }
    auto data = std::make_unique<MCO>();
    data->vertexFlags = vertexFlags;
    data->isMesh = isMesh ? 1 : 0;
    std::map<std::string, std::uint32_t> boneIndices;
    for (unsigned m = 0; scene->mMeshes && m < scene->mNumMeshes; ++m) {
        data->subMeshes.push_back(convertMesh(*scene, *scene->mMeshes[m], vertexFlags, negateBitangent, boneIndices));
        // Bone binds in index order: the offset of a bone's first appearance.
        for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b) {
            const aiBone& bone = *scene->mMeshes[m]->mBones[b];
            const std::uint32_t index = boneIndices.at(bone.mName.C_Str());
            // True only at a bone's first appearance, because convertMesh numbers bones in this
            // same order. If mesh 0 has A, B and mesh 1 has B, C, then B (1) is passed over while
            // two binds exist, and C (2) is appended.
            if (index == data->boneBinds.size()) {
                MCO::BoneBindData bind;
                bind.name = bone.mName.C_Str();
                // Assimp indexes by row then column, glm by column then row, so the translation at
                // [0][3] lands in [3][0].
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        bind.offset[c][r] = bone.mOffsetMatrix[r][c];
                data->boneBinds.push_back(std::move(bind));
            }
        }
    }
    // Checked once all meshes are numbered and before the save, so 513 bones are neither returned
    // nor cached, while 512 pass.
    if (boneIndices.size() > MCO::kMaxBones) {
        LOG_ERROR("Mesh has ", boneIndices.size(), " bones, more than ", MCO::kMaxBones, ": '", path, "'");
        return nullptr;
    }
    if (!boneIndices.empty())
        SkeletonResource::importSkeleton(*data, *scene, boneIndices);
    // Independent of the bone test above: a file without bones can still bring animations.
    if (scene->mAnimations && scene->mNumAnimations > 0)
        importAnimations(*data, *scene, extension == ".dae");
    if (!MCO::save(*data, path, cacheFolder))
        LOG_WARNING("Failed to write mesh cache to disk: '", path, "'");
    return data;
}

std::unique_ptr<MCO> load(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder)
{
    // Asks with reserved 0, the default that import itself does not change in the data it saves.
    if (auto cached = MCO::load(vertexFlags, 0, path, cacheFolder))
        return cached;
    return import(vertexFlags, path, cacheFolder);
}

}  // namespace MeshImporter
