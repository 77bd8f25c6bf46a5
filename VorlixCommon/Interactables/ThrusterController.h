#pragma once
// Pushes its body along the part's axis while its input is on. The force has a fixed average and
// a small side component that slowly circles the axis, so a craft held up by thrusters wobbles;
// the wobble phase is streamed per tick so clients apply the same wobble.
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Interactables/ControllerBase.h"

class Effect;

class ThrusterController : public ControllerBase {
public:
    struct Level {
        float averageForce = 7500.0f;
        float forceVariation = 200.0f;
    };
    static constexpr float kMinCycleSpeed = 0.2f;
    static constexpr float kMaxCycleSpeed = 0.5f;
    static constexpr float kRayStart = 0.5f;
    static constexpr float kRayLength = 5.0f;

    explicit ThrusterController(std::uint32_t id);
    ~ThrusterController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ThrusterController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    // Reads "levels". A definition with no levels or too many is logged and the thruster gets
    // one default level: a bad part file never stops the world from loading.
    bool loadDefinition(const Json::Value& typeData) override;
    void evaluate() override;
    void onPhysicsTick() override;
    void commit() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void update(float dt) override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;

    bool isActive() const override { return m_power != 0.0f; }
    float getPower() const override { return m_power; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_None; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic | ConnectionType_Power; }
    std::uint32_t getColorNormal() const override { return 0xFFC9C520u; }
    std::uint32_t getColorHighlight() const override { return 0xFFF3EB2Cu; }
    std::int32_t getPoseWeightCount() const override { return 3; }
    float getPoseWeight(std::int32_t index) const override;

    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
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

    void requestLevel(std::uint8_t level);
    std::uint8_t getLevel() const { return m_level; }
    const std::vector<Level>& getLevels() const { return m_levels; }
    float getAverageForce() const { return m_averageForce; }
    float getCyclePhase() const { return m_cyclePhase; }
    float getCycleSpeed() const { return m_cycleSpeed; }
    float getFlame() const { return m_flame; }
    // The flame's "power" parameter: level over the last level index.
    float getLevelPower() const;
    // The ground effect's "ground_distance": fraction of the ray to the terrain, 1 without terrain.
    float getGroundDistance() const { return m_groundDistance; }
    bool isFlameRunning() const { return m_flameRunning; }
    // The flame ("Thruster", on this part) and the ground effect where the exhaust meets the
    // terrain; empty while no effect manager exists.
    const std::shared_ptr<Effect>& getFlameEffect() const { return m_flameEffect; }
    const std::shared_ptr<Effect>& getGroundEffect() const { return m_groundEffect; }

private:
    struct PhaseEntry {
        std::uint32_t tick = 0;
        float phase = 0.0f;
    };
    bool lookupPhase(std::uint32_t tick, float& phase) const;
    std::uint8_t clampLevel(std::uint32_t level) const;
    void applyLevel();
    void makeEffects();
    // The ground effect after the frame's ticks: stopped with the flame, then placed by the last ray.
    void updateGroundEffect();

    // What the last physics tick's ground ray found, for postSynchronize.
    struct GroundRay {
        enum Result : std::uint8_t { NotCast, Missed, Terrain, Other };
        Result result = NotCast;
        float fraction = 1.0f;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 0, 1};
    };

    std::vector<Level> m_levels{Level{}};
    std::uint8_t m_level = 0;
    float m_averageForce = 7500.0f;
    float m_forceVariation = 200.0f;
    float m_cycleSpeed = kMinCycleSpeed;
    float m_cyclePhase = 0.0f;
    float m_flickerA = 0.0f;
    float m_flickerB = 0.0f;
    float m_poseAngle = 0.0f;
    float m_flame = 0.0f;
    float m_pendingPower = 0.0f;
    float m_power = 0.0f;
    // Written by the physics tick only (and cleared by commit): whether this tick has pushed.
    bool m_forceApplied = false;
    GroundRay m_groundRay;
    // evaluate put the flame out this frame; postSynchronize stops the ground effect.
    bool m_flameStopped = false;
    std::uint8_t m_pendingLevel = 0;
    bool m_clientStateDirty = false;
    bool m_flameRunning = false;
    float m_groundDistance = 1.0f;
    std::shared_ptr<Effect> m_flameEffect;
    std::shared_ptr<Effect> m_groundEffect;
    // Received wobble phases, oldest first, at most ten.
    std::vector<PhaseEntry> m_phaseHistory;
};
