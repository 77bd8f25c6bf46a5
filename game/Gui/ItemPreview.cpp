/*
 * Turns an item id into one mesh instance, works out a camera distance for it and redraws it at a
 * new angle each frame. build picks the renderable, show loads it into a fresh batch as instance
 * 0, fit sets offset and distance, and writeTransform packs matrix and colour into the instance
 * record. spin then advances the angle, rewrites that record and redraws the canvas. The canvas
 * handler, the batch and spin's visibility update must all use preview processor 1. attachCanvas
 * should come before build, because build reads the aspect ratio stored there.
 */
#include "game/Gui/ItemPreview.h"

#include <MyGUI.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableDefinition.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Session/Managers/ToolManager.h"

namespace itempreview {

glm::mat4 viewMatrix()
{
    // (x, y, z) -> (x, z, -y): columns (1, 0, 0), (0, 0, -1), (0, 1, 0).
    glm::mat4 view(1.0f);
    view[0] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    view[1] = glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    view[2] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    view[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return view;
}

// Because the later spin is about Z, a corner keeps its distance from that axis and its height, so
// the maxima taken here hold for every spin angle. For a unit cube without rotation and aspect 1,
// radius is 0.707 and depth 0.5; the height needs 0.707 + 0.475 / 0.309 = 2.24, the width 0.778 /
// 0.309 = 2.52, and the distance becomes 2.52.
ItemPreviewFit fit(const glm::vec3& min, const glm::vec3& max, const glm::quat& rotation, float aspect)
{
    ItemPreviewFit result;
    result.offset = -(min + max) * 0.5f;
    const glm::vec3 half = (max - min) * 0.5f;
    float radius = 0.0f;
    float depth = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // The low three bits of corner choose the sign on each axis: corner 5 (binary 101) is (+x,
        // -y, +z).
        const glm::vec3 point((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                              (corner & 4) ? half.z : -half.z);
        const glm::vec3 turned = rotation * point;
        radius = std::max(radius, std::sqrt(turned.x * turned.x + turned.y * turned.y));
        depth = std::max(depth, std::fabs(turned.z));
    }
    const float pi = 3.14159265358979f;
    // The height takes half the 36 degree field of view, the width that half times the aspect.
    const float forHeight = radius + 0.95f * depth / std::sin(pi / 10.0f);
    const float forWidth = 1.1f * radius / std::sin(aspect * kFieldOfView * 0.5f * pi / 180.0f);
    result.distance = forWidth > forHeight ? forWidth : forHeight;
    return result;
}

glm::quat toolRotation(const std::array<std::array<float, 3>, 3>& rows)
{
    glm::mat3 matrix(1.0f);
    // glm indexes a matrix by column first, so the indices swap here; copying them straight across
    // would give the transpose, which for a rotation is the opposite turn.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) matrix[column][row] = rows[row][column];
    return glm::quat_cast(matrix);
}

glm::mat4 worldMatrix(const ItemPreviewFit& fit, const glm::quat& rotation, float angle)
{
    const glm::quat spin(std::cos(angle * 0.5f), 0.0f, 0.0f, std::sin(angle * 0.5f));
    // Read from right to left: centre the model, apply the preview rotation, spin it about Z, then
    // push it along +Y to the fitted distance. Centring has to come first, or the model would
    // swing around its own mesh origin instead of its middle.
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, fit.distance, 0.0f)) * glm::mat4_cast(spin * rotation) *
           glm::translate(glm::mat4(1.0f), fit.offset);
}

}  // namespace itempreview

// The batch exists from construction on and clear only ever swaps it for another, so the other
// methods use m_batch without a null test.
ItemPreview::ItemPreview() : m_batch(std::make_unique<rend::MeshInstanceBatch>()) {}

ItemPreview::~ItemPreview()
{
    clear();
    detachCanvas();
}

void ItemPreview::attachCanvas(MyGUI::Canvas* canvas)
{
    detachCanvas();
    // A canvas without height would make the aspect a division by zero; the previous aspect is
    // kept in that case.
    if (canvas == nullptr || canvas->getHeight() <= 0) return;
    // Stored before the renderer test, so build can still compute a fit for this canvas when there
    // is nothing to draw with.
    m_fAspect = static_cast<float>(canvas->getWidth()) / static_cast<float>(canvas->getHeight());
    if (rend::g_vorlixRenderStateManager == nullptr || rend::g_vorlixRenderStateManager->renderer() == nullptr) return;
    // The handler is made once and reused for later canvases; only the canvas itself changes when
    // the window is rebuilt.
    if (!m_canvas) {
        CanvasHandler::Services services;
        services.renderer = rend::g_vorlixRenderStateManager->renderer();
        services.processor = &rend::g_vorlixRenderStateManager->processor(1);
        m_canvas = std::make_unique<CanvasHandler>(services);
    }
    m_canvas->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, false);
    // Must match the define that show adds to the shader permutations, as the canvas draws with
    // it.
    m_canvas->m_extraDefines = {"PREVIEW"};
}

void ItemPreview::detachCanvas()
{
    if (!m_canvas) return;
    // At the end of the program the GUI may be gone before the windows, with the canvas.
    if (MyGUI::Gui::getInstancePtr() == nullptr || MyGUI::WidgetManager::getInstancePtr() == nullptr)
        m_canvas->forgetCanvas();
    else
        m_canvas->detachCanvas();
}

bool ItemPreview::hasModel() const { return m_batch->count() != 0; }

const std::uint8_t* ItemPreview::instanceRecord() const { return hasModel() ? m_batch->record(0) : nullptr; }

void ItemPreview::clear()
{
    // The preview processor goes with the renderer, and its lists with it.
    if (rend::g_vorlixRenderStateManager == nullptr) m_batch->m_pProcessor = nullptr;
    m_batch->clear(true);
    // A new batch drops the old processor, pass mask and renderable together, so nothing of the
    // last model carries over into the next one.
    m_batch = std::make_unique<rend::MeshInstanceBatch>();
}

// Needs a renderable with at least one level, since m_lods[0] is read unchecked. It leaves
// instance 0 without its real matrix and colour; build calls writeTransform afterwards to fill
// them in.
void ItemPreview::show(std::shared_ptr<rend::Renderable> renderable, std::uint32_t passMask, std::uint32_t colour)
{
    // The canvas draws with the preview's define: its permutations are made here.
    for (rend::SubMesh& subMesh : renderable->m_lods[0].subMeshes) {
        ShaderDesc& shader = subMesh.shaderDesc;
        // A copy, so the sub-mesh's own list of defines stays as it was.
        std::vector<std::string> defines = shader.defines;
        defines.push_back("PREVIEW");
        if (shader.shaderResource != nullptr) shader.shaderResource->addPermutation(shader.vertexEntry, shader.pixelEntry, defines);
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent()) device->finishShaderCompiles();
    clear();
    if (rend::g_vorlixRenderStateManager != nullptr) m_batch->m_pProcessor = &rend::g_vorlixRenderStateManager->processor(1);
    // A mask of 0 means the caller has no preference and becomes 0x80, the same pass the tool
    // models ask for.
    m_batch->m_uPassMask = passMask != 0 ? passMask : 0x80;
    m_batch->setRenderable(std::move(renderable));
    // The instance carries the world matrix itself: its transform slot stays the identity.
    // A block's tiling and texture slice constants stay bound beside the transforms.
    if (rend::PipelineState* transforms = g_vorlixTransformManager != nullptr ? g_vorlixTransformManager->getBufferState() : nullptr)
        m_batch->forEachSubMesh([transforms](rend::SubMesh& subMesh) { subMesh.constantBuffers.push_back(transforms); });
    m_uColour = colour;
    m_batch->addInstance(0);
}

// The shape manager is asked first and the tool manager only when it has no entry for the item.
// The order inside matters: the model and its final rotation must be settled before fit runs, and
// fit before writeTransform.
void ItemPreview::build(const Uuid& item)
{
    m_fSpinAngle = 0.0f;
    // This unit cube around the origin is what gets fitted whenever the bounds come out empty.
    glm::vec3 min(-0.5f);
    glm::vec3 max(0.5f);
    const ShapeManager* shapes = g_vorlixShapeManager;
    const ShapeEntry* entry = shapes != nullptr ? shapes->findShapeEntry(item) : nullptr;
    m_rotation = rotationX25 * (shapes != nullptr ? shapes->getPreviewRotation(item) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    MinMaxBox bounds;
    if (entry != nullptr) {
        std::uint32_t passMask = 0;
        std::shared_ptr<rend::Renderable> renderable = shapes->createInstancedRenderable(item, bounds, passMask);
        if (renderable) {
            show(std::move(renderable), passMask, entry->m_color);
        }
    } else if (std::shared_ptr<rend::Renderable> model = g_vorlixToolManager != nullptr ? g_vorlixToolManager->getPreviewRenderable(item) : nullptr) {
        // Replaces the rotation set above, which came from the shape manager and does not apply to
        // a tool.
        m_rotation = rotationX25 * itempreview::toolRotation(g_vorlixToolManager->getPreviewRotation(item));
        // The tool manager's model is shared and a batch changes what it draws: the batch gets
        // its own, instanced, with the same levels.
        auto own = std::make_shared<rend::Renderable>(true);
        own->m_lods = model->m_lods;
        own->m_lodDistances = model->m_lodDistances;
        // show and computeBounds both work on level 0, so a model without levels gets an empty one
        // starting at distance 0.
        if (own->m_lods.empty()) {
            own->m_lods.emplace_back();
            own->m_lodDistances.push_back(0.0f);
        }
        // Has to be done before the call below moves the renderable away.
        bounds = RenderableUtil::computeBounds(*own, 0);
        show(std::move(own), 0x80, item == itempreview::kPaintTool ? itempreview::kPaintToolTint : 0xFFFFFFFFu);
    }
    if (!bounds.isEmpty()) {
        min = glm::vec3(bounds.min.x, bounds.min.y, bounds.min.z);
        max = glm::vec3(bounds.max.x, bounds.max.y, bounds.max.z);
    }
    m_fit = itempreview::fit(min, max, m_rotation, m_fAspect);
    writeTransform();
}

void ItemPreview::writeTransform()
{
    if (m_batch->count() == 0) return;
    // glm stores columns one after another; transposed, the 64 copied bytes hold rows, with the
    // translation in the fourth float of each of the first three.
    const glm::mat4 rows = glm::transpose(itempreview::worldMatrix(m_fit, m_rotation, m_fSpinAngle));
    std::uint8_t record[rend::MeshInstanceBatch::kRecordBytes] = {};
    std::memcpy(record, &rows[0][0], 64);
    // The colour bytes go in the order the world's shape batches write them, which the parts'
    // shader reads.
    record[64] = static_cast<std::uint8_t>(m_uColour >> 24);
    // Shifts fix the byte order whatever the machine's own is. The paint tool's 0xFFE0FF00 is
    // stored as FF, E0, FF, 00: opacity, blue, green, red.
    record[65] = static_cast<std::uint8_t>(m_uColour >> 16);
    record[66] = static_cast<std::uint8_t>(m_uColour >> 8);
    record[67] = static_cast<std::uint8_t>(m_uColour);
    m_batch->setInstance(0, record);
    m_batch->build();
}

void ItemPreview::spin(float dt)
{
    // The rate is in radians, so a full turn takes 18 seconds; build sets the angle back to 0 for
    // each item.
    m_fSpinAngle += itempreview::kSpinRate * dt;
    writeTransform();
    if (!m_canvas || m_canvas->getCanvas() == nullptr) return;
    // Runs after the new matrix is in the batch and before the redraw, so the visibility lists
    // match what is about to be drawn.
    if (rend::g_vorlixRenderStateManager != nullptr) rend::g_vorlixRenderStateManager->processor(1).updateVisibility();
    // Setting the view redraws the canvas.
    m_canvas->setView(itempreview::viewMatrix(), itempreview::kFieldOfView);
}
