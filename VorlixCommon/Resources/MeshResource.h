#pragma once
// One mesh file made ready for drawing: per sub-mesh an interleaved vertex buffer in the layout
// of the vertex flags (MCO.h), its bounding box and its material name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Resources/MCO.h"

namespace rend {
class PipelineState;
}
class SkeletonResource;
class AnimationSet;

struct MeshBounds {
    Vec3f min;
    Vec3f max;
};

class MeshResource {
public:
    MeshResource();
    ~MeshResource();
    MeshResource(const MeshResource&) = delete;
    MeshResource& operator=(const MeshResource&) = delete;

    // The cache when it is valid, else an import (which writes the cache). True when the resource
    // holds the mesh.
    bool load(std::uint32_t vertexFlags, const std::string& path);
    // Imports and writes the cache into the folder (empty: the default folder).
    static std::unique_ptr<MCO> import(std::uint32_t vertexFlags, const std::string& path,
                                       const std::string& cacheFolder);
    // Fills the lists from the data; sub-meshes with vertices get a vertex buffer through the
    // resource manager (which owns it).
    bool createFromMCO(const MCO& data, const std::string& name);
    // Positions of every sub-mesh (x, y, z per vertex), read from the cache on the first call.
    const std::vector<std::vector<float>>& getRawPositions();

    std::vector<MeshBounds> m_bounds;
    // One per sub-mesh, null for a sub-mesh without vertices (or without a resource manager).
    std::vector<rend::PipelineState*> m_vertexBuffers;
    std::vector<std::string> m_materialNames;
    std::string m_name;
    std::string m_path;
    std::uint32_t m_uVertexFlags = 0;
    std::vector<std::vector<float>> m_rawPositions;
    // Null when the file has no node tree or no animations.
    std::unique_ptr<SkeletonResource> m_skeleton;
    std::unique_ptr<AnimationSet> m_animationSet;
};
