// The shape preview of the build tools: ghost, sizing frame and the four placement arrows.
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/Visualization.h"

namespace {

using namespace visualization;

// The signed unit axis of the largest component; ties go to the lower axis.
Vec3i snapToAxis(const glm::vec3& v)
{
    // The strict comparison below keeps the earlier axis on equal sizes, so (0.7, -0.7, 0) gives
    // (1, 0, 0). A zero vector gives (1, 0, 0) as well, so the result has exactly one non-zero
    // component whatever comes in.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(v[i]) > std::fabs(v[axis]))
            axis = i;
    Vec3i out{};
    out[axis] = v[axis] < 0.0f ? -1 : 1;
    return out;
}

int dominantAxisIndex(const Vec3i& v)
{
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(v[i]) > std::abs(v[axis]))
            axis = i;
    return axis;
}

// Part meshes are modelled with one unit to a grid cell of 0.25.
constexpr float kPartMeshScale = 0.25f;

glm::vec3 toVec(const Vec3i& v) { return glm::vec3(float(v.x), float(v.y), float(v.z)); }

glm::mat4 toGlm(const btTransform& t)
{
    glm::mat4 m;
    // Bullet writes sixteen values column by column, which is the layout of glm::mat4, so no
    // transpose is needed.
    t.getOpenGLMatrix(&m[0][0]);
    return m;
}

// Without a shape manager every shape counts as a part. rebuildGhost checks the manager again and
// then falls back to the cube.
bool isBlockShape(const Uuid& shape) { return g_vorlixShapeManager != nullptr && g_vorlixShapeManager->isBlock(shape); }

// Hamilton product of quarter turns: Rz(i x 90 degrees) then Rx(90 degrees), as the arrows lie.
glm::quat arrowTurn(int i)
{
    // A quaternion holds half the angle it turns by, hence pi / 4 for each quarter turn. For i =
    // 2, z is pi / 2 and the first factor is (0, 0, 0, 1), a half turn about z.
    const float z = float(i) * glm::pi<float>() / 4.0f;
    const float x = glm::pi<float>() / 4.0f;
    return glm::quat(std::cos(z), 0.0f, 0.0f, std::sin(z)) * glm::quat(std::cos(x), std::sin(x), 0.0f, 0.0f);
}

}  // namespace

void ShapePreview::init(ShaderResource* shader, rend::PipelineState* cube)
{
    m_pCubeGeometry = cube;
    m_ghostShader.vertexEntry = kVertexEntry;
    m_ghostShader.pixelEntry = kGoodShape;
    m_ghostShader.defines = {"NORMALS"};
    m_ghostShader.shaderResource = shader;
    // This copies m_ghostShader and the cube pointer into the ghost's sub-mesh, so both have to be
    // set before it. Passing true skips the lookup of part meshes, as no shape is chosen yet.
    rebuildGhost(true);
    // The sizing frame and the arrows are flat cell-sized boxes of the cube geometry.
    for (rend::Renderable* overlay : {&m_sizingFrame, &m_arrows[0], &m_arrows[1], &m_arrows[2], &m_arrows[3]}) {
        rend::SubMesh& subMesh = overlay->m_lods[0].subMeshes[0];
        subMesh.vertexStream = cube;
        // The overlays keep this shader for good; update only moves them and flips their visible
        // byte.
        subMesh.shaderDesc = {kVertexEntry, kSizing, {}, shader};
        overlay->m_uVisible = 0;
    }
    m_ghost.m_uVisible = 0;
}

void ShapePreview::registerWith(rend::RenderableProcessor& processor)
{
    processor.addRenderable(&m_ghost, kShapePasses);
    processor.addRenderable(&m_sizingFrame, kOverlayPasses);
    for (rend::Renderable& arrow : m_arrows)
        processor.addRenderable(&arrow, kOverlayPasses);
}

void ShapePreview::unregister(rend::RenderableProcessor& processor)
{
    // The pass bits have to match those given in registerWith.
    processor.removeRenderable(&m_ghost, kShapePasses);
    processor.removeRenderable(&m_sizingFrame, kOverlayPasses);
    for (rend::Renderable& arrow : m_arrows) {
        processor.removeRenderable(&arrow, kOverlayPasses);
        arrow.m_uProcessorIndex = 0;
        arrow.m_uPassBits = 0;
    }
}

void ShapePreview::setShape(const Uuid& shape, const Vec3i& cells, const glm::mat4& m, std::uint8_t invalid)
{
    m_shape = shape;
    // The cell counts become the cube's scale when there are no meshes, and a negative component
    // would mirror it.
    m_size = cells.abs();
    m_rotation = rotationOf(m);
    m_position = translationOf(m);
    m_uInvalid = invalid;
}

void ShapePreview::setSizedShape(const Uuid& shape, const Vec3i& size, const glm::mat4& m, const glm::mat4& frame,
                                 std::uint8_t invalid)
{
    m_shape = shape;
    m_size = size;
    m_rotation = rotationOf(m);
    m_position = translationOf(m);
    // Only the rotation of this matrix is used, applied in update on top of the ghost's own.
    m_frameMatrix = frame;
    m_uInvalid = invalid;
}

void ShapePreview::hideArrows()
{
    for (rend::Renderable& arrow : m_arrows)
        arrow.m_uVisible = 0;
}

void ShapePreview::beginPlacementArrows(std::uint32_t rotationIndex, const PlacementState& state)
{
    if (m_uArrowsActive != 0)
        return;
    const Vec3i n = snapToAxis(state.normal);
    glm::vec3 offset(0.0f);
    if (state.mode == 2 || state.mode == 3 || state.mode == 5)
        offset = toVec(n) * kFaceOffset;
    // Works in cells of 0.25 and steps half a cell behind the face, so that the floor lands in the
    // middle of a cell and not on its border; adding n then gives the cell in front. A hit at z =
    // 1.0 with normal +z gives 4 - 0.5 = 3.5, floor 3, plus 1 is cell 4. With normal -z it gives
    // 4.5, floor 4, minus 1 is cell 3.
    const glm::vec3 inFront = 4.0f * (state.hitPoint + offset) - 0.5f * toVec(n);
    m_anchorCell = Vec3i{static_cast<std::int32_t>(std::floor(inFront.x)), static_cast<std::int32_t>(std::floor(inFront.y)),
                         static_cast<std::int32_t>(std::floor(inFront.z))} +
                   n;
    // Kept without the face offset, since updateArrows intersects the view ray with the plane
    // through this point and adds the offset afterwards.
    m_hitPoint = state.hitPoint;
    m_faceNormal = n;
    m_uRotationIndex = rotationIndex;
    m_uPlacementMode = state.mode;
    // Zero means no target: updateArrows looks up a body only for ids above zero and otherwise
    // works in world space. The returns below leave m_uArrowsActive at zero, so a later call can
    // capture again.
    m_uTargetBodyId = 0;
    if (state.mode == 7) {
        if (!state.joint)
            return;
        m_uTargetBodyId = static_cast<std::uint32_t>(state.joint->getBodyAId());
        m_uTargetShapeIndex = 0xffffffffu;
        m_uTargetJointId = static_cast<std::uint32_t>(state.joint->getId());
    } else if (state.mode == 4) {
        if (!state.body)
            return;
        m_uTargetBodyId = static_cast<std::uint32_t>(state.body->getId());
        m_uTargetShapeIndex = state.shapeIndex;
        m_uTargetJointId = 0xffffffffu;
    }

    // The placement frame: c0 and c1 lie in the face's plane.
    std::int32_t k = 0;
    // The axis handed to rotatePlacement is kept positive, and k makes up for the sign. For n = +x
    // the cross product is (0, -1, 0), which becomes (0, 1, 0) with k = 3; for n = -x it is (0, 1,
    // 0) already, with k = 1. The z normals are handled apart because their cross product with z
    // is zero.
    Vec3i axis{0, 0, 1};
    if (n.z == -1) {
        k = 0;
    } else if (n.z == 1) {
        k = 2;
        axis = {0, 1, 0};
    } else {
        axis = n.cross(Vec3i{0, 0, 1});
        if (axis[dominantAxisIndex(axis)] < 0) {
            axis = {std::abs(axis.x), std::abs(axis.y), std::abs(axis.z)};
            k = 3;
        } else {
            k = 1;
        }
    }
    const IntTransform frame = rotatePlacement(axis, k);
    const Vec3i c0 = mat4iRotateVector(frame, {1, 0, 0});
    const Vec3i c1 = mat4iRotateVector(frame, {0, 1, 0});
    // Each direction is the one before it turned by a quarter from c0 towards c1, in step with
    // arrowTurn(i). The order must not change, or an arrow would show whether a different
    // neighbour fits.
    m_arrowDirections = {-c1, c0, c1, -c0};
    const btQuaternion q = placementToTransform(frame).getRotation();
    // glm takes w first here, unlike Bullet's own x, y, z, w order.
    m_anchorRotation = glm::quat(q.getW(), q.getX(), q.getY(), q.getZ());
    // The centre of the anchor cell: cell 4 spans 1.0 to 1.25, so its centre is at 1.125.
    m_anchorCentre = toVec(m_anchorCell) * 0.25f + glm::vec3(0.125f);
    // Set last, once the whole frame is captured. From here on further calls return at once until
    // a tool clears the byte.
    m_uArrowsActive = 1;
}

void ShapePreview::update(bool enabled, const ViewRay& ray)
{
    // The m_uLast and m_last fields stay as they are while hidden, so a shape or size changed in
    // the meantime is still noticed on the next visible update.
    if (!enabled || m_uActive == 0) {
        m_sizingFrame.m_uVisible = 0;
        m_ghost.m_uVisible = 0;
        hideArrows();
        return;
    }
    Transform& frameNode = m_sizingFrame.m_transforms[0];
    frameNode.setPosition(m_position);
    frameNode.setRotation(m_rotation * rotationOf(m_frameMatrix));
    frameNode.setScale(glm::vec3(0.25f));

    const bool block = isBlockShape(m_shape);
    // The rebuild has to come before the scale is set, because it decides whether m_partMeshes is
    // filled and so which scale applies.
    const bool geometryChanged = m_shape != m_lastShape || m_size != m_lastSize;
    if (geometryChanged)
        rebuildGhost(block);
    Transform& ghostNode = m_ghost.m_transforms[0];
    // The cube is one cell across: it takes the size of the block or the part's cell box. A part's
    // meshes are modelled in cells and drawn a quarter size, as the batches draw the built part.
    ghostNode.setScale(m_partMeshes ? glm::vec3(kPartMeshScale) : toVec(m_size));
    if (!block) {
        if (m_uArrowsActive == 0)
            hideArrows();
        else
            updateArrows(ray);
    }
    ghostNode.setPosition(m_position);
    ghostNode.setRotation(m_rotation);

    // Each sub-mesh holds its own copy of the shader description, so a new look has to be written
    // to all of them. This follows rebuildGhost, which copies the description with the look of the
    // last update.
    if (m_uActive != m_uLastActive || m_uInvalid != m_uLastInvalid || geometryChanged) {
        m_ghostShader.pixelEntry = m_uInvalid != 0 ? kBadShape : kGoodShape;
        for (rend::RenderableLod& lod : m_ghost.m_lods)
            for (rend::SubMesh& subMesh : lod.subMeshes)
                subMesh.shaderDesc = m_ghostShader;
    }
    m_ghost.m_uVisible = 1;
    m_sizingFrame.m_uVisible = block ? 1 : 0;
    m_uLastActive = m_uActive;
    m_uLastInvalid = m_uInvalid;
    m_lastShape = m_shape;
    m_lastSize = m_size;
}

void ShapePreview::rebuildGhost(bool block)
{
    // A part's ghost is its own meshes, the first level the shape database gives it, so the player
    // sees which way it will face; a block's is the cube scaled by its size. A part without a mesh
    // to load (no device, a missing file) falls back to the cube over its cell box.
    m_partMeshes.reset();
    // m_partMeshes is empty from here unless the part yields a mesh to draw, and update reads that
    // as the sign to scale the cube.
    rend::RenderableLod& ghostLod = m_ghost.m_lods[0];
    if (!block && g_vorlixShapeManager != nullptr && !m_shape.isNil()) {
        MinMaxBox bounds;
        std::uint32_t passMask = 0;
        std::shared_ptr<rend::Renderable> part = g_vorlixShapeManager->createInstancedRenderable(m_shape, bounds, passMask);
        // Collected apart, so that the ghost's own list is replaced only if at least one sub-mesh
        // has geometry.
        std::vector<rend::SubMesh> subMeshes;
        if (part && !part->m_lods.empty()) {
            for (const rend::SubMesh& source : part->m_lods[0].subMeshes) {
                if (source.vertexStream == nullptr)
                    continue;
                // Only the geometry is kept: the ghost look has no textures or material constants,
                // and it is drawn in whatever passes the ghost is registered for.
                rend::SubMesh& subMesh = subMeshes.emplace_back();
                subMesh.vertexStream = source.vertexStream;
                subMesh.indexStream = source.indexStream;
                subMesh.vertexCountOverride = source.vertexCountOverride;
                std::copy(source.bounds, source.bounds + 6, subMesh.bounds);
                subMesh.shaderDesc = m_ghostShader;
            }
        }
        if (!subMeshes.empty()) {
            ghostLod.subMeshes = std::move(subMeshes);
            // The sub-meshes refer to the part's streams, so its renderable is held for as long as
            // the ghost draws them.
            m_partMeshes = std::move(part);
            return;
        }
    }
    // A part may have left several sub-meshes, and the fresh one assigned below also drops its
    // index stream and vertex count.
    ghostLod.subMeshes.resize(1);
    rend::SubMesh& subMesh = ghostLod.subMeshes[0];
    subMesh = rend::SubMesh{};
    subMesh.vertexStream = m_pCubeGeometry;
    subMesh.shaderDesc = m_ghostShader;
    // Half a cell: the cube spans 0.25, so a size of 4 draws it one unit long.
    const float half = 0.125f;
    const float cube[6] = {-half, -half, -half, half, half, half};
    std::copy(cube, cube + 6, subMesh.bounds);
    if (block)
        m_ghostScale = toVec(m_size);
}

void ShapePreview::updateArrows(const ViewRay& ray)
{
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<ChildShape> target;
    std::shared_ptr<Joint> joint;
    // Read as signed, both 0 and 0xffffffff fail the test and mean no target.
    if (static_cast<std::int32_t>(m_uTargetBodyId) > 0 && g_vorlixGOMBase != nullptr) {
        body = g_vorlixGOMBase->getBody(static_cast<std::int32_t>(m_uTargetBodyId));
        if (m_uTargetJointId != 0xffffffffu)
            joint = g_vorlixGOMBase->getJoint(static_cast<std::int32_t>(m_uTargetJointId));
        if (static_cast<std::int32_t>(m_uTargetJointId) > 0)
            target = joint ? joint->getChildShapeA() : nullptr;
        else if (body)
            target = body->getShape(static_cast<std::int32_t>(m_uTargetShapeIndex));
    }
    const glm::mat4 bodyTransform = body ? toGlm(body->getWorldTransform()) : glm::mat4(1.0f);
    // The hit point, face normal and anchor cell are compared with the ray in the body's space, so
    // the arrows follow a body that moves after the capture. Without a body both matrices are the
    // identity.
    const glm::mat4 toBody = glm::affineInverse(bodyTransform);

    // The cursor point on the face plane, in body space.
    const glm::vec3 origin(toBody * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction = glm::normalize(glm::vec3(toBody * glm::vec4(ray.direction, 0.0f)));
    const glm::vec3 n = toVec(m_faceNormal);
    const float facing = glm::dot(direction, n);
    // A ray parallel to the face never meets its plane, and the division below would be by zero.
    if (facing == 0.0f || g_vorlixShapeManager == nullptr) {
        hideArrows();
        return;
    }
    // The distance along the ray to the face plane. From z = 5 looking along -z at a hit point at
    // z = 1 with normal +z, it is -4 / -1 = 4, which puts the cursor at z = 1.
    glm::vec3 cursor = origin + direction * (glm::dot(m_hitPoint - origin, n) / facing);
    if (m_uPlacementMode == 2 || m_uPlacementMode == 3 || m_uPlacementMode == 5)
        cursor += n * kFaceOffset;

    Vec3i up;
    Vec3i east;
    g_vorlixShapeManager->getRotation(m_shape, m_uRotationIndex, m_faceNormal, up, east);
    const std::shared_ptr<Shape> shape = g_vorlixShapeManager->createPartShape(m_shape);
    const int faceAxis = dominantAxisIndex(m_faceNormal);
    // Floor and not a cast, which would round towards zero: -0.1 gives -0.4 and belongs to cell
    // -1, not cell 0.
    const Vec3i wanted{static_cast<std::int32_t>(std::floor(cursor.x * 4.0f)),
                       static_cast<std::int32_t>(std::floor(cursor.y * 4.0f)),
                       static_cast<std::int32_t>(std::floor(cursor.z * 4.0f))};
    Vec3i base;
    if (!shape || !RigidBody::findNearestPlacement(wanted, up, east, shape, target, body, joint, m_anchorCell, 0,
                                                   faceAxis, base)) {
        hideArrows();
        return;
    }
    const glm::quat bodyRotation = rotationOf(bodyTransform);
    // All four arrows share this position and differ only in their turn.
    const glm::vec3 arrowPosition(bodyTransform * glm::vec4(m_anchorCentre, 1.0f));
    for (int i = 0; i < 4; ++i) {
        const Vec3i probe = base + m_arrowDirections[i];
        Vec3i ended;
        // The search may settle on another cell than the one asked for, so a neighbour counts as
        // free only when the result is the probe itself.
        const bool fits = RigidBody::findNearestPlacement(probe, up, east, shape, target, body, joint, m_anchorCell, 0,
                                                          faceAxis, ended) &&
                          ended == probe;
        rend::Renderable& arrow = m_arrows[i];
        if (!fits) {
            arrow.m_uVisible = 0;
            continue;
        }
        Transform& node = arrow.m_transforms[0];
        node.setPosition(arrowPosition);
        // Applied from right to left: the arrow's turn within the face, then the face's frame,
        // then the body's rotation in the world.
        node.setRotation(bodyRotation * m_anchorRotation * arrowTurn(i));
        node.setScale(glm::vec3(0.25f));
        arrow.m_uVisible = 1;
    }
}
