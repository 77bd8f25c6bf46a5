// Explosions that host scripts set off: effect, volume, removals and the delayed push.
#include "VorlixCommon/Explosions/Explosion.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"

// The effect check comes before anything is queued, which is what lets a false return leave the
// world untouched. Without services the answer is true, as false is kept for an unknown effect.
bool RequestManager::onScriptExplosion(const LuaExplosionRequest& request)
{
    if (!m_services)
        return true;
    const btVector3 position(request.position[0], request.position[1], request.position[2]);
    if (!request.effectName.empty()) {
        // While the effect sets are not loaded the first name passes at once, so the content key
        // is not tried.
        const auto exists = [this](const std::string& name) {
            return !m_services->knowsEffectSets() || m_services->effectSetMaxInstances(name).has_value();
        };
        std::string name = request.effectName;
        if (!exists(name)) {
            // Second try: key text and effect name joined with nothing between them.
            name = request.contentKey.toString() + request.effectName;
            if (!exists(name))
                return false;
        }
        m_services->sendEffect(name, nullptr, position, btQuaternion::getIdentity());
    }

    // Without a manager or a current world the explosion gets world id 0.
    const World* world = g_vorlixWorldManager != nullptr ? g_vorlixWorldManager->getCurrentWorld() : nullptr;
    Explosion explosion;
    explosion.generateExplosion(position, request.level, world != nullptr ? world->getWorldId() : 0,
                                request.sparedShapeId, request.destructionRadius);
    explosion.applyExplosion();
    requestImpulsePoint({position, request.impulseRadius, request.impulseStrength});
    return true;
}
