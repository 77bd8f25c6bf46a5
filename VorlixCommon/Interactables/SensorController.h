#pragma once
// Looks straight out of the face it was placed on and turns its logic output on while something
// is in front of it, up to a settable range. Button mode follows the detection, switch mode
// toggles on every new detection, colour mode counts only parts painted in the sensor's colour.
// An invisible box in front of the face lets projectiles trigger it. Detection runs on the
// server inside the physics step; clients show the per-tick stream.
#include <memory>

#include "VorlixCommon/Interactables/ControllerBase.h"

class VisionPhysicsProxy;
class btBoxShape;

struct SensorSettings {
    std::uint8_t range = 10;  // grid cells of 0.25
    bool audioEnabled = false;
    bool buttonMode = true;
    bool colorMode = false;
    std::uint32_t color = 0;  // byte 0 red, 1 green, 2 blue, 3 alpha
};

class SensorController : public ControllerBase {
public:
    explicit SensorController(std::uint32_t id);
    ~SensorController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SensorController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t userId) const override;

    bool isActive() const override { return m_active; }
    float getPower() const override { return m_active ? 1.0f : 0.0f; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_None; }
    std::uint32_t getColorNormal() const override { return 0xFF400691u; }
    std::uint32_t getColorHighlight() const override { return 0xFF550EB6u; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t index) const override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;

    // Vision volume upkeep (both sides) and client playback.
    void onGameTick(std::uint32_t tickCount) override;
    void evaluate() override;
    // Server: the sweep test.
    void onPhysicsTick() override;
    // Server: publish, latch the detection, reset the per-tick flags.
    void postSynchronize(std::uint32_t tickCount) override;
    void deactivate() override;
    // Server: a projectile crossed the vision volume.
    void triggerFromProjectile();

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    const SensorSettings& getSettings() const { return m_settings; }
    const SensorSettings& getPendingSettings() const { return m_pending; }
    // The settings window's change: sent to the server as client state.
    void requestSettings(const SensorSettings& settings);
    const std::shared_ptr<VisionPhysicsProxy>& getVisionProxy() const { return m_visionProxy; }

    // Reach of the sweep in front of the part's centre for a range, in world units.
    static float reachFor(std::uint8_t range);
    // Range in bits 31-24, the colour's red, green and blue in bits 23-0.
    static std::uint32_t packRangeAndColor(std::uint8_t range, std::uint32_t color);

private:
    bool sweepHits(const btTransform& frame, float reach) const;
    void updateVisionVolume();
    void removeVisionVolume();
    void playSensorSound() const;

    SensorSettings m_settings;
    SensorSettings m_pending;
    bool m_clientStateDirty = false;

    bool m_pendingOutput = false;
    bool m_active = false;
    bool m_previousDetection = false;
    bool m_detectedThisTick = false;
    bool m_latchedDetection = false;
    bool m_tested = false;
    bool m_tickDone = false;
    bool m_priority = false;
    bool m_projectileTriggered = false;
    // The volume's shape outlives its collision object: declared before the proxy that owns it.
    std::unique_ptr<btBoxShape> m_visionShape;
    std::shared_ptr<VisionPhysicsProxy> m_visionProxy;
    std::uint16_t m_visionWorldId = 0xFFFF;
    ByteTickStateHistory m_tickStates;
};
