#pragma once
// A stand-in for the system's fsync, linked into the test programs that use it (it takes the
// place of the C library's for the whole program): while a `FailingFolderSync` lives, syncing a
// folder fails with EIO, as on a disk that lost the write of the folder's entries; files sync as
// usual. Outside one it is the system's own call.
namespace testsupport {

class FailingFolderSync {
public:
    FailingFolderSync();
    ~FailingFolderSync();
    FailingFolderSync(const FailingFolderSync&) = delete;
    FailingFolderSync& operator=(const FailingFolderSync&) = delete;

    // How many folder syncs failed while this one lived.
    int failedSyncs() const;

private:
    int m_failedBefore;
};

}  // namespace testsupport
