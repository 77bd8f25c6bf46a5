#pragma once
// Test helpers for the object model: a scope that makes this process act as the server, and the
// shared recording log sink (object model tests record assertions: AssertMode::Record).
#include <memory>

#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "support/TestSupport.h"

namespace testsupport {

// The network object manager's existence is the server test; the scope owns one and restores
// whatever manager was set before it.
class ServerScope {
public:
    ServerScope() : m_previous(g_vorlixNetObjManager)
    {
        g_vorlixNetObjManager = nullptr;
        m_manager = std::make_unique<NetObjManager>();
    }
    ~ServerScope()
    {
        g_vorlixNetObjManager = m_manager.get();
        m_manager.reset();
        g_vorlixNetObjManager = m_previous;
    }
    ServerScope(const ServerScope&) = delete;
    ServerScope& operator=(const ServerScope&) = delete;

    NetObjManager& manager() const { return *m_manager; }

private:
    NetObjManager* m_previous;
    std::unique_ptr<NetObjManager> m_manager;
};

}  // namespace testsupport
