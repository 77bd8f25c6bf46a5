#include "editor/OrdwrightCharacter.h"

namespace ordwright {

void OrdwrightCharacter::setTransform(int, const Transform& transform)
{
    m_transform = makeTransform(transform.m_position, transform.m_rotation, glm::vec3(kScale));
    m_bPlaced = true;
}

}  // namespace ordwright
