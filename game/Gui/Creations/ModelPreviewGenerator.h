#pragma once
// Turns a creation into a picture the player can turn inside a GUI canvas: the creation's
// shapes go into the GUI's preview batches at transform slot 4, the camera distance is fitted to
// the creation's size, a drag with any button turns it (a flick coasts and slows down), the wheel
// zooms, and a blueprint preview turns slowly by itself until the player touches it.
//
// The export and the import screen each own one; only the visible screen drives its own, and both
// draw through the same batches and slot. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/Creations/CreationImportPreview.h"
#include <deque>
#include "VorlixCommon/Framework/Vec3i.h"

class CanvasHandler;
namespace rend {
class BatchManager;
}
namespace MyGUI {
class Widget;
struct ToolTipInfo;
}  // namespace MyGUI

class ModelPreviewGenerator {
public:
    static constexpr std::uint16_t kTransformSlot = 4;
    static constexpr float kPi = 3.14159265358979f;
    // Radians per drag across the whole canvas width (yaw) or height (pitch).
    static constexpr float kRotationSpeed = 1.25f * kPi / 2.0f;
    static constexpr float kYawDamping = 30.0f;
    static constexpr float kPitchDamping = 10.0f;
    static constexpr float kSamplePeriod = 0.1f;
    static constexpr float kFieldOfView = 45.0f;

    ModelPreviewGenerator();
    ~ModelPreviewGenerator();

    // The canvas handler may be null (nothing is drawn); the batches are the GUI's preview batches.
    void initialize(CanvasHandler* canvasHandler, rend::BatchManager* batches = nullptr);
    void attachView(MyGUI::Widget* canvas);

    // The export screen's creation: no idle turning.
    void setBodies(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max);
    // A blueprint's preview: turns by itself until pressed.
    void setPreviewBodies(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max);
    void clear();
    void update(float dt);
    void preRender(float dt);

    // Pointer handling in GUI pixels; width and height are the canvas size.
    void onMousePressed(std::int32_t x, std::int32_t y);
    void onMouseDrag(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void onMouseReleased(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void onMouseWheel(std::int32_t delta);
    // The pointer position sampled by update; tests set it, the canvas's GUI feeds it.
    void setPointer(std::int32_t x, std::int32_t y) { m_pointerX = x, m_pointerY = y; }

    // The model transform preRender writes into slot 4, and the view it hands the canvas handler.
    glm::mat4 modelMatrix() const;
    glm::mat4 viewMatrix() const { return m_view; }
    // The yaw and pitch drawn now (drag and idle turn included; pitch held to +-pi/2).
    float drawnYaw() const;
    float drawnPitch() const;

    float maximumDistance() const { return m_fMaxDistance; }
    float minimumDistance() const { return m_fMinDistance; }
    float distance() const { return m_fDistance; }
    float yaw() const { return m_fYaw; }
    float pitch() const { return m_fPitch; }
    float yawVelocity() const { return m_flingVelocity.x; }
    bool interacted() const { return m_bInteracted; }
    bool idleSpin() const { return m_bIdleSpin; }
    bool tooltipDismissed() const { return m_bTooltipDismissed; }
    glm::vec3 centreOffset() const { return m_centreOffset; }
    std::size_t shapeCount() const { return m_uShapeCount; }
    // The text the canvas's tool tip shows now (an empty preview and a pressed one show none).
    const char* toolTipText() const;

private:
    void fill(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max);

    CanvasHandler* m_pCanvasHandler = nullptr;
    rend::BatchManager* m_pBatches = nullptr;
    MyGUI::Widget* m_pCanvas = nullptr;
    glm::mat4 m_view{1.0f};
    float m_fMaxDistance = 0.0f;
    float m_fMinDistance = 0.0f;
    glm::vec3 m_centreOffset{0.0f};
    bool m_bInteracted = false;
    bool m_bIdleSpin = false;
    glm::vec3 m_dragOffset{0.0f};
    float m_fYaw = 0.0f;
    float m_fPitch = kPi / 8.0f;
    float m_fThird = 0.0f;
    float m_fDistance = 0.0f;
    bool m_bMouseDown = false;
    std::int32_t m_pressX = 0;
    std::int32_t m_pressY = 0;
    std::deque<std::pair<std::int32_t, std::int32_t>> m_samples;
    glm::vec3 m_flingVelocity{0.0f};
    bool m_bTooltipDismissed = false;
    float m_fSpinTime = 0.0f;
    float m_fSampleTimer = 0.0f;
    std::int32_t m_pointerX = 0;
    std::int32_t m_pointerY = 0;
    std::size_t m_uShapeCount = 0;
    std::vector<std::uint32_t> m_gridKeys;
    std::vector<std::uint32_t> m_shapeIds;
};
