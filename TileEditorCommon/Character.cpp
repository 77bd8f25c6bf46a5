#include "TileEditorCommon/Character.h"

namespace tilebuilder {

void Character::initialize()
{
    m_name = "Character";
    m_bVisible = false;
}

void Character::setTransform(int, const Transform& transform)
{
    m_transform = transform;
    m_transform.setScale(glm::vec3(kScale));
    m_bVisible = true;
}

}  // namespace tilebuilder
