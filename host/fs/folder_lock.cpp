#include "folder_lock.h"

#include <mutex>
#include <unordered_map>

namespace quorrel::fs {

struct FolderLock::Slot {
    std::mutex mutex;
    int users = 0;  // holders and waiters, counted under the table's lock
};

namespace {

struct Table {
    std::mutex mutex;
    // Elements of an unordered_map keep their address while others come and go.
    std::unordered_map<std::string, FolderLock::Slot> slots;
};

Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

FolderLock::FolderLock(std::string key) : key_(std::move(key)) {
    {
        std::lock_guard guard(table().mutex);
        slot_ = &table().slots[key_];
        ++slot_->users;
    }
    slot_->mutex.lock();
}

FolderLock::~FolderLock() {
    slot_->mutex.unlock();
    std::lock_guard guard(table().mutex);
    if (--slot_->users == 0) table().slots.erase(key_);
}

}  // namespace quorrel::fs
