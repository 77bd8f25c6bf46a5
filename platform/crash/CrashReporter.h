#pragma once
// Fatal-signal reports. While a CrashReporter exists, SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL
// write a report folder into the crash folder and then end the process with the same signal, so
// the exit status still tells what happened. Reports stay on this machine.
//
// A report folder "crash-<unix seconds>-<pid>" holds "report.txt" (application, version, signal,
// fault address, thread, backtrace, the attachments) and a copy of every attachment that could be
// read (at most kMaxAttachmentCopyBytes each). The newest file of the watched folder is listed by
// path, not copied.
//
// The handler runs on an alternate signal stack: that of the thread that created the reporter,
// and that of every thread that called installThreadSignalStack, so a stack overflow on any of
// them is still reported. Everything it does after the crash is a plain system
// call: all paths are fixed beforehand.
#include <cstddef>
#include <string>

namespace platform::crash {

struct CrashReporterSettings {
    std::string crashFolder;  // created when missing
    std::string database;
    std::string application;
    std::string version;
};

// Gives the calling thread an alternate signal stack of its own (freed when the thread ends), so
// that a stack overflow on it still leaves a report: a handler cannot run on the stack that just
// overflowed. Every thread the program starts calls it first; the task layer does so for its
// threads and pool workers. Cheap after the first call on a thread. False when the memory for the
// stack could not be had.
bool installThreadSignalStack();

// True when a tracer (a debugger) is attached to this process.
bool isDebuggerAttached();

class CrashReporter {
public:
    static constexpr std::size_t kMaxAttachments = 16;
    static constexpr std::size_t kMaxPathLength = 1024;
    static constexpr std::size_t kMaxAttachmentCopyBytes = 16u << 20;

    // Installs the handlers. Only one reporter may be installed at a time; a second one stays
    // uninstalled (isInstalled() is false).
    explicit CrashReporter(const CrashReporterSettings& settings);
    // Restores the handlers that were there before.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    bool isInstalled() const { return m_bInstalled; }
    const std::string& getCrashFolder() const { return m_crashFolder; }

    // A file copied into every report. Paths longer than kMaxPathLength or beyond
    // kMaxAttachments are refused (false).
    bool addAttachment(const std::string& path);
    // The newest file of the folder whose name ends with the suffix is listed in every report.
    bool setNewestFileAttachment(const std::string& folder, const std::string& suffix);

private:
    std::string m_crashFolder;
    bool m_bInstalled = false;
};

}  // namespace platform::crash
