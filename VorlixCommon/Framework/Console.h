#pragma once
// The process-wide log sink and the helpers every subsystem uses to write a line.
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

namespace LogFlag {
enum : std::uint32_t {
    Default = 0x1,
    Profile = 0x2,
    Resource = 0x4,
    Shader = 0x8,
    Buffer = 0x10,
    Render = 0x20,
    Network = 0x40,
    System = 0x80,
    Terrain = 0x100,
    World = 0x200,
    Audio = 0x400,
    Lua = 0x800,
    Print = 0x1000,
    Warning = 0x40000000,
    Error = 0x80000000,
};
}

// Console text attributes (foreground bits: 1 blue, 2 green, 4 red, 8 intensity).
namespace LogColour {
constexpr int Plain = 7;
constexpr int Highlight = 10;
constexpr int Error = 12;
constexpr int Warning = 14;
}

namespace UTILS {

class Console {
public:
    using Listener = std::function<void(const char* text, std::uint32_t flags)>;

    Console(std::uint32_t consoleMask, std::uint32_t fileMask, std::uint32_t listenerMask);
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    virtual void write(const std::string& text, std::uint32_t flags);
    virtual void write(const std::string& text, int colour, std::uint32_t flags);

    // Replaces the listener under the log lock; an empty callable installs a do-nothing one.
    void setListener(Listener listener);

    void installAssertHook();
    void removeAssertHook();
    void onAssert(const char* expression, const char* file, int line);

protected:
    void writePrefix(std::ostringstream& stream, std::uint32_t flags) const;
    void writeLine(const std::string& text, std::uint32_t flags);

    Listener m_listener;
    std::uint32_t m_uConsoleMask = 0;
    std::uint32_t m_uFileMask = 0;
    std::uint32_t m_uListenerMask = 0;
    std::ofstream m_logFile;
    bool m_bConsoleAttached = false;
};

}  // namespace UTILS

// The one sink; null before it exists and again after it is destroyed (then lines are dropped).
extern UTILS::Console* g_pConsole;
// Recursive, so a listener or assert hook may log while a line is being written.
extern std::recursive_mutex g_logCriticalSection;
// Current game tick, stamped into every line; 0 outside a session.
extern std::uint32_t g_uCurrentTick;
extern std::string g_logFolder;
extern std::string g_logFilePath;
extern std::string g_guiLogFilePath;

// Reserves a log file name that no earlier run holds: "<base><ext>" when free, otherwise
// "<base>-1<ext>", "<base>-2<ext>" ... The file is created empty (exclusively, so two processes
// never get the same name) and the path is returned; an empty string when nothing could be
// created. DirectoryManager::openLogFile builds g_logFilePath with it, so two runs started in the
// same second keep both logs.
std::string makeUniqueLogPath(const std::string& base, const std::string& extension);

// Builds the time/tick/channel/severity prefix of a line.
std::string formatLogPrefix(std::uint32_t flags);

// Writes one line through g_pConsole; does nothing when there is no sink.
void logWrite(const std::string& text, int colour, std::uint32_t flags);

template <typename... Args>
std::string logConcat(const Args&... args)
{
    std::ostringstream stream;
    (stream << ... << args);
    return stream.str();
}

template <typename... Args>
void logInfo(const Args&... args) { logWrite(logConcat(args...), LogColour::Plain, LogFlag::Default); }

template <typename... Args>
void logHighlighted(const Args&... args) { logWrite(logConcat(args...), LogColour::Highlight, LogFlag::Default); }

template <typename... Args>
void logWithColour(int colour, const Args&... args) { logWrite(logConcat(args...), colour, LogFlag::Default); }

template <typename... Args>
void logChannel(std::uint32_t channel, const Args&... args) { logWrite(logConcat(args...), LogColour::Plain, channel); }

// Source-located lines: "<file>:<line> <message>".
std::string formatLogText(const char* file, int line, const std::string& message);

template <typename... Args>
void logErrorAt(const char* file, int line, std::uint32_t channel, const Args&... args)
{
    logWrite(formatLogText(file, line, logConcat(args...)), LogColour::Error, LogFlag::Error | channel);
}

template <typename... Args>
void logWarningAt(const char* file, int line, std::uint32_t channel, const Args&... args)
{
    logWrite(formatLogText(file, line, logConcat(args...)), LogColour::Warning, LogFlag::Warning | channel);
}

// The file name a source-located line carries: the source file's bare name without extension.
#define VORLIX_LOG_FILE ::logSourceName(__FILE__)
const char* logSourceName(const char* path);

#define LOG_ERROR(...) ::logErrorAt(VORLIX_LOG_FILE, __LINE__, 0u, __VA_ARGS__)
#define LOG_WARNING(...) ::logWarningAt(VORLIX_LOG_FILE, __LINE__, 0u, __VA_ARGS__)
#define LOG_ERROR_CH(channel, ...) ::logErrorAt(VORLIX_LOG_FILE, __LINE__, channel, __VA_ARGS__)
#define LOG_WARNING_CH(channel, ...) ::logWarningAt(VORLIX_LOG_FILE, __LINE__, channel, __VA_ARGS__)
