#pragma once
// Shows an effect set chosen by name. The choice travels to the server as a client request and
// comes back to every client in the update state.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ParticlePreviewController : public ControllerBase {
public:
    // Longest name a receiver takes; longer ones are read past.
    static constexpr std::size_t kMaxEffectName = 255;

    explicit ParticlePreviewController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ParticlePreviewController; }

    // "effect" becomes the requested name.
    bool loadDefinition(const Json::Value& typeData) override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    void requestEffect(const std::string& effectName);
    const std::string& getEffectName() const { return m_effectName; }
    const std::string& getRequestedEffectName() const { return m_requestedEffectName; }

private:
    // Server: the definition's own effect and the particle systems the game loaded; a client may
    // ask for nothing else.
    bool isOfferedEffect(const std::string& name) const;

    std::string m_effectName = "preview";
    std::string m_definitionEffectName;
    std::string m_requestedEffectName;
    bool m_clientStateDirty = false;
};
