#pragma once
// The files of one save (the tile, its icon, its description). Each is written to a temporary
// beside the file it replaces, and only when every one is written are they all renamed into place:
// a save that fails part-way (a full disk, a read-only folder) leaves every old file as it was.
// The renames change the set whole or not at all: each old file keeps a second name until every
// new one is in place, and a rename that fails puts back those made before it.
#include <string>
#include <vector>

#include "VorlixCommon/Framework/WriteResult.h"

namespace tilebuilder {

class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    // Temporaries of a save that was not committed are removed.
    ~StagedFiles();

    // The temporary that `path` is written to. With `keepExtension` it ends in the file's own
    // extension (for writers that choose the format by it); otherwise ".saving" is appended.
    std::string stage(const std::string& path, bool keepExtension = false);
    // Writes the bytes to the temporary of `path` and flushes them to the disk; false with the
    // reason kept.
    [[nodiscard]] bool write(const std::string& path, const void* data, std::size_t size);
    // Drops a staged file (its old file stays); used when a writer gave up on its temporary.
    void unstage(const std::string& path);

    // Renames every temporary over its file, in the order they were staged, then syncs each
    // folder renamed into once. On a failure to write or rename every file of the set is as it
    // was before (the step and its reason kept) and the temporaries go; when a folder's sync
    // fails (Step::Sync) the new files stay in place but the save is not confirmed.
    [[nodiscard]] bool commit();
    // Removes the temporaries written so far.
    void discard();

    // What the save was doing when it failed, for the user's message.
    enum class Step { Write, KeepOld, PutInPlace, Sync };
    // Why the last write or commit failed, as the user reads it ("the disk is full"), or empty.
    const std::string& reason() const { return m_reason; }
    Step failedStep() const { return m_failedStep; }
    // The reason for a system error number.
    static std::string reasonFor(int error) { return writeFailureReason(error); }
    // Writes the bytes to `file` (made or emptied first) and flushes them to the disk: 0, or the
    // system error of the first step that failed (a short write counts as a full disk).
    static int writeWhole(const std::string& file, const void* data, std::size_t size);
    // The file the last failed write or commit was for, or empty.
    const std::string& failedPath() const { return m_failedPath; }

private:
    struct Entry {
        std::string path;
        std::string temporary;
        // The old file's second name while the commit runs; empty when there was no old file.
        std::string kept;
    };
    void fail(Step step, const Entry& entry, int error);
    // Undoes the renames of the first `done` entries and drops every entry's second name.
    void restore(std::size_t done);

    std::vector<Entry> m_entries;
    std::string m_reason;
    std::string m_failedPath;
    Step m_failedStep = Step::Write;
};

}  // namespace tilebuilder
