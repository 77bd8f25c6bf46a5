#pragma once
// What the build tools show before anything changes in the world: the ghost of the block or part
// about to be placed (valid or invalid look), its sizing frame, the four placement arrows of a
// part under the cursor, box markers for removal and painting, the paint marker, the weld marker,
// and whole previewed shapes drawn through two batch managers in visualisation mode.
//
// It owns no game state: the tools write their choices into it every frame, and updateBatches
// turns them into node transforms, visible bytes and, on change, shader entries. Every renderable
// is registered once in init and stays registered until destroy; showing and hiding only flips
// its visible byte. One instance at a time (g_vorlixVisualization). Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include <functional>

#include "VorlixCommon/renderer/CreationBatches.h"
#include "VorlixCommon/renderer/Renderable.h"

class Joint;
class RigidBody;

namespace rend {
class PipelineState;
class RenderableProcessor;
}  // namespace rend

// The shader file and its entries; the batch managers' instances keep their own material shaders.
namespace visualization {
inline constexpr const char* kShaderPath = "$GAME_DATA/Shaders/glsl/visualization.glsl";
inline constexpr const char* kVertexEntry = "visualizationVS";
inline constexpr const char* kBillboardVertexEntry = "billboardVisualizationVS";
inline constexpr const char* kGoodShape = "goodShapeVisualizationPS";
inline constexpr const char* kBadShape = "badShapeVisualizationPS";
inline constexpr const char* kGoodShapeLowAlpha = "goodShapeLowAlphaVisualizationPS";
inline constexpr const char* kSizing = "sizingVisualizationPS";
inline constexpr const char* kWeldMarker = "weldMarkerVisualizationPS";
inline constexpr std::uint32_t kShapePasses = 0x208000;
inline constexpr std::uint32_t kOverlayPasses = 0x20;
inline constexpr std::uint32_t kBillboardPasses = 0x100000;
}  // namespace visualization

// The rotation and translation of a matrix (scale dropped).
glm::quat rotationOf(const glm::mat4& m);
glm::vec3 translationOf(const glm::mat4& m);

// A cube scaled in whole grid cells (one cell is 0.25 world units).
struct BoxMarker {
    std::uint32_t m_uShown = 0;
    Vec3i m_size{1, 1, 1};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_position{0.0f};
    rend::Renderable m_renderable{false, 1, 1};

    void set(std::uint32_t shown, const Vec3i& size, const glm::mat4& m);
    void update();
};

struct MeshMarker {
    std::uint8_t m_uShown = 0;
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_position{0.0f};
    rend::Renderable m_renderable{false, 1, 1};
    // The weld marker is drawn at 0.25 on every axis; the paint marker keeps its scale.
    bool m_bQuarterScale = false;

    void update();
};

// What the construction tool's placement state hands the preview's arrows.
struct PlacementState {
    glm::vec3 hitPoint{0.0f};
    glm::vec3 normal{0.0f, 0.0f, 1.0f};
    // 2, 3, 5: the hit point is moved off the face; 4: a body under the cursor; 7: a joint.
    std::uint8_t mode = 0;
    std::shared_ptr<RigidBody> body;
    std::uint32_t shapeIndex = 0xffffffffu;
    std::shared_ptr<Joint> joint;
};

// The view ray of the local player, in world space.
struct ViewRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
};

class ShapePreview {
public:
    static constexpr float kFaceOffset = -0.094f;

    void init(ShaderResource* shader, rend::PipelineState* cube);
    void registerWith(rend::RenderableProcessor& processor);
    void unregister(rend::RenderableProcessor& processor);

    // A part's ghost: its own meshes placed by m, as the built part will lie; without meshes to
    // draw, the cube over its cell box (cells on its own axes) centred at m.
    void setShape(const Uuid& shape, const Vec3i& cells, const glm::mat4& m, std::uint8_t invalid);
    void setSizedShape(const Uuid& shape, const Vec3i& size, const glm::mat4& m, const glm::mat4& frame,
                       std::uint8_t invalid);
    // Captures the placement frame; does nothing while the arrows are active.
    void beginPlacementArrows(std::uint32_t rotationIndex, const PlacementState& state);
    void update(bool enabled, const ViewRay& ray);

    // Written by the tools.
    std::uint8_t m_uArrowsActive = 0;
    std::uint32_t m_uActive = 0;
    std::uint8_t m_uInvalid = 0;

    Vec3i m_anchorCell{};
    std::array<Vec3i, 4> m_arrowDirections{};
    glm::quat m_anchorRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_anchorCentre{0.0f};
    std::uint8_t m_uPlacementMode = 0;
    std::uint32_t m_uTargetBodyId = 0;
    std::uint32_t m_uTargetShapeIndex = 0xffffffffu;
    std::uint32_t m_uTargetJointId = 0xffffffffu;
    glm::vec3 m_hitPoint{0.0f};
    Vec3i m_faceNormal{};
    std::uint32_t m_uRotationIndex = 0;
    Uuid m_shape;
    Vec3i m_size{};
    std::uint32_t m_uLastActive = 0;
    std::uint8_t m_uLastInvalid = 0;
    Uuid m_lastShape;
    Vec3i m_lastSize{};
    rend::Renderable m_sizingFrame{false, 1, 1};
    rend::Renderable m_ghost{false, 1, 1};
    std::array<rend::Renderable, 4> m_arrows{rend::Renderable{false, 1, 1}, rend::Renderable{false, 1, 1},
                                             rend::Renderable{false, 1, 1}, rend::Renderable{false, 1, 1}};
    ShaderDesc m_ghostShader;
    rend::PipelineState* m_pCubeGeometry = nullptr;
    glm::vec3 m_ghostScale{1.0f};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_position{0.0f};
    glm::mat4 m_frameMatrix{1.0f};
    // The part renderable the ghost's sub-meshes were taken from; empty while the ghost is the cube.
    std::shared_ptr<rend::Renderable> m_partMeshes;

private:
    void updateArrows(const ViewRay& ray);
    void rebuildGhost(bool block);
    void hideArrows();
};

class Visualization {
public:
    Visualization();
    ~Visualization();
    Visualization(const Visualization&) = delete;
    Visualization& operator=(const Visualization&) = delete;

    // Makes one batch manager in visualisation mode; empty: the previews of whole shapes keep
    // nothing.
    using PreviewBatchMaker = std::function<std::unique_ptr<CreationBatches>()>;

    // Builds and registers every renderable with the processor (none: nothing is drawn) and makes
    // both preview batch managers.
    void init(rend::RenderableProcessor* processor, const PreviewBatchMaker& makeBatches);
    void destroy();
    void updateBatches();

    void setPaintMarkerTransform(bool shown, const glm::mat4& m);
    // The weld marker.
    void setTransform(bool shown, const glm::mat4& m);
    // The local player's view ray, for the arrows (the player hands it in every frame).
    void setViewRay(const ViewRay& ray) { m_viewRay = ray; }

    std::uint8_t m_uShapePreviewEnabled = 1;
    std::uint8_t m_uMarkersEnabled = 1;
    ShapePreview m_shapePreview;
    BoxMarker m_removalMarker;
    MeshMarker m_paintMarker;
    BoxMarker m_paintAreaMarker;
    BoxMarker m_paintShapeMarker;
    MeshMarker m_weldMarker;
    // Previews of the lift and weld tools, and of the construction and weld tools.
    std::unique_ptr<CreationBatches> m_toolBatches;
    std::unique_ptr<CreationBatches> m_buildBatches;

private:
    std::unique_ptr<ShaderResource> m_shader;
    rend::PipelineState* m_pCube = nullptr;
    rend::PipelineState* m_pBillboard = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    ViewRay m_viewRay;
    bool m_bRegistered = false;
};

extern Visualization* g_vorlixVisualization;
