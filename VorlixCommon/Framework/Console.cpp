/*
 * Formats log lines and sends each one to up to three outputs: the console stream, the log file
 * and a listener callback. The free helpers end in logWrite, which finds the current sink in
 * g_pConsole and calls its write; writeLine then compares the line's flags with one mask per
 * output. One recursive mutex, g_logCriticalSection, guards the sink pointer, the file and the
 * listener, so lines from different threads do not mix. g_logFilePath must be set before a Console
 * is constructed, because the constructor opens the file once and later changes to the path have
 * no effect on it.
 */
#include "VorlixCommon/Framework/Console.h"

#include "VorlixCommon/Framework/Assert.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <unistd.h>
#include <unordered_set>

UTILS::Console* g_pConsole = nullptr;
std::recursive_mutex g_logCriticalSection;
std::uint32_t g_uCurrentTick = 0;
std::string g_logFolder;
std::string g_logFilePath;
std::string g_guiLogFilePath;

namespace {

// Pairs one channel bit with its tag text. The text brings its own spaces, so tags can be streamed
// one after another without a separator.
struct ChannelTag {
    std::uint32_t bit;
    const char* text;
};

// Tag order of a line; Audio comes last although its bit lies between World and Lua.
constexpr ChannelTag kChannelTags[] = {
    {LogFlag::Default, " [Default] "}, {LogFlag::Profile, " [Profile] "},
    {LogFlag::Resource, " [Resource] "}, {LogFlag::Shader, " [Shader] "},
    {LogFlag::Buffer, " [Buffer] "}, {LogFlag::Render, " [Render] "},
    {LogFlag::Network, " [Network] "}, {LogFlag::System, " [System] "},
    {LogFlag::Terrain, " [Terrain] "}, {LogFlag::World, " [World] "},
    {LogFlag::Lua, " [Lua] "}, {LogFlag::Print, " [Print] "},
    {LogFlag::Audio, " [Audio] "},
};

// Every bit except the two severity bits, Warning and Error. formatLogPrefix uses it to see
// whether a line names a channel at all.
constexpr std::uint32_t kChannelBits = 0x3FFFFFFF;

// Stands in for an absent listener, so writeLine can call m_listener without testing it; calling
// an empty std::function would throw.
void doNothingListener(const char*, std::uint32_t) {}

}  // namespace

std::string makeUniqueLogPath(const std::string& base, const std::string& extension)
{
    // Suffix 0 means the plain name, so the names tried run from "<base><ext>" to
    // "<base>-9999<ext>".
    for (int suffix = 0; suffix < 10000; ++suffix) {
        std::string path = base;
        if (suffix > 0)
            path += "-" + std::to_string(suffix);
        path += extension;
        // O_EXCL makes the existence test and the creation one atomic step, so a name that
        // succeeds here belongs to this call alone.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try. An error such as a missing folder or denied
        // access would repeat for each suffix, so the search ends at once.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string formatLogPrefix(std::uint32_t flags)
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills a caller-owned struct, unlike localtime with its shared buffer, so threads
    // can build prefixes at the same time.
    std::tm local{};
    localtime_r(&now, &local);

    std::ostringstream stream;
    // setfill stays in force but setw applies to one value only, so the width is repeated for each
    // field: 9:05:07 becomes "09:05:07".
    stream << std::setfill('0') << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min
           << ':' << std::setw(2) << local.tm_sec;
    stream << " (" << g_uCurrentTick << ")";
    for (const ChannelTag& tag : kChannelTags) {
        if (flags & tag.bit)
            stream << tag.text;
    }
    // Tags end in a space; without a channel this single space separates the tick from what
    // follows. Error alone at tick 0 gives "09:05:07 (0) ERROR: ", while Network with Error gives
    // "09:05:07 (0) [Network] ERROR: ".
    if ((flags & kChannelBits) == 0)
        stream << ' ';
    if (flags & LogFlag::Error)
        stream << "ERROR: ";
    if (flags & LogFlag::Warning)
        stream << "WARNING: ";
    return stream.str();
}

void logWrite(const std::string& text, int colour, std::uint32_t flags)
{
    // The lock is held while the sink is looked up, so a sink being destroyed on another thread
    // is either still whole or already gone (g_pConsole cleared) for this line.
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    if (g_pConsole)
        g_pConsole->write(text, colour, flags);
}

std::string formatLogText(const char* file, int line, const std::string& message)
{
    std::ostringstream stream;
    stream << file << ':' << line << ' ' << message;
    return stream.str();
}

const char* logSourceName(const char* path)
{
    if (!path)
        return "";
    std::string name = path;
    // The folder part goes first, so a dot in a folder name cannot be mistaken for the extension.
    // "/src/a.b/Console.cpp" becomes "Console".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot at position 0 is kept, otherwise a name such as ".cpp" would become empty.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);

    // Names are kept for the whole run (a set's nodes never move), so the text stays valid.
    static std::mutex namesMutex;
    static std::unordered_set<std::string> names;
    std::lock_guard<std::mutex> lock(namesMutex);
    // insert returns the existing node for a repeated name, so the set grows only with the number
    // of distinct names.
    return names.insert(std::move(name)).first->c_str();
}

namespace UTILS {

Console::Console(std::uint32_t consoleMask, std::uint32_t fileMask, std::uint32_t listenerMask)
    : m_listener(doNothingListener)
    , m_uConsoleMask(consoleMask)
    , m_uFileMask(fileMask)
    , m_uListenerMask(listenerMask)
{
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    // Opening with trunc is harmless to a file freshly reserved by makeUniqueLogPath, which is
    // still empty. With no path set the file stays closed and writeLine skips it.
    if (!g_logFilePath.empty())
        m_logFile.open(g_logFilePath, std::ios::out | std::ios::trunc);
    // The newest Console becomes the sink and takes over the assert hook.
    g_pConsole = this;
    installAssertHook();
}

Console::~Console()
{
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    // Only the current sink clears the pointer and the hook. If a newer Console has replaced this
    // one, its registration must survive this destructor.
    if (g_pConsole == this) {
        removeAssertHook();
        g_pConsole = nullptr;
    }
    if (m_logFile.is_open()) {
        m_logFile << "Shuting down...";
        m_logFile.flush();
        m_logFile.close();
    }
}

void Console::write(const std::string& text, std::uint32_t flags)
{
    // Goes through the virtual overload with a colour, so a subclass that overrides that one also
    // sees lines written without a colour.
    write(text, LogColour::Plain, flags);
}

void Console::write(const std::string& text, int /*colour*/, std::uint32_t flags)
{
    // The colour only tints a console window, and this program never attaches one.
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    writeLine(text, flags);
}

void Console::setListener(Listener listener)
{
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    if (listener)
        m_listener = std::move(listener);
    else
        m_listener = doNothingListener;
}

void Console::installAssertHook()
{
    // The hook captures this, so it must not outlive the object; the destructor replaces it while
    // this Console is still the current sink.
    assertHook = [this](const char* expression, const char* file, int line) { onAssert(expression, file, line); };
}

void Console::removeAssertHook()
{
    assertHook = [](const char*, const char*, int) {};
}

void Console::onAssert(const char* expression, const char* file, int line)
{
    std::ostringstream stream;
    // Null strings are replaced by empty ones, since streaming a null char pointer is undefined. A
    // result reads "ASSERT: 'x > 0' : File.cpp(12)".
    stream << "ASSERT: '" << (expression ? expression : "") << "' : " << (file ? file : "") << '(' << line << ')';
    write(stream.str(), LogColour::Error, LogFlag::Error);
}

void Console::writePrefix(std::ostringstream& stream, std::uint32_t flags) const
{
    stream << formatLogPrefix(flags);
}

void Console::writeLine(const std::string& text, std::uint32_t flags)
{
    // One shared bit is enough to pass a mask. LOG_ERROR adds no channel, so its lines reach an
    // output only if that output's mask contains the Error bit.
    if (m_bConsoleAttached && (flags & m_uConsoleMask)) {
        std::ostringstream stream;
        writePrefix(stream, flags);
        stream << text << '\n';
        std::cerr << stream.str();
    }
    if ((flags & m_uFileMask) && m_logFile.is_open()) {
        std::ostringstream stream;
        writePrefix(stream, flags);
        m_logFile << stream.str() << text << '\n';
        // Flushing after each line hands it to the system at once, so the last lines before a
        // crash are not lost in the stream's buffer.
        m_logFile.flush();
    }
    if (flags & m_uListenerMask) {
        // A copy, so a listener that replaces itself while it runs does not destroy the callable
        // that is executing.
        Listener listener = m_listener;
        // The listener gets the bare text without prefix or newline, and runs with the log lock
        // held, so a slow listener delays logging on other threads.
        listener(text.c_str(), flags);
    }
}

}  // namespace UTILS
