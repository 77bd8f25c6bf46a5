#pragma once
// Sounds its looping "Horn" event while its one logic input is on, at the part and with the
// pitch the player set in its window; the button sinks while it sounds.
#include "VorlixCommon/Interactables/ControllerBase.h"

class AudioEventInterface;

class HornController : public ControllerBase {
public:
    explicit HornController(std::uint32_t id);
    // Stops the sound at once and frees it.
    ~HornController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::HornController; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_None; }
    std::uint32_t getColorNormal() const override { return 0xFF8C8C8Cu; }
    std::uint32_t getColorHighlight() const override { return 0xFFA8A8A8u; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t) const override { return m_press; }

    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    bool addParent(ControllerPtr parent) override;
    // Starts and stops the sound with the input; runs wherever the horn is simulated.
    void evaluate() override;
    // The button: fully down or up in 0.1 s.
    void update(float dt) override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty != 0; }
    void clearClientStateDirty() override { m_clientStateDirty = 0; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    // The window's pitch, carried to the server by the client state.
    void requestPitch(float pitch);
    std::string getAudioEventName() const;
    float getPitch() const { return m_pitch; }
    bool isPlaying() const { return m_playing != 0; }
    const std::shared_ptr<AudioEventInterface>& getSound() const { return m_sound; }

protected:
    std::shared_ptr<AudioEventInterface> m_sound;
    float m_press = 0.0f;
    float m_pitch = 0.5f;
    std::uint8_t m_playing = 0;
    float m_clientPitch = 0.0f;
    std::uint8_t m_clientStateDirty = 0;
};
