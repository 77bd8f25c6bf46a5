#pragma once
// A long-lived handle on one effect set: each start plays one more instance with the handle's
// transform and parameters; changes reach the running instances at the next synchronisation
// point. Free (own position) or bound to a host interactable, whose loss destroys it. Made only by
// EffectManager::createEffectOnHost.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Effects/EffectInstance.h"
#include "VorlixCommon/Framework/MathTypes.h"

class Effect {
public:
    Effect(std::uint64_t nameHash = 0, std::int32_t id = 0, std::int32_t hostId = -1);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    std::int32_t getId() const { return m_id; }
    std::uint64_t getNameHash() const { return m_uNameHash; }
    bool isPlaying() const;
    bool isDestroyed() const;

    virtual void start();
    virtual void stop();
    virtual void setPosition(const Vec3f& position);
    virtual void setVelocity(const Vec3f& velocity);
    virtual void setRotation(const glm::quat& rotation);
    virtual void setOffsetPosition(const Vec3f& position);
    virtual void setOffsetRotation(const glm::quat& rotation);
    virtual void setParameter(const std::string& name, const TaggedValue& value);
    // Ends every running instance at once; later starts do nothing.
    virtual void destroy();

    // Main thread, at the synchronisation point.
    void synchronize();
    bool isDestroyedRender() const { return m_bDestroyedRender; }

private:
    mutable std::mutex m_lock;
    std::uint64_t m_uNameHash;
    std::int32_t m_id;
    bool m_bDestroyed = false;
    bool m_bDestroyedRender = false;
    std::int32_t m_iHostId;
    bool m_bHostSeen = false;
    Vec3f m_position;
    Vec3f m_velocity;
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3f m_offsetPosition;
    glm::quat m_offsetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    EffectParameterMap m_parameters;
    std::vector<std::shared_ptr<EffectInstance>> m_running;
};
