#pragma once
// Logic gate: combines the logic outputs of all its parents with one of six functions. It
// evaluates on the server once per tick, so each gate adds one tick of delay; clients show the
// result from the tick state stream.
#include "VorlixCommon/Interactables/ControllerBase.h"

enum LogicMode : std::uint8_t {
    LogicMode_And = 0,
    LogicMode_Or = 1,
    LogicMode_Xor = 2,
    LogicMode_Nand = 3,
    LogicMode_Nor = 4,
    LogicMode_Xnor = 5,
};
constexpr std::uint8_t kLogicModeCount = 6;

class LogicController : public ControllerBase {
public:
    explicit LogicController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t userId) const override;

    bool isActive() const override { return m_active; }
    float getPower() const override { return m_active ? 1.0f : 0.0f; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic; }
    std::uint32_t getColorNormal() const override { return 0xFFBB681Eu; }
    std::uint32_t getColorHighlight() const override { return 0xFFD38138u; }
    float getConnectionPointScale() const override { return 0.75f; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t index) const override;
    bool hasUvFrameIndex() const override { return true; }
    // 12 frames: 0-5 inactive by mode, 6-11 active by mode.
    std::int32_t getUvFrameIndex() const override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;

    void onGameTick(std::uint32_t tickCount) override;
    void evaluate() override;
    void commit() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void deactivate() override;

    // Base frame, then one byte: bit 7 active, bits 0-6 mode.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    // Server: a mode outside 0-5 is clamped to 5.
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    virtual std::uint8_t getMode() const { return m_mode; }
    virtual std::uint8_t requestMode(std::uint8_t mode);

private:
    ByteTickStateHistory m_tickStates;
    bool m_next = false;
    bool m_active = false;
    std::uint8_t m_mode = LogicMode_And;
    bool m_tickStateChanged = false;
    bool m_clientStateDirty = false;
    std::uint8_t m_requestedMode = LogicMode_And;
};
