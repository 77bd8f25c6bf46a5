#pragma once
// Test helpers for the object model: a scope that makes this process act as the server, and the
// shared recording log sink (object model tests record assertions: AssertMode::Record).
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "support/TestSupport.h"

namespace testsupport {

// Only the existence of the network object manager matters to the server test.
class ServerScope {
public:
    ServerScope() : m_previous(g_vorlixNetObjManager)
    {
        g_vorlixNetObjManager = reinterpret_cast<NetObjManager*>(&m_storage);
    }
    ~ServerScope() { g_vorlixNetObjManager = m_previous; }
    ServerScope(const ServerScope&) = delete;
    ServerScope& operator=(const ServerScope&) = delete;

private:
    alignas(16) unsigned char m_storage[16]{};
    NetObjManager* m_previous;
};

}  // namespace testsupport
