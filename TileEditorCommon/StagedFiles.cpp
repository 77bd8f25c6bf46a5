#include "TileEditorCommon/StagedFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace tilebuilder {

namespace fs = std::filesystem;

namespace {

// Only a file this save wrote goes: a folder in a temporary's place is someone else's.
void removeTemporary(const std::string& temporary)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(temporary, error))) fs::remove(temporary, error);
}

}  // namespace

StagedFiles::~StagedFiles() { discard(); }

std::string StagedFiles::reasonFor(int error)
{
    switch (error) {
    case 0: return "the file could not be written";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "the folder does not exist";
    default: return std::strerror(error);
    }
}

std::string StagedFiles::stage(const std::string& path, bool keepExtension)
{
    for (const Entry& entry : m_entries)
        if (entry.path == path) return entry.temporary;
    std::string temporary = path + ".saving";
    if (keepExtension) {
        const fs::path p(path);
        temporary = (p.parent_path() / (p.stem().string() + ".saving" + p.extension().string())).string();
    }
    m_entries.push_back({path, temporary});
    return temporary;
}

void StagedFiles::unstage(const std::string& path)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path != path) continue;
        removeTemporary(it->temporary);
        m_entries.erase(it);
        return;
    }
}

int StagedFiles::writeWhole(const std::string& file, const void* data, std::size_t size)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int error = fd < 0 ? errno : 0;
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; error == 0 && done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += std::size_t(n);
    }
    // A file system that allocates late reports a full disk only here.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool StagedFiles::write(const std::string& path, const void* data, std::size_t size)
{
    const std::string temporary = stage(path);
    const int error = writeWhole(temporary, data, size);
    if (error == 0) return true;
    m_reason = reasonFor(error);
    m_failedPath = path;
    LOG_ERROR("Could not write '", printablePath(temporary), "': ", m_reason);
    unstage(path);
    return false;
}

bool StagedFiles::commit()
{
    // Renames need no room on the disk, so once every temporary is written they go through.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::error_code error;
        fs::rename(m_entries[i].temporary, m_entries[i].path, error);
        if (!error) continue;
        m_reason = reasonFor(error.value());
        m_failedPath = m_entries[i].path;
        LOG_ERROR("Could not put '", printablePath(m_entries[i].path), "' in place: ", m_reason);
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(i));
        discard();
        return false;
    }
    m_entries.clear();
    return true;
}

void StagedFiles::discard()
{
    for (const Entry& entry : m_entries) removeTemporary(entry.temporary);
    m_entries.clear();
}

}  // namespace tilebuilder
