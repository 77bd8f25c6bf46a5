/*
 * Interposes fsync: folders fail while the count of live FailingFolderSync objects is above zero,
 * and other calls go on to the next definition.
 */
#include "support/FailingFolderSync.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_failing{0};
std::atomic<int> g_failedSyncs{0};

}  // namespace

extern "C" int fsync(int fd)
{
    using SystemSync = int (*)(int);
    // RTLD_NEXT skips this definition, which would otherwise call itself without end.
    static const SystemSync systemSync = reinterpret_cast<SystemSync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat status {};
    if (g_failing.load() > 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ++g_failedSyncs;
        errno = EIO;
        return -1;
    }
    return systemSync(fd);
}

namespace testsupport {

// The shared total is never reset, so each object subtracts its own starting value.
FailingFolderSync::FailingFolderSync() : m_failedBefore(g_failedSyncs.load()) { ++g_failing; }
FailingFolderSync::~FailingFolderSync() { --g_failing; }
int FailingFolderSync::failedSyncs() const { return g_failedSyncs.load() - m_failedBefore; }

}  // namespace testsupport
