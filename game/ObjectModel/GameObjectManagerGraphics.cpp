// The graphics state of the characters and lifts the client shows: made and dropped as objects
// come and go and as the visible world changes, and stepped with the frame.
#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "game/Session/GameInstance.h"

namespace {
// Object world ids are 16 bits: widened, -1 (no visible world) never matches one.
std::int32_t worldOf(const Character& character) { return std::int32_t(character.getWorldId()); }
std::int32_t worldOf(const Lift& lift) { return std::int32_t(lift.getWorldId()); }
}  // namespace

bool GameObjectManager::addCharacter(const std::shared_ptr<Character>& character)
{
    const bool added = GOMBase::addCharacter(character);
    // The character is dereferenced only once the base has accepted it. One in another world gets
    // its graphics when setVisibleWorld switches there.
    if (added && worldOf(*character) == m_visibleWorldId) createCharacterGraphics(character);
    return added;
}

bool GameObjectManager::removeCharacter(const std::shared_ptr<Character>& character)
{
    // The graphics go first, while the character is still registered, and they go whatever the
    // base call returns. A null pointer skips this step and is left to the base.
    if (character && worldOf(*character) == m_visibleWorldId) removeCharacterGraphics(character);
    return GOMBase::removeCharacter(character);
}

bool GameObjectManager::addLift(const std::shared_ptr<Lift>& lift)
{
    if (!GOMBase::addLift(lift)) return false;
    createLiftGraphics(lift);
    if (controllerPlayAudioHook) {
        const Vec3i& cell = lift->getPosition();
        // Positions are stored in cells of a quarter unit, so cell (8, -4, 2) plays the sound at
        // (2, -1, 0.5).
        controllerPlayAudioHook("Lift placed", Vec3f{float(cell.x) * 0.25f, float(cell.y) * 0.25f, float(cell.z) * 0.25f},
                                Vec3f{}, false);
    }
    return true;
}

bool GameObjectManager::removeLift(const std::shared_ptr<Lift>& lift)
{
    if (lift) {
        // No world test is needed: a lift without graphics is simply not found in the map.
        removeLiftGraphics(lift);
        lift->setPendingCreation(nullptr);
    }
    return GOMBase::removeLift(lift);
}

std::shared_ptr<CharacterGraphics> GameObjectManager::createCharacterGraphics(const std::shared_ptr<Character>& character)
{
    // emplace keeps an entry that is already there, so for a repeated id the older graphics object
    // is set up with this character and returned, and the new one is discarded. The assertion
    // below reports that case.
    const auto [entry, inserted] = m_characterGraphicsMap.emplace(character->getId(), std::make_shared<CharacterGraphics>());
    entry->second->initialize();
    entry->second->createAnimatedCharacter();
    entry->second->setCharacterData(character);
    if (!inserted) assertFailed("p.second == true", "GameObjectManager", __LINE__);
    return entry->second;
}

void GameObjectManager::removeCharacterGraphics(const std::shared_ptr<Character>& character)
{
    const auto found = m_characterGraphicsMap.find(character->getId());
    if (found == m_characterGraphicsMap.end()) return;
    // The character is detached and the graphics shut down before the erase, because
    // getCharacterGraphics hands out shared pointers that can keep the object alive after it
    // leaves the map.
    found->second->setCharacterData(nullptr);
    found->second->shutdown();
    m_characterGraphicsMap.erase(found);
}

// Returns the new graphics even when the map keeps an older one under this id, so only
// getLiftGraphics tells which object is in use.
std::shared_ptr<LiftGraphics> GameObjectManager::createLiftGraphics(const std::shared_ptr<Lift>& lift)
{
    auto graphics = std::make_shared<LiftGraphics>();
    // The object is given a shared pointer to itself, so it has to be created by make_shared
    // before it is initialised.
    graphics->initialize(graphics);
    graphics->setLift(lift);
    // An id already present keeps the graphics it has.
    m_liftGraphicsMap.emplace(lift->getId(), graphics);
    return graphics;
}

void GameObjectManager::removeLiftGraphics(const std::shared_ptr<Lift>& lift)
{
    const auto found = m_liftGraphicsMap.find(lift->getId());
    if (found == m_liftGraphicsMap.end()) return;
    // Someone may still hold the graphics after the erase; with its lift set to null,
    // moveLiftHeights would have nothing to move and the lift is not kept alive through it.
    found->second->setLift(nullptr);
    m_liftGraphicsMap.erase(found);
}

std::shared_ptr<CharacterGraphics> GameObjectManager::getCharacterGraphics(std::int32_t characterId) const
{
    const auto found = m_characterGraphicsMap.find(characterId);
    return found == m_characterGraphicsMap.end() ? nullptr : found->second;
}

std::shared_ptr<LiftGraphics> GameObjectManager::getLiftGraphics(std::int32_t liftId) const
{
    const auto found = m_liftGraphicsMap.find(liftId);
    return found == m_liftGraphicsMap.end() ? nullptr : found->second;
}

// Graphics without a character count as remote, and so does every character while the local user
// id is 0. Callers that read the character must therefore test it for null themselves.
bool GameObjectManager::isRemote(const CharacterGraphics& graphics) const
{
    const std::shared_ptr<Character>& character = graphics.getCharacter();
    return !character || g_localUserId == 0 || character->getOwnerId() != g_localUserId;
}

void GameObjectManager::setVisibleWorld(std::int32_t worldId)
{
    // The registry and every render transform are brought up to date before graphics change.
    synchronizedUpdate(0.0f);
    // The update above runs even when the world stays the same; only the exchange of graphics is
    // skipped.
    if (worldId == m_visibleWorldId) return;
    // All characters of the old world lose their graphics before any of the new world gain them. A
    // change from -1 removes none, and a change to -1 creates none, since no object's world id
    // matches it.
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) {
        const std::shared_ptr<Character>& character = m_worldCharacterMap.valueAt(i);
        if (worldOf(*character) == m_visibleWorldId) removeCharacterGraphics(character);
    }
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) {
        const std::shared_ptr<Character>& character = m_worldCharacterMap.valueAt(i);
        if (worldOf(*character) == worldId) createCharacterGraphics(character);
    }
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) {
        const std::shared_ptr<Lift>& lift = m_worldLiftMap.valueAt(i);
        // A lift registered in another world already has graphics, so when the view moves to its
        // world the create call leaves the map's entry as it is. When the view leaves that world
        // again, the lift loses its graphics here.
        if (worldOf(*lift) == m_visibleWorldId)
            removeLiftGraphics(lift);
        else if (worldOf(*lift) == worldId)
            createLiftGraphics(lift);
    }
    // Assigned last, because the loops above still need the old world to decide what to remove.
    m_visibleWorldId = worldId;
}

void GameObjectManager::updateCharacterFlags()
{
    for (const auto& [id, graphics] : m_characterGraphicsMap) {
        const std::shared_ptr<Character>& character = graphics->getCharacter();
        if (!character) continue;
        // The mask reduces the flags to one bit: 0x0A gives true and 0x07 gives false.
        graphics->setMovementFlags(character->isCrouching(), (character->getMovementState().flags & 0x08) != 0);
        if (!character->hasJumped()) continue;
        graphics->animationState().eventTrigger = true;
        // A jump starts the animation event for any character shown, but only the local user's own
        // is passed on to the hands.
        if (!isRemote(*graphics) && m_handsEventSink) m_handsEventSink(CharacterGraphics::kJumpEvent);
    }
}

// Moves each height towards the lift's level by at most one step, and min and max stop it from
// overshooting. With dt 0.1 the step is 0.65, so a lift at 2.0 with level 3 goes to 2.65 and then
// to 3.0, not 3.3.
void GameObjectManager::moveLiftHeights(float dt)
{
    const float step = kLiftDisplaySpeed * dt;
    for (const auto& [id, graphics] : m_liftGraphicsMap) {
        const std::shared_ptr<Lift>& lift = graphics->getLift();
        if (!lift) continue;
        const float target = float(lift->getLevel());
        float current = lift->getDisplayHeight();
        if (target > current)
            current = std::min(current + step, target);
        else if (target < current)
            current = std::max(current - step, target);
        // The height is kept in the lift, so graphics made later continue from it. It is passed to
        // the graphics even when nothing moved, which gives new ones their height on the first
        // call.
        lift->setDisplayHeight(current);
        graphics->setHeight(current);
    }
}

void GameObjectManager::preRender(float dt)
{
    for (const auto& [id, graphics] : m_characterGraphicsMap) {
        const std::shared_ptr<Character>& character = graphics->getCharacter();
        // The null test has to be here because isRemote also returns true for graphics without a
        // character.
        if (!character || !isRemote(*graphics)) continue;
        // A character just off the ground for a moment still walks.
        const bool grounded = character->isOnGround() || character->getAirTime() < 0.5f;
        graphics->preRender(dt, grounded, character->isCrouching(), character->getPosition(), character->getVelocity());
    }
    for (const auto& [id, graphics] : m_liftGraphicsMap) graphics->preRender(dt);
}

void GameObjectManager::followRagDolls()
{
    // The local user's own character is left out, as its player moves that rag doll.
    for (const auto& [id, graphics] : m_characterGraphicsMap)
        if (isRemote(*graphics)) graphics->followSeat();
}

void GameObjectManager::rebuildNameTags()
{
    // Skips the local user's own character; while the local user id is 0, no character is skipped.
    for (const auto& [id, graphics] : m_characterGraphicsMap)
        if (isRemote(*graphics)) graphics->rebuildNameTag();
}
