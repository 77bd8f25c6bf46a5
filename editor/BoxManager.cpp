#include "editor/BoxManager.h"

#include "VorlixCommon/Framework/Console.h"

namespace ordwright {

void BoxManager::initialize()
{
    m_instances.assign(1, Transform{});
    m_slots.clear();
}

Transform BoxManager::getTransform(int id)
{
    const auto found = m_slots.find(id);
    if (found == m_slots.end() || found->second < 0 || found->second >= static_cast<int>(m_instances.size())) {
        logInfo("Failed to find instance ", id);
        return Transform{};
    }
    return m_instances[static_cast<std::size_t>(found->second)];
}

void BoxManager::setTransform(int id, const Transform& transform)
{
    const auto found = m_slots.find(id);
    if (found == m_slots.end() || found->second < 0 || found->second >= static_cast<int>(m_instances.size())) {
        logInfo("Failed to find instance ", id);
        return;
    }
    m_instances[static_cast<std::size_t>(found->second)] = transform;
}

}  // namespace ordwright
