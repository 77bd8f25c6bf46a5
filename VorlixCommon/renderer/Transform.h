#pragma once
// The shared placement record of renderables, bones, tools and particles, with its matrix
// cached until a setter marks it dirty.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct Transform {
    // T * R * S; with a skew direction other than (0, 0, 1) the shear that tilts +z towards it
    // goes between T and R: z' = z - tan(acos(skew.z)) * x, turned to the skew's azimuth.
    // A skew whose z is not in (0, 1] (no finite shear, or the arc cosine undefined) counts as
    // no skew.
    const glm::mat4& getMatrix();

    void setPosition(const glm::vec3& position) { m_position = position; m_uDirty = 1; }
    void setRotation(const glm::quat& rotation) { m_rotation = rotation; m_uDirty = 1; }
    void setScale(const glm::vec3& scale) { m_scale = scale; m_uDirty = 1; }
    void setSkewDirection(const glm::vec3& skew) { m_skewDirection = skew; m_uDirty = 1; }

    glm::vec3 m_position{0.0f};
    // glm's constructor takes (w, x, y, z): this is the identity.
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_scale{1.0f};
    glm::vec3 m_extra{0.0f};
    glm::vec3 m_skewDirection{0.0f, 0.0f, 1.0f};
    glm::mat4 m_matrix{1.0f};
    std::uint8_t m_uDirty = 1;
};
