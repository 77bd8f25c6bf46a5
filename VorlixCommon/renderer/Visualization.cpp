/*
 * Owns the shape preview, the marker renderables and the two sets of creation batches, and drives
 * them from one update. Setters only store the wanted state; updateBatches later copies it into
 * each marker's node and visibility, so changes show after that call. init must run first to build
 * the geometry, assign shaders and register the renderables with the processor. The processor has
 * to outlive that registration, because destroy calls back into it.
 */
#include "VorlixCommon/renderer/Visualization.h"

#include <optional>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

Visualization* g_vorlixVisualization = nullptr;

namespace {

using namespace visualization;

// One grid cell: a cube of half-extent 0.125 drawn at scale 1 covers 0.25 world units.
constexpr float kCellHalf = 0.125f;

// Writes the same shader description to each sub-mesh of each LOD. The entry names and defines
// together should match a permutation requested in compileEntries.
void setShader(rend::Renderable& renderable, ShaderResource* shader, const char* vertexEntry, const char* pixelEntry,
               std::vector<std::string> defines)
{
    for (rend::RenderableLod& lod : renderable.m_lods) {
        for (rend::SubMesh& subMesh : lod.subMeshes) {
            subMesh.shaderDesc.vertexEntry = vertexEntry;
            subMesh.shaderDesc.pixelEntry = pixelEntry;
            subMesh.shaderDesc.defines = defines;
            subMesh.shaderDesc.shaderResource = shader;
        }
    }
}

// Touches only the first sub-mesh of the first LOD, so the renderable must already have one. A
// half of 0.125 gives bounds from -0.125 to 0.125 on each axis.
void setGeometry(rend::Renderable& renderable, rend::PipelineState* geometry, float half)
{
    rend::SubMesh& subMesh = renderable.m_lods[0].subMeshes[0];
    subMesh.vertexStream = geometry;
    const float bounds[6] = {-half, -half, -half, half, half, half};
    std::copy(bounds, bounds + 6, subMesh.bounds);
}

void setPixelEntry(rend::Renderable& renderable, const char* pixelEntry)
{
    for (rend::RenderableLod& lod : renderable.m_lods)
        for (rend::SubMesh& subMesh : lod.subMeshes)
            subMesh.shaderDesc.pixelEntry = pixelEntry;
}

// Requests the combinations that the markers set up in init use: cube shapes with the NORMALS
// define, billboards without it. A marker with a new combination needs a line here, so that it is
// requested before init finishes the compiles.
void compileEntries(ShaderResource& shader)
{
    for (const char* pixel : {kGoodShape, kBadShape, kGoodShapeLowAlpha})
        shader.addPermutation(kVertexEntry, pixel, {"NORMALS"});
    shader.addPermutation(kVertexEntry, kSizing, {});
    shader.addPermutation(kBillboardVertexEntry, kSizing, {});
    shader.addPermutation(kBillboardVertexEntry, kWeldMarker, {});
}

}  // namespace

// Dividing out the column lengths removes scale before the quaternion cast, which expects a pure
// rotation. A column (3, 0, 0) becomes (1, 0, 0), while a zero column is skipped to avoid a
// division by zero.
glm::quat rotationOf(const glm::mat4& m)
{
    glm::mat3 basis(m);
    for (int axis = 0; axis < 3; ++axis) {
        const float length = glm::length(basis[axis]);
        if (length > 0.0f)
            basis[axis] /= length;
    }
    return glm::normalize(glm::quat_cast(basis));
}

glm::vec3 translationOf(const glm::mat4& m) { return glm::vec3(m[3]); }

// ---- Markers ------------------------------------------------------------------------------------

void BoxMarker::set(std::uint32_t shown, const Vec3i& size, const glm::mat4& m)
{
    // Any nonzero value counts as shown. Nothing reaches the renderable until update runs.
    m_uShown = shown;
    m_size = size;
    m_rotation = rotationOf(m);
    m_position = translationOf(m);
}

namespace {

// Hides a marker's one-node renderable, or places the node and shows it; without a scale the
// node keeps its own.
void placeMarker(rend::Renderable& renderable, bool shown, const glm::vec3& position, const glm::quat& rotation,
                 const std::optional<glm::vec3>& scale)
{
    renderable.m_uVisible = shown ? 1 : 0;
    // A hidden marker keeps its last placement in the node, since visibility alone has changed.
    if (!shown)
        return;
    Transform& node = renderable.m_transforms[0];
    node.setPosition(position);
    node.setRotation(rotation);
    if (scale)
        node.setScale(*scale);
}

}  // namespace

void BoxMarker::update()
{
    // The size is counted in grid cells: 4 x 1 x 2 scales the 0.25 cube to 1.0 x 0.25 x 0.5 world
    // units.
    placeMarker(m_renderable, m_uShown != 0, m_position, m_rotation, glm::vec3(float(m_size.x), float(m_size.y), float(m_size.z)));
}

void MeshMarker::update()
{
    // An empty optional leaves the node's own scale untouched. The constructor turns the quarter
    // scale on for the weld marker.
    placeMarker(m_renderable, m_uShown != 0, m_position, m_rotation,
                m_bQuarterScale ? std::optional<glm::vec3>(glm::vec3(0.25f)) : std::nullopt);
}

// ---- Visualization ------------------------------------------------------------------------------

Visualization::Visualization()
{
    VORLIX_ASSERT(g_vorlixVisualization == nullptr);
    if (g_vorlixVisualization == nullptr)
        g_vorlixVisualization = this;
    m_weldMarker.m_bQuarterScale = true;
}

Visualization::~Visualization()
{
    // The renderables point at the vertex buffers freed below, so they must leave the processor
    // first.
    destroy();
    if (m_pCube != nullptr)
        rend::PipelineState::destroy(m_pCube);
    if (m_pBillboard != nullptr)
        rend::PipelineState::destroy(m_pBillboard);
    if (g_vorlixVisualization == this)
        g_vorlixVisualization = nullptr;
}

void Visualization::init(rend::RenderableProcessor* processor, const PreviewBatchMaker& makeBatches)
{
    m_pProcessor = processor;
    // A process without a started device (a server, a test) keeps the state but no shader.
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    if (device != nullptr && device->isStarted()) {
        m_shader = std::make_unique<ShaderResource>(kShaderPath);
        compileEntries(*m_shader);
        // Compiles are finished here, before any marker is given the shader or registered.
        device->finishShaderCompiles();
    }
    // The shape preview, the three box markers and the paint marker share this one buffer, so the
    // destructor frees it once and no marker owns it.
    m_pCube = rend::createCubeVertexBuffer(kCellHalf, kCellHalf, kCellHalf);
    m_pBillboard = rend::createBillboardBuffer("BillboardBufferNonInstanced");

    m_shapePreview.init(m_shader.get(), m_pCube);

    struct BoxSetUp {
        BoxMarker* marker;
        const char* pixelEntry;
    };
    for (const BoxSetUp& box : {BoxSetUp{&m_removalMarker, kBadShape}, BoxSetUp{&m_paintAreaMarker, kGoodShapeLowAlpha},
                                BoxSetUp{&m_paintShapeMarker, kGoodShape}}) {
        setGeometry(box.marker->m_renderable, m_pCube, kCellHalf);
        setShader(box.marker->m_renderable, m_shader.get(), kVertexEntry, kGoodShape, {"NORMALS"});
        // Replaces just the pixel entry set on the line above, keeping the vertex entry and
        // defines common to the three boxes.
        setPixelEntry(box.marker->m_renderable, box.pixelEntry);
        // Hidden before registration, so the marker stays out of sight until an update shows it.
        box.marker->m_renderable.m_uVisible = 0;
    }
    setGeometry(m_paintMarker.m_renderable, m_pCube, kCellHalf);
    setShader(m_paintMarker.m_renderable, m_shader.get(), kVertexEntry, kGoodShapeLowAlpha, {"NORMALS"});
    m_paintMarker.m_renderable.m_uVisible = 0;
    setGeometry(m_weldMarker.m_renderable, m_pBillboard, 1.0f);
    setShader(m_weldMarker.m_renderable, m_shader.get(), kBillboardVertexEntry, kSizing, {});
    setPixelEntry(m_weldMarker.m_renderable, kWeldMarker);
    m_weldMarker.m_renderable.m_uVisible = 0;

    // Without a processor the registered flag stays as it was, and destroy then has nothing to
    // undo.
    if (processor != nullptr) {
        m_shapePreview.registerWith(*processor);
        for (BoxMarker* box : {&m_removalMarker, &m_paintAreaMarker, &m_paintShapeMarker})
            processor->addRenderable(&box->m_renderable, kShapePasses);
        processor->addRenderable(&m_paintMarker.m_renderable, kShapePasses);
        processor->addRenderable(&m_weldMarker.m_renderable, kBillboardPasses);
        m_bRegistered = true;
    }
    if (makeBatches) {
        // The maker runs twice because tool and build previews each hold their own batches. An
        // empty maker is skipped, and updateBatches tolerates null pointers.
        m_toolBatches = makeBatches();
        m_buildBatches = makeBatches();
    }
}

void Visualization::destroy()
{
    // The flag makes a second call do nothing, which matters because the destructor calls this
    // again after an explicit destroy.
    if (!m_bRegistered || m_pProcessor == nullptr)
        return;
    m_shapePreview.unregister(*m_pProcessor);
    // The pass sets given here must mirror those used in init, or a renderable could stay listed
    // in a pass.
    for (BoxMarker* box : {&m_removalMarker, &m_paintAreaMarker, &m_paintShapeMarker})
        m_pProcessor->removeRenderable(&box->m_renderable, kShapePasses);
    m_pProcessor->removeRenderable(&m_paintMarker.m_renderable, kShapePasses);
    m_pProcessor->removeRenderable(&m_weldMarker.m_renderable, kBillboardPasses);
    m_bRegistered = false;
}

void Visualization::updateBatches()
{
    for (CreationBatches* batches : {m_toolBatches.get(), m_buildBatches.get()})
        if (batches != nullptr)
            batches->update();
    // The shape preview has its own switch and is updated even while markers are disabled.
    m_shapePreview.update(m_uShapePreviewEnabled != 0, m_viewRay);

    // Disabled markers stay hidden whatever the tools left in their shown flags.
    const bool markers = m_uMarkersEnabled != 0;
    // The parameter is generic because box and mesh markers are separate types. Disabling leaves
    // m_uShown alone, so a marker that was shown returns on the next update after enabling.
    auto updateMarker = [markers](auto& marker) {
        if (markers)
            marker.update();
        else
            marker.m_renderable.m_uVisible = 0;
    };
    updateMarker(m_removalMarker);
    updateMarker(m_paintMarker);
    updateMarker(m_paintAreaMarker);
    updateMarker(m_paintShapeMarker);
    updateMarker(m_weldMarker);
}

void Visualization::setPaintMarkerTransform(bool shown, const glm::mat4& m)
{
    // The pose is stored even when hidden. Scale in the matrix is dropped, so it cannot resize the
    // marker.
    m_paintMarker.m_uShown = shown ? 1 : 0;
    m_paintMarker.m_rotation = rotationOf(m);
    m_paintMarker.m_position = translationOf(m);
}

// Despite its general name, this places the weld marker only; its size comes from the quarter
// scale applied in update.
void Visualization::setTransform(bool shown, const glm::mat4& m)
{
    m_weldMarker.m_uShown = shown ? 1 : 0;
    m_weldMarker.m_rotation = rotationOf(m);
    m_weldMarker.m_position = translationOf(m);
}
