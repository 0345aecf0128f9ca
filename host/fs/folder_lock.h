#pragma once

#include <string>

namespace quorrel::fs {

// Holds the process-wide lock of one folder, named by key, for as long as it
// lives. Renames that must check a target and then rename, with no help from
// the system against replacing, take the lock of the target's folder, so that
// no two of them check the same name at once. Keys that are no longer held
// leave the table.
class FolderLock {
public:
    explicit FolderLock(std::string key);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    struct Slot;

private:
    std::string key_;
    Slot* slot_;
};

}  // namespace quorrel::fs
