/*
 * Holds one directory descriptor and does its later file work relative to it, so renaming or
 * replacing the path after open does not redirect anything. open keeps the descriptor only once
 * kind, owner and mode have passed; without it the file methods fail or come back empty. watch
 * puts an inotify descriptor on the same directory, and readChanges drains that into callbacks. A
 * write ends in a rename, so a watcher hears Made for the final name, after events for the
 * temporary's own name.
 */
#include "platform/store/OwnFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::store {

namespace {

// getpwuid_r returns 0 with a null result for an id without an entry, so both are tested; the text
// is then just the number, as in "user 1000".
std::string ownerName(uid_t uid)
{
    std::string text = "user " + std::to_string(uid);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
        text += " (" + std::string(found->pw_name) + ")";
    return text;
}

// Asks the descriptor, not the name, so the file judged is the very file the caller goes on to
// use.
bool isOwnPlainFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

}  // namespace

bool OwnFolder::open(const std::string& path)
{
    // Opening again drops the earlier folder and its watch, so watch has to be called anew.
    close();
    m_path = path;
    m_error.clear();
    const std::filesystem::path folder(path);
    std::error_code ignored;
    // A failure here is not reported, because the mkdir below then fails and gives the reason.
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), ignored);
    // EEXIST passes because the open and fstat below judge whatever already stands under the name.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        m_error = "The folder " + path + " could not be made: " + std::strerror(errno);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        m_error = "The folder " + path + " is not a folder of its own (" +
                  (errno == ELOOP || errno == ENOTDIR ? std::string("a link or a file") : std::string(std::strerror(errno))) +
                  "): remove it, or name another one in VORLIX_P2P_FOLDER";
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
        m_error = "The folder " + path + " belongs to " + ownerName(status.st_uid) + ", not to this login (" +
                  ownerName(::geteuid()) + "): whoever owns it could speak for every user; remove it, or name "
                  "another one in VORLIX_P2P_FOLDER";
        ::close(fd);
        return false;
    }
    // Covers both an older folder and a mkdir trimmed by the umask. The mask 07777 takes in the
    // setuid, setgid and sticky bits, so 02700 is reset just as 0755 is.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        m_error = "The folder " + path + " could not be made this login's alone (mode 0700): " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void OwnFolder::close()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool OwnFolder::watch()
{
    if (m_fd < 0)
        return false;
    if (m_watch >= 0)
        return true;
    // Non-blocking, so that readChanges ends when the queue is empty instead of stalling its
    // caller.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return false;
    // The folder opened, not whatever its name points at by now.
    const std::string opened = "/proc/self/fd/" + std::to_string(m_fd);
    if (::inotify_add_watch(m_watch, opened.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB) < 0) {
        ::close(m_watch);
        m_watch = -1;
        return false;
    }
    return true;
}

void OwnFolder::readChanges(const std::function<void(const char* name, Change change)>& each) const
{
    if (m_watch < 0)
        return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(m_watch, buffer, sizeof(buffer));
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Steps on before the event is handled, since the continue below would otherwise
            // repeat it forever. len counts the name with its padding: "7.port" takes 16 bytes
            // after the 16-byte header, so the step is 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Tested before the length, because an overflow event has no name and would be skipped
            // as one about the folder itself.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                each("", Change::Missed);
            else if (event->len == 0)
                continue;
            else if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0)
                each(event->name, Change::Made);
            else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
                each(event->name, Change::Gone);
            else
                each(event->name, Change::Written);
        }
    }
}

int OwnFolder::openFile(const std::string& name, int flags) const
{
    // A slash could lead out of the folder. The names "." and ".." get past this test but fail the
    // plain-file check below.
    if (m_fd < 0 || name.empty() || name.find('/') != std::string::npos)
        return -1;
    // Non-blocking, so that a pipe planted under the name never stalls the open.
    const int fd = ::openat(m_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    if (!isOwnPlainFile(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OwnFolder::readFile(const std::string& name, std::size_t maxBytes, std::string& text) const
{
    text.clear();
    const int fd = openFile(name, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat status {};
    // The size is taken once and bounds the allocation: with maxBytes 16, a 16-byte file is read
    // and a 17-byte one refused.
    bool ok = ::fstat(fd, &status) == 0 && std::size_t(status.st_size) <= maxBytes;
    if (ok) {
        text.resize(std::size_t(status.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // A file cut shorter since the fstat ends the loop early; this trims the zeros that resize
        // had filled in.
        text.resize(got);
    }
    ::close(fd);
    return ok;
}

bool OwnFolder::writeFile(const std::string& name, const std::string& text) const
{
    if (m_fd < 0 || name.empty() || name.find('/') != std::string::npos)
        return false;
    // The pid keeps two programs apart; a temporary a dead program left under it goes first.
    const std::string temporary = name + ".tmp" + std::to_string(::getpid());
    (void)::unlinkat(m_fd, temporary.c_str(), 0);
    const int fd = ::openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    // The order matters: the rename runs only after a clean close and a full write, so a failure
    // before it leaves the old file under the name. Empty text publishes an empty file.
    const bool ok = ::close(fd) == 0 && written == text.size() &&
                    ::renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0;
    if (!ok)
        (void)::unlinkat(m_fd, temporary.c_str(), 0);
    return ok;
}

void OwnFolder::removeFile(const std::string& name) const
{
    if (m_fd >= 0 && !name.empty() && name.find('/') == std::string::npos)
        (void)::unlinkat(m_fd, name.c_str(), 0);
}

std::vector<std::string> OwnFolder::names() const
{
    std::vector<std::string> found;
    if (m_fd < 0)
        return found;
    // A fresh open rather than a dup, which would share its read position with m_fd and make a
    // second listing start where the first ended. closedir also closes this descriptor, and m_fd
    // must outlive it.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return found;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return found;
}

}  // namespace platform::store
