/*
 * Collects spot and point lights and draws each kind as instanced volumes, cones for spots and
 * spheres for points. Lights are queued into one set of arrays, which draw uploads as a single
 * constant buffer before either volume is drawn. Drawing uses up the queue, so lights have to be
 * added again for every frame that shows them.
 */
#include "VorlixCommon/renderer/LightRenderer.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace rend {

namespace {

constexpr std::uint32_t kLightConstantsSlot = 8;
constexpr std::uint32_t kAdditiveBlend = 5;
constexpr std::uint32_t kMarkVolumes = 13;
constexpr std::uint32_t kLightInsideVolumes = 14;
constexpr std::uint32_t kStencilCleared = 128;

// Drawing back faces keeps a volume on screen when the camera is inside it, where its front faces
// lie behind the viewer.
const RasterizerState kCullFrontFaces{FillMode::Solid, CullMode::Front, 0, 0, 0};

}  // namespace

// Draws the same instances twice: first with no pixel shader and no culling, under the
// kMarkVolumes depth-stencil state, then with the pixel shader and additive blending. A shader
// that is still compiling or has failed skips both passes.
void LightVolume::draw(std::uint32_t instanceCount) const
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr || mesh == nullptr || shaderDesc.shaderResource == nullptr)
        return;
    GLShader* shader = shaderDesc.shaderResource->getPermutation(shaderDesc);
    if (shader == nullptr || !shader->isUsable())
        return;
    // The input layout depends on the shader, so it is made at the first draw that has a usable
    // one.
    if (mesh->m_bLayoutPending && !mesh->createInputLayout(shaderDesc))
        return;
    device->setVertexShader(shader);
    device->setPrimitiveTopology(PrimitiveTopology::TriangleList);
    mesh->bind(0);

    device->setBlendState(0);
    device->setDepthStencilState(0, kMarkVolumes);
    device->setRasterizerState(rasterizerSolidCullNone);
    device->setPixelShader(nullptr);
    mesh->drawInstanced(instanceCount);

    device->setBlendState(kAdditiveBlend);
    device->setDepthStencilState(kStencilCleared, kLightInsideVolumes);
    device->setRasterizerState(kCullFrontFaces);
    device->setPixelShader(shader);
    mesh->drawInstanced(instanceCount);
}

LightRenderer::LightRenderer(ShaderResource* coneShader, PipelineState* coneMesh, ShaderResource* sphereShader,
                             PipelineState* sphereMesh)
{
    for (auto* volume : {&m_cone, &m_sphere}) {
        volume->shaderDesc.vertexEntry = "mainVS";
        volume->shaderDesc.pixelEntry = "mainPS";
    }
    m_cone.shaderDesc.shaderResource = coneShader;
    m_cone.mesh = coneMesh;
    m_sphere.shaderDesc.shaderResource = sphereShader;
    m_sphere.mesh = sphereMesh;
    // One missing part turns off both kinds of light, and no constant buffer is made.
    m_bUsable = coneShader != nullptr && coneMesh != nullptr && sphereShader != nullptr && sphereMesh != nullptr;
    if (!m_bUsable) {
        LOG_ERROR_CH(LogFlag::Render, "Light volumes need the cone and sphere shaders and meshes; dynamic lights are off");
        return;
    }
    m_bEnabled = true;
    m_pConstants = createBufferState("CB_LIGHTS", nullptr, sizeof(LightArrays), sizeof(LightArrays),
                                     resource::BufferUsage_Dynamic, BIND_CONSTANT_BUFFER);
}

// Releases only the buffer made by the constructor; the meshes and shaders passed in are not
// destroyed here.
LightRenderer::~LightRenderer() { PipelineState::destroy(m_pConstants); }

void LightRenderer::addSpotLight(const glm::vec3& position, const glm::vec3& direction, float coneAngle, float range,
                                 const glm::vec3& colour, float fadeAngle)
{
    // Checked before the index is used: once kMaxLightsPerKind spots are queued, further ones are
    // dropped without a message.
    if (!m_bEnabled || m_arrays.spotCount >= kMaxLightsPerKind)
        return;
    SpotLight& light = m_arrays.spots[m_arrays.spotCount++];
    light.positionFade = glm::vec4(position, fadeAngle);
    light.directionRange = glm::vec4(direction, range);
    light.colourCone = glm::vec4(colour, coneAngle);
}

void LightRenderer::addPointLight(const glm::vec3& position, float radius, const glm::vec3& colour)
{
    if (!m_bEnabled || m_arrays.pointCount >= kMaxLightsPerKind)
        return;
    PointLight& light = m_arrays.points[m_arrays.pointCount++];
    light.positionRadius = glm::vec4(position, radius);
    light.colour = glm::vec4(colour, 0.0f);
}

void LightRenderer::draw()
{
    // While disabled, lights already queued stay queued, as the counts are reset only below.
    if (!m_bEnabled || lightCount() == 0)
        return;
    if (m_pConstants != nullptr && m_pConstants->m_buffer) {
        // Must come before the counts are cleared, since they are part of the uploaded data.
        m_pConstants->m_buffer->updateDynamic(&m_arrays, sizeof(LightArrays));
        m_pConstants->bind(kLightConstantsSlot);
    }
    if (m_arrays.spotCount != 0) {
        m_cone.draw(m_arrays.spotCount);
        // Only the count is reset; old entries remain in the array until new lights overwrite
        // them.
        m_arrays.spotCount = 0;
    }
    if (m_arrays.pointCount != 0) {
        m_sphere.draw(m_arrays.pointCount);
        m_arrays.pointCount = 0;
    }
}

}  // namespace rend
