#pragma once
// Whole files read into memory, and the process-wide cache that keeps files read while content is
// scanned so that the session's loaders need not read them again.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

// A whole file in one heap buffer of size + 1 bytes whose last byte is 0, so text files can be
// used as C strings. data is null when the file could not be read. Never changed once read: a
// cached FileRead is shared by every caller that receives it.
struct FileRead {
    FileRead() = default;
    ~FileRead();
    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;

    char* data = nullptr;
    std::uint32_t size = 0;
};

// Owned by the play state; reached through g_fileCache while it exists. Entries are keyed by the
// full expanded path (not a hash of it), so two different files can never share an entry; paths
// that differ only in letter case or slash direction are different keys.
class FileCache {
public:
    FileCache();
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    std::shared_ptr<FileRead> find(const std::string& path) const;
    // Does nothing when the path already has an entry.
    void insert(const std::string& path, std::shared_ptr<FileRead> file);
    void markForRelease(const std::string& path);
    // Drops every marked entry, then forgets the marks.
    void releaseMarked();
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<FileRead>> m_files;
    std::set<std::string> m_marked;
};

extern FileCache* g_fileCache;
