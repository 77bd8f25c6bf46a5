#include "TileEditorCommon/StagedFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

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
    m_failedStep = Step::Write;
    LOG_ERROR("Could not write '", printablePath(temporary), "': ", m_reason);
    unstage(path);
    return false;
}

void StagedFiles::fail(Step step, const Entry& entry, int error)
{
    m_reason = step == Step::Sync ? folderSyncFailureReason(error) : reasonFor(error);
    m_failedPath = entry.path;
    m_failedStep = step;
    const char* doing = step == Step::KeepOld ? "keep the old '" : step == Step::Sync ? "make sure the disk keeps '" : "put '";
    const char* done = step == Step::KeepOld ? "' aside: " : step == Step::Sync ? "': " : "' in place: ";
    LOG_ERROR("Could not ", doing, printablePath(entry.path), done, m_reason);
}

bool StagedFiles::commit()
{
    // Every old file first gets a second name (a link: the file itself never leaves its place),
    // so that each rename below can be undone.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(entry.path, error);
        // A folder in the file's place cannot be kept aside; its rename fails below and says so.
        if (!fs::exists(status) || fs::is_directory(status)) continue;
        const std::string kept = entry.path + ".replaced";
        removeTemporary(kept);
        if (::link(entry.path.c_str(), kept.c_str()) != 0) {
            // A file system without links (or a file mounted over its place) keeps a copy instead.
            const int linkError = errno;
            if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK && linkError != EXDEV) {
                fail(Step::KeepOld, entry, linkError);
                restore(0);
                discard();
                return false;
            }
            fs::copy_file(entry.path, kept, fs::copy_options::overwrite_existing, error);
            if (error) {
                fail(Step::KeepOld, entry, error.value());
                restore(0);
                discard();
                return false;
            }
        }
        entry.kept = kept;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::error_code error;
        fs::rename(m_entries[i].temporary, m_entries[i].path, error);
        if (!error) continue;
        fail(Step::PutInPlace, m_entries[i], error.value());
        restore(i);
        discard();
        return false;
    }
    // The new names last a power cut only once their folders are written back.
    bool synced = true;
    std::vector<fs::path> folders;
    for (const Entry& entry : m_entries) {
        const fs::path folder = fs::path(entry.path).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        if (const int error = syncFolderOf(entry.path); error != 0 && synced) {
            fail(Step::Sync, entry, error);
            synced = false;
        }
    }
    restore(0);
    m_entries.clear();
    return synced;
}

void StagedFiles::restore(std::size_t done)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        std::error_code error;
        if (i < done) {
            // The new file goes; the old one comes back under its own name.
            if (entry.kept.empty()) {
                fs::remove(entry.path, error);
            } else {
                fs::rename(entry.kept, entry.path, error);
                if (!error) entry.kept.clear();
            }
            if (error)
                LOG_ERROR("Could not put the old '", printablePath(entry.path), "' back: ", reasonFor(error.value()),
                          entry.kept.empty() ? std::string() : "; it is kept as '" + printablePath(entry.kept) + "'");
        }
        if (!entry.kept.empty() && !error) removeTemporary(entry.kept);
        entry.kept.clear();
    }
}

void StagedFiles::discard()
{
    for (const Entry& entry : m_entries) removeTemporary(entry.temporary);
    m_entries.clear();
}

}  // namespace tilebuilder
