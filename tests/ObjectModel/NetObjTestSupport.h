#pragma once
// Test helpers for the object model: a recording log sink and assert hook, and a scope that
// makes this process act as the server.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

namespace testsupport {

struct LogLine {
    std::string text;
    int colour;
    std::uint32_t flags;
};

// Installs itself as the log sink and records every line and every failed assertion.
class RecordingLog : public UTILS::Console {
public:
    RecordingLog() : UTILS::Console(0, 0, 0)
    {
        assertHook = [this](const char* expression, const char*, int) { asserts.emplace_back(expression); };
    }
    void write(const std::string& text, int colour, std::uint32_t flags) override
    {
        lines.push_back({text, colour, flags});
    }
    bool hasLineContaining(const std::string& part) const
    {
        for (const LogLine& line : lines) {
            if (line.text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<LogLine> lines;
    std::vector<std::string> asserts;
};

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
