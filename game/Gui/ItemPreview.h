#pragma once
// The small turning model of the hovered item in an item window's tool tip (a block as a cube of
// its material, a part as its mesh, a tool as its preview model) drawn through the preview
// processor into the panel's canvas, with the camera pulled back until the whole model fits the canvas however it
// is turned. Each item window keeps one. Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"

class CanvasHandler;
namespace MyGUI {
class Canvas;
}
namespace rend {
class MeshInstanceBatch;
class Renderable;
}

// Where the model sits and how far the camera stands for bounds seen under a rotation.
struct ItemPreviewFit {
    glm::vec3 offset{0.0f};
    float distance = 1.0f;
};

namespace itempreview {

constexpr float kFieldOfView = 36.0f;
// Twenty degrees a second.
constexpr float kSpinRate = 0.34906584f;

// The paint tool's model is tinted (red 0x00, green 0xFF, blue 0xE0, opaque); every other tool's
// is white. Colours are kept as the shapes keep theirs: red in the lowest byte.
inline const Uuid kPaintTool = uuidFromString("c60b9627-fc2b-4319-97c5-05921cb976c6");
constexpr std::uint32_t kPaintToolTint = 0xFFE0FF00u;

// The camera at the origin looking along +Y with +Z up.
glm::mat4 viewMatrix();
// Centres the bounds on the origin; the distance is the larger of what the canvas's height and
// its width need (aspect = width / height).
ItemPreviewFit fit(const glm::vec3& min, const glm::vec3& max, const glm::quat& rotation, float aspect);
// A tool's preview rotation, given as rows.
glm::quat toolRotation(const std::array<std::array<float, 3>, 3>& rows);
// The model turned by angle about the vertical axis, then by its preview rotation, in front of
// the camera.
glm::mat4 worldMatrix(const ItemPreviewFit& fit, const glm::quat& rotation, float angle);

}  // namespace itempreview

class ItemPreview {
public:
    ItemPreview();
    ~ItemPreview();
    ItemPreview(const ItemPreview&) = delete;
    ItemPreview& operator=(const ItemPreview&) = delete;

    // The panel's canvas, each time the window is built; nothing is drawn without a renderer.
    void attachCanvas(MyGUI::Canvas* canvas);
    void detachCanvas();
    // A new model for the item: a block, a part, or a tool with a preview model. Any other item
    // keeps the one shown.
    void build(const Uuid& item);
    // Takes the model out of the renderer.
    void clear();
    // Every frame the preview shows: turns the model and redraws the canvas.
    void spin(float dt);

    const ItemPreviewFit& currentFit() const { return m_fit; }
    const glm::quat& rotation() const { return m_rotation; }
    float spinAngle() const { return m_fSpinAngle; }
    // The model's instance record as the shader reads it (matrix, then colour); null without one.
    const std::uint8_t* instanceRecord() const;
    bool hasModel() const;

private:
    void writeTransform();
    void show(std::shared_ptr<rend::Renderable> renderable, std::uint32_t passMask, std::uint32_t colour);

    std::unique_ptr<CanvasHandler> m_canvas;
    std::unique_ptr<rend::MeshInstanceBatch> m_batch;
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    ItemPreviewFit m_fit;
    float m_fSpinAngle = 0.0f;
    float m_fAspect = 1.0f;
    std::uint32_t m_uColour = 0xFFFFFFFFu;
};
