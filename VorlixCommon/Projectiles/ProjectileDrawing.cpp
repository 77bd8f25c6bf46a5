// The frame's instance data of the projectiles: the drawn point follows the path by its own
// render clock, eases in from the visual start, faces along its motion and spins.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"

namespace {
// A long frame does not throw the drawn projectiles far along their paths.
constexpr float kMaxDrawStep = 0.05f;
// Seconds over which a projectile eases from its visual start onto its path.
constexpr float kEaseSeconds = 0.2f;
constexpr float kMeshScale = 0.25f;
constexpr float kTwoPi = 6.28318530717958647692f;

glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Rotation about `axis` that turns the mesh's Y axis (almost) onto `direction`.
glm::mat4 alignment(const glm::vec3& direction)
{
    glm::vec3 reference(0.0f, 0.9999f, 0.0001f);
    if (direction == reference) reference = glm::vec3(0.0f, 0.9999f, -0.0001f);
    const float lengths = glm::length(reference) * glm::length(direction);
    if (lengths == 0.0f) return glm::mat4(1.0f);
    const glm::vec3 axis = glm::cross(reference, direction);
    if (glm::dot(axis, axis) < 1e-12f) {
        // Straight against the reference: half a turn about any perpendicular axis.
        return glm::dot(reference, direction) < 0.0f ? glm::rotate(glm::mat4(1.0f), kTwoPi * 0.5f, glm::vec3(1, 0, 0))
                                                     : glm::mat4(1.0f);
    }
    const float angle = std::acos(std::clamp(glm::dot(reference, direction) / lengths, -1.0f, 1.0f));
    return glm::rotate(glm::mat4(1.0f), angle, glm::normalize(axis));
}
}  // namespace

void ProjectileManager::preRender(float dt)
{
    if (!m_currentWorld) return;
    for (auto& batch : m_batches) batch->clear();
    std::uint32_t instanceId = 0;
    m_currentWorld->prepareDrawing(std::min(dt, kMaxDrawStep), instanceId);
    for (auto& batch : m_batches) {
        if (!batch->getInstances().empty()) batch->build();
    }
}

btVector3 ProjectileWorldState::visualPosition(const ProjectileInstance& instance, const btVector3& start, float t) const
{
    (void)m_manager.getDefinitionByIndex(instance.definitionIndex);
    return projectilePathPosition(start, instance.velocity, t);
}

void ProjectileWorldState::prepareDrawing(float dt, std::uint32_t& instanceId)
{
    const std::uint32_t tick = g_physicsTickState.tickNumber;
    std::lock_guard lock(m_mutex);
    for (std::size_t i = m_instances.size(); i-- > 0;) {
        ProjectileInstance& instance = m_instances[i];
        // Drawn from the second tick after the spawn tick on.
        if (static_cast<std::int32_t>(tick - (instance.spawnTick + 1)) <= 0) continue;
        instance.renderTime += dt;
        if (instance.hasHit && instance.renderTime > instance.hitTime) continue;

        const float t = instance.renderTime;
        btVector3 point = projectilePathPosition(instance.position, instance.velocity, t);
        if (!instance.visualStart.isZero() && t < kEaseSeconds) {
            const btVector3 eased = visualPosition(instance, instance.visualStart, t);
            const float w = std::pow(1.0f - 5.0f * t, 3.0f);
            point = point * (1.0f - w) + eased * w;
        }
        btVector3 back = instance.lastRenderPosition - point;
        const glm::vec3 direction = back.length2() > 0.0f ? toGlm(back.normalized()) : glm::vec3(0.0f);

        const ProjectileDefinition& definition = m_manager.getDefinitionByIndex(instance.definitionIndex);
        glm::mat4 matrix = glm::translate(glm::mat4(1.0f), toGlm(point)) * alignment(direction) *
                           glm::rotate(glm::mat4(1.0f), kTwoPi * definition.spin * t, glm::vec3(0, 1, 0)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(kMeshScale));
        instance.lastRenderPosition = point;

        ProjectileInstanceBatch* batch = definition.batch;
        if (!batch || batch->getMeshPath().empty()) continue;
        MeshInstanceData data;
        // The transposed matrix, column after column, is the matrix row after row.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) data.matrix[row * 4 + column] = matrix[column][row];
        }
        data.extra = {0xffffffffu, 0u, 0u, 0u};
        batch->addInstance(instanceId++, data);
    }
}
