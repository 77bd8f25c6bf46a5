#pragma once
// What a write of something the user made or chose came to: success, or the file it failed at
// and why, as the user reads it. Dropping one is a compile warning: the code that tells the user
// "saved" or marks the work saved has to look at it first.
#include <string>

class [[nodiscard]] WriteResult {
public:
    static WriteResult success() { return {}; }
    // `reason` is a clause that follows "...: " ("the disk is full"); never empty.
    static WriteResult failure(std::string path, std::string reason);
    // The failure of a system call that set `error` (errno).
    static WriteResult systemFailure(std::string path, int error);

    bool ok() const { return m_reason.empty(); }
    explicit operator bool() const { return ok(); }
    // The file the write failed at (as given, path variables kept), or empty.
    const std::string& path() const { return m_path; }
    // Why it failed, or empty on success.
    const std::string& reason() const { return m_reason; }
    // The reason with a capital letter and a full stop, for the end of a pop-up's sentence.
    std::string sentence() const;

private:
    std::string m_path;
    std::string m_reason;
};

// The reason for a system error number, worded for the user ("the folder is read-only").
std::string writeFailureReason(int error);
// The reason when the new file is in place but its folder's sync failed with `error`: the disk
// did not confirm the new name, so it may not last a power cut.
std::string folderSyncFailureReason(int error);
