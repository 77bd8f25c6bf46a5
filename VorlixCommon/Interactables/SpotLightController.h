#pragma once
// The placed light part: a light with a logic input, connection colours and a settings window.
#include "VorlixCommon/Interactables/LightController.h"

class SpotLightController : public LightController {
public:
    explicit SpotLightController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SpotLightController; }
    std::uint32_t getColorNormal() const override { return 0xFF6AE4F6u; }
    std::uint32_t getColorHighlight() const override { return 0xFF99EBF7u; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic; }
    // The light's keys, then "effect": the effect set shown while the light shines, bound to
    // this controller.
    bool loadDefinition(const Json::Value& typeData) override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    std::uint8_t getConeAngle() const { return m_coneAngle; }

private:
    std::uint8_t m_coneAngle = 0;
};
