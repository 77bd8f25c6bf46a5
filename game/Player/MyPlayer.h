#pragma once
// The player who sits at this machine, one per play session (host included). It turns input into
// actions and movement, hands its view angles to its character, asks the server for the item it
// wants in hand and sends its movement state every frame. It never changes the world itself:
// everything goes through the client request queues and the character's events.
#include <atomic>
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/MathTypes.h"
#include "game/States/GameState.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "game/Input/Actions.h"
#include "game/Input/InputTarget.h"
#include "game/Player/PlayerTools.h"
#include "game/Player/VehicleCamera.h"
#include "game/Player/Viewer.h"

class AudioEventInterface;
class AudioManager;
class BuildingTools;
class CameraRig;
class LuaLocalPlayerLinks;
class CharacterGraphics;
class EffectManager;
class ControllerBase;
class FirstPersonHands;
class Joint;
class Lift;
class PlayerBase;

namespace PlayerState {
enum : std::uint8_t {
    Jump = 0x01,
    Crawl = 0x02,
    Moving = 0x04,
    Sprinting = 0x08,
    ToolSlowDown = 0x10,
};
}

// Held actions: 0 up, 1 pressed this frame, 2 held, 3 released this frame.
namespace ButtonState {
enum : std::int32_t { Up = 0, Pressed = 1, Held = 2, Released = 3 };
}

class MyPlayer : public InputTarget, public Viewer {
public:
    static constexpr std::int32_t kMaxZoom = 10;
    static constexpr float kStartPitch = 1.5707964f;

    // The local user's player; its character is looked up through the player each time, since a
    // client's player record is replaced when the host publishes it again.
    explicit MyPlayer(std::uint64_t localUserId);
    ~MyPlayer() override;
    MyPlayer(const MyPlayer&) = delete;
    MyPlayer& operator=(const MyPlayer&) = delete;

    // ---- Input (main thread, before synchronizedUpdate) ------------------------------------------
    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMousePress(const MouseButtonEvent* event) override;
    bool onMouseRelease(const MouseButtonEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;
    bool onMouseMove(const MouseMoveEvent* event) override;
    bool onActionPressed(EAction action) override;
    bool onActionReleased(EAction action) override;
    // The play state drops the held keys (a window took the input).
    void clearMovementFlags() override;
    // 0.65 while the held tool slows its holder down.
    double getSpeedFactor() override;
    void toggleInventory();

    // ---- Life -------------------------------------------------------------------------------------
    // The session's effects (the camera's dust) and sound (the listeners); before initialize.
    void setSessionServices(EffectManager* effects, AudioManager* audio);
    virtual void initialize();
    virtual void cleanUp();
    // The tool framework's objects replace the player's own minimal ones.
    void setTools(std::shared_ptr<PlayerTools> tools);

    // ---- Phases -----------------------------------------------------------------------------------
    void onGameTick(std::uint32_t ticks);
    void synchronizedUpdate(float dt);
    // Simulation chore.
    void update(float dt);
    void synchronize(std::uint32_t ticks);
    void preRender(float dt);

    // ---- Queries ----------------------------------------------------------------------------------
    PlayerBase* getPlayer() const;
    virtual std::shared_ptr<Character> getCharacter() const;
    virtual std::shared_ptr<CharacterGraphics> getCharacterGraphics() const;
    // The character's position; the zero vector (and an assertion) without one.
    Vec3f getPosition() const;
    std::shared_ptr<Lift> getLift() const;
    virtual bool isSeated() const;
    // Empty while seated, else the selected hotbar item.
    ItemData getWantedItem() const;
    const Mat4f& getViewMatrix() const { return m_viewMatrix; }
    // Passes the character's event to the server with its id.
    void triggerCharacterEvent(ECharacterEvent event) const;

    // The movement state as 167 carries it.
    MovementState getMovementState() const;
    std::uint8_t getStateFlags() const { return m_uStateFlags; }
    float getMovementDirection() const { return m_fMoveDirection; }
    std::int32_t getAttackState() const { return m_iAttackState; }
    std::int32_t getCreateState() const { return m_iCreateState; }
    std::int32_t getUseState() const { return m_iUseState; }
    std::int32_t getZoomOnFoot() const { return m_iZoomOnFoot; }
    std::int32_t getZoomSeated() const { return m_iZoomSeated; }
    bool isSprintHeld() const { return m_bSprintHeld; }
    bool isGuiHidden() const { return m_bGuiHidden; }
    bool isGuiOpen() const { return m_bGuiOpen; }
    // Written by the GUI manager while one of its windows holds the cursor.
    void setGuiOpen(bool open) { m_bGuiOpen = open; }
    // The GUI manager marks the use action released when a key closed a window, so that the
    // same press starts no interaction.
    void setUseState(std::int32_t state) { m_iUseState = state; }
    // In lift mode the player holds the built-in lift tool in place of the hotbar item.
    void setLiftMode(bool on) { m_bLiftMode = on; }
    bool isLiftMode() const { return m_bLiftMode; }
    const ItemData& getLastSentItem() const { return m_lastSentItem; }
    const RaycastResult& getLookTarget() const { return m_lookTarget; }
    PlayerTools& tools() const { return *m_tools; }
    // Empty before initialize and after cleanUp.
    std::shared_ptr<FirstPersonHands> getFirstPersonHands() const { return m_hands; }
    // After each client physics step: the own rag doll, while the character sits, follows the seat.
    void updateRagDoll();
    // Null before initialize.
    const CameraRig* getCameraRig() const { return m_cameraRig.get(); }
    // A running effect shakes the camera: the nearer, the stronger.
    void onCameraShake(const Vec3f& position, float strength, float radius);
    // A script sets the shake outright (0..1).
    void setCameraShake(float strength);

    // ---- Build and removal previews ---------------------------------------------------------------
    // Null before initialize and after cleanUp.
    BuildingTools* getBuildingTools() const { return m_building.get(); }
    // After each client physics step: the build preview's collision test.
    void testBuildCollision();
    // The rotation actions: the held tool's build rotation, else the build preview's.
    void turnBuildRotation(bool forward);

protected:
    // The seat of the character; empty on foot. The seated tables' actions go to it first.
    virtual std::shared_ptr<ControllerBase> getSeat() const;
    // The hands with their models; a session without a renderer gets hands without a mesh.
    virtual std::shared_ptr<FirstPersonHands> createFirstPersonHands() const;
    // The use interaction's lookups in the client world.
    virtual std::shared_ptr<ControllerBase> lookedAtInteractable() const;
    virtual std::shared_ptr<Joint> findJoint(std::int32_t id) const;
    virtual std::shared_ptr<ControllerBase> findController(std::int32_t id) const;
    // The own lift was used: its import window while nothing rides on it, else its export window.
    // The windows belong to the GUI, which has none of them yet.
    virtual void onOwnLiftUsed(const Lift& lift);
    void runUseInteraction(const std::shared_ptr<Character>& character);
    static bool isUsableJoint(const Joint& joint);
    bool lookedAtUsedPart(const std::shared_ptr<ControllerBase>& used) const;
    RaycastResult& lookTarget() { return m_lookTarget; }
    std::int32_t& useState() { return m_iUseState; }
    std::int32_t getUsedControllerId() const { return m_iUsedControllerId; }

private:
    void updateCamera(Character& character, bool seated, float dt);
    void publishAimTransform() const;
    void updateHandsSway(const Character& character, float dt);

    bool onPressedAction(EAction action);
    void pressButton(std::int32_t& state, bool& releaseWaits, bool onlyWhenUp);
    void releaseButton(std::int32_t& state, bool& releaseWaits);
    static void advanceButton(std::int32_t& state, bool& releaseWaits);
    // The item in hand is switched, or a window takes the mouse: attack and create let go of a
    // press still down; a click already released goes on.
    void dropHeldButtons();
    void selectMenuItem(std::int32_t slot);
    void setLiftDirection(std::int32_t direction) const;
    std::int32_t& activeZoom();
    void toggleCamera();
    void requestWantedItem(const Character& character);
    void createBuildingTools();
    void updateBuildingItem(const Character& character);
    void updateBuildingTools(float dt);

    std::uint64_t m_uLocalUserId;
    std::uint8_t m_uStateFlags = 0;
    float m_fMoveDirection = 0.0f;
    float m_fViewYaw = 0.0f;
    float m_fViewPitch = kStartPitch;
    std::unique_ptr<CameraRig> m_cameraRig;
    // What client scripts read of the camera, installed while the player lives.
    std::unique_ptr<LuaLocalPlayerLinks> m_scriptLinks;
    VehicleCamera m_vehicleCamera;
    EffectManager* m_pEffectManager = nullptr;
    AudioManager* m_pAudioManager = nullptr;
    std::shared_ptr<PlayerTools> m_tools;
    std::unique_ptr<BuildingTools> m_building;
    std::shared_ptr<FirstPersonHands> m_hands;
    Mat4f m_viewMatrix;
    std::int32_t m_iCreateState = ButtonState::Up;
    std::int32_t m_iAttackState = ButtonState::Up;
    std::int32_t m_iUseState = ButtonState::Up;
    // A release that came while its press was still unseen (both in one frame): the state shows
    // the press this frame and the release the next, instead of sticking at held.
    bool m_bCreateReleaseWaits = false;
    bool m_bAttackReleaseWaits = false;
    bool m_bUseReleaseWaits = false;
    bool m_bGuiOpen = false;
    std::atomic<bool> m_bLiftMode{false};
    bool m_bSprintHeld = false;
    RaycastResult m_lookTarget;
    std::int32_t m_iUsedControllerId = -1;
    std::int32_t m_iZoomOnFoot = 0;
    std::int32_t m_iZoomSeated = 5;
    // The third-person step the Camera key goes back to, on foot and seated: the last one it left
    // for first person, at first the step a first seat starts with.
    std::int32_t m_iCameraZoomOnFoot = 5;
    std::int32_t m_iCameraZoomSeated = 5;
    bool m_bGuiHidden = false;
    std::shared_ptr<AudioEventInterface> m_windEvent;
    bool m_bWasSeated = false;
    ItemData m_lastSentItem;
};

// The session's local player while it exists.
extern MyPlayer* g_vorlixMyPlayer;
