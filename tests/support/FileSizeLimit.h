#pragma once
// Makes a write fail part-way the way a full disk does, without privileges: below a file-size
// limit the kernel writes the bytes that fit and then refuses the rest (EFBIG). The limit holds
// for the whole process and for every file it writes, so keep it around the one call under test
// and check results only after it ends (a failure message could be written to a file too).
#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Past the limit the kernel also sends SIGXFSZ, which would end the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0) return;
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_bActive = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_bActive) ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return m_bActive; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_bActive = false;
};

}  // namespace testsupport
