#pragma once
// The switch a player operates by hand: each use toggles its logic output, and so does a
// projectile hit. State changes only on the server, from use requests and hits; clients show
// the per-tick stream.
#include "VorlixCommon/Interactables/ControllerBase.h"

class LeverController : public ControllerBase {
public:
    explicit LeverController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LeverController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t userId) const override;

    bool isActive() const override { return m_active; }
    float getPower() const override { return m_active ? 1.0f : 0.0f; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Seated; }
    std::uint32_t getColorNormal() const override { return 0xFF7B2AEEu; }
    std::uint32_t getColorHighlight() const override { return 0xFF9443FFu; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t index) const override;
    // Client: marks a use request; alerts when nothing is connected.
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;

    void onGameTick(std::uint32_t tickCount) override;
    void commit() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void deactivate() override;
    // Server: the hit is applied at the next commit.
    void onProjectile(const ControllerHit& hit) override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    // Server: a use request toggles the lever.
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    // "Lever on"/"Lever off" ("Button on"/"Button off") at the part, unless every child is a tone.
    virtual void playSwitchSound();

protected:
    ByteTickStateHistory m_tickStates;
    bool m_active = false;
    bool m_clientStateDirty = false;
    bool m_pendingHit = false;
    bool m_changed = false;
};
