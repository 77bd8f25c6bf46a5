/*
 * Hands out ids from one atomic counter per kind, and publishes the newest instance in
 * g_vorlixUniqueIdProvider until that instance is destroyed.
 */
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

UniqueIdProvider* g_vorlixUniqueIdProvider = nullptr;

UniqueIdProvider::UniqueIdProvider()
{
    reset();
    g_vorlixUniqueIdProvider = this;
}

UniqueIdProvider::~UniqueIdProvider()
{
    // If a provider constructed later has taken over the pointer, this one must not clear it.
    if (g_vorlixUniqueIdProvider == this) g_vorlixUniqueIdProvider = nullptr;
}

std::int32_t UniqueIdProvider::getNextId(UniqueIdKind kind)
{
    return m_arrCounters[static_cast<int>(kind)].fetch_add(1);
}

void UniqueIdProvider::setNextId(UniqueIdKind kind, std::int32_t nextId)
{
    m_arrCounters[static_cast<int>(kind)].exchange(nextId);
}

std::int32_t UniqueIdProvider::peekNextId(UniqueIdKind kind) const
{
    return m_arrCounters[static_cast<int>(kind)].load();
}

void UniqueIdProvider::reset()
{
    for (auto& counter : m_arrCounters) counter.store(1);
}
