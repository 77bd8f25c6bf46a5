#pragma once
// The drawn, animated body of one character: a skinned model assembled from renderable files,
// bone masks that let locomotion, tool use and the spine twist drive different parts of the
// skeleton, and once per rendered frame a pose made from the character's state, or from the rag
// doll while it sits. Driven from the main thread only: initialize once, then per frame update
// (synchronisation) and preRender (before drawing).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/Character/CharacterRagDoll.h"

class AnimatedCharacterMovement;
class AnimatedCharacterSound;
class ThirdPersonAnimation;

class AnimatedCharacter {
public:
    // Renderer pass bits: 0x40 the local player's own model, 0x80 every other character; both
    // take 0x02 as well.
    static constexpr std::uint32_t kLocalPlayerPass = 0x40;
    static constexpr std::uint32_t kOtherCharacterPass = 0x80;
    static constexpr std::uint32_t kCharacterPass = 0x2;
    // Model units to world units.
    static constexpr float kModelScale = 0.25f;

    // Whether an item's Uuid is in the tool manager's tool table.
    using ToolLookup = std::function<bool(const Uuid& item)>;

    AnimatedCharacter();
    ~AnimatedCharacter();
    AnimatedCharacter(const AnimatedCharacter&) = delete;
    AnimatedCharacter& operator=(const AnimatedCharacter&) = delete;

    // Builds the model through the services' renderable loader. characterData holding
    // "char_male" anywhere picks the male body parts, anything else the female ones.
    void initialize(const AnimatedMesh::Services& services, const std::string& characterData, bool isLocalPlayer, bool crouching);
    // rebuildRagDollHeld: the developer rebuild key is down. The owner passes true only in a
    // "-dev" session and from the game window's own key state.
    void update(bool rebuildRagDollHeld = false);
    void preRender(float dt);

    void setEquippedItem(const ItemData& item);
    void setToolLookup(ToolLookup lookup) { m_toolLookup = std::move(lookup); }
    void setRagDollFactory(CharacterRagDollFactory factory) { m_ragDollFactory = std::move(factory); }
    void createRagDoll(const std::string& name, bool male, std::uint32_t parameter);
    void releaseRagDoll();

    std::shared_ptr<AnimatedCharacterShared> getShared() const { return shared; }
    std::shared_ptr<ThirdPersonAnimation> getThirdPersonAnimation() const { return thirdPersonAnimation; }
    std::shared_ptr<CharacterRagDoll> getRagDoll() const { return ragDoll; }
    std::shared_ptr<AnimatedCharacterMovement> getMovement() const { return movement; }
    std::shared_ptr<AnimatedCharacterSound> getSound() const { return sound; }

    std::shared_ptr<AnimatedCharacterMovement> movement;
    std::shared_ptr<AnimatedCharacterShared> shared;
    std::shared_ptr<AnimatedCharacterSound> sound;
    std::shared_ptr<ThirdPersonAnimation> thirdPersonAnimation;
    ItemData equippedItem;
    glm::vec3 position{0.0f};
    // Written by the owner from the character's speed; the pose does not read it.
    float windStrength = 0.0f;
    // View angles in radians.
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool visible = true;
    bool jumpTriggered = false;
    std::shared_ptr<CharacterRagDoll> ragDoll;
    std::uint32_t renderFlags = 0;
    std::string ragDollName;
    bool ragDollMale = false;
    std::uint32_t ragDollParameter = 0;

private:
    void buildRagDoll();

    ToolLookup m_toolLookup;
    CharacterRagDollFactory m_ragDollFactory;
};
