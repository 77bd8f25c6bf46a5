#pragma once
// Shared by the application-shell tests: a log sink that records lines, a clock advanced by hand,
// and a scripted window platform.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Console.h"
#include "game/Application/AppClock.h"
#include "game/Application/AppPlatform.h"

namespace apptest {

class RecordingConsole : public UTILS::Console {
public:
    RecordingConsole() : UTILS::Console(0, 0, 0) {}
    void write(const std::string& text, int colour, std::uint32_t flags) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
        m_colours.push_back(colour);
    }
    void write(const std::string& text, std::uint32_t flags) override { write(text, 7, flags); }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int colourOf(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] == line) return m_colours[i];
        }
        return -1;
    }
    bool contains(const std::string& fragment)
    {
        for (const std::string& line : lines()) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
        m_colours.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<int> m_colours;
};

// Replaces the application clock for the lifetime of the object.
class FakeClock {
public:
    FakeClock()
    {
        setAppClock([this] { return m_iNow; });
    }
    ~FakeClock() { setAppClock(nullptr); }
    void advanceSeconds(double seconds) { m_iNow += static_cast<std::int64_t>(seconds * 1e9); }
    std::int64_t m_iNow = 1'000'000'000'000;
};

// Each pump runs the next scripted action (or nothing); returning false is a quit in the queue.
class ScriptedPlatform : public AppPlatform {
public:
    bool pumpMessages(Vorlix& app) override
    {
        ++m_uPumps;
        if (m_pumpActions.empty()) return true;
        auto action = std::move(m_pumpActions.front());
        m_pumpActions.erase(m_pumpActions.begin());
        return action(app);
    }
    void yieldThread() override
    {
        ++m_uYields;
        if (m_onYield) m_onYield();
    }
    void setCursorClip(bool clipped) override { m_bClipped = clipped; }
    void clear(const Vec3f& colour) override { m_clears.push_back(colour); }
    void present(bool verticalSync) override { ++m_uPresents; }

    std::vector<std::function<bool(Vorlix&)>> m_pumpActions;
    std::function<void()> m_onYield;
    std::uint32_t m_uPumps = 0;
    std::uint32_t m_uYields = 0;
    std::uint32_t m_uPresents = 0;
    bool m_bClipped = false;
    std::vector<Vec3f> m_clears;
};

}  // namespace apptest
