/*
 * Composes the cached matrix on demand: setters only raise the dirty flag, and the next getMatrix
 * call rebuilds and lowers it, so a field written directly without the flag leaves the old matrix
 * in use.
 */
#include "VorlixCommon/renderer/Transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

const glm::mat4& Transform::getMatrix()
{
    if (m_uDirty == 0)
        return m_matrix;
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), m_position);
    const glm::mat4 rotationScale = glm::mat4_cast(m_rotation) * glm::scale(glm::mat4(1.0f), m_scale);
    const glm::vec3 skew = m_skewDirection;
    const bool noSkew = (skew.x == 0.0f && skew.y == 0.0f && skew.z == 1.0f) || !(skew.z > 0.0f && skew.z <= 1.0f);
    if (noSkew) {
        m_matrix = translation * rotationScale;
    } else {
        const float azimuth = std::atan2(skew.y, skew.x);
        glm::mat4 shear(1.0f);
        // A skew of (0.6, 0, 0.8) gives azimuth 0 and -tan(acos(0.8)) = -0.75.
        shear[0][2] = std::tan(-std::acos(skew.z));
        const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);
        const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), azimuth, zAxis) * shear *
            glm::rotate(glm::mat4(1.0f), -azimuth, zAxis);
        m_matrix = translation * turned * rotationScale;
    }
    m_uDirty = 0;
    return m_matrix;
}
