/*
 * Adds an effect, a settings window and a saved cone angle to the base light. Loading a definition
 * replaces the effect, and the cone angle travels through the JSON save and load next to the base
 * light's own keys.
 */
#include "VorlixCommon/Interactables/SpotLightController.h"

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Interactables/LevelList.h"

SpotLightController::SpotLightController(std::uint32_t id) : LightController(id)
{
    m_controllerType = ControllerType_SpotLight;
    m_maxParentCount = 1;
}

bool SpotLightController::loadDefinition(const Json::Value& typeData)
{
    LightController::loadDefinition(typeData);
    const Json::Value& effect = typeData.isObject() ? typeData["effect"] : Json::Value::nullSingleton();
    const std::string name = effect.isString() ? effect.asString() : std::string();
    // A repeated load must drop the old effect first, even when the new definition names none.
    if (m_effect) {
        m_effect->destroy();
        m_effect.reset();
    }
    // Without a name or an effect manager m_effect stays null.
    if (!name.empty() && g_vorlixEffectManager != nullptr) {
        m_effect = g_vorlixEffectManager->createEffectOnHost(name, static_cast<std::int32_t>(getId()));
        updateEffectParameters();
    }
    return true;
}

bool SpotLightController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook ? controllerOpenGuiHook(self()) : false;
}

void SpotLightController::saveJson(Json::Value& object) const
{
    LightController::saveJson(object);
    object["coneAngle"] = static_cast<Json::UInt>(m_coneAngle);
}

void SpotLightController::loadJson(const Json::Value& object, std::int32_t version, bool fromImport)
{
    LightController::loadJson(object, version, fromImport);
    // Capping before the narrowing cast matters: 300 becomes 255 instead of wrapping to 44.
    m_coneAngle = static_cast<std::uint8_t>(std::min<std::uint32_t>(LevelList::readUnsigned(object, "coneAngle", 0), 0xFF));
}
