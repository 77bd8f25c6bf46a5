#include "game/Tools/ClientToolBase.h"

#include <type_traits>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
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

constexpr float kToolWeightEpsilon = 1.1920929e-07f;

std::int32_t localPlayerId()
{
    const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
    return player != nullptr ? static_cast<std::int32_t>(player->getId()) : -1;
}

// The holder's model, for the third-person controller.
class ThirdPersonToolOutput : public ToolAnimationController::Output {
public:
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
        if (skeleton == nullptr || clip.empty() || !m_hands.getUseAnimation().empty()) return;
        SkeletonAnimation* animation = skeleton->getAnimation(clip, false);
        if (animation == nullptr) return;
        animation->setTime(time);
        animation->looping = looping;
        animation->weight = weight;
        animation->enabled = weight > kToolWeightEpsilon;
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

std::uint32_t ClientToolBase::getId() const { return m_tool ? static_cast<std::uint32_t>(m_tool->getId()) : 0; }

std::int32_t ClientToolBase::getOwnerPlayerId() const { return m_tool ? m_tool->getPlayerId() : Tool::kNoOwner; }

bool ClientToolBase::isLocal() const { return m_tool && m_tool->getPlayerId() == localPlayerId() && localPlayerId() != -1; }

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
    if (m_bStateEquipped) m_thirdPerson.advance(dt);
}

void ClientToolBase::updateFpAnimations(float dt)
{
    if (isLocal()) m_firstPerson.advance(dt);
}

void ClientToolBase::synchronize()
{
    if (m_bStateEquipped) {
        if (const std::shared_ptr<ThirdPersonAnimation> animation = thirdPersonShowingThis()) {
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

ToolAnimationController::ToolAnimation ClientToolBase::makeAnimation(ToolAnimationController::View view,
                                                                     const std::string& clip) const
{
    ToolAnimationController::ToolAnimation animation;
    animation.clip = clip;
    std::shared_ptr<AnimatedMesh> mesh;
    if (view == ToolAnimationController::View::FirstPerson) {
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
        animation.looping = animation.looping || row.looping;
        if (row.shown) animation.weight = 1.0f;
        controller.enter(row.role, animation);
    }
}

void ClientToolBase::setupSprintAnimations(const std::string& intoRole, const std::string& idleRole,
                                           const std::string& exitRole, const std::string& intoClip,
                                           const std::string& idleClip, const std::string& exitClip)
{
    ToolAnimationController::ToolAnimation into = makeFpAnimation(intoClip);
    into.nextRole = idleRole;
    into.nextBlendTime = 0.0f;
    m_firstPerson.enter(intoRole, into);
    ToolAnimationController::ToolAnimation idle = makeFpAnimation(idleClip);
    idle.looping = true;
    m_firstPerson.enter(idleRole, idle);
    ToolAnimationController::ToolAnimation exit = makeFpAnimation(exitClip);
    exit.nextRole = "idle";
    exit.nextBlendTime = 0.0f;
    m_firstPerson.enter(exitRole, exit);
}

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
    if (!animation || animation->equippedToolId != static_cast<std::int32_t>(getId())) return nullptr;
    return animation;
}

std::shared_ptr<FirstPersonHands> ClientToolBase::handsShowingThis() const
{
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return nullptr;
    std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands();
    if (!hands || hands->getShownToolId() != static_cast<std::int32_t>(getId())) return nullptr;
    return hands;
}

bool ClientToolBase::allowsRenderablePath(const std::string& path) const
{
    return !path.empty() && path[0] == '$' && path.find("..") == std::string::npos;
}

bool ClientToolBase::checkRenderables(const std::vector<std::string>& paths) const
{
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
    if (!isLocal() || g_vorlixMyPlayer == nullptr) return true;
    if (const std::shared_ptr<FirstPersonHands> hands = g_vorlixMyPlayer->getFirstPersonHands())
        hands->setToolRenderables(static_cast<std::int32_t>(getId()), paths);
    return true;
}
