/*
 * Remembers one lift's blueprint at a time: linking another lift replaces it, and other ids get
 * null.
 */
#include "game/Gui/Creations/CreationScreenServices.h"

void LiftBlueprintLinks::setBlueprint(std::uint32_t liftId, std::shared_ptr<UserGeneratedContentBlueprint> blueprint)
{
    m_liftId = liftId;
    m_blueprint = std::move(blueprint);
}

std::shared_ptr<UserGeneratedContentBlueprint> LiftBlueprintLinks::getBlueprint(std::uint32_t liftId) const
{
    return liftId == m_liftId ? m_blueprint : nullptr;
}
