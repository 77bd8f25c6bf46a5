#pragma once
// The record of one drawable thing: its levels of detail with their sub-meshes, its placement
// transforms and its registration with a renderable processor of the frame pipeline.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "VorlixCommon/renderer/SubMesh.h"
#include "VorlixCommon/renderer/Transform.h"

class SkeletonResource;
class AnimationSet;

namespace rend {

class CustomRenderCall;

enum RenderableFlags : std::uint16_t {
    // Drawn this frame.
    RENDERABLE_VISIBLE = 0x1,
    // Drawn instanced, with per-instance vertex data in input slot 1.
    RENDERABLE_INSTANCED = 0x2,
    // Each instance carries its local-to-world matrix ("LTW" 0-3).
    RENDERABLE_INSTANCE_MATRIX = 0x4,
    RENDERABLE_FRUSTUM_CULLING = 0x8,
};

struct NamedAnimation {
    std::string name;
    AnimationSet* animationSet = nullptr;
};

struct RenderableLod {
    std::vector<SubMesh> subMeshes;
    SkeletonResource* skeleton = nullptr;
    AnimationSet* animationSet = nullptr;
    std::vector<NamedAnimation> animations;
    std::string meshPath;
};

class Renderable {
public:
    // Removes a renderable from the processor of the index for the pass bits; installed by the
    // frame pipeline, which owns the processors.
    using RemoveHook = std::function<void(Renderable& renderable, std::uint16_t processorIndex, std::uint32_t passBits)>;
    static void setRemoveHook(RemoveHook hook);

    // Visible; a plain renderable gets one identity transform, an instanced one none.
    explicit Renderable(bool instanced = false);
    // Also lodCount levels of subMeshCount default sub-meshes each, and lodCount lod distances.
    Renderable(bool instanced, std::uint32_t lodCount, std::uint32_t subMeshCount);
    // Leaves its processor first when it is registered (pass bits not 0).
    ~Renderable();
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    bool isInstanced() const { return (m_uFlags & RENDERABLE_INSTANCED) != 0; }

    // Shown in the renderer's messages about it; empty for most.
    std::string m_name;
    std::vector<RenderableLod> m_lods;
    std::vector<float> m_lodDistances;
    std::vector<Transform> m_transforms;
    CustomRenderCall* m_pCustomRenderCall = nullptr;
    std::uint16_t m_uProcessorIndex = 0;
    std::uint16_t m_uFlags = RENDERABLE_VISIBLE;
    std::uint32_t m_uPassBits = 0;
    std::uint32_t m_uInstanceCount = 0;
    std::uint8_t m_uVisible = 1;
};

}  // namespace rend
