/*
 * Connects one tool to what its holder shows: the third-person model and, for the local player,
 * the first-person hands. Animation comes from two sources, the two controllers, which the update
 * methods advance, and the tool's script, whose calls are mostly collected in m_requests.
 * synchronize then writes both to the models, the script's requests first. Before writing clips,
 * the code checks that the model or hands currently show this tool, so that a tool that was put
 * away does not disturb the next one. Queries walk from the tool to its owner and return a neutral
 * value when a link is missing.
 */
#include "game/Tools/ClientToolBase.h"

#include <cmath>
#include <type_traits>

#include <glm/glm.hpp>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/Character/FirstPersonHands.h"
#include "game/Character/ThirdPersonAnimation.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/Managers/PlayerManager.h"

namespace {

// Weights up to this value count as zero, so a clip faded out to rounding noise is disabled.
constexpr float kToolWeightEpsilon = 1.1920929e-07f;

std::int32_t localPlayerId()
{
    const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
    // -1 stands for having no local player; isLocal tests for it explicitly.
    return player != nullptr ? static_cast<std::int32_t>(player->getId()) : -1;
}

// The holder's model, for the third-person controller.
class ThirdPersonToolOutput : public ToolAnimationController::Output {
public:
    // Keeps a reference and a raw pointer, so it must not outlive the call it is made for; shared
    // may be null, and then there is no locomotion blend.
    ThirdPersonToolOutput(ThirdPersonAnimation& animation, const AnimatedCharacterShared* shared)
        : m_animation(animation), m_shared(shared)
    {
    }
    void updateAnimation(const std::string& clip, float time, float weight) override
    {
        if (!clip.empty()) m_animation.setAnimationWeight(clip, time, weight);
    }
    void updateFpAnimation(const std::string&, float, float, bool) override {}
    const ToolAnimationController::LocomotionBlend* locomotionBlend() const override
    {
        // The blend is handed out by address without a conversion, so the build must fail if the
        // two types ever differ.
        static_assert(std::is_same_v<decltype(m_shared->locomotionBlend), ToolAnimationController::LocomotionBlend>);
        return m_shared != nullptr ? &m_shared->locomotionBlend : nullptr;
    }

private:
    ThirdPersonAnimation& m_animation;
    const AnimatedCharacterShared* m_shared;
};

// The local hands, for the first-person controller.
class FirstPersonToolOutput : public ToolAnimationController::Output {
public:
    explicit FirstPersonToolOutput(FirstPersonHands& hands) : m_hands(hands) {}
    void updateAnimation(const std::string&, float, float) override {}
    void updateFpAnimation(const std::string& clip, float time, float weight, bool looping) override
    {
        const std::shared_ptr<AnimatedMesh>& mesh = m_hands.getMesh();
        Skeleton* skeleton = mesh ? mesh->getSkeleton() : nullptr;
        // While the hands play a use animation, the tool's clips are left alone so that they do
        // not overwrite it.
        if (skeleton == nullptr || clip.empty() || !m_hands.getUseAnimation().empty()) return;
        SkeletonAnimation* animation = skeleton->getAnimation(clip, false);
        // A clip that the hands' skeleton lacks is skipped without a message.
        if (animation == nullptr) return;
        animation->setTime(time);
        animation->looping = looping;
        animation->weight = weight;
        animation->enabled = weight > kToolWeightEpsilon;
        // Reached only once a clip has really been written, so missing meshes or clips do not mark
        // the hands ready.
        m_hands.setReady(true);
    }
    const ToolAnimationController::LocomotionBlend* locomotionBlend() const override { return nullptr; }

private:
    FirstPersonHands& m_hands;
};

}  // namespace

ClientToolBase::ClientToolBase() = default;
ClientToolBase::~ClientToolBase() = default;

void ClientToolBase::initialize(const std::shared_ptr<Tool>& tool)
{
    if (!tool) assertFailed("pTool", "ClientToolBase", __LINE__);
    m_tool = tool;
}

// Gives 0 before a tool is set, so callers that need a real id check m_tool first or go through a
// helper that does.
std::uint32_t ClientToolBase::getId() const { return m_tool ? static_cast<std::uint32_t>(m_tool->getId()) : 0; }

std::int32_t ClientToolBase::getOwnerPlayerId() const { return m_tool ? m_tool->getPlayerId() : Tool::kNoOwner; }

// The test against -1 matters when there is no local player: an owner id of -1 would otherwise
// match and make an ownerless tool local.
bool ClientToolBase::isLocal() const { return m_tool && m_tool->getPlayerId() == localPlayerId() && localPlayerId() != -1; }

// Returns whether the state was handled. The equipped flag set here decides whether third-person
// animation advances and is applied.
bool ClientToolBase::onToolStateEvent(const ToolStateEvent& event)
{
    if (event.state == "equip") {
        m_bStateEquipped = true;
        return true;
    }
    if (event.state == "unequip") {
        m_bStateEquipped = false;
        return true;
    }
    return false;
}

// Queues the state for the tool manager and leaves this object's own equipped flag unchanged;
// raiseToolState is the local counterpart, which sends nothing.
void ClientToolBase::sendToolState(const std::string& state) const
{
    if (g_vorlixMessageManager == nullptr || !m_tool) return;
    BitStream payload;
    ToolStateEvent(getId(), state).writePayload(payload);
    g_vorlixMessageManager->queueMessage(MessageManager::Receiver_ToolManager, payload);
}

void ClientToolBase::raiseToolState(const std::string& state) { (void)onToolStateEvent(ToolStateEvent(getId(), state)); }

void ClientToolBase::updateTpAnimations(float dt)
{
    // Time stands still while the tool is not equipped, so its clips continue from where they
    // stopped unless something resets them.
    if (m_bStateEquipped) m_thirdPerson.advance(dt);
}

void ClientToolBase::updateFpAnimations(float dt)
{
    // Depends on the owner alone, not on the equipped flag, unlike the third-person update.
    if (isLocal()) m_firstPerson.advance(dt);
}

void ClientToolBase::synchronize()
{
    // Script requests go first, so the controllers write after them within the same call. This
    // also empties the queue, even for a tool that nobody shows.
    applyScriptRequests();
    if (m_bStateEquipped) {
        if (const std::shared_ptr<ThirdPersonAnimation> animation = thirdPersonShowingThis()) {
            // Held for the whole block because the output keeps a raw pointer into the model's
            // shared data.
            const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
            const auto& model = graphics ? graphics->getAnimatedCharacter() : nullptr;
            ThirdPersonToolOutput output(*animation, model && model->getShared() ? model->getShared().get() : nullptr);
            m_thirdPerson.apply(output);
        }
    }
    if (isLocal()) {
        if (const std::shared_ptr<FirstPersonHands> hands = handsShowingThis()) {
            FirstPersonToolOutput output(*hands);
            m_firstPerson.apply(output);
        }
    }
}

// Looks the clip up in the mesh of the given view to fill in its length and looping flag. If the
// mesh or clip is missing, both keep their defaults and the entry is still returned with its name.
ToolAnimationController::ToolAnimation ClientToolBase::makeAnimation(ToolAnimationController::View view,
                                                                     const std::string& clip) const
{
    ToolAnimationController::ToolAnimation animation;
    animation.clip = clip;
    std::shared_ptr<AnimatedMesh> mesh;
    if (view == ToolAnimationController::View::FirstPerson) {
        // First-person lengths can be read only while the hands show this tool, so building these
        // entries earlier leaves the default duration.
        if (const std::shared_ptr<FirstPersonHands> hands = handsShowingThis()) mesh = hands->getMesh();
    } else if (const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics()) {
        const auto& model = graphics->getAnimatedCharacter();
        if (model && model->getShared()) mesh = model->getShared()->mesh;
    }
    if (Skeleton* skeleton = mesh ? mesh->getSkeleton() : nullptr) {
        if (SkeletonAnimation* found = skeleton->getAnimation(clip, false)) {
            animation.duration = character::animationDuration(*found);
            animation.looping = found->looping;
        }
    }
    return animation;
}

void ClientToolBase::enterAnimations(ToolAnimationController& controller, const std::vector<ToolAnimationRow>& rows) const
{
    for (const ToolAnimationRow& row : rows) {
        ToolAnimationController::ToolAnimation animation = makeAnimation(controller.view(), row.clip);
        animation.nextRole = row.next;
        animation.nextBlendTime = row.nextBlend;
        // A row can turn looping on but not off: a clip marked as looping in the skeleton loops
        // even if the row says false.
        animation.looping = animation.looping || row.looping;
        // A shown row starts at full weight, so it is visible without being blended in.
        if (row.shown) animation.weight = 1.0f;
        controller.enter(row.role, animation);
    }
}

// Enters a chain of three roles: the into clip leads to the idle clip, and the exit clip leads
// back to the normal idle. All blends take 0 seconds, so each clip must end in the pose where the
// next begins.
void ClientToolBase::setupSprintAnimations(const std::string& intoRole, const std::string& idleRole,
                                           const std::string& exitRole, const std::string& intoClip,
                                           const std::string& idleClip, const std::string& exitClip)
{
    ToolAnimationController::ToolAnimation into = makeFpAnimation(intoClip);
    into.nextRole = idleRole;
    into.nextBlendTime = 0.0f;
    m_firstPerson.enter(intoRole, into);
    ToolAnimationController::ToolAnimation idle = makeFpAnimation(idleClip);
    // Forced on whatever the clip says, because this pose has to last as long as the sprint does.
    idle.looping = true;
    m_firstPerson.enter(idleRole, idle);
    ToolAnimationController::ToolAnimation exit = makeFpAnimation(exitClip);
    // Leads to the role named "idle", which this method does not enter; the tool has to enter it
    // separately.
    exit.nextRole = "idle";
    exit.nextBlendTime = 0.0f;
    m_firstPerson.enter(exitRole, exit);
}

// Goes from the tool to its player and on to the graphics of that player's character. Null is a
// normal answer, for instance when the tool's owner is not among the known players.
std::shared_ptr<CharacterGraphics> ClientToolBase::ownerGraphics() const
{
    if (!m_tool || g_vorlixPlayerManager == nullptr || g_vorlixGameObjectManager == nullptr) return nullptr;
    const PlayerBase* player = g_vorlixPlayerManager->getPlayer(m_tool->getPlayerId());
    return player != nullptr ? g_vorlixGameObjectManager->getCharacterGraphics(player->getCharacterId()) : nullptr;
}

std::shared_ptr<ThirdPersonAnimation> ClientToolBase::thirdPersonShowingThis() const
{
    const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
    std::shared_ptr<ThirdPersonAnimation> animation = graphics ? graphics->getThirdPersonAnimation() : nullptr;
    // The model may already carry another tool; comparing ids keeps this one from animating it.
    if (!animation || animation->equippedToolId != static_cast<std::int32_t>(getId())) return nullptr;
    return animation;
}

// Stricter than asking the player for the hands directly: the tool must be local and also be the
// one the hands show now.
std::shared_ptr<FirstPersonHands> ClientToolBase::handsShowingThis() const
{
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return nullptr;
    std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    if (!hands || hands->getShownToolId() != static_cast<std::int32_t>(getId())) return nullptr;
    return hands;
}

bool ClientToolBase::allowsRenderablePath(const std::string& path) const
{
    // The path must begin with '$' and hold no ".." anywhere, so "$A/b" passes, while "A/b",
    // "$A/../b" and even "$A/b..c" are refused.
    return !path.empty() && path[0] == '$' && path.find("..") == std::string::npos;
}

// The list is taken whole or not at all: one refused path rejects the others too. An empty list
// passes, as does one of exactly kMaxToolRenderables entries.
bool ClientToolBase::checkRenderables(const std::vector<std::string>& paths) const
{
    // The count is tested first, so an overlong list is refused before its paths are examined.
    if (paths.size() > kMaxToolRenderables) {
        LOG_ERROR("Tool ", getId(), " named ", paths.size(), " renderables; at most ", kMaxToolRenderables, " are taken");
        return false;
    }
    for (const std::string& path : paths) {
        if (!allowsRenderablePath(path)) {
            LOG_ERROR("Tool ", getId(), " may not load the renderable '", path, "'");
            return false;
        }
    }
    return true;
}

// Takes effect at once, unlike queueTpRenderables. The result tells whether the paths were
// accepted, not whether a model was there to receive them.
bool ClientToolBase::setTpRenderables(const std::vector<std::string>& paths)
{
    if (!checkRenderables(paths)) return false;
    const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
    if (const std::shared_ptr<ThirdPersonAnimation> animation = graphics ? graphics->getThirdPersonAnimation() : nullptr)
        animation->setToolRenderables(static_cast<std::int32_t>(getId()), paths);
    return true;
}

bool ClientToolBase::setFpRenderables(const std::vector<std::string>& paths)
{
    if (!checkRenderables(paths)) return false;
    // For another player's tool the paths are still checked, but there are no hands to give them
    // to, so this counts as success.
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return true;
    if (const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands())
        hands->setToolRenderables(static_cast<std::int32_t>(getId()), paths);
    return true;
}

// ---- Requests of the tool's script ------------------------------------------------------------------

namespace {

glm::vec3 toGlmVec3(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btVector3 toBtVec3(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

// Gives nothing when the mesh, its skeleton or the clip is missing, so a caller can tell an
// unknown clip from one of zero length.
std::optional<ScriptToolPresentation::AnimationInfo> animationInfoOf(const std::shared_ptr<AnimatedMesh>& mesh,
                                                                       const std::string& name)
{
    Skeleton* skeleton = mesh ? mesh->getSkeleton() : nullptr;
    SkeletonAnimation* animation = skeleton ? skeleton->getAnimation(name, false) : nullptr;
    if (animation == nullptr) return std::nullopt;
    return ScriptToolPresentation::AnimationInfo{name, character::animationDuration(*animation), animation->looping};
}

// The joint's world matrix in the mesh's skeleton; logs and answers nothing for a joint it lacks.
std::optional<glm::mat4> jointWorldMatrix(const std::shared_ptr<AnimatedMesh>& mesh, const std::string& joint)
{
    Skeleton* skeleton = mesh ? mesh->getSkeleton() : nullptr;
    // A mesh that is not there yet is no error and is not logged; a joint missing from an existing
    // skeleton is.
    if (skeleton == nullptr) return std::nullopt;
    const Skeleton::Bone* bone = skeleton->getBone(joint);
    if (bone == nullptr) {
        LOG_ERROR("Can't find joint: ", joint);
        return std::nullopt;
    }
    return skeleton->getBoneWorldMatrix(*bone);
}

}  // namespace

// Null when the tool has no known owner or the owner has no character; the queries below turn that
// into false, zero or a zero vector.
std::shared_ptr<Character> ClientToolBase::ownerCharacter() const
{
    if (!m_tool || g_vorlixPlayerManager == nullptr) return nullptr;
    const PlayerBase* player = g_vorlixPlayerManager->getPlayer(m_tool->getPlayerId());
    return player != nullptr ? player->getCharacter() : nullptr;
}

void ClientToolBase::updateAnimation(const std::string& name, float time, float weight)
{
    // Kept until the next synchronize. Several calls add up and are applied in call order; the
    // final false is the looping flag, which the third-person path does not read.
    m_requests.tpClips.push_back({name, time, weight, false});
}

bool ClientToolBase::setMovementAnimation(const std::string& state, const std::string& name)
{
    // Goes straight to the controller instead of the queue, so the script gets the controller's
    // answer at once.
    return m_thirdPerson.setMovementAnimation(state, name);
}

void ClientToolBase::updateMovementAnimation(float time, float weight)
{
    // There is one slot, so the last call before synchronize wins. A weight of exactly -1 stands
    // for full weight: -1 becomes 1, while 0.4 stays 0.4. The name is empty because the controller
    // picks the movement clips.
    m_requests.movement = TimedClip{"", time, weight == -1.0f ? 1.0f : weight, false};
}

std::optional<ScriptToolPresentation::AnimationInfo> ClientToolBase::getAnimationInfo(const std::string& name) const
{
    const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
    const auto& model = graphics ? graphics->getAnimatedCharacter() : nullptr;
    return model && model->getShared() ? animationInfoOf(model->getShared()->mesh, name) : std::nullopt;
}

void ClientToolBase::updateJoint(const std::string& joint, const btVector3& angles, float weight)
{
    m_requests.joints.push_back({joint, toGlmVec3(angles), weight});
}

void ClientToolBase::updateCamera(float distance, float fieldOfView, const btVector3& offset, float weight)
{
    // One slot again, where a later call replaces the earlier one. The last value fills the bob
    // field, which the third-person camera does not use.
    m_requests.tpCamera = CameraRequest{distance, fieldOfView, toGlmVec3(offset), weight, 1.0f};
}

bool ClientToolBase::queueTpRenderables(const std::vector<std::string>& paths)
{
    // Checked now and applied later, so the script learns of a refused path from this call, and an
    // earlier accepted list stays queued.
    if (!checkRenderables(paths)) return false;
    m_requests.tpRenderables = paths;
    return true;
}

void ClientToolBase::updateFpAnimation(const std::string& name, float time, float weight, bool looping)
{
    // On other players' machines the call does nothing, so a script may make it without asking who
    // holds the tool.
    if (isLocal()) m_requests.fpClips.push_back({name, time, weight, looping});
}

std::optional<ScriptToolPresentation::AnimationInfo> ClientToolBase::getFpAnimationInfo(const std::string& name) const
{
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return std::nullopt;
    // Takes the hands whether or not they show this tool, so clip lengths can be asked for before
    // the tool appears.
    const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    return hands ? animationInfoOf(hands->getMesh(), name) : std::nullopt;
}

bool ClientToolBase::queueFpRenderables(const std::vector<std::string>& paths)
{
    if (!checkRenderables(paths)) return false;
    // A tool that is not local still gets true for valid paths, so the result does not depend on
    // who holds it.
    if (isLocal()) m_requests.fpRenderables = paths;
    return true;
}

void ClientToolBase::updateFpCamera(float fieldOfView, const btVector3& offset, float weight, float bob)
{
    // The distance is 0 because the first-person adjustment has none; it is not passed on to the
    // hands.
    if (isLocal()) m_requests.fpCamera = CameraRequest{0.0f, fieldOfView, toGlmVec3(offset), weight, bob};
}

bool ClientToolBase::isInFirstPersonView() const
{
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return false;
    const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    return hands && hands->isFirstPersonVisible();
}

bool ClientToolBase::isCrouching() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character && character->isCrouching();
}

bool ClientToolBase::isSprinting() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character && (character->getMovementState().flags & MovementFlag::Sprint) != 0;
}

bool ClientToolBase::isOnGround() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character && character->isOnGround();
}

btVector3 ClientToolBase::getPosition() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character ? character->getPosition() : btVector3(0, 0, 0);
}

btVector3 ClientToolBase::getDirection() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character ? character->getViewDirection() : btVector3(0, 0, 0);
}

btVector3 ClientToolBase::getMovementVelocity() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    return character ? character->getVelocity() : btVector3(0, 0, 0);
}

// Gives a unit vector with x to the right and y ahead, independent of where the character looks: a
// heading of 0 gives (1, 0, 0) and a quarter turn gives (0, 1, 0).
btVector3 ClientToolBase::getRelativeMoveDirection() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    if (!character) return btVector3(0, 0, 0);
    const MovementState state = character->getMovementState();
    // A character at rest gives the zero vector, because its heading alone would still yield a
    // direction.
    if ((state.flags & MovementFlag::Moving) == 0) return btVector3(0, 0, 0);
    // The heading is in the character's frame: 0 to the right, a quarter turn ahead.
    return btVector3(std::cos(state.heading), std::sin(state.heading), 0);
}

// Gives the speed limit of the current state as a fraction of the sprint limit of 8, not the
// actual speed: walking 4 gives 0.5, aiming 2.5 gives 0.3125, crouching 3 gives 0.375 and
// sprinting 1. A character standing still also gets 0.5.
float ClientToolBase::getMovementSpeedFraction() const
{
    const std::shared_ptr<Character> character = ownerCharacter();
    if (!character) return 0.0f;
    const std::uint8_t flags = character->getMovementState().flags;
    float limit = 4.0f;
    // The order sets the priority: aiming beats crouching, and crouching beats sprinting, so
    // sprinting while aiming still gives 2.5.
    if (flags & MovementFlag::Aim) limit = 2.5f;
    else if (character->isCrouching()) limit = 3.0f;
    else if (flags & MovementFlag::Sprint) limit = 8.0f;
    return limit * 0.125f;
}

btVector3 ClientToolBase::getTpJointPos(const std::string& joint) const
{
    const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
    const auto& model = graphics ? graphics->getAnimatedCharacter() : nullptr;
    const auto world = model && model->getShared() ? jointWorldMatrix(model->getShared()->mesh, joint) : std::nullopt;
    // The fourth column of the joint's world matrix is its position. The origin is also the answer
    // for a missing joint, so the two cannot be told apart here.
    return world ? toBtVec3(glm::vec3((*world)[3])) : btVector3(0, 0, 0);
}

btVector3 ClientToolBase::getTpJointDir(const std::string& joint) const
{
    const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
    const auto& model = graphics ? graphics->getAnimatedCharacter() : nullptr;
    const auto world = model && model->getShared() ? jointWorldMatrix(model->getShared()->mesh, joint) : std::nullopt;
    if (!world) return btVector3(0, 1, 0);
    // Turns the joint's own y axis into world space; the 3x3 part leaves out the translation,
    // which must not affect a direction.
    const glm::vec3 direction = glm::mat3(*world) * glm::vec3(0.0f, 1.0f, 0.0f);
    const float length = glm::length(direction);
    // Dividing by the length removes any scale in the matrix, and the test avoids a division by
    // zero when the scale is zero.
    return length > 0.0f ? toBtVec3(direction / length) : btVector3(0, 1, 0);
}

btVector3 ClientToolBase::getFpJointPos(const std::string& joint) const
{
    // Other players' tools have no first-person hands here, so they get the origin.
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return btVector3(0, 0, 0);
    const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    const auto world = hands ? jointWorldMatrix(hands->getMesh(), joint) : std::nullopt;
    return world ? toBtVec3(glm::vec3((*world)[3])) : btVector3(0, 0, 0);
}

void ClientToolBase::applyScriptRequests()
{
    ScriptRequests requests;
    // Takes all requests and leaves an empty set behind. Those that cannot be applied now are
    // dropped instead of piling up, so a script has to repeat its clip and camera calls for each
    // synchronize.
    std::swap(requests, m_requests);
    // Everything in this block, the renderables included, is applied only if the holder's model
    // shows this tool.
    if (const std::shared_ptr<ThirdPersonAnimation> animation = thirdPersonShowingThis()) {
        for (const TimedClip& clip : requests.tpClips) animation->setAnimationWeight(clip.name, clip.time, clip.weight);
        for (const JointRequest& joint : requests.joints) animation->setBoneRotation(joint.joint, joint.angles, joint.weight);
        if (requests.tpCamera)
            animation->setCameraAdjustment(requests.tpCamera->offset, requests.tpCamera->weight,
                                           requests.tpCamera->distance, requests.tpCamera->fieldOfView);
        if (requests.tpRenderables) animation->setToolRenderables(static_cast<std::int32_t>(getId()), *requests.tpRenderables);
        if (requests.movement) {
            const std::shared_ptr<CharacterGraphics> graphics = ownerGraphics();
            const auto& model = graphics ? graphics->getAnimatedCharacter() : nullptr;
            ThirdPersonToolOutput output(*animation, model && model->getShared() ? model->getShared().get() : nullptr);
            // Goes through the controller, which knows the movement clips; the output supplies the
            // model's locomotion blend to choose between them.
            m_thirdPerson.applyMovement(output, requests.movement->time, requests.movement->weight);
        }
    }
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return;
    const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    if (!hands) return;
    // Sent under this tool's id before the check below, so the hands receive the renderables even
    // while they show another tool; clips and camera do need that check.
    if (requests.fpRenderables) hands->setToolRenderables(static_cast<std::int32_t>(getId()), *requests.fpRenderables);
    if (handsShowingThis()) {
        FirstPersonToolOutput output(*hands);
        // Uses the same output as the controller, so script clips also give way to a use animation
        // and are disabled at zero weight.
        for (const TimedClip& clip : requests.fpClips) output.updateFpAnimation(clip.name, clip.time, clip.weight, clip.looping);
        if (requests.fpCamera)
            hands->setCameraAdjustment(requests.fpCamera->offset, requests.fpCamera->fieldOfView, requests.fpCamera->weight,
                                       requests.fpCamera->bob);
    }
}
