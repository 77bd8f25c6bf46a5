/*
 * Turns one character's simulation state into a drawn model, its sounds and its name tag, reaching
 * the rest of the game through a copied set of callbacks. createAnimatedCharacter has to run
 * before setCharacterData, which builds the model. From then on onTicks feeds movement, wind and
 * surface, synchronizedUpdate derives the drawn position, pose and tag, and preRender advances the
 * model and its sounds with the surface onTicks stored. The rag doll is made only while the
 * character sits, and the character has to be released with an empty pointer before shutdown.
 */
#include "game/ObjectModel/CharacterGraphics.h"

#include <algorithm>

#include <MyGUI.h>
#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterMovement.h"
#include "game/Character/RagDoll.h"
#include "game/Character/ThirdPersonAnimation.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/GuiSystem.h"
#include "game/Input/InputManager.h"
#include "game/Session/GameInstance.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/TickGlobals.h"

namespace {

// The fixed tick, seconds.
constexpr float kTickTime = 0.025f;

// A function-local static is constructed on first use, so the source can be set or read during
// static initialisation elsewhere. It starts empty, which services.camera reports as no camera.
std::function<bool(CharacterNameTag::Camera&)>& cameraSource()
{
    static std::function<bool(CharacterNameTag::Camera&)> source;
    return source;
}

// Built from gameServices() on first access. setDefaultServices overwrites it and the default
// constructor copies it, so graphics made before a replacement keep their earlier callbacks.
CharacterGraphics::Services& defaultServices()
{
    static CharacterGraphics::Services services = CharacterGraphics::gameServices();
    return services;
}

}  // namespace

// The lambdas read the globals when called, not when built, so a copy made before a manager exists
// starts working once it does. overlay, ownRayObject and createSound stay empty here; their users
// test them before calling.
CharacterGraphics::Services CharacterGraphics::gameServices()
{
    Services services;
    services.gui = [] { return g_vorlixGuiSystem != nullptr ? g_vorlixGuiSystem->getGui() : nullptr; };
    services.playerName = [](std::int32_t characterId) {
        const PlayerBase* player = g_vorlixPlayerManager != nullptr ? g_vorlixPlayerManager->getPlayerByCharacterId(characterId) : nullptr;
        return player != nullptr ? player->getName() : std::string();
    };
    services.rayTest = [](const btVector3& from, const btVector3& delta, const btCollisionObject* ignored, RaycastResult& hit) {
        return g_vorlixPhysics != nullptr && g_vorlixPhysics->rayTestShapeIndex(from, delta, ignored, hit);
    };
    // Looks the source up on each call, so setCameraSource also reaches graphics that already hold
    // their copy of the services.
    services.camera = [](CharacterNameTag::Camera& camera) { return cameraSource() && cameraSource()(camera); };
    services.ticksThisFrame = [] { return g_uTicksThisFrame; };
    services.tickRemainder = [] { return g_fTickRemainder; };
    services.localUserId = [] { return g_localUserId; };
    // The developer's rebuild key: only in a "-dev" session, and only as the game window's own
    // key state (a key held in another program does not count).
    services.rebuildRagDollHeld = [] {
        constexpr std::uint32_t kRebuildRagDollKey = 0x74;  // F5
        return g_bDevMode && g_vorlix != nullptr && g_vorlix->inputManager() != nullptr &&
               g_vorlix->inputManager()->isKeyDown(kRebuildRagDollKey);
    };
    services.meshServices = [] {
        // An empty loadRenderable is the sign that nothing can be drawn: setCharacterData stops on
        // it before building a model.
        AnimatedMesh::Services mesh;
        // Without a renderer nothing is drawn: no loader, no model.
        if (rend::g_vorlixRenderStateManager == nullptr || g_vorlixResourceManager == nullptr) return mesh;
        mesh.processor = &rend::g_vorlixRenderStateManager->processor(0);
        mesh.resources = g_vorlixResourceManager;
        mesh.loadRenderable = [](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            std::shared_ptr<RenderableMetaData> meta;
            return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
        };
        return mesh;
    };
    return services;
}

void CharacterGraphics::setCameraSource(std::function<bool(CharacterNameTag::Camera& camera)> source)
{
    cameraSource() = std::move(source);
}

void CharacterGraphics::setDefaultServices(Services services) { defaultServices() = std::move(services); }

CharacterGraphics::CharacterGraphics() : CharacterGraphics(defaultServices()) {}

CharacterGraphics::CharacterGraphics(Services services) : m_services(std::move(services)) {}

CharacterGraphics::~CharacterGraphics() = default;

// Resets the recorded state but leaves the character, the animated model and the drawn position
// untouched. A repeated call also rebuilds the tag, since create destroys the earlier widget.
void CharacterGraphics::initialize()
{
    m_animation = {};
    m_locomotion = {};
    m_pose = {};
    m_startedAnimations.clear();
    m_surface = 0;
    m_windStrength = 0.0f;
    m_ticksSeen = 0;
    m_timeShown = 0.0f;
    m_updates = 0;
    m_nameTag.create(gui(), m_services.overlay);
    m_initialized = true;
}

void CharacterGraphics::createAnimatedCharacter()
{
    m_animatedCharacter = std::make_shared<AnimatedCharacter>();
    // The rag doll is kept as its own type too: the physics step and the frame drive it.
    m_animatedCharacter->setRagDollFactory([this]() -> std::shared_ptr<CharacterRagDoll> {
        auto made = std::make_shared<RagDoll2>();
        // The factory captures this, so it must not run once this object is gone. m_ragDoll is
        // weak and therefore does not keep a released rag doll alive.
        m_ragDoll = made;
        return made;
    });
    if (m_services.createSound) m_animatedCharacter->getSound()->createEvents(m_services.createSound);
}

void CharacterGraphics::setCharacterData(const std::shared_ptr<Character>& character)
{
    // Stored before isLocal() is evaluated below, because that compares the owner of m_character.
    // The old pointer is also let go when no model can be built.
    m_character = character;
    if (!character || !m_animatedCharacter || !m_services.meshServices) return;
    AnimatedMesh::Services mesh = m_services.meshServices();
    if (!mesh.loadRenderable) return;
    m_animatedCharacter->initialize(mesh, character->getCustomization(), isLocal(), character->isCrouching());
}

void CharacterGraphics::shutdown()
{
    if (m_character != nullptr) assertFailed("m_character == nullptr", "CharacterGraphics", __LINE__);
    if (m_animatedCharacter) {
        // Done before the reset because getAnimatedCharacter hands out shared pointers: another
        // holder could keep the model alive, and its rag doll with it.
        m_animatedCharacter->releaseRagDoll();
        // The tool animations stay as they are; only the list of them goes.
        if (m_animatedCharacter->getThirdPersonAnimation()) m_animatedCharacter->getThirdPersonAnimation()->activeAnimations.clear();
        m_animatedCharacter.reset();
    }
    m_nameTag.destroy();
    m_initialized = false;
}

std::shared_ptr<ThirdPersonAnimation> CharacterGraphics::getThirdPersonAnimation() const
{
    return m_animatedCharacter ? m_animatedCharacter->getThirdPersonAnimation() : nullptr;
}

// The weak pointer alone is not enough, since another holder may keep a released rag doll alive.
// Comparing it with the one the animated character holds now makes a released or replaced rag doll
// come back as null.
std::shared_ptr<RagDoll2> CharacterGraphics::getRagDoll() const
{
    std::shared_ptr<RagDoll2> ragDoll = m_ragDoll.lock();
    if (!ragDoll || !m_animatedCharacter || m_animatedCharacter->getRagDoll().get() != static_cast<CharacterRagDoll*>(ragDoll.get()))
        return nullptr;
    return ragDoll;
}

// Reads the model's shared flags, not m_animation, so without an animated character this is false
// even after setMovementFlags(true, false).
bool CharacterGraphics::isCrouching() const { return m_animatedCharacter && m_animatedCharacter->shared->crouching; }

bool CharacterGraphics::isSprinting() const { return m_animatedCharacter && m_animatedCharacter->shared->sprinting; }

void CharacterGraphics::setMovementFlags(bool crouch, bool sprint)
{
    m_animation.crouch = crouch;
    m_animation.sprint = sprint;
    if (!m_animatedCharacter) return;
    m_animatedCharacter->shared->crouching = crouch;
    m_animatedCharacter->shared->sprinting = sprint;
}

void CharacterGraphics::followSeat()
{
    if (std::shared_ptr<RagDoll2> ragDoll = getRagDoll()) ragDoll->followSeat();
}

void CharacterGraphics::rebuildNameTag() { m_nameTag.create(gui(), m_services.overlay); }

// A local id of 0 never matches, so a character whose owner id is 0 is not taken for the local one
// before the user is known.
bool CharacterGraphics::isLocal() const
{
    const std::uint64_t local = m_services.localUserId ? m_services.localUserId() : 0;
    return m_character != nullptr && local != 0 && m_character->getOwnerId() == local;
}

// Records the event first, so the queue and the trigger are right even without a model to play it.
// Kinds 1, 2 and 5 are queued with duplicates kept, kind 6 sets the trigger here and on the model,
// and other kinds change nothing.
void CharacterGraphics::onEvent(std::uint8_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 5: m_startedAnimations.push_back(kind); break;
    case kJumpEvent: m_animation.eventTrigger = true; break;
    default: break;
    }
    if (!m_animatedCharacter) return;
    if (kind == kJumpEvent) m_animatedCharacter->jumpTriggered = true;
    ThirdPersonAnimation* tool = m_animatedCharacter->getThirdPersonAnimation().get();
    if (tool == nullptr) return;
    if (kind == 1) tool->playToolUse(tool->smallhammerUse);
    if (kind == 2) tool->playToolUse(tool->impactdriverUse);
    if (kind == 5) tool->playToolUse(tool->crowbarUse);
}

std::vector<std::uint8_t> CharacterGraphics::takeStartedAnimations()
{
    std::vector<std::uint8_t> started;
    started.swap(m_startedAnimations);
    return started;
}

btVector3 CharacterGraphics::drawnPosition(const Character& character, std::uint32_t ticksThisFrame, float tickRemainder)
{
    if (character.isSeated()) return character.getSeatPosition();
    // With a remainder of 0.01 s and two ticks this frame, ahead is 0.035 s, so a velocity of 4
    // along x shifts the drawn position by 0.14. With one tick or none it is the remainder alone.
    const float ahead = tickRemainder + (ticksThisFrame > 1 ? kTickTime : 0.0f);
    return character.getPosition() + character.getVelocity() * ahead;
}

// The drawn position comes first because the standing pose and the ray object derive from it, and
// the rag doll is created or released before predictTransforms asks for it. Missing tick services
// count as zero ticks and no remainder.
void CharacterGraphics::synchronizedUpdate(float)
{
    ++m_updates;
    if (!m_character) {
        m_nameTag.hide();
        return;
    }
    const Character& character = *m_character;
    const std::uint32_t ticks = m_services.ticksThisFrame ? m_services.ticksThisFrame() : 0;
    const float remainder = m_services.tickRemainder ? m_services.tickRemainder() : 0.0f;
    m_drawnPosition = drawnPosition(character, ticks, remainder);
    m_pose.moveDirection = character.getMoveDirection();
    m_pose.bodyYawTarget = character.getViewYaw();
    if (!character.isSeated()) {
        // Up from the seat: the rag doll goes.
        if (m_animatedCharacter && m_animatedCharacter->getRagDoll()) m_animatedCharacter->releaseRagDoll();
        // For a drawn position at z 10 the model origin lands at 9.3 standing and 9.6 crouching.
        const float drop = character.isCrouching() ? kCrouchingDrop : kStandingDrop;
        m_pose.position = m_drawnPosition - btVector3(0, 0, drop);
        m_pose.pitch = character.getViewPitch();
        m_pose.yaw = character.getViewYaw();
    } else {
        updateSeat();
        // Seated, the rag doll places every bone in the world: the model itself stays at the
        // origin, unturned.
        m_pose.position = btVector3(0, 0, 0);
        m_pose.pitch = 0.0f;
        m_pose.yaw = 0.0f;
    }
    if (m_animatedCharacter) {
        AnimatedCharacter& a = *m_animatedCharacter;
        a.shared->moveDirection = glm::vec3(m_pose.moveDirection.x(), m_pose.moveDirection.y(), m_pose.moveDirection.z());
        a.shared->bodyYawTarget = m_pose.bodyYawTarget;
        a.position = glm::vec3(m_pose.position.x(), m_pose.position.y(), m_pose.position.z());
        a.pitch = m_pose.pitch;
        a.yaw = m_pose.yaw;
    }
    moveRayObject();
    if (std::shared_ptr<RagDoll2> ragDoll = getRagDoll()) ragDoll->predictTransforms(ticks, remainder);
    updateNameTag();
}

void CharacterGraphics::updateSeat()
{
    if (!m_animatedCharacter) return;
    AnimatedCharacter& a = *m_animatedCharacter;
    if (!a.getRagDoll()) {
        const std::shared_ptr<SeatController> seat = std::dynamic_pointer_cast<SeatController>(m_character->getSeatController());
        const std::shared_ptr<ChildShape> host = seat ? seat->getHostChildShape() : nullptr;
        // Without its seat or the seat's shape there is no rag doll this frame; the next tries again.
        if (seat && host) {
            const bool male = m_character->getCustomization().find("char_male") != std::string::npos;
            a.createRagDoll(seat->getRagdollFile(), male, std::uint32_t(host->getId()));
        }
    }
    // Runs every seated frame, with or without a rag doll, so an item equipped in the meantime is
    // replaced by a default ItemData.
    a.setEquippedItem(ItemData{});
}

// Column 3 of the bone matrix is its translation, which the mesh transform takes into the world.
// On false, for a missing mesh, skeleton or jnt_hips bone, position is left unwritten.
bool CharacterGraphics::hipsPosition(glm::vec3& position) const
{
    if (!m_animatedCharacter || !m_animatedCharacter->shared->mesh) return false;
    AnimatedMesh& mesh = *m_animatedCharacter->shared->mesh;
    const Skeleton* skeleton = mesh.getSkeleton();
    const Skeleton::Bone* hips = skeleton != nullptr ? skeleton->getBone("jnt_hips") : nullptr;
    if (hips == nullptr) return false;
    Transform transform = mesh.getTransform();
    position = glm::vec3(transform.getMatrix() * hips->matrix[3]);
    return true;
}

void CharacterGraphics::moveRayObject()
{
    const std::shared_ptr<CharacterController>& controller = m_character->getController();
    btCollisionObject* rayObject = controller ? controller->getRayObject() : nullptr;
    if (rayObject == nullptr) return;
    rayObject->getWorldTransform().setOrigin(m_drawnPosition);
    // The ray object lives in the world's tick-raycast collision world.
    const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_character->getWorldId());
    btCollisionWorld* world = physics ? physics->getTickRaycastWorld() : nullptr;
    // Bullet keeps the broadphase box apart from the transform, so moving the object alone would
    // leave rays testing the old box. Without a broadphase handle there is no box to update.
    if (world != nullptr && rayObject->getBroadphaseHandle() != nullptr) world->updateSingleAabb(rayObject);
}

void CharacterGraphics::updateNameTag()
{
    // The tag hangs above the hips of the model; a model without them shows no tag.
    glm::vec3 hips;
    const bool hasHips = hipsPosition(hips);
    CharacterNameTag::Camera camera;
    // Evaluated left to right: the camera service is asked only for a remote character with hips,
    // and place runs only after that service returned true.
    if (isLocal() || !hasHips || !m_services.camera || !m_services.camera(camera)) {
        m_nameTag.hide();
        return;
    }
    const Character& character = *m_character;
    const bool low = character.isCrouching() || character.isSeated();
    const glm::vec3 anchor = hips + glm::vec3(0.0f, 0.0f, low ? kTagRiseLow : kTagRise);
    const btVector3& position = character.getPosition();
    const std::int32_t id = character.getId();
    // Called only within place below, so the captured this stays valid. A missing ray service or a
    // ray that hits nothing counts as a clear view. A hit has to match both type and id, so
    // another character standing in between hides the tag.
    const CharacterNameTag::SightTest sight = [this, id](const glm::vec3& eye, const glm::vec3& toAnchor) {
        if (!m_services.rayTest) return true;
        RaycastResult hit;
        const btCollisionObject* own = m_services.ownRayObject ? m_services.ownRayObject() : nullptr;
        if (!m_services.rayTest(btVector3(eye.x, eye.y, eye.z), btVector3(toAnchor.x, toAnchor.y, toAnchor.z), own, hit)) return true;
        return hit.type == PhysicsProxyType::Character && hit.id == id;
    };
    const CharacterNameTag::Placement placement =
        CharacterNameTag::place(camera, glm::vec3(position.x(), position.y(), position.z()), anchor, sight);
    m_nameTag.show(placement, m_services.playerName ? m_services.playerName(id) : std::string());
}

// Goes from the controller's ground object through its proxy to a hit sound material. A missing
// proxy, manager, body or shape gives -1, on which onTicks keeps the previous surface.
std::int32_t CharacterGraphics::groundMaterial(const Character& character)
{
    const std::shared_ptr<CharacterController>& controller = character.getController();
    const btCollisionObject* ground = controller ? controller->getGroundObject() : nullptr;
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(ground);
    if (proxy == nullptr || g_vorlixPhysicsMaterialManager == nullptr) return -1;
    const PhysicsMaterialManager& materials = *g_vorlixPhysicsMaterialManager;
    switch (proxy->getProxyType()) {
    case PhysicsProxyType::Body: {
        const auto& bodyProxy = static_cast<const BodyPhysicsProxy&>(*proxy);
        if (g_vorlixGOMBase == nullptr || g_vorlixShapeManager == nullptr) return -1;
        const std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(bodyProxy.m_bodyId);
        const std::shared_ptr<BodyPhysicsProxy> live = g_vorlixGOMBase->getBodyProxy(bodyProxy.m_bodyId);
        if (!body || !live) return -1;
        // The shapes of one body can differ in material, so the ground contact point selects the
        // one that counts; a negative index means none was found.
        const std::int32_t index = live->findShapeIndexAt(controller->getGroundPoint());
        const std::shared_ptr<ChildShape> shape = index >= 0 ? body->getShape(index) : nullptr;
        if (!shape || !shape->getShape()) return -1;
        return std::int32_t(materials.getMaterial(g_vorlixShapeManager->getPhysicsMaterial(*shape->getShape())).hitSoundMaterialId);
    }
    case PhysicsProxyType::TerrainSurface: {
        const btVector3& p = character.getPosition();
        return std::int32_t(materials.getTerrainMaterialAt(glm::vec3(p.x(), p.y(), p.z())).hitSoundMaterialId);
    }
    default:
        // A terrain asset's own material is not known to the physics materials.
        return -1;
    }
}

// With zero ticks the animated character still updates and the grounded state is still refreshed,
// but the velocity sample, wind and surface wait for a call with ticks. Several ticks in one call
// add a single sample.
void CharacterGraphics::onTicks(std::uint32_t tickCount)
{
    m_ticksSeen += tickCount;
    if (!m_character) return;
    const Character& character = *m_character;
    if (m_animatedCharacter) {
        AnimatedCharacter& a = *m_animatedCharacter;
        a.update(m_services.rebuildRagDollHeld && m_services.rebuildRagDollHeld());
        AnimatedCharacterMovement& m = *a.getMovement();
        // Saved on each airborne call, so the last air time and the mean velocity of the fall are
        // still there at touchdown. The mean does not yet include this call's sample.
        if (character.getAirTime() > 0.0f && !character.isOnGround()) {
            m.lastAirTime = character.getAirTime();
            m.fallVelocity = m.meanVelocity;
            m.timeOnGround = 0.0f;
        }
        // Has to precede the write to m.grounded, which until then holds the previous state: a
        // landing is the change from air to ground. With a last air time of 0.2 s or less, land()
        // is not called.
        if (!m.grounded && character.isOnGround() && m.lastAirTime > 0.2f) m.land();
        m.grounded = character.isOnGround();
        m.characterAirTime = character.getAirTime();
        if (tickCount != 0) {
            const btVector3& v = character.getVelocity();
            m.addVelocitySample(glm::vec3(v.x(), v.y(), v.z()));
        }
    }
    if (tickCount == 0) return;
    const float speed = m_character->getVelocity().length();
    // Zero up to a speed of 17 and full from 22; at 19.5 it is 2.5 * 0.2 = 0.5. The length covers
    // all three axes, so falling counts as much as running.
    m_windStrength = std::clamp((speed - 17.0f) * 0.2f, 0.0f, 1.0f);
    if (m_animatedCharacter) m_animatedCharacter->windStrength = m_windStrength;
    const std::int32_t surface = groundMaterial(*m_character);
    if (surface >= 0) m_surface = surface;
}

// Locomotion is recorded before the model check, so getLocomotion is current even without a model.
// Position and velocity are the caller's, not the drawn ones in m_pose.
void CharacterGraphics::preRender(float dt, bool grounded, bool crouching, const btVector3& position,
                                  const btVector3& velocity)
{
    m_timeShown += dt;
    m_locomotion = {grounded, crouching, position, velocity, float(m_surface)};
    if (!m_animatedCharacter) return;
    m_animatedCharacter->preRender(dt);
    m_animatedCharacter->getSound()->update(grounded, crouching, glm::vec3(position.x(), position.y(), position.z()),
                                            glm::vec3(velocity.x(), velocity.y(), velocity.z()), float(m_surface));
}
