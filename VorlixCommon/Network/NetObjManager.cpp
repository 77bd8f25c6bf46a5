#include "VorlixCommon/Network/NetObjManager.h"

#include "VorlixCommon/Framework/Assert.h"


namespace {
void assertText(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "NetObjManager", line);
}
}  // namespace

void NetObjUser::onNetObjChanged(const std::shared_ptr<NetObj>& object)
{
    assertText(object && object->getRevision() != 0, "pNetObj->getRevision() != 0", __LINE__);
}

bool NetObjUser::writeUpdates(BitStream&) { return false; }

bool NetObjUser::writeTickStates(BitStream&) { return false; }

NetObjManager::NetObjManager()
{
    assertText(g_vorlixNetObjManager == nullptr, "g_vorlixNetObjManager == nullptr", __LINE__);
    g_vorlixNetObjManager = this;
    addClient(0);
}

NetObjManager::~NetObjManager()
{
    removeClient(0);
    if (g_vorlixNetObjManager == this) g_vorlixNetObjManager = nullptr;
}

void NetObjManager::addClient(std::uint64_t userId)
{
    const bool known = m_mapClients.find(userId).found();
    assertText(!known, "m_mapClients.find( userId ) == m_mapClients.end()", __LINE__);
    if (!known) m_mapClients.set(userId, std::make_shared<NetObjUser>(userId));
}

bool NetObjManager::removeClient(std::uint64_t userId) { return m_mapClients.remove(userId); }

void NetObjManager::onNetObjChanged(const std::shared_ptr<NetObj>& object)
{
    for (std::uint32_t i = 0; i < m_mapClients.count(); ++i) m_mapClients.valueAt(i)->onNetObjChanged(object);
}

bool NetObjManager::writeUpdates(std::uint64_t userId, BitStream& stream)
{
    auto it = m_mapClients.find(userId);
    assertText(it.found(), "it != m_mapClients.end()", __LINE__);
    return it.found() && it.value()->writeUpdates(stream);
}

bool NetObjManager::writeTickStates(std::uint64_t userId, BitStream& stream)
{
    auto it = m_mapClients.find(userId);
    assertText(it.found(), "it != m_mapClients.end()", __LINE__);
    return it.found() && it.value()->writeTickStates(stream);
}

std::shared_ptr<NetObjUser> NetObjManager::getUser(std::uint64_t userId) const
{
    auto it = m_mapClients.find(userId);
    return it.found() ? it.value() : nullptr;
}
