/*
 * Keeps shared file buffers under their expanded paths, with one mutex guarding both the entries
 * and the release marks. Paths are expanded before the lock is taken. Removing an entry drops just
 * the cache's reference, so a caller still holding the FileRead keeps its buffer.
 */
#include "VorlixCommon/Framework/FileCache.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/AllocationCounters.h"

#include <cstdlib>

FileCache* g_fileCache = nullptr;

FileRead::~FileRead()
{
    if (data) {
        // readWholeFile gets the buffer from malloc, so it must go back through free; the count
        // balances the countAllocation made there.
        std::free(data);
        countDeallocation();
    }
}

FileCache::FileCache()
{
    VORLIX_ASSERT(g_fileCache == nullptr);
    g_fileCache = this;
}

FileCache::~FileCache()
{
    clear();
    if (g_fileCache == this) g_fileCache = nullptr;
}

std::shared_ptr<FileRead> FileCache::find(const std::string& path) const
{
    const std::string key = expandEnginePath(path);
    std::lock_guard lock(m_mutex);
    const auto found = m_files.find(key);
    return found == m_files.end() ? nullptr : found->second;
}

void FileCache::insert(const std::string& path, std::shared_ptr<FileRead> file)
{
    const std::string key = expandEnginePath(path);
    if (key.empty()) return;
    std::lock_guard lock(m_mutex);
    m_files.emplace(key, std::move(file));
}

void FileCache::markForRelease(const std::string& path)
{
    const std::string key = expandEnginePath(path);
    if (key.empty()) return;
    std::lock_guard lock(m_mutex);
    // A mark needs no entry yet: a file inserted later under this key is dropped by the next
    // releaseMarked as well.
    m_marked.insert(key);
}

void FileCache::releaseMarked()
{
    std::lock_guard lock(m_mutex);
    for (const std::string& key : m_marked) m_files.erase(key);
    m_marked.clear();
}

void FileCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_files.clear();
    m_marked.clear();
}

std::size_t FileCache::size() const
{
    std::lock_guard lock(m_mutex);
    return m_files.size();
}
