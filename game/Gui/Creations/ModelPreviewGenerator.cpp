/*
 * Keeps a creation's shapes in the shared preview batches and works out each frame how they are
 * turned and how far away the camera stands. A set call fills the batches and fits the camera, and
 * clear takes out what was added. Mouse handlers change the yaw, pitch, distance and fling speed,
 * which update then damps and limits. preRender combines them with the idle turn into the slot's
 * transform and the view, so it should follow update in a frame.
 */
#include "game/Gui/Creations/ModelPreviewGenerator.h"

#include <MyGUI.h>

#include "game/Gui/Creations/CreationWidgets.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/ToolTipGui.h"

namespace {

// Grid cells are a quarter metre.
constexpr float kCellMetres = 0.25f;
// The preview's shapes live under ids of their own in the preview batches.
constexpr std::uint32_t kPreviewShapeIdBase = 0x20000000u;

void showPreviewToolTip(const MyGUI::ToolTipInfo& info, const std::string& text, bool show)
{
    if (g_vorlixGuiManager == nullptr || !g_vorlixGuiManager->getToolTipGui()) return;
    g_vorlixGuiManager->getToolTipGui()->show(show ? ToolTipGui::Show : ToolTipGui::Hide, text, info.point.left,
                                              info.point.top);
}

}  // namespace

// Two samples are put in here, and update swaps one out for one in, so the queue is never empty
// when a release reads its front.
ModelPreviewGenerator::ModelPreviewGenerator() : m_samples{{0, 0}, {0, 0}} {}

ModelPreviewGenerator::~ModelPreviewGenerator() = default;

void ModelPreviewGenerator::initialize(CanvasHandler* canvasHandler, rend::BatchManager* batches)
{
    m_pCanvasHandler = canvasHandler;
    m_pBatches = batches;
    m_fSpinTime = 0.0f;
    m_fSampleTimer = 0.0f;
    // Only the viewing direction lasts, along +y with z up: preRender overwrites the translation,
    // so the 10 here is not the camera distance.
    m_view = glm::lookAtRH(glm::vec3(0.0f, -10.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    m_fMaxDistance = 0.0f;
    m_fMinDistance = 0.0f;
}

// The handlers capture this object, so it must outlive their use by the canvas. With a null canvas
// update stops polling the mouse and samples whatever setPointer last stored.
void ModelPreviewGenerator::attachView(MyGUI::Widget* canvas)
{
    m_pCanvas = canvas;
    if (canvas == nullptr) return;
    canvas->eventMouseButtonPressed += lambdaDelegate(
        [this](MyGUI::Widget*, int x, int y, MyGUI::MouseButton) { onMousePressed(x, y); });
    canvas->eventMouseButtonReleased += lambdaDelegate([this](MyGUI::Widget* sender, int x, int y, MyGUI::MouseButton) {
        onMouseReleased(x, y, sender->getWidth(), sender->getHeight());
    });
    canvas->eventMouseDrag += lambdaDelegate([this](MyGUI::Widget* sender, int x, int y, MyGUI::MouseButton) {
        onMouseDrag(x, y, sender->getWidth(), sender->getHeight());
    });
    canvas->eventMouseWheel += lambdaDelegate([this](MyGUI::Widget*, int delta) { onMouseWheel(delta); });
    canvas->setNeedToolTip(true);
    canvas->eventToolTip += lambdaDelegate([this](MyGUI::Widget*, const MyGUI::ToolTipInfo& info) {
        const bool show = info.type == MyGUI::ToolTipInfo::Show && !m_bTooltipDismissed && m_uShapeCount > 0;
        showPreviewToolTip(info, show ? "  #{TOOL_TIP_IE_DRAG_TO_ROTATE}  " : "  DRAG TO ROTATE  ", show);
    });
}

const char* ModelPreviewGenerator::toolTipText() const
{
    return !m_bTooltipDismissed && m_uShapeCount > 0 ? "  #{TOOL_TIP_IE_DRAG_TO_ROTATE}  " : "";
}

// Adds to what is already there, and the ids start from the same base on every call, so clear has
// to come before a second fill. Shapes are counted even without batches, a body's blocks as one,
// because the tool tip depends on the count.
void ModelPreviewGenerator::fill(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max)
{
    std::uint32_t shapeNumber = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const BodyPreview& body = bodies[i];
        if (m_pBatches != nullptr && body.blocks) {
            m_pBatches->addShapeGridDataAt(kPreviewShapeIdBase + std::uint32_t(i), kTransformSlot, true, body.blocks);
            m_gridKeys.push_back(kPreviewShapeIdBase + std::uint32_t(i));
        }
        for (const PartPreview& part : body.parts) {
            ++m_uShapeCount;
            // Parts are numbered across all bodies, starting 0x100000 above the grid keys, which
            // use the body index. The two ranges stay apart below 0x100000 bodies.
            const std::uint32_t id = kPreviewShapeIdBase + 0x100000u + shapeNumber++;
            if (m_pBatches == nullptr) continue;
            rend::ShapeRenderDesc desc;
            desc.shape = part.uuid;
            desc.position = glm::vec3(part.position.x, part.position.y, part.position.z);
            // The glm constructor takes w first, and the part stores it last.
            desc.rotation = glm::quat(part.rotation[3], part.rotation[0], part.rotation[1], part.rotation[2]);
            // The preview keeps red in the highest byte, as the batches take it.
            const std::uint32_t c = part.colour;
            desc.colour = ((c & 0xFFu) << 24) | ((c & 0xFF00u) << 8) | ((c >> 8) & 0xFF00u) | (c >> 24);
            m_pBatches->addShape(id, desc, kTransformSlot);
            m_shapeIds.push_back(id);
        }
        if (body.blocks) ++m_uShapeCount;
    }
    const std::int64_t dx = std::int64_t(max.x) - min.x, dy = std::int64_t(max.y) - min.y, dz = std::int64_t(max.z) - min.z;
    // The diagonal is cut to whole cells. A box of 8 x 4 x 8 cells gives 12, so r is 1.5 m, the
    // farthest distance 1.5 / sin(22.5 degrees), about 3.92 m, and the nearest 1.6 m. The angle is
    // half of kFieldOfView, which makes a sphere of radius r just fit the view.
    const auto d = static_cast<std::int64_t>(std::sqrt(double(dx * dx + dy * dy + dz * dz)));
    const float r = float(d) * kCellMetres * 0.5f;
    m_fMaxDistance = r / std::sin(kPi / 8.0f);
    m_fMinDistance = r + 0.1f;
    m_fDistance = m_fMaxDistance;
    const glm::vec3 low = glm::vec3(float(min.x), float(min.y), float(min.z)) * kCellMetres;
    const glm::vec3 high = glm::vec3(float(max.x), float(max.y), float(max.z)) * kCellMetres;
    m_centreOffset = -(low + (high - low) * 0.5f);
}

void ModelPreviewGenerator::setBodies(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max)
{
    fill(bodies, min, max);
    m_bIdleSpin = false;
}

void ModelPreviewGenerator::setPreviewBodies(const std::vector<BodyPreview>& bodies, const Vec3i& min, const Vec3i& max)
{
    fill(bodies, min, max);
    m_bIdleSpin = true;
}

// Removes only the ids recorded by fill, since other shapes may share the batches. The tool tip
// stays dismissed, and the distance of 0 holds only until the next fill or update.
void ModelPreviewGenerator::clear()
{
    if (m_pBatches != nullptr) {
        for (std::uint32_t id : m_shapeIds) m_pBatches->removeShape(id);
        for (std::uint32_t key : m_gridKeys) m_pBatches->removeShapeGridData(key);
    }
    m_shapeIds.clear();
    m_gridKeys.clear();
    m_uShapeCount = 0;
    m_bInteracted = false;
    m_fDistance = 0.0f;
    m_dragOffset = glm::vec3(0.0f);
    m_fYaw = 0.0f;
    m_fPitch = kPi / 8.0f;
    m_fThird = 0.0f;
}

void ModelPreviewGenerator::onMousePressed(std::int32_t x, std::int32_t y)
{
    m_bInteracted = true;
    m_bMouseDown = true;
    m_bTooltipDismissed = true;
    m_fSampleTimer = 0.0f;
    m_flingVelocity = glm::vec3(0.0f);
    m_pressX = x;
    m_pressY = y;
}

void ModelPreviewGenerator::onMouseDrag(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) return;
    // Measured from the press point each time, not added up, so m_fYaw and m_fPitch stay unchanged
    // until the release. Dragging 100 pixels on a canvas 400 wide turns it by a quarter of
    // kRotationSpeed, about 0.49 radians.
    m_dragOffset.x = float(x - m_pressX) / float(width) * kRotationSpeed;
    m_dragOffset.y = float(y - m_pressY) / float(height) * kRotationSpeed;
}

void ModelPreviewGenerator::onMouseReleased(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Comes before the size check, so a canvas without a size cannot leave the button held and the
    // coasting stopped.
    m_bMouseDown = false;
    if (width <= 0 || height <= 0) return;
    m_fYaw += float(x - m_pressX) / float(width) * kRotationSpeed;
    m_fPitch = std::clamp(m_fPitch + float(y - m_pressY) / float(height) * kRotationSpeed, -kRotationSpeed, kRotationSpeed);
    // The drag is now part of the yaw and pitch; keeping the offset would count it twice.
    m_dragOffset = glm::vec3(0.0f);
    const auto oldest = m_samples.front();
    // Two samples of 0.1 s make 0.2 s. The fling to the right therefore passes the 2 pi limit
    // below when the pointer is more than 64% of the canvas width beyond the oldest sample.
    const float span = float(m_samples.size()) * kSamplePeriod;
    m_flingVelocity.x = float(x - oldest.first) / float(width) * kRotationSpeed / span;
    m_flingVelocity.y = float(y - oldest.second) / float(height) * kRotationSpeed / span;
    // A hard fling to the right hands the creation back to the idle turn.
    if (m_flingVelocity.x > 2.0f * kPi) {
        m_flingVelocity.x -= kPi / 2.0f;
        m_bInteracted = false;
    }
    m_fSampleTimer = 0.0f;
}

void ModelPreviewGenerator::onMouseWheel(std::int32_t delta)
{
    // The smallest step is 2% of the range, without which the wheel could not leave the nearest
    // distance, where the proportional part is 0. The limits are applied later, in update.
    const float step = (m_fMaxDistance - m_fMinDistance) * 0.02f;
    if (delta > 0)
        m_fDistance -= std::max(step, (m_fDistance - m_fMinDistance) * 0.1f);
    else
        m_fDistance += std::max(step, (m_fDistance - m_fMinDistance) * 0.11f);
}

void ModelPreviewGenerator::update(float dt)
{
    m_fSampleTimer += dt;
    if (m_fSampleTimer >= kSamplePeriod) {
        if (m_pCanvas != nullptr && MyGUI::InputManager::getInstancePtr() != nullptr) {
            const MyGUI::IntPoint point = MyGUI::InputManager::getInstance().getMousePosition();
            m_pointerX = point.left;
            m_pointerY = point.top;
        }
        m_samples.pop_front();
        m_samples.emplace_back(m_pointerX, m_pointerY);
        // Keeps the remainder, so sampling does not drift. A long frame still takes one sample,
        // and the following calls catch up.
        m_fSampleTimer -= kSamplePeriod;
    }
    if (!m_bMouseDown) {
        m_fYaw += m_flingVelocity.x * dt;
        m_fPitch += m_flingVelocity.y * dt;
        m_fThird += m_flingVelocity.z * dt;
        if (m_fPitch > kPi || m_fPitch < -kPi) {
            m_fPitch = std::clamp(m_fPitch, -kPi, kPi);
            m_flingVelocity.y = 0.0f;
        }
        // The exponent makes the slowdown independent of the frame rate: a frame of 1/60 s keeps
        // 29/30 of the yaw speed, and one of 1/30 s keeps that squared.
        m_flingVelocity.x *= std::pow(1.0f - 1.0f / kYawDamping, 60.0f * dt);
        m_flingVelocity.y *= std::pow(1.0f - 1.0f / kPitchDamping, 60.0f * dt);
    }
    // The minimum wins when the limits cross. Equal corners give a maximum of 0 and a minimum of
    // 0.1, a case std::clamp does not allow.
    m_fDistance = std::max(m_fMinDistance, std::min(m_fMaxDistance, m_fDistance));
}

// The idle turn adds pi/4 radians per second, a full turn in 8 seconds, and is kept apart from
// m_fYaw.
float ModelPreviewGenerator::drawnYaw() const { return m_fYaw + m_dragOffset.x + m_fSpinTime * kPi / 4.0f; }

float ModelPreviewGenerator::drawnPitch() const
{
    return std::clamp(m_fPitch + m_dragOffset.y, -kPi / 2.0f, kPi / 2.0f);
}

glm::mat4 ModelPreviewGenerator::modelMatrix() const
{
    const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), drawnYaw(), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::mat4 rx = glm::rotate(glm::mat4(1.0f), drawnPitch(), glm::vec3(1.0f, 0.0f, 0.0f));
    glm::mat4 model = rx * rz;
    // Rotating the offset puts the middle of the creation at the origin, so it turns about its own
    // centre. Yaw applies before pitch, so the tilt stays relative to the viewer.
    model[3] = glm::vec4(glm::mat3(model) * m_centreOffset, 1.0f);
    return model;
}

void ModelPreviewGenerator::preRender(float dt)
{
    if (!m_bInteracted && m_bIdleSpin) m_fSpinTime += dt;
    if (g_vorlixTransformManager != nullptr) g_vorlixTransformManager->setTransform(kTransformSlot, modelMatrix());
    if (m_pBatches != nullptr) m_pBatches->update();
    m_view[3] = glm::vec4(0.0f, 0.0f, -m_fDistance, 1.0f);
    if (m_pCanvasHandler != nullptr) m_pCanvasHandler->setView(m_view, kFieldOfView);
}
