#pragma once
// A folder of this login's own, where the store stand-in's programs publish their ports, locks,
// presence and join choices. The folder is made 0700 by this login, or refused when another login
// owns it or it is a link: anyone who could write in it could speak for every user id, and could
// plant links that make us write over files of ours elsewhere. Every file in it is opened by name
// relative to the folder's own descriptor, never through a link, and read only when this login
// owns it; a file is written to a temporary of its own, created exclusively, then renamed over
// its name, so a reader never sees half of it and nothing planted under either name is written
// through.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform::store {

class OwnFolder {
public:
    OwnFolder() = default;
    ~OwnFolder() { close(); }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // Makes the folder (and its parents) when missing. False when it cannot be used, with a text
    // that names the folder and why (its owner, a link, a mode that would not change).
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

    // The file's descriptor (flags as for open; O_CREAT makes it 0600), or -1 when it is missing,
    // a link, not a plain file or owned by another login.
    int openFile(const std::string& name, int flags) const;
    // The whole file, when it is this login's own and at most maxBytes long.
    bool readFile(const std::string& name, std::size_t maxBytes, std::string& text) const;
    // Readable by this login alone.
    bool writeFile(const std::string& name, const std::string& text) const;
    void removeFile(const std::string& name) const;
    // The names of the folder's entries.
    std::vector<std::string> names() const;

    // Watches the folder for entries made, written, renamed or removed; false when the system
    // gives no watch (the caller then reads what it needs each time).
    bool watch();
    bool isWatched() const { return m_watch >= 0; }
    enum class Change { Made, Written, Gone, Missed };
    // Hands on each change since the last call, by entry name; Missed (with an empty name) when
    // the system dropped changes, and whoever keeps what the folder holds should list it again.
    void readChanges(const std::function<void(const char* name, Change change)>& each) const;

private:
    int m_fd = -1;
    int m_watch = -1;
    std::string m_path;
    std::string m_error;
};

}  // namespace platform::store
