/*
 * Keeps the settings of one effect and the instances it has started, so that a caller can change
 * both together. A start asks the manager for an instance with the stored values; setters store
 * the value for later starts and write it into the running instances' handle-side fields, which
 * take effect when the manager synchronises them. Locks go in one order, the handle's m_lock first
 * and the manager's mutex second. The main thread's synchronize() drops finished instances and
 * destroys the handle when a host it has seen is gone.
 */
#include "VorlixCommon/Effects/Effect.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

namespace {

// Instance fields are written under the manager's mutex (taken after the handle's own lock).
template <typename Fn>
void forRunningInstances(const std::vector<std::shared_ptr<EffectInstance>>& running, Fn fn)
{
    if (running.empty())
        return;
    if (g_vorlixEffectManager == nullptr) {
        for (const auto& instance : running)
            fn(*instance);
        return;
    }
    std::lock_guard<std::mutex> lock(g_vorlixEffectManager->mutex());
    for (const auto& instance : running)
        fn(*instance);
}

glm::vec3 effectVec(const Vec3f& v) { return {v.x, v.y, v.z}; }

}  // namespace

Effect::Effect(std::uint64_t nameHash, std::int32_t id, std::int32_t hostId)
    : m_uNameHash(nameHash), m_id(id), m_iHostId(hostId)
{
}

bool Effect::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_running.empty();
}

bool Effect::isDestroyed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bDestroyed;
}

void Effect::start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bDestroyed || g_vorlixEffectManager == nullptr)
        return;
    // A host id of -1 plays at the handle's own transform; other ids pass the offsets, since the
    // host gives the position. The result is null when the set is unknown or its budget is used
    // up, and then nothing is recorded.
    std::shared_ptr<EffectInstance> instance =
        m_iHostId == -1
            ? g_vorlixEffectManager->playEffectByHash(m_uNameHash, m_parameters, m_position, m_velocity, m_rotation)
            : g_vorlixEffectManager->playHostedEffect(m_uNameHash, m_parameters, m_iHostId, m_offsetPosition,
                                                      m_offsetRotation);
    if (instance)
        m_running.push_back(std::move(instance));
}

void Effect::stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    forRunningInstances(m_running, [](EffectInstance& instance) { instance.m_stop = 1; });
    // The manager still owns the instances and winds them down; here isPlaying() turns false at
    // once.
    m_running.clear();
}

void Effect::destroy()
{
    std::lock_guard<std::mutex> lock(m_lock);
    forRunningInstances(m_running, [](EffectInstance& instance) { instance.m_kill = 1; });
    m_running.clear();
    m_bDestroyed = true;
}

void Effect::setPosition(const Vec3f& position)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_iHostId != -1)
        return;
    m_position = position;
    forRunningInstances(m_running, [&](EffectInstance& instance) {
        instance.m_position = effectVec(position);
        // The instance moves its render position by velocity, so it copies m_position just when
        // this flag is set.
        instance.m_moved = 1;
    });
}

void Effect::setVelocity(const Vec3f& velocity)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_iHostId != -1)
        return;
    m_velocity = velocity;
    forRunningInstances(m_running, [&](EffectInstance& instance) { instance.m_velocity = effectVec(velocity); });
}

void Effect::setRotation(const glm::quat& rotation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_iHostId != -1)
        return;
    m_rotation = rotation;
    forRunningInstances(m_running, [&](EffectInstance& instance) { instance.m_rotation = rotation; });
}

void Effect::setOffsetPosition(const Vec3f& position)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_offsetPosition = position;
    forRunningInstances(m_running, [&](EffectInstance& instance) { instance.m_offsetPosition = effectVec(position); });
}

void Effect::setOffsetRotation(const glm::quat& rotation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_offsetRotation = rotation;
    forRunningInstances(m_running, [&](EffectInstance& instance) { instance.m_offsetRotation = rotation; });
}

void Effect::setParameter(const std::string& name, const TaggedValue& value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const std::uint64_t key = hashName64(name);
    m_parameters[key] = value;
    forRunningInstances(m_running, [&](EffectInstance& instance) { instance.m_pendingParameters[key] = value; });
}

void Effect::synchronize()
{
    // Checked before m_lock is taken, because destroy() locks it too and std::mutex is not
    // recursive. A host that has not appeared yet is waited for; one that was seen and is now
    // missing ends the effect.
    if (m_iHostId != -1) {
        const bool hostExists = g_vorlixGOMBase != nullptr && g_vorlixGOMBase->getController(m_iHostId) != nullptr;
        if (!hostExists) {
            if (m_bHostSeen)
                destroy();
        } else {
            m_bHostSeen = true;
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_bDestroyedRender = m_bDestroyed;
    for (std::size_t index = m_running.size(); index-- > 0;) {
        // A use count of 1 means the manager has let go of the instance. Walking backwards lets
        // the last element fill the gap without skipping one.
        if (m_running[index]->isFinished() || m_running[index].use_count() == 1) {
            m_running[index] = std::move(m_running.back());
            m_running.pop_back();
        }
    }
}
