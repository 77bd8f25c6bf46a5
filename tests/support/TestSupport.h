#pragma once
// Test helpers every suite shares: a log sink that records what is written through it, and a
// temporary folder that is removed with everything below it.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"

namespace testsupport {

struct LogLine {
    std::string text;
    int colour;
    std::uint32_t flags;
};

// What a failed VORLIX_ASSERT does while the sink lives.
enum class AssertMode {
    // The sink's own hook: the assertion becomes an "ASSERT: '<expression>' : <file>(<line>)" line.
    Log,
    // Only the expression text is kept, in `asserts`; no line is written.
    Record,
};

// Becomes g_pConsole (and the assert hook) for its lifetime. Lines may arrive from worker
// threads, so readers get copies taken under the sink's lock.
class RecordingConsole : public UTILS::Console {
public:
    explicit RecordingConsole(AssertMode mode = AssertMode::Log) : UTILS::Console(0, 0, 0)
    {
        // Lines a remote peer can cause are limited per call site; each log starts with the
        // full budget, so one test's refusals do not silence the next test's.
        LogRateLimiter::resetAll();
        if (mode == AssertMode::Record) {
            assertHook = [this](const char* expression, const char*, int) {
                std::lock_guard<std::mutex> lock(m_mutex);
                asserts.emplace_back(expression ? expression : "");
            };
        }
    }

    void write(const std::string& text, int colour, std::uint32_t flags) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({text, colour, flags});
    }
    using UTILS::Console::write;

    std::vector<LogLine> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines' texts, leaving out those of the channels named (the terrain's cells, say, which
    // log one line each as they are built).
    std::vector<std::string> texts(std::uint32_t skippedChannels = 0) const
    {
        std::vector<std::string> out;
        for (const LogLine& line : lines()) {
            if ((line.flags & skippedChannels) == 0) out.push_back(line.text);
        }
        return out;
    }
    // Lines holding the fragment anywhere.
    int count(const std::string& fragment) const
    {
        int found = 0;
        for (const LogLine& line : lines()) found += line.text.find(fragment) != std::string::npos ? 1 : 0;
        return found;
    }
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }
    int errorCount() const
    {
        int found = 0;
        for (const LogLine& line : lines()) found += (line.flags & LogFlag::Error) ? 1 : 0;
        return found;
    }
    // Colour of the first line equal to the text; -1 when no line is.
    int colourOf(const std::string& text) const
    {
        for (const LogLine& line : lines()) {
            if (line.text == text) return line.colour;
        }
        return -1;
    }
    // Every line, one per row, for failure messages.
    std::string dump() const
    {
        std::string all;
        for (const LogLine& line : lines()) all += line.text + "\n";
        return all;
    }
    // Forgets the lines; recorded assertions stay.
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    // Expressions of failed assertions, in AssertMode::Record.
    std::vector<std::string> asserts;

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

// A fresh folder of its own under the system temp folder (mkdtemp, so parallel runs and nested
// fixtures never share one), removed with its contents afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temp folder from " + pattern + ": " + std::strerror(errno));
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

}  // namespace testsupport
