#pragma once
// A horn that plays one sound, picked by the player, from the list its part definition offers,
// at a volume of its own.
#include <vector>

#include "VorlixCommon/Interactables/HornController.h"

class ToneController : public HornController {
public:
    // The definition's list holds fewer entries than this.
    static constexpr std::size_t kMaxSounds = 255;

    explicit ToneController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ToneController; }
    std::uint32_t getColorNormal() const override { return 0xFFA2A2A2u; }
    std::uint32_t getColorHighlight() const override { return 0xFFBBBBBBu; }

    // "audio": [{"event"}] (required, fewer than 255 entries) and "guiLayout".
    bool loadDefinition(const Json::Value& typeData) override;
    void evaluate() override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    // The window's choice, carried to the server by the client state.
    void requestTone(std::uint8_t audioIndex, float pitch, std::uint8_t volume);
    std::uint8_t getAudioIndex() const { return m_audioIndex; }
    std::uint8_t getVolume() const { return m_volume; }
    const std::string& getGuiLayout() const { return m_guiLayout; }
    std::size_t getSoundCount() const { return m_sounds.size(); }
    // The event name of entry `index`; empty beyond the list or for an entry without a sound.
    std::string getSoundName(std::size_t index) const;

private:
    // The previous sound fades out when the index changes; an index beyond the list keeps it.
    void selectSound(std::uint8_t previousIndex);
    // Index (u8), pitch (float) and volume (u8); false, nothing changed, when the record ends early.
    bool readSelection(BitStream& stream);

    std::uint8_t m_audioIndex = 0;
    std::uint8_t m_clientAudioIndex = 0;
    std::uint8_t m_clientVolume = 0;
    std::uint8_t m_volume = 50;
    std::string m_guiLayout;
    std::vector<std::shared_ptr<AudioEventInterface>> m_sounds;
};
