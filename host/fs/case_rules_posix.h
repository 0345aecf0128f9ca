#pragma once

#include <sys/types.h>

#include <optional>
#include <unordered_map>

namespace quorrel::fs {

// Tells whether folders ignore letter case. Most file systems decide it for
// a whole mount, so what had to be asked of the disk is kept per device;
// those that decide it per folder (ext4 and f2fs case folding) are read from
// the folder's own flags.
class CaseRules {
public:
    // folderFd is open on the folder.
    bool ignoresCase(int folderFd);

private:
    std::unordered_map<dev_t, bool> byDevice_;
};

}  // namespace quorrel::fs
