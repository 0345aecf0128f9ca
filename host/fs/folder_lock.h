#pragma once

#include <sys/types.h>

#include <string>

namespace quorrel::fs {

// Holds the lock of one folder for as long as it lives, against our other
// threads and against other processes (another window of the program, say).
// Renames that must check a target and then rename, with no help from the
// system against replacing, take the lock of the target's folder, so that no
// two of them check the same name at once.
//
// The folder is known by its device and inode, not by the text of its path,
// so symbolic links and bind mounts reach the same lock. Across processes it
// is an advisory lock (flock) on the folder itself and, where that is another
// folder, on the root of the folder's volume: some file systems that need the
// lock (FAT through FUSE) number a folder anew for every letter case it is
// spelled in, and their root alone has one number for every spelling.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    struct Key {
        dev_t device;
        ino_t inode;
        bool operator==(const Key&) const = default;
    };
    struct Slot;

private:
    Key key_{};
    Slot* slot_ = nullptr;
    int folder_ = -1;  // descriptors holding the flock, -1 for none
    int volumeRoot_ = -1;
};

}  // namespace quorrel::fs
