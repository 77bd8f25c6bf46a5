/*
 * Keeps the name of the particle effect to preview and decides which names may replace it. A pick
 * from the definition, a save or a caller is held as a request and sent as client state; the
 * reading side accepts it only if it is offered. The accepted name then spreads through the update
 * state and is the one saved.
 */
#include "VorlixCommon/Interactables/ParticlePreviewController.h"

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"

ParticlePreviewController::ParticlePreviewController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_ParticlePreview;
    m_maxParentCount = 0;
}

bool ParticlePreviewController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& effect = typeData.isObject() ? typeData["effect"] : Json::Value::nullSingleton();
    m_definitionEffectName = effect.isString() ? effect.asString() : std::string();
    // The default goes through the same request as a player's pick, so m_effectName does not
    // change yet.
    requestEffect(m_definitionEffectName);
    return true;
}

void ParticlePreviewController::requestEffect(const std::string& effectName)
{
    // Compares with the last request, not the accepted name, so repeating a request that was
    // refused does not send it again.
    if (effectName == m_requestedEffectName) return;
    m_requestedEffectName = effectName;
    m_clientStateDirty = true;
}

bool ParticlePreviewController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

void ParticlePreviewController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.writeString16(m_effectName);
}

void ParticlePreviewController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::string name;
    // The length limit applies to this read too. On failure the old name stays, and nothing from
    // the partial read is used.
    if (stream.readString16(name, kMaxEffectName)) {
        if (name != m_effectName) m_effectName = name;
    } else {
        LOG_WARNING("Particle preview ", getId(), ": effect name refused, keeping \"", m_effectName, "\"");
    }
}

void ParticlePreviewController::writeClientState(BitStream& stream) const
{
    stream.writeString16(m_requestedEffectName);
}

void ParticlePreviewController::readClientState(BitStream& stream)
{
    std::string name;
    // The current name skips the lookup, so sending it again is never logged as refused.
    if (stream.readString16(name, kMaxEffectName) && name != m_effectName) {
        if (isOfferedEffect(name))
            m_effectName = name;
        else
            LOG_INFO_REMOTE("Particle preview ", getId(), ": \"", name, "\" is no loaded particle system; refused");
    }
    // Runs on each path, including a refused name or a failed read.
    markChanged();
}

bool ParticlePreviewController::isOfferedEffect(const std::string& name) const
{
    // Tested before the manager, so the definition's own effect is accepted even when no particle
    // system manager exists.
    if (name == m_definitionEffectName) return true;
    if (g_vorlixParticleSystemManager == nullptr) return false;
    for (const auto& definition : g_vorlixParticleSystemManager->definitions())
        if (definition && (definition->name == name || definition->path == name)) return true;
    return false;
}

void ParticlePreviewController::saveJson(Json::Value& object) const
{
    object["effect"] = m_effectName;
}

void ParticlePreviewController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& effect = object["effect"];
    // A save without a usable name requests "preview", which must still pass isOfferedEffect when
    // the client state is read.
    requestEffect(effect.isString() ? effect.asString() : std::string("preview"));
}
