#pragma once
// Real places a write fails at, for a test run as root as much as for a user: a folder or file
// made read-only by binding it over itself, and a small file system with no room left mounted
// over a folder. Both need the right to mount; where it is refused, `ready()` is false and
// `error()` says why. Unmounted when the object ends (declare it after the folder it covers).
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class FailingMount {
public:
    enum class Kind {
        // Writes and renames there fail: "the folder is read-only" (a renamed-over file: busy).
        ReadOnly,
        // An empty file system with every block taken: writes fail with "the disk is full".
        Full,
    };

    FailingMount(const std::string& path, Kind kind) : m_path(path)
    {
        if (kind == Kind::ReadOnly) {
            if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                fail("bind");
                return;
            }
            m_mounted = true;
            if (::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) fail("read-only remount");
            return;
        }
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=16k,nr_inodes=32") != 0) {
            fail("tmpfs");
            return;
        }
        m_mounted = true;
        const std::string filler = path + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            fail("filler");
            return;
        }
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::fsync(fd);
        ::close(fd);
    }
    ~FailingMount()
    {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    FailingMount(const FailingMount&) = delete;
    FailingMount& operator=(const FailingMount&) = delete;

    bool ready() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    void fail(const char* step)
    {
        m_error = std::string("cannot mount (") + step + "): " + std::strerror(errno);
    }

    std::string m_path;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace testsupport
