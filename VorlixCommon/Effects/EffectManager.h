#pragma once
// The play session's owner of effect sets, effect handles and running effect instances. Plays are
// budgeted per set ("maxInstances"), queued on any thread and activated on the main thread in the
// pre-render after the next synchronisation point; effects the server decides on arrive as
// broadcast records of receiver type 4.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Effects/Effect.h"
#include "VorlixCommon/Effects/EffectInstance.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Framework/Queue.h"

class BitStream;

namespace Json {
class Value;
}

using EffectNamedParameters = std::map<std::string, TaggedValue>;

class EffectManager {
public:
    // The ring buffer keeps a copy of every record it hands out, so records carry a plain
    // pointer; the owners wait beside the queue in push order.
    struct PendingInstance {
        std::uint64_t key = 0;
        EffectInstance* instance = nullptr;
    };

    EffectManager();
    virtual ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Session set-up: the particle hooks and the game's effect database.
    virtual void initialize() { loadDatabase(); }
    void loadDatabase();
    void loadEffectSetList(const std::string& path);
    void loadEffectSetFile(const std::string& path);
    // Defines every set of a parsed effect-set document; a set defined again replaces the old one.
    void addEffectSets(const Json::Value& root);

    bool hasEffectSet(const std::string& name) const;
    const EffectSetDefinition* findEffectSet(std::uint64_t key) const;
    std::shared_ptr<Effect> getEffect(std::int32_t id) const;
    std::optional<std::uint32_t> remainingInstances(std::uint64_t key) const;

    virtual std::shared_ptr<Effect> createEffect(const std::string& name) { return createEffectOnHost(name, -1); }
    std::shared_ptr<Effect> createEffectOnHost(const std::string& name, std::int32_t hostId);

    std::shared_ptr<EffectInstance> playEffect(const std::string& name, const EffectNamedParameters& parameters,
                                               const Vec3f& position, const Vec3f& velocity, const glm::quat& rotation);
    std::shared_ptr<EffectInstance> playEffect(const std::string& name, const Vec3f& position, const Vec3f& velocity,
                                               const glm::quat& rotation);
    std::shared_ptr<EffectInstance> playEffectByHash(std::uint64_t key, const EffectParameterMap& parameters,
                                                     const Vec3f& position, const Vec3f& velocity,
                                                     const glm::quat& rotation);
    std::shared_ptr<EffectInstance> playHostedEffect(std::uint64_t key, const EffectParameterMap& parameters,
                                                     std::int32_t hostId, const Vec3f& offsetPosition,
                                                     const glm::quat& offsetRotation);

    // Server side: an effect message to every client (the host's own included).
    static void sendEffect(const std::string& name, const Vec3f& position, const glm::quat& rotation);
    static void sendEffect(const std::string& name, const EffectNamedParameters& parameters, const Vec3f& position,
                           const glm::quat& rotation);
    static void writeEffectMessage(BitStream& stream, std::uint64_t key, const EffectParameterMap& parameters,
                                   const Vec3f& position, const glm::quat& rotation);
    // Client side: plays one received effect message as a one-shot.
    void onEffectMessage(BitStream& stream);

    // Frame operations, main thread.
    virtual void synchronize();
    virtual void preRender(float dt);
    void onParticleSystemUpdate(ParticleSystemHandle handle);
    void onParticleSystemRemoved(ParticleSystemHandle handle);

    virtual void setParticlesEnabled(bool enabled) { m_bParticlesEnabled = enabled; }
    virtual bool areParticlesEnabled() const { return m_bParticlesEnabled; }

    // Guards the queue, the budgets, the handle table and the fields handles write on instances.
    std::mutex& mutex() const { return m_mutex; }
    std::size_t activeInstanceCount() const { return m_vActiveInstances.size(); }
    // Effects made and not yet let go of by the render side.
    std::size_t effectCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_effects.size();
    }
    const std::vector<std::shared_ptr<EffectInstance>>& activeInstances() const { return m_vActiveInstances; }

private:
    std::shared_ptr<EffectInstance> queueInstance(std::uint64_t key, std::shared_ptr<EffectInstance> instance);

    mutable std::mutex m_mutex;
    bool m_bParticlesEnabled = true;
    bool m_bParticlesEnabledRender = true;
    std::uint32_t m_uWriteQueueIndex = 0;
    Queue<PendingInstance> m_queues[2];
    std::vector<std::shared_ptr<EffectInstance>> m_pendingOwners[2];
    std::vector<std::shared_ptr<EffectInstance>> m_vActiveInstances;
    std::map<std::int32_t, std::shared_ptr<Effect>> m_effects;
    std::map<std::uint64_t, EffectSetDefinition> m_sets;
    std::map<std::uint64_t, std::uint32_t> m_mRemainingEffectInstances;
};

extern EffectManager* g_vorlixEffectManager;
