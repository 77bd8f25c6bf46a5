/*
 * Passes each call on to a build preview and a removal preview that it owns, and in a tick lets
 * the removal preview take the buttons before the build preview sees them.
 */
#include "game/Building/BuildingTools.h"

BuildingTools::BuildingTools()
    : m_construction(std::make_unique<Construction>()), m_destruction(std::make_unique<Destruction>())
{
}

BuildingTools::~BuildingTools() = default;

void BuildingTools::setEventCallback(const std::function<void(ECharacterEvent)>& callback)
{
    m_construction->setEventCallback(callback);
    m_destruction->setEventCallback(callback);
}

void BuildingTools::setSelectedItem(const ItemData& item)
{
    m_construction->setSelectedItem(item);
    m_destruction->setSelectedItem(item);
}

void BuildingTools::update(std::int32_t attackState, std::int32_t createState, const RaycastResult& ray, float dt)
{
    // Both states go in by address, so the tests below see whatever the removal preview wrote into
    // them. A true result ends the tick here, and the build preview is not updated.
    if (m_destruction->update(&attackState, &createState, ray, dt)) return;
    // Attack and create together cancel a build in progress.
    if (attackState != 0 && createState != 0 && m_construction->getState() != Construction::Idle) {
        m_construction->setIdle();
        m_construction->cancel();
    }
    m_construction->update(createState, ray, dt);
}

void BuildingTools::onPhysicsStep() { m_construction->onPhysicsStep(); }

void BuildingTools::synchronize()
{
    m_construction->synchronize();
    m_destruction->synchronize();
}

void BuildingTools::preRender()
{
    m_construction->preRender();
    m_destruction->preRender();
}

void BuildingTools::rotate(bool forward)
{
    // Only the build preview has a turn to change.
    if (forward) m_construction->rotateNext();
    else m_construction->rotatePrevious();
}
