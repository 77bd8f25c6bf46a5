/*
 * Prepares a crash report while the process is healthy and writes it from a signal handler when it
 * is not. The CrashReporter constructor copies its settings into one process-wide state block,
 * sets up an alternate stack and installs onFatalSignal for the listed signals. addAttachment and
 * setNewestFileAttachment extend that block later, publishing their changes through atomics the
 * handler reads. On a crash, onFatalSignal lets one thread through to writeReport, then restores
 * the default action and raises the signal again. Code reached from the handler must not allocate
 * or take locks, because the crash may have interrupted malloc or a lock holder.
 */
#include "platform/crash/CrashReporter.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::crash {

namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Has to hold the handler's nested frames, among them the 4096-byte buffers of copyFile and
// findNewestFile and the path arrays of writeReport.
constexpr std::size_t kAltStackBytes = 256 * 1024;
constexpr std::size_t kMaxSuffixLength = 64;
constexpr int kMaxFrames = 128;

// Everything the handler reads is fixed here before a crash can happen; the handler itself only
// makes system calls on these buffers and on its own stack.
struct HandlerState {
    char crashFolder[CrashReporter::kMaxPathLength] = {};
    char header[4096] = {};
    std::size_t headerLength = 0;
    char attachments[CrashReporter::kMaxAttachments][CrashReporter::kMaxPathLength] = {};
    // Entries below this count are complete. It is raised after a slot has been filled, so the
    // handler does not see a path still being written.
    std::atomic<std::size_t> attachmentCount{0};
    char newestFolder[CrashReporter::kMaxPathLength] = {};
    char newestSuffix[kMaxSuffixLength] = {};
    std::atomic<bool> newestSet{false};
    // Dispositions found at installation, in the order of kSignals; the destructor puts them back
    // by the same index.
    struct sigaction previous[kSignals.size()] = {};
    stack_t previousAltStack = {};
    void* altStack = nullptr;
};

HandlerState g_state;
// Claims the single g_state for one reporter at a time.
std::atomic<bool> g_bInstalled{false};
// Becomes 1 with the first fatal signal and is reset when a reporter is installed.
std::atomic<int> g_iHandling{0};

// ---- async-signal-safe helpers ----

void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        // write may accept part of the data, so the loop moves on by what was taken. An
        // interrupted call is repeated; any other error drops the rest, as the handler has nowhere
        // to report it.
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Digits come out lowest first and are then reversed: 305 in base 10 is collected as 5, 0, 3 and
// written as "305". The do loop runs once even for 0, which gives "0". The caller's buffer needs
// room for the digits and the terminator, at most 21 characters in base 10.
void formatUnsigned(std::uint64_t value, char* out, unsigned base)
{
    char digits[32];
    int count = 0;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    int i = 0;
    while (count > 0)
        out[i++] = digits[--count];
    out[i] = '\0';
}

void writeUnsigned(int fd, std::uint64_t value, unsigned base = 10)
{
    char text[32];
    formatUnsigned(value, text, base);
    if (base == 16)
        writeText(fd, "0x");
    writeText(fd, text);
}

// Appends to a fixed buffer; returns false (buffer unchanged past its end) when it does not fit.
bool append(char* buffer, std::size_t capacity, const char* text)
{
    const std::size_t used = std::strlen(buffer);
    const std::size_t length = std::strlen(text);
    // The extra 1 is the terminator: 10 characters used and 5 added need a capacity of at least
    // 16.
    if (used + length + 1 > capacity)
        return false;
    std::memcpy(buffer + used, text, length + 1);
    return true;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
    }
}

const char* baseName(const char* path)
{
    // "/var/log/game.log" gives "game.log"; a path without a slash is returned whole. The result
    // points into the argument, so nothing is allocated.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool endsWith(const char* text, const char* suffix)
{
    const std::size_t length = std::strlen(text);
    const std::size_t suffixLength = std::strlen(suffix);
    // The length test must come first: with a suffix longer than the text, the unsigned
    // subtraction would wrap and the comparison would read outside the string.
    return suffixLength <= length &&
           std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

// Copies at most the size limit; true when something was copied.
bool copyFile(const char* from, const char* to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL refuses a target that already exists, so a copy made earlier is not overwritten.
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[4096];
    std::size_t total = 0;
    while (total < CrashReporter::kMaxAttachmentCopyBytes) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::size_t take = static_cast<std::size_t>(got);
        // The last block is cut to land exactly on the limit: with 16,777,000 bytes copied and
        // 4096 more read, 216 are still taken, for 16,777,216 in all.
        if (total + take > CrashReporter::kMaxAttachmentCopyBytes)
            take = CrashReporter::kMaxAttachmentCopyBytes - total;
        writeAll(out, buffer, take);
        total += take;
    }
    ::close(out);
    ::close(in);
    return true;
}

// Mirrors the record that the getdents64 system call writes, so fields must keep this order and
// these widths. d_name is declared with one byte, but the name runs on to its terminator within
// the d_reclen bytes of the record.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Finds the regular file with the latest modification time whose name ends with the suffix
// (the first one found wins ties). Writes its name into best; false when there is none.
bool findNewestFile(const char* folder, const char* suffix, char* best, std::size_t bestCapacity)
{
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool found = false;
    struct timespec bestTime = {};
    // The records begin with 64-bit fields and are read in place, which is why the buffer is
    // aligned to 8 bytes.
    alignas(8) char buffer[4096];
    for (;;) {
        // The raw system call stands in for opendir and readdir, because opendir allocates memory.
        // Zero means the end of the folder and a negative value an error; both end the search with
        // what was found so far.
        const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            // Records differ in length, and the step is taken before the checks so that each
            // continue below already points at the next record.
            offset += entry->d_reclen;
            if (!endsWith(entry->d_name, suffix))
                continue;
            struct stat info;
            // The name is resolved against the open folder, so no full path has to be built. With
            // flags 0 a symbolic link is followed, and one that leads to a regular file counts.
            if (::fstatat(dir, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            const bool later = !found || info.st_mtim.tv_sec > bestTime.tv_sec ||
                               (info.st_mtim.tv_sec == bestTime.tv_sec &&
                                info.st_mtim.tv_nsec > bestTime.tv_nsec);
            // A name that does not fit is passed over whole rather than cut, and bestTime stays
            // with the file that best really names.
            if (later && std::strlen(entry->d_name) < bestCapacity) {
                // append adds to the existing text, so the earlier candidate has to be cleared
                // first.
                best[0] = '\0';
                append(best, bestCapacity, entry->d_name);
                bestTime = info.st_mtim;
                found = true;
            }
        }
    }
    ::close(dir);
    return found;
}

// Builds the folder and report from stack buffers and g_state. The signal details and backtrace
// are written before the attachments are copied, so they are already in the file if copying goes
// wrong.
void writeReport(int signal, siginfo_t* info)
{
    // The 64 extra bytes cover what is added to the longest crash folder: "/crash-" is 7
    // characters, two numbers of up to 20 digits and a dash make 41 more.
    char folder[CrashReporter::kMaxPathLength + 64] = {};
    char number[32];
    append(folder, sizeof(folder), g_state.crashFolder);
    append(folder, sizeof(folder), "/crash-");
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    formatUnsigned(static_cast<std::uint64_t>(now.tv_sec), number, 10);
    append(folder, sizeof(folder), number);
    append(folder, sizeof(folder), "-");
    formatUnsigned(static_cast<std::uint64_t>(::getpid()), number, 10);
    append(folder, sizeof(folder), number);
    // A folder that already exists is used as it is; the name repeats within one second of the
    // same process.
    if (::mkdir(folder, 0700) != 0 && errno != EEXIST)
        return;

    char reportPath[sizeof(folder) + 16] = {};
    append(reportPath, sizeof(reportPath), folder);
    append(reportPath, sizeof(reportPath), "/report.txt");
    const int report = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (report < 0)
        return;

    writeAll(report, g_state.header, g_state.headerLength);
    writeText(report, "Signal: ");
    writeUnsigned(report, static_cast<std::uint64_t>(signal));
    writeText(report, " (");
    writeText(report, signalName(signal));
    writeText(report, ")\nCode: ");
    const int code = info ? info->si_code : 0;
    if (code < 0)
        writeText(report, "-");
    // Widened to 64 bits before the sign is changed, since the lowest int has no positive
    // counterpart. A code of -6 is written as "-" followed by 6.
    const std::int64_t magnitude = code < 0 ? -static_cast<std::int64_t>(code) : code;
    writeUnsigned(report, static_cast<std::uint64_t>(magnitude));
    // The address means something only for a fault the kernel raised (positive code); a signal
    // sent by a process carries no address.
    if (info && code > 0 && signal != SIGABRT) {
        writeText(report, "\nAddress: ");
        writeUnsigned(report, reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
    writeText(report, "\nThread: ");
    writeUnsigned(report, static_cast<std::uint64_t>(::syscall(SYS_gettid)));
    writeText(report, "\nBacktrace:\n");
    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, frameCount, report);

    // Pairs with the release store in addAttachment: slots below the loaded count are seen fully
    // written.
    const std::size_t attachmentCount = g_state.attachmentCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < attachmentCount; ++i) {
        const char* source = g_state.attachments[i];
        // The index in front keeps files of the same name apart: "/a/game.log" in slot 0 and
        // "/b/game.log" in slot 1 become "0-game.log" and "1-game.log".
        char target[sizeof(folder) + CrashReporter::kMaxPathLength + 32] = {};
        append(target, sizeof(target), folder);
        append(target, sizeof(target), "/");
        formatUnsigned(i, number, 10);
        append(target, sizeof(target), number);
        append(target, sizeof(target), "-");
        append(target, sizeof(target), baseName(source));
        writeText(report, "Attachment: ");
        writeText(report, source);
        writeText(report, copyFile(source, target) ? "\n" : " (not readable)\n");
    }

    if (g_state.newestSet.load(std::memory_order_acquire)) {
        // Linux file names are usually at most 255 bytes, which leaves one for the terminator.
        char newest[256] = {};
        if (findNewestFile(g_state.newestFolder, g_state.newestSuffix, newest, sizeof(newest))) {
            writeText(report, "Newest file: ");
            writeText(report, g_state.newestFolder);
            writeText(report, "/");
            writeText(report, newest);
            writeText(report, "\n");
        }
    }
    ::fsync(report);
    ::close(report);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // One report per process: a second thread that crashes meanwhile waits to be ended with it.
    if (g_iHandling.exchange(1) != 0) {
        for (;;) {
            struct timespec pause = {1, 0};
            ::nanosleep(&pause, nullptr);
        }
    }
    writeReport(signal, info);

    // The default action is set here, not the handler saved in previous, which is kept for the
    // destructor.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // Blocked while this handler runs: it is delivered, with its default action, on return. A
    // fault re-executes the faulting instruction, which then ends the process as well.
    ::raise(signal);
}

// The alternate stack of a thread other than the reporter's; released when the thread ends.
struct ThreadSignalStack {
    void* memory = nullptr;

    ~ThreadSignalStack()
    {
        if (!memory)
            return;
        // The memory is unmapped only while it is still this thread's registered stack and not in
        // use. It is switched off first, so no signal can be delivered onto memory that is gone.
        stack_t current = {};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory &&
            !(current.ss_flags & SS_ONSTACK)) {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
            ::munmap(memory, kAltStackBytes);
        }
    }
};
// Its memory stays null on a thread that already had an alternate stack, so the destructor leaves
// that stack to its owner.
thread_local ThreadSignalStack t_signalStack;

}  // namespace

bool installThreadSignalStack()
{
    // A thread that already has an alternate stack keeps it. This covers repeated calls and the
    // thread whose stack the CrashReporter constructor set up.
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;
    void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                          -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackBytes);
        return false;
    }
    // Handed over once sigaltstack has accepted the stack; until then the failure path above
    // unmaps it.
    t_signalStack.memory = memory;
    return true;
}

bool isDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "TracerPid:", a tab and a number. The label is 10 characters long,
        // strtol skips the tab, and 0 means no tracer. If the file cannot be read, the loop does
        // not run and the answer is false.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

CrashReporter::CrashReporter(const CrashReporterSettings& settings)
    : m_crashFolder(settings.crashFolder)
{
    // Checked before the slot is claimed, so a rejected path does not keep a later reporter from
    // being installed. A length equal to kMaxPathLength is refused too, as the terminator needs a
    // byte.
    if (m_crashFolder.empty() || m_crashFolder.size() >= kMaxPathLength)
        return;
    if (g_bInstalled.exchange(true))
        return;
    std::error_code error;
    // With the error_code overload, a file-system failure does not throw out of the constructor.
    std::filesystem::create_directories(m_crashFolder, error);

    std::memset(g_state.crashFolder, 0, sizeof(g_state.crashFolder));
    append(g_state.crashFolder, sizeof(g_state.crashFolder), m_crashFolder.c_str());
    std::string header = "Application: " + settings.application + "\nVersion: " + settings.version +
                         "\nDatabase: " + settings.database + "\n";
    // A header that is too long is cut to 4095 bytes, keeping the application and version lines at
    // the front.
    if (header.size() >= sizeof(g_state.header))
        header.resize(sizeof(g_state.header) - 1);
    std::memcpy(g_state.header, header.data(), header.size());
    g_state.headerLength = header.size();
    // A new reporter starts without the attachments of an earlier one, so they are added after
    // construction.
    g_state.attachmentCount.store(0);
    g_state.newestSet.store(false);
    g_iHandling.store(0);

    // The first backtrace loads the unwinder; do it now rather than inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    g_state.altStack = std::malloc(kAltStackBytes);
    // Without this memory the handlers are still installed; SA_ONSTACK then has no effect on a
    // thread that has no alternate stack, and the handler runs on the ordinary one.
    if (g_state.altStack) {
        stack_t stack = {};
        stack.ss_sp = g_state.altStack;
        stack.ss_size = kAltStackBytes;
        stack.ss_flags = 0;
        ::sigaltstack(&stack, &g_state.previousAltStack);
    }

    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_sigaction = &onFatalSignal;
        // SA_SIGINFO supplies the code and fault address for the report. SA_NODEFER is left out,
        // so the signal stays blocked during the handler, which the final raise in onFatalSignal
        // relies on.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &g_state.previous[i]);
    }
    // Marks this object as the owner of g_state; a reporter that stayed uninstalled must not undo
    // another one's handlers in its destructor.
    m_bInstalled = true;
}

CrashReporter::~CrashReporter()
{
    if (!m_bInstalled)
        return;
    // The old handlers come back before the stack is released, so a later signal does not start
    // onFatalSignal on freed memory.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_state.previous[i], nullptr);
    if (g_state.altStack) {
        stack_t current = {};
        ::sigaltstack(nullptr, &current);
        if (current.ss_sp == g_state.altStack) {
            stack_t restore = g_state.previousAltStack;
            // A null pointer means the constructing thread had no alternate stack before, so
            // restoring it means switching the feature off.
            if (restore.ss_sp == nullptr)
                restore.ss_flags = SS_DISABLE;
            ::sigaltstack(&restore, nullptr);
            std::free(g_state.altStack);
        }
        // Otherwise another thread owns the stack (the reporter was destroyed elsewhere): it is
        // left allocated rather than pulled from under that thread.
        g_state.altStack = nullptr;
    }
    // Released last, so a new reporter cannot start filling g_state while this one is still taking
    // it down.
    g_bInstalled.store(false);
}

bool CrashReporter::addAttachment(const std::string& path)
{
    if (!m_bInstalled || path.empty() || path.size() >= kMaxPathLength)
        return false;
    // The count is read and stored in separate steps, so calls must not overlap: two at once would
    // choose the same slot.
    const std::size_t index = g_state.attachmentCount.load(std::memory_order_relaxed);
    if (index >= kMaxAttachments)
        return false;
    // Clearing the slot supplies the terminator, as the path is copied without one and is shorter
    // than the slot.
    std::memset(g_state.attachments[index], 0, kMaxPathLength);
    std::memcpy(g_state.attachments[index], path.data(), path.size());
    g_state.attachmentCount.store(index + 1, std::memory_order_release);
    return true;
}

bool CrashReporter::setNewestFileAttachment(const std::string& folder, const std::string& suffix)
{
    if (!m_bInstalled || folder.empty() || folder.size() >= kMaxPathLength ||
        suffix.size() >= kMaxSuffixLength)
        return false;
    // Unpublished while the buffers change, so a crash meanwhile lists nothing rather than a
    // half-written path.
    g_state.newestSet.store(false, std::memory_order_release);
    std::memset(g_state.newestFolder, 0, sizeof(g_state.newestFolder));
    std::memcpy(g_state.newestFolder, folder.data(), folder.size());
    std::memset(g_state.newestSuffix, 0, sizeof(g_state.newestSuffix));
    std::memcpy(g_state.newestSuffix, suffix.data(), suffix.size());
    // The release store makes both finished strings visible to a handler that reads true here, on
    // whichever thread it runs.
    g_state.newestSet.store(true, std::memory_order_release);
    return true;
}

}  // namespace platform::crash
