#pragma once
// A light: shines while its input is active, or all the time without an input. Its colour is
// the host part's paint (bytes reversed, red in the top byte) and its brightness a percentage
// chosen in the settings window.
#include <memory>

#include "VorlixCommon/Interactables/ControllerBase.h"

class Effect;

class LightController : public ControllerBase {
public:
    explicit LightController(std::uint32_t id);
    ~LightController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LightController; }
    // "defaultLuminance" (default 50).
    bool loadDefinition(const Json::Value& typeData) override;
    // Refreshes the colour from the paint first, so a repaint reaches the light.
    void markChanged() override;
    void evaluate() override;
    bool isActive() const override { return m_active; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t) const override { return m_active ? 1.0f : 0.0f; }

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    void requestLuminance(std::uint8_t luminance);
    std::uint32_t getColor() const { return m_color; }
    std::uint8_t getLuminance() const { return m_luminance; }
    // What the light effect shows: running, its "luminance" (percent x 0.01) and "color".
    bool isShining() const { return m_effectRunning; }
    float getEffectLuminance() const { return float(m_luminance) * 0.01f; }
    const std::shared_ptr<Effect>& getEffect() const { return m_effect; }

protected:
    // Hands the effect its "color" and "luminance".
    void updateEffectParameters() const;

    // The light's effect, bound to this controller; empty for a light without one.
    std::shared_ptr<Effect> m_effect;
    bool m_clientStateDirty = false;
    bool m_active = false;
    bool m_effectRunning = false;
    std::uint32_t m_color = 0;
    std::uint8_t m_luminance = 0;
    std::uint32_t m_pendingColor = 0;
    std::uint8_t m_pendingLuminance = 0;
};
