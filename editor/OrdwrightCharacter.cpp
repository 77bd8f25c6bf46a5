/*
 * Keeps the placement apart from the figure, so either may come first. initialize() hands a stored
 * placement to the new figure, and release() drops only the figure, so a later initialize() places
 * it again.
 */
#include "editor/OrdwrightCharacter.h"

#include "TileEditorCommon/Character.h"

namespace ordwright {

// Defined here, with the destructor, because the unique_ptr needs the complete Character, which
// the header only declares.
OrdwrightCharacter::OrdwrightCharacter() = default;

OrdwrightCharacter::~OrdwrightCharacter() = default;

void OrdwrightCharacter::initialize()
{
    if (m_figure)
        return;
    m_figure = std::make_unique<tilebuilder::Character>();
    m_figure->initialize();
    if (m_bPlaced)
        m_figure->setTransform(0, m_transform);
}

void OrdwrightCharacter::preRender()
{
    if (m_figure)
        m_figure->preRender();
}

void OrdwrightCharacter::release() { m_figure.reset(); }

bool OrdwrightCharacter::hasModel() const { return m_figure && m_figure->mesh() != nullptr; }

void OrdwrightCharacter::setTransform(int id, const Transform& transform)
{
    m_transform = makeTransform(transform.m_position, transform.m_rotation, glm::vec3(kScale));
    m_bPlaced = true;
    if (m_figure)
        m_figure->setTransform(id, m_transform);
}

void OrdwrightCharacter::remove(int id)
{
    m_bPlaced = false;
    if (m_figure)
        m_figure->remove(id);
}

}  // namespace ordwright
