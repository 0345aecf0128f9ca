#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "folder_lock.h"

namespace quorrel::fs {

struct FolderLock::Slot {
    std::mutex mutex;
    int users = 0;  // holders and waiters, counted under the table's lock
};

namespace {

struct KeyHash {
    std::size_t operator()(const FolderLock::Key& key) const {
        return std::hash<dev_t>()(key.device) * 31 + std::hash<ino_t>()(key.inode);
    }
};

struct Table {
    std::mutex mutex;
    // Elements of an unordered_map keep their address while others come and go.
    std::unordered_map<FolderLock::Key, FolderLock::Slot, KeyHash> slots;
};

Table& table() {
    static Table instance;
    return instance;
}

int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderLock::Key keyOf(int descriptor) {
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

// The highest folder above path on path's own device: the root of its volume
// (or of the bind mount it is reached through).
std::string volumeRootOf(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string root = real;
    std::free(real);
    struct stat here {};
    if (::stat(root.c_str(), &here) != 0) return root;
    while (root != "/") {
        const auto slash = root.find_last_of('/');
        const std::string parent = slash == 0 ? "/" : root.substr(0, slash);
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
        root = parent;
    }
    return root;
}

void lockExclusively(int descriptor) {
    if (descriptor < 0) return;
    while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void release(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);  // closing the last descriptor drops the flock
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    // A folder that cannot be opened (no read permission) is still told apart
    // from others in this process; only the lock across processes is missing.
    folder_ = openFolder(folder);
    if (folder_ >= 0) {
        key_ = keyOf(folder_);
    } else if (struct stat st{}; ::stat(folder.c_str(), &st) == 0) {
        key_ = {st.st_dev, st.st_ino};
    }
    volumeRoot_ = openFolder(volumeRootOf(folder));
    if (volumeRoot_ >= 0 && keyOf(volumeRoot_) == key_) {
        // Two descriptors of one folder would each wait for the other's flock.
        release(volumeRoot_);
        volumeRoot_ = -1;
    }
    {
        std::lock_guard guard(table().mutex);
        slot_ = &table().slots[key_];
        ++slot_->users;
    }
    slot_->mutex.lock();
    // Always the root before the folder, so that two holders never wait for each other.
    lockExclusively(volumeRoot_);
    lockExclusively(folder_);
}

FolderLock::~FolderLock() {
    release(folder_);
    release(volumeRoot_);
    slot_->mutex.unlock();
    std::lock_guard guard(table().mutex);
    if (--slot_->users == 0) table().slots.erase(key_);
}

}  // namespace quorrel::fs
