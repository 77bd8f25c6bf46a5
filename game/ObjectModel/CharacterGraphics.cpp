#include "game/ObjectModel/CharacterGraphics.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"

void CharacterGraphics::initialize()
{
    m_animation = {};
    m_locomotion = {};
    m_startedAnimations.clear();
    m_surface = 0;
    m_ticksSeen = 0;
    m_timeShown = 0.0f;
    m_updates = 0;
    m_nameTagBuilds = 1;
    m_initialized = true;
}

void CharacterGraphics::setCharacterData(const std::shared_ptr<Character>& character) { m_character = character; }

void CharacterGraphics::shutdown()
{
    if (m_character != nullptr) assertFailed("m_character == nullptr", "CharacterGraphics", __LINE__);
    m_initialized = false;
}

void CharacterGraphics::onEvent(std::uint8_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 5: m_startedAnimations.push_back(kind); break;
    case kJumpEvent: m_animation.eventTrigger = true; break;
    default: break;
    }
}

std::vector<std::uint8_t> CharacterGraphics::takeStartedAnimations()
{
    std::vector<std::uint8_t> started;
    started.swap(m_startedAnimations);
    return started;
}

void CharacterGraphics::synchronizedUpdate(float) { ++m_updates; }

void CharacterGraphics::onTicks(std::uint32_t tickCount)
{
    m_ticksSeen += tickCount;
    // Standing on something shows a walking surface; in the air there is none.
    m_surface = m_character != nullptr && m_character->isOnGround() ? 1 : 0;
}

void CharacterGraphics::preRender(float dt, bool grounded, bool crouching, const btVector3& position,
                                  const btVector3& velocity)
{
    m_timeShown += dt;
    m_locomotion = {grounded, crouching, position, velocity, float(m_surface)};
}
