/*
 * Drives the local player's camera, use key, held item and build previews from the button states
 * and look angles. synchronizedUpdate poses the camera and casts the look ray into m_lookTarget,
 * which the use key reads right after and the previews read in update. The button states are
 * shared by the use key, the tools and the previews, and synchronize moves them on. The character
 * is looked up afresh in each step, so each one copes with its absence. initialize makes the rig,
 * hands and previews, and cleanUp drops them again.
 */
#include "game/Player/MyPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/CameraShake.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Building/BuildingTools.h"
#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/HudGui.h"
#include "game/Character/FirstPersonHands.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/CameraRig.h"
#include "game/Player/CameraView.h"
#include "game/Services/AudioManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/TickGlobals.h"
#include "game/Gui/Creations/CreationScreens.h"

MyPlayer* g_vorlixMyPlayer = nullptr;

namespace {

// Slack at both ends of the sprint range in synchronize: a heading of exactly 45 degrees lies on
// the edge, where rounding could put it outside.
constexpr float kPlayerAngleEpsilon = 1.1920929e-07f;
// The transform slot the renderer reserves for the point the local player aims at.
constexpr std::uint32_t kAimTransformSlot = 2;

// The line comes from the caller, since __LINE__ in here would name this helper. Callers do not
// count on it to stop them: they return or fall back on their own.
void playerAssert(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "MyPlayer", line);
}

}  // namespace

namespace {

// The camera as client scripts see it: the rig's last frame; the default view before the rig
// exists.
class MyPlayerScriptLinks final : public LuaLocalPlayerLinks {
public:
    explicit MyPlayerScriptLinks(MyPlayer& player) : m_player(player) {}
    LuaCameraView getCameraView() const override
    {
        LuaCameraView view;
        if (const CameraRig* rig = m_player.getCameraRig()) {
            view.position = rig->eyePosition;
            view.direction = rig->viewDirection;
            view.up = rig->up;
            view.fieldOfView = rig->fieldOfView;
        }
        return view;
    }
    // The same origin as castLookRay uses, so script rays start where the player's own look ray
    // does. In third person this differs from the camera position that getCameraView gives.
    btVector3 getRaycastStart() const override
    {
        const CameraRig* rig = m_player.getCameraRig();
        return rig ? rig->headPosition : btVector3(0, 0, 0);
    }
    void setCameraShake(float strength) override { m_player.setCameraShake(strength); }

private:
    // A plain reference is enough because the player owns this object through m_scriptLinks and so
    // outlives it.
    MyPlayer& m_player;
};

}  // namespace

// Registers the new player in three globals: the player pointer, the script links and the shake
// callback. They all lead back to this object, so there can be one player at a time and the
// destructor has to undo them.
MyPlayer::MyPlayer(std::uint64_t localUserId)
    : m_uLocalUserId(localUserId), m_tools(std::make_shared<PlayerTools>())
{
    playerAssert(g_vorlixMyPlayer == nullptr, "g_vorlixMyPlayer == nullptr", __LINE__);
    g_vorlixMyPlayer = this;
    m_scriptLinks = std::make_unique<MyPlayerScriptLinks>(*this);
    g_pLuaLocalPlayerLinks = m_scriptLinks.get();
    // The callback holds a bare this, which is why it must not outlast the player.
    g_cameraShakeCallback = [this](const Vec3f& position, float strength, float radius) {
        onCameraShake(position, strength, radius);
    };
}

MyPlayer::~MyPlayer()
{
    // Both pointers are cleared only while they still point here, so a registration made by
    // someone else in the meantime is left standing.
    if (g_vorlixMyPlayer == this) g_vorlixMyPlayer = nullptr;
    if (g_pLuaLocalPlayerLinks == m_scriptLinks.get()) g_pLuaLocalPlayerLinks = nullptr;
    resetCameraShakeCallback();
}

// Neither pointer is owned. The effect manager has to be set before initialize, because the camera
// rig takes it in its constructor and is not told of a later one. The audio manager is read anew
// each frame and may be null.
void MyPlayer::setSessionServices(EffectManager* effects, AudioManager* audio)
{
    m_pEffectManager = effects;
    m_pAudioManager = audio;
}

// ---- Life -----------------------------------------------------------------------------------------

void MyPlayer::initialize()
{
    createBuildingTools();
    m_cameraRig = std::make_unique<CameraRig>(m_pEffectManager);
    m_hands = createFirstPersonHands();
    m_windEvent = controllerCreateAudioEventHook("Character wind");
    // The event starts at velocity 0; from then on update feeds it the character's speed and
    // position.
    if (m_windEvent) {
        m_windEvent->start();
        m_windEvent->setParameterSmoothing("velocity", 10);
        m_windEvent->setParameter("velocity", 0.0f);
    }
}

// Undoes initialize. The tools are replaced by a fresh object and not reset, since the other
// methods use m_tools without a null test. The previews, hands, wind event and rig may be null and
// are tested before each use.
void MyPlayer::cleanUp()
{
    m_tools = std::make_shared<PlayerTools>();
    m_building.reset();
    m_hands.reset();
    if (m_windEvent) m_windEvent->release(false);
    m_windEvent.reset();
    m_cameraRig.reset();
}

void MyPlayer::setTools(std::shared_ptr<PlayerTools> tools)
{
    // A null argument keeps the present tools, so m_tools stays non-null.
    if (tools) m_tools = std::move(tools);
}

// The result is not null even without a renderer; it is then an object whose models were not
// loaded. A null m_hands therefore means before initialize or after cleanUp.
std::shared_ptr<FirstPersonHands> MyPlayer::createFirstPersonHands() const
{
    const AnimatedMesh::Services services = FirstPersonHands::gameServices();
    auto hands = std::make_shared<FirstPersonHands>(services);
    // Without a renderer nothing would draw the models, so none are loaded.
    if (services.processor != nullptr) hands->initialize();
    return hands;
}

// ---- Queries --------------------------------------------------------------------------------------

PlayerBase* MyPlayer::getPlayer() const
{
    return getPlayerPtrByUserId(m_uLocalUserId);
}

// Looked up by id on each call and not cached, so a character replaced under a new id is picked up
// at once. Null when the player, the object manager or the character itself is missing; callers
// have to expect that.
std::shared_ptr<Character> MyPlayer::getCharacter() const
{
    const PlayerBase* player = getPlayer();
    if (player == nullptr || g_vorlixGOMBase == nullptr) return nullptr;
    return g_vorlixGOMBase->getCharacter(player->getCharacterId());
}

std::shared_ptr<CharacterGraphics> MyPlayer::getCharacterGraphics() const
{
    const PlayerBase* player = getPlayer();
    if (player == nullptr || g_vorlixGameObjectManager == nullptr) return nullptr;
    return g_vorlixGameObjectManager->getCharacterGraphics(player->getCharacterId());
}

// Meant for callers that know a character exists. Without one it reports an assertion and returns
// a default vector, which cannot be told from a real position.
Vec3f MyPlayer::getPosition() const
{
    const std::shared_ptr<Character> character = getCharacter();
    if (!character) {
        playerAssert(false, "0 && \"Could not find character graphics object!\"", __LINE__);
        return {};
    }
    const btVector3& p = character->getPosition();
    return {float(p.x()), float(p.y()), float(p.z())};
}

std::shared_ptr<Lift> MyPlayer::getLift() const
{
    // Without a character the lift is not reported, even if one is still registered to this user.
    if (!getCharacter() || g_vorlixGOMBase == nullptr) return nullptr;
    return g_vorlixGOMBase->getLiftByOwner(m_uLocalUserId);
}

std::shared_ptr<ControllerBase> MyPlayer::getSeat() const
{
    const std::shared_ptr<Character> character = getCharacter();
    return character ? character->getSeatController() : nullptr;
}

void MyPlayer::updateRagDoll()
{
    if (const std::shared_ptr<CharacterGraphics> graphics = getCharacterGraphics()) graphics->followSeat();
}

bool MyPlayer::isSeated() const
{
    const std::shared_ptr<Character> character = getCharacter();
    return character && character->isSeated();
}

// What the player would like to hold, which may differ from what the server has put in the hand.
// The first matching case wins: a seated player wants nothing, lift mode wants the lift tool, and
// otherwise the hotbar decides.
ItemData MyPlayer::getWantedItem() const
{
    if (isSeated()) return {};
    if (m_bLiftMode) {
        const PlayerBase* player = getPlayer();
        if (g_vorlixToolManagerBase != nullptr && player != nullptr) {
            // The lift is a tool with an instance of its own, so the player's tools are searched
            // for the one of the lift's type and its id goes along with the uuid.
            for (const auto& tool : g_vorlixToolManagerBase->getPlayerTools(static_cast<std::int32_t>(player->getId())))
                if (tool && tool->getToolTypeId() == liftUuid) return {liftUuid, tool->getId()};
        }
        // Lift mode without a lift tool is reported as an assertion, and the hotbar item is used
        // in its place.
        assertFailed("pTool", "MyPlayer", __LINE__);
    }
    return m_tools->hotbarItem();
}

// A snapshot of values written at different times: the heading and the moving and slow-down flags
// by onGameTick, the sprint flag by synchronize, and yaw and pitch by updateCamera.
MovementState MyPlayer::getMovementState() const
{
    MovementState state;
    state.flags = m_uStateFlags;
    state.heading = m_fMoveDirection;
    state.yaw = m_fViewYaw;
    state.pitch = m_fViewPitch;
    return state;
}

void MyPlayer::triggerCharacterEvent(ECharacterEvent event) const
{
    const std::shared_ptr<Character> character = getCharacter();
    if (!character) {
        logErrorAt("MyPlayer", __LINE__, 0u, "Trigger event failed, no character!");
        return;
    }
    // The event travels as one byte, so the enum's values must stay within 0 to 255.
    character->broadcastEvent(static_cast<std::uint8_t>(event));
}

// ---- Phases ---------------------------------------------------------------------------------------

void MyPlayer::onGameTick(std::uint32_t)
{
    const std::shared_ptr<Character> character = getCharacter();
    if (!character) return;
    const EquippedTool& equipped = character->getEquippedTool();
    // An empty hand has both a nil uuid and tool id 0xFFFFFFFF; if only one of the two holds, the
    // tool is still asked whether it slows the player.
    const bool slowed = !(equipped.uuid.isNil() && equipped.toolId == 0xFFFFFFFFu) &&
                        m_tools->slowsMovement(static_cast<std::int32_t>(equipped.toolId));
    // Single bits are set and cleared, so the flags that synchronize writes into the same word
    // survive the tick.
    m_uStateFlags = slowed ? (m_uStateFlags | PlayerState::ToolSlowDown) : (m_uStateFlags & ~PlayerState::ToolSlowDown);
    float direction = 0.0f;
    // Without a direction the last heading stays in m_fMoveDirection. Readers have to look at the
    // Moving flag before they trust it, as the sprint test in synchronize does.
    if (getMoveDirection(direction)) {
        m_uStateFlags |= PlayerState::Moving;
        m_fMoveDirection = direction;
    } else {
        m_uStateFlags &= ~PlayerState::Moving;
    }
}

void MyPlayer::synchronizedUpdate(float dt)
{
    // Taken once, so the zoom, the visibility of model and hands and the log line agree within the
    // frame even if the use key seats the player halfway through. Code that needs the state after
    // that asks isSeated again, as getWantedItem does.
    const bool seated = isSeated();
    const std::shared_ptr<CharacterGraphics> graphics = getCharacterGraphics();
    if (!graphics) {
        // Without graphics nothing further down would hide the hands, so they are hidden before
        // leaving.
        if (m_hands) m_hands->setFirstPersonVisible(false);
        return;
    }
    const std::shared_ptr<Character> character = getCharacter();
    if (!character) {
        // Everything below speaks for the character: nothing to steer yet.
        playerAssert(false, "pCharacter", __LINE__);
        return;
    }
    // Has to come first: the aim transform reads the rig's new pose, and the use key reads the
    // look target that is cast at its end.
    updateCamera(*character, seated, dt);
    publishAimTransform();
    runUseInteraction(character);
    graphics->synchronizedUpdate(dt);
    const std::int32_t zoom = seated ? m_iZoomSeated : m_iZoomOnFoot;
    // The own model shows only in the third-person views; first person has the hands.
    if (const std::shared_ptr<AnimatedCharacter>& model = graphics->getAnimatedCharacter()) model->visible = zoom > 0;
    if (m_hands) m_hands->serveSkeletonRequest();
    requestWantedItem(*character);
    updateBuildingItem(*character);
    if (m_hands) m_hands->setFirstPersonVisible(zoom == 0);
    if (seated != m_bWasSeated) logInfo(seated ? "The player sat down" : "The player stood up");
    // Written last, because updateCamera hands the previous frame's value to the vehicle camera,
    // which needs it next to the current state to see a change.
    m_bWasSeated = seated;
}

void MyPlayer::update(float dt)
{
    // The tool box, then the removal and the build preview.
    m_tools->update(m_iAttackState, m_iCreateState, dt);
    // Runs after the tools, so the previews see the button states as the tools left them.
    updateBuildingTools(dt);
    if (const std::shared_ptr<Character> character = getCharacter(); character && m_windEvent) {
        const btVector3& p = character->getPosition();
        const btVector3& v = character->getVelocity();
        m_windEvent->set3DAttributes({float(p.x()), float(p.y()), float(p.z())}, {float(v.x()), float(v.y()), float(v.z())},
                                     {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        // The length of the whole velocity, so falling drives the wind as running does.
        m_windEvent->setParameter("velocity", float(v.length()));
    }
}

void MyPlayer::synchronize(std::uint32_t ticks)
{
    m_tools->synchronize();
    if (m_building) m_building->synchronize();
    // Sprinting only while the movement keys point within 45 degrees of straight ahead.
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    // Straight ahead is a heading of pi/2, about 1.571, and the range runs from about 0.785 to
    // 2.356. A heading of 1.2 may sprint; 0 or 3.14, straight to a side, may not.
    const bool ahead = m_fMoveDirection >= quarter - kPlayerAngleEpsilon && m_fMoveDirection <= 3.0f * quarter + kPlayerAngleEpsilon;
    // All four conditions are tested again each time, so the flag falls by itself when the player
    // stops, turns aside or a tool blocks it, although the key is still held.
    const bool sprint = m_bSprintHeld && (m_uStateFlags & PlayerState::Moving) && ahead && !m_tools->blocksSprint();
    m_uStateFlags = sprint ? (m_uStateFlags | PlayerState::Sprinting) : (m_uStateFlags & ~PlayerState::Sprinting);
    if (const std::shared_ptr<CharacterGraphics> graphics = getCharacterGraphics()) graphics->onTicks(ticks);
    // The states move on here and not where they are read, so that the use key, the tools and the
    // previews can all react to the same press.
    advanceButton(m_iCreateState, m_bCreateReleaseWaits);
    advanceButton(m_iAttackState, m_bAttackReleaseWaits);
    advanceButton(m_iUseState, m_bUseReleaseWaits);
    clearLookDelta();
}

void MyPlayer::preRender(float dt)
{
    const std::shared_ptr<CharacterGraphics> graphics = getCharacterGraphics();
    const std::shared_ptr<Character> character = getCharacter();
    // The hands are prepared only along with a character, since their sway needs its movement. The
    // tools and the previews further down get their turn either way.
    if (graphics && character) {
        // A character just off the ground for a moment still walks.
        const bool grounded = character->isOnGround() || character->getAirTime() < 0.5f;
        graphics->preRender(dt, grounded, character->isCrouching(), character->getPosition(), character->getVelocity());
        if (m_hands) {
            m_hands->preRender(dt);
            updateHandsSway(*character, dt);
        }
    }
    m_tools->preRender(dt);
    if (m_building) m_building->preRender();
}

// ---- Steps of synchronizedUpdate ------------------------------------------------------------------

void MyPlayer::updateCamera(Character& character, bool seated, float dt)
{
    if (!m_cameraRig) return;
    // The vehicle camera writes the up vector that the rig's update reads, and it is given this
    // player as well, so the look angles are fetched only after it has run.
    m_vehicleCamera.update(*this, character, m_bWasSeated, m_iZoomSeated, dt, m_cameraRig->targetUp);
    m_fViewYaw = static_cast<float>(getYaw());
    m_fViewPitch = static_cast<float>(getPitch());
    // CameraSubject::fromCharacter takes yaw and view direction back out of the character, so the
    // new angles have to be stored before the rig is updated; otherwise the camera would show the
    // previous ones.
    character.setViewAngles(m_fViewYaw, m_fViewPitch);
    const std::int32_t zoom = seated ? m_iZoomSeated : m_iZoomOnFoot;
    const float factor = seated ? CameraRig::kSeatedDistanceFactor : CameraRig::kOnFootDistanceFactor;
    // The tool animations blend in their camera pose once they exist; the hands fade theirs.
    CameraBlend hands;
    // Without hands the weight stays 0 and the rig uses the plain field of view from the settings.
    if (m_hands) {
        hands.weight = m_hands->getFirstPersonCameraWeight();
        hands.fieldOfView = m_hands->getCameraFieldOfView();
        const glm::vec3& offset = m_hands->getCameraOffset();
        hands.offset = btVector3(offset.x, offset.y, offset.z);
    }
    m_cameraRig->update(CameraSubject::fromCharacter(character), CameraBlend{}, hands, zoom, factor, dt);
    m_viewMatrix = lookAtView(m_cameraRig->eyePosition, m_cameraRig->viewDirection, m_cameraRig->up);
    const btCollisionObject* own = character.getController() ? character.getController()->getRayObject() : nullptr;
    // The ray starts from the rig's head position, so the rig has to be updated first. The return
    // value is not needed: later readers test m_lookTarget.valid, which tells them the same.
    castLookRay(g_vorlixPhysics, *m_cameraRig, own, m_lookTarget);
    if (m_pAudioManager != nullptr) {
        const CameraListeners listeners = computeListeners(*m_cameraRig, character.getPosition(), character.getVelocity(),
                                                           character.isCrouching());
        m_pAudioManager->setCameraListener(listeners.camera);
        m_pAudioManager->setPlayerListener(listeners.player);
    }
}

void MyPlayer::publishAimTransform() const
{
    if (!m_cameraRig || g_vorlixTransformManager == nullptr) return;
    // Two metres ahead of the head: where the aim-dependent effects are drawn.
    const btVector3 aim = m_cameraRig->headPosition + m_cameraRig->viewDirection * 2.0f;
    // No turn, only a position in the fourth column: with the head at (10, 5, 2) and a view along
    // (0, 1, 0) the point is (10, 7, 2).
    glm::mat4 transform(1.0f);
    transform[3] = glm::vec4(float(aim.x()), float(aim.y()), float(aim.z()), 1.0f);
    g_vorlixTransformManager->setTransform(kAimTransformSlot, transform);
}

// Turns the character's movement from world axes into the camera's and passes it to the hands
// together with the look deltas. It uses m_hands untested, so the caller has to make sure that
// they exist.
void MyPlayer::updateHandsSway(const Character& character, float dt)
{
    if (!m_cameraRig) return;
    // The rig builds its up vector as right x view, so this product gives the horizontal right
    // vector back whatever the pitch.
    const btVector3 side = m_cameraRig->viewDirection.cross(m_cameraRig->up);
    btVector3 w = character.getMoveDirection();
    // A frame that ran two ticks moved the character twice as far: take the movement per tick.
    if (g_uPreviousTickCount == 2) w *= 0.5f;
    // The first step takes out the yaw: x is the movement to the right, y the movement backwards
    // and z the movement down. At yaw 0 a movement of (1, 2, 3) becomes (1, -2, -3).
    const btVector3 input = side * w.x() + btVector3(side.y(), -side.x(), 0.0f) * w.y() + btVector3(0.0f, 0.0f, -1.0f) * w.z();
    const float pitch = static_cast<float>(getPitch());
    const float s = std::sin(pitch), c = std::cos(pitch);
    // The second step takes out the pitch and gives left, up and forward as the camera sees them.
    // At pitch 0 the (1, -2, -3) from above becomes (-1, 3, 2): one to the right, three up and two
    // ahead.
    const glm::vec3 camera(-input.x(), s * input.y() - c * input.z(), -c * input.y() - s * input.z());
    const glm::vec3 look(static_cast<float>(getYawDelta()), static_cast<float>(getPitchDelta()), 0.0f);
    m_hands->updateSway(look, camera * dt, character, dt);
}

void MyPlayer::setCameraShake(float strength)
{
    if (m_cameraRig) m_cameraRig->shakeAmount = std::clamp(strength, 0.0f, 1.0f);
}

void MyPlayer::onCameraShake(const Vec3f& position, float strength, float radius)
{
    const std::shared_ptr<Character> character = getCharacter();
    if (!character || !m_cameraRig) return;
    // The distance is taken to the character and not to the eye, so zooming out does not weaken a
    // shake.
    const float shake = cameraShakeStrength(btVector3(position.x, position.y, position.z), character->getPosition(),
                                            strength, radius);
    m_cameraRig->addShake(shake);
}

std::shared_ptr<Joint> MyPlayer::findJoint(std::int32_t id) const
{
    return g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getJoint(id) : nullptr;
}

std::shared_ptr<ControllerBase> MyPlayer::findController(std::int32_t id) const
{
    return g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getController(id) : nullptr;
}

// Goes from the look target to the body, from there to the shape that was hit and on to its
// controller. A null at any step means there is nothing to use, including when the ray hit
// something other than a body.
std::shared_ptr<ControllerBase> MyPlayer::lookedAtInteractable() const
{
    if (!m_lookTarget.valid || m_lookTarget.type != PhysicsProxyType::Body || g_vorlixGOMBase == nullptr) return nullptr;
    const std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(m_lookTarget.id);
    if (!body) return nullptr;
    const std::shared_ptr<ChildShape> shape = body->getShape(m_lookTarget.extra);
    return shape ? shape->getController() : nullptr;
}

bool MyPlayer::isUsableJoint(const Joint& joint)
{
    // Springs and pistons carry a part of their own; bearings are driven from elsewhere.
    return joint.getJointType() == JointType_Spring || joint.getJointType() == JointType_Piston;
}

// The part passed in must not be null: looking at nothing also yields null, and the comparison at
// the end would then count as a match. runUseInteraction makes sure of that.
bool MyPlayer::lookedAtUsedPart(const std::shared_ptr<ControllerBase>& used) const
{
    if (!m_lookTarget.valid) return false;
    if (m_lookTarget.type == PhysicsProxyType::Joint) {
        const std::shared_ptr<Joint> joint = findJoint(m_lookTarget.id);
        return joint && isUsableJoint(*joint) && joint->getHostedController() == used;
    }
    return lookedAtInteractable() == used;
}

// A press starts a use and notes the part's id; the second half runs every frame and ends the use
// once the key is released or the player looks elsewhere. Both halves run in the frame of the
// press, which normally leaves the new use going because the part is still in view.
void MyPlayer::runUseInteraction(const std::shared_ptr<Character>& character)
{
    if (m_iUseState == ButtonState::Pressed && m_lookTarget.valid && m_lookTarget.type != PhysicsProxyType::Invalid) {
        switch (m_lookTarget.type) {
        case PhysicsProxyType::Body:
            if (const std::shared_ptr<ControllerBase> part = lookedAtInteractable()) {
                // On a body the attack and create buttons are taken away only if the part accepted
                // the use. A usable joint further down takes them in any case, even when it hosts
                // no controller.
                if (part->onInteract(character)) m_iAttackState = m_iCreateState = ButtonState::Up;
                // Noted even when onInteract returned false, so the part still gets its release.
                // An id is kept and not a pointer, so that a use does not keep a removed part
                // alive.
                m_iUsedControllerId = static_cast<std::int32_t>(part->getId());
            }
            break;
        case PhysicsProxyType::Joint:
            if (const std::shared_ptr<Joint> joint = findJoint(m_lookTarget.id); joint && isUsableJoint(*joint)) {
                if (const std::shared_ptr<ControllerBase>& part = joint->getHostedController()) {
                    part->onInteract(character);
                    m_iUsedControllerId = static_cast<std::int32_t>(part->getId());
                }
                m_iAttackState = m_iCreateState = ButtonState::Up;
            }
            break;
        case PhysicsProxyType::Lift:
            // Only the player's own lift answers; looking at another player's lift fails the id
            // comparison and leaves the key state as it is.
            if (const std::shared_ptr<Lift> lift = getLift(); lift && lift->getId() == m_lookTarget.id) {
                onOwnLiftUsed(*lift);
                // Spends the press, so the lift does not react to it a second time.
                m_iUseState = ButtonState::Up;
            }
            break;
        default:
            break;
        }
    }
    // Zero and below mean that no use is going on.
    if (m_iUsedControllerId <= 0) return;
    const std::shared_ptr<ControllerBase> used = findController(m_iUsedControllerId);
    // A part that went away ends its use without a stop.
    if (!used) {
        m_iUsedControllerId = -1;
        return;
    }
    // The use goes on while the player holds the key on the same part, on a body or on the
    // spring or piston that carries it.
    if (lookedAtUsedPart(used) && m_iUseState != ButtonState::Released) return;
    // Also reached with the key still held, once the player looks away from the part. Clearing the
    // id afterwards makes sure the release is reported once.
    used->onInteractRelease(character);
    m_iUsedControllerId = -1;
}

// Export with a creation on the lift, else the blueprint library.
void MyPlayer::onOwnLiftUsed(const Lift& lift)
{
    if (g_vorlixCreationScreens != nullptr) g_vorlixCreationScreens->onOwnLiftUsed(lift);
}

void MyPlayer::requestWantedItem(const Character& character)
{
    const ItemData wanted = getWantedItem();
    // Compared with the last request and not with the item in hand, so a change is queued once and
    // not again in every frame until the server has answered.
    if (wanted.isSameItem(m_lastSentItem)) return;
    if (g_vorlixClient2ServerEvents != nullptr) {
        HeldItemRequest request;
        request.characterId = static_cast<std::uint32_t>(character.getId());
        request.item = wanted.uuid;
        request.instanceId = wanted.instanceId;
        g_vorlixClient2ServerEvents->m_heldItem.push_back(request);
    }
    m_lastSentItem = wanted;
}

// ---- Build and removal previews -------------------------------------------------------------------

void MyPlayer::createBuildingTools()
{
    m_building = std::make_unique<BuildingTools>();
    // The callbacks hold a bare this, which works because the player owns the building tools.
    m_building->setEventCallback([this](ECharacterEvent event) { triggerCharacterEvent(event); });
    // m_tools is read at the time of the call, so the count follows a later setTools.
    m_building->construction().setInventoryCount([this] { return m_tools->selectedHotbarQuantity(); });
    // A held removal fills the HUD's ring; the HUD shows what was written once the chore is joined.
    m_building->destruction().setProgressCallback([](float progress) {
        if (g_vorlixGuiManager != nullptr && g_vorlixGuiManager->getHud() != nullptr)
            g_vorlixGuiManager->getHud()->m_fFeedbackNext = progress;
    });
}

void MyPlayer::updateBuildingItem(const Character& character)
{
    if (!m_building) return;
    // The previews work with what the server put in the character's hand, not with the wish. A
    // seated player holds nothing: the hand is emptied only when the server's answer to the empty
    // wish comes back, and until then the ghost would stand over the seat view.
    ItemData item;
    if (!isSeated()) {
        const EquippedTool& equipped = character.getEquippedTool();
        item.uuid = equipped.uuid;
        // The empty hand's tool id 0xFFFFFFFF becomes instance id -1 here.
        item.instanceId = static_cast<std::int32_t>(equipped.toolId);
    }
    m_building->setSelectedItem(item);
}

void MyPlayer::updateBuildingTools(float dt)
{
    // The held tool has had the buttons; whatever it took it left at 0.
    if (!m_building) return;
    m_building->update(m_iAttackState, m_iCreateState, m_lookTarget, dt);
    // The count comes from the preview just updated. The tools have already had their turn in this
    // update, so they work with it from the next one on.
    m_tools->setRequiredCount(m_building->construction().getRequiredCount());
}

void MyPlayer::testBuildCollision()
{
    // Without building tools, before initialize or after cleanUp, the physics step has nothing to
    // test.
    if (m_building) m_building->onPhysicsStep();
}

// The tools and the preview are each told of the turn, so both calls belong together: with only
// one of them the two could end up turned differently.
void MyPlayer::turnBuildRotation(bool forward)
{
    m_tools->turnBuildRotation(forward);
    if (m_building) m_building->rotate(forward);
}
