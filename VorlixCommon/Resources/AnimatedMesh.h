#pragma once
// One skinned model made of several renderables sharing one skeleton: a base renderable that
// brings the skeleton, and further renderables (a character's head, tools) skinned to the same
// bones, which may graft bones of their own onto it. Once per frame each sub-mesh's skinning
// matrices and colour go to two dynamic constant buffers its shaders read:
//   "CB_BONES"  bone count x 64 bytes; matrix i (column by column) skins bind entry i
//   "CB_COLOR"  16 bytes, four floats
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/Transform.h"

class AnimationSet;
class ResourceManager;
class Skeleton;
class SkeletonResource;

namespace rend {
class PipelineState;
class RenderableProcessor;
}  // namespace rend

class AnimatedMesh {
public:
    // A sub-mesh carries at most this many skinning matrices (32 KiB of "CB_BONES").
    static constexpr std::uint32_t kMaxBones = 512;

    struct LoadOptions {
        std::string materialsPath;
        std::int32_t number = 0;
        std::string text;
    };
    // Loads a renderable definition (not instanced); null when it cannot be loaded, which the
    // loader reports.
    using RenderableLoader = std::function<std::shared_ptr<rend::Renderable>(const std::string& path, const LoadOptions& options)>;

    struct Services {
        RenderableLoader loadRenderable;
        rend::RenderableProcessor* processor = nullptr;
        ResourceManager* resources = nullptr;
    };

    struct SubMeshEntry {
        bool visible = true;
        std::shared_ptr<rend::Renderable> renderable;
        std::uint32_t passMask = 0;
        glm::vec4 color{1.0f};
        glm::vec4 uploadedColor{1.0f};
        rend::PipelineState* boneBuffer = nullptr;
        rend::PipelineState* colorBuffer = nullptr;
        std::vector<glm::mat4> boneMatrices;
        std::vector<unsigned> bindIndexTable;
        std::uint32_t boneCount = 0;
        // An inactive entry takes no part in skeleton builds and leaves the renderer at the next
        // upload.
        bool active = true;
        // Set by the skeleton build for every entry that was active then.
        bool bound = false;
    };

    explicit AnimatedMesh(Services services);
    ~AnimatedMesh();
    AnimatedMesh(const AnimatedMesh&) = delete;
    AnimatedMesh& operator=(const AnimatedMesh&) = delete;

    // Loads the base renderable as entry 0; false when it does not load, has no lods or its
    // first lod has no skeleton. The name is not used.
    bool setBaseRenderable(const std::string& name, const std::string& path, const std::string& materials,
                           std::uint32_t passMask, bool buildSkeleton);
    // False when the id is taken (an entry is never replaced) or the renderable does not load.
    bool addRenderable(std::uint32_t id, std::uint32_t passMask, bool buildSkeleton, const std::string& path,
                       const std::string& materials);
    // Rebuilds the bone tree and the merged animation set from the active entries in id order.
    void createSkeleton();

    bool hasSubMesh(std::uint32_t id) const { return m_subMeshes.count(id) != 0; }
    // The id must exist.
    SubMeshEntry& getSubMesh(std::uint32_t id) { return m_subMeshes.at(id); }

    void setVisible(bool visible);
    void setSubMeshVisible(std::uint32_t id, bool visible);
    void setSubMeshColor(std::uint32_t id, const glm::vec4& color);
    // The whole transform, cached matrix and dirty flag included, to every entry's first
    // instance and to the mesh.
    void setInstanceData(const Transform& transform);
    // After the skeleton was evaluated: writes each bound entry's matrices (and its colour when
    // it changed) and keeps it registered; takes the others out of the renderer.
    void updateShaderConstants();

    Skeleton* getSkeleton() const { return m_skeleton.get(); }
    const Transform& getTransform() const { return m_transform; }
    bool isVisible() const { return m_visible; }

private:
    std::shared_ptr<rend::Renderable> load(const std::string& path, const std::string& materials) const;
    void addEntry(std::uint32_t id, std::shared_ptr<rend::Renderable> renderable, std::uint32_t passMask);
    void upload(SubMeshEntry& entry);
    void unregister(SubMeshEntry& entry);

    Services m_services;
    bool m_visible = false;
    std::map<std::uint32_t, SubMeshEntry> m_subMeshes;
    const SkeletonResource* m_baseSkeletonResource = nullptr;
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<AnimationSet> m_animationSet;
    Transform m_transform;
};
