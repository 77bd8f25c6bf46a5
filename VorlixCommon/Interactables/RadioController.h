#pragma once
// Plays the looping "Radio" event at the part while it is on. A use toggles it; with an input the
// input decides, and a use only explains why when that input is a button, lever or sensor.
#include "VorlixCommon/Interactables/ControllerBase.h"

class AudioEventInterface;

class RadioController : public ControllerBase {
public:
    explicit RadioController(std::uint32_t id);
    ~RadioController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::RadioController; }
    std::uint32_t getColorNormal() const override { return 0xFF767676u; }
    std::uint32_t getColorHighlight() const override { return 0xFF979797u; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic | ConnectionType_Seated; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_None; }
    bool isActive() const override { return m_on; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t) const override { return m_playing ? 1.0f : 0.0f; }

    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    void evaluate() override;
    void postSynchronize(std::uint32_t tickCount) override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    // The request is the controller id alone.
    void writeClientState(BitStream&) const override {}
    // Server: each request toggles.
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    bool isPlaying() const { return m_playing; }

private:
    std::shared_ptr<AudioEventInterface> m_sound;
    bool m_on = false;
    bool m_playingNow = false;
    bool m_playing = false;
    bool m_clientStateDirty = false;
    bool m_started = false;
};
