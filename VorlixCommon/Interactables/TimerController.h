#pragma once
// Delay timer: repeats the logic output of its single parent after seconds x 40 + ticks ticks.
// Every pulse is kept: the parent's output enters a bit line at the delay's position and moves
// one position towards the output per tick. Ten display segments show the line.
#include <array>

#include "VorlixCommon/Interactables/ControllerBase.h"

class TimerController : public ControllerBase {
public:
    static constexpr std::uint32_t kMaxSeconds = 59;
    static constexpr std::uint32_t kMaxTicks = 40;
    // 59 s 40 ticks = 2400 ticks fits below the 2408 positions of the line.
    static constexpr std::uint32_t kLineBits = 2408;
    // Stored in 304 bytes; the 24 bits above position 2407 are always 0.
    static constexpr std::uint32_t kLineBytes = 304;

    explicit TimerController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::TimerController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t userId) const override;

    bool isActive() const override { return m_active; }
    float getPower() const override { return m_active ? 1.0f : 0.0f; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic; }
    std::uint32_t getColorNormal() const override { return 0xFFAA5A6Bu; }
    std::uint32_t getColorHighlight() const override { return 0xFFBD6D7Eu; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t index) const override;
    bool hasUvFrameIndex() const override { return true; }
    std::int32_t getUvFrameIndex() const override { return m_uvFrame; }
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;

    void onGameTick(std::uint32_t tickCount) override;
    void evaluate() override;
    void commit() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void deactivate() override;

    // Base frame, then the LZ4-compressed delay line (u16 length, bytes).
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // Base frame, seconds (u8), then bit 7 active, bit 6 initial, bits 0-5 ticks.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    // Server: seconds above 59 and ticks above 40 are clamped, so the delay never leaves the line.
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    std::uint8_t getSeconds() const { return m_seconds; }
    std::uint8_t getTicks() const { return m_ticks; }
    std::uint32_t getDelay() const { return m_seconds * 40u + m_ticks; }
    // The settings window's change: stored as a request and sent as client state.
    void requestDelay(std::uint8_t seconds, std::uint8_t ticks);
    bool getLineBit(std::uint32_t position) const;

    // Ten segments, bit 9 at the output end, for a line and a delay.
    static std::uint16_t displayMask(const std::array<std::uint8_t, kLineBytes>& line, std::uint32_t delay, bool active);

private:
    void setLineBit(std::uint32_t position);
    void shiftLine();
    void clearLine() { m_line.fill(0); }
    bool lineEmpty() const;

    ByteTickStateHistory m_tickStates;
    std::uint8_t m_seconds = 0;
    std::uint8_t m_ticks = 0;
    // Bit i (bit i mod 8 of byte i div 8, least significant first) leaves the timer in i ticks.
    std::array<std::uint8_t, kLineBytes> m_line{};
    std::uint16_t m_uvFrame = 0;
    bool m_next = false;
    bool m_active = false;
    bool m_tickStateChanged = false;
    bool m_clientStateDirty = false;
    std::uint8_t m_requestedSeconds = 0;
    std::uint8_t m_requestedTicks = 0;
};
