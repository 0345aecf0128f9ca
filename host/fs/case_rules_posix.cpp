#include "case_rules_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file_commands.h"
#include "os_error.h"

#ifdef __linux__
#include <linux/fs.h>
#include <sys/vfs.h>
#endif

namespace quorrel::fs {
namespace {

// An open folder, closed when it goes.
class FolderHandle {
public:
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool hasAsciiLetter(const std::string& name) {
    for (const char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    }
    return false;
}

std::string withAsciiCaseFlipped(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return name;
}

// Calls visit with each entry name of the folder open as folderFd but "."
// and "..", until it answers false. Reads through a descriptor of its own,
// so that a walk over folderFd keeps its place.
template <typename Visit>
void forEachEntry(int folderFd, Visit visit) {
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!visit(name)) break;
    }
    ::closedir(dir);
}

bool isListed(int folderFd, const std::string& name) {
    bool listed = false;
    forEachEntry(folderFd, [&](const std::string& entry) {
        listed = entry == name;
        return !listed;
    });
    return listed;
}

// Looks up name, which the folder holds, with its letter case flipped. Not
// found: the folder tells case apart. Found as the same entry, or found
// although the folder lists no entry of that spelling (FUSE numbers an entry
// anew for each spelling): it ignores case. A second entry of that spelling
// is listed: it tells case apart.
std::optional<bool> flippedNameFinds(int folderFd, const std::string& name) {
    const std::string flipped = withAsciiCaseFlipped(name);
    struct stat original {
    }, found{};
    if (::fstatat(folderFd, flipped.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::optional(false) : std::nullopt;
    }
    if (::fstatat(folderFd, name.c_str(), &original, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (original.st_dev == found.st_dev && original.st_ino == found.st_ino) return true;
    return !isListed(folderFd, flipped);
}

std::optional<bool> askWithEntries(int folderFd) {
    std::optional<bool> answer;
    forEachEntry(folderFd, [&](const std::string& name) {
        if (hasAsciiLetter(name)) answer = flippedNameFinds(folderFd, name);
        return !answer.has_value();
    });
    return answer;
}

// Asks the disk, reading only: an entry of the folder looked up in the other
// case, or else one of the folders above it on the same device. Nothing to ask
// with (no name with a letter up to the top of the device): no answer.
std::optional<bool> askTheDisk(int folderFd) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) return std::nullopt;
    FolderHandle current(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < 64 && current.get() >= 0; ++level) {
        if (const auto answer = askWithEntries(current.get())) return answer;
        FolderHandle parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat self {
        }, above{};
        if (parent.get() < 0 || ::fstat(current.get(), &self) != 0 ||
            ::fstat(parent.get(), &above) != 0 || above.st_dev != folder.st_dev ||
            (above.st_ino == self.st_ino)) {
            return std::nullopt;
        }
        current = std::move(parent);
    }
    return std::nullopt;
}

#ifdef __linux__
enum class Kind { IgnoresCase, TellsCase, FolderFlag, AskTheDisk };

struct FileSystem {
    Kind kind;
    bool usuallyIgnoresCase;  // when the disk gives no answer
};

// statfs's f_type numbers, as linux/magic.h has them.
FileSystem fileSystemOf(long type) {
    switch (type) {
        case 0x4d44:      // vfat, msdos
        case 0x2011BAB0:  // exfat
            return {Kind::IgnoresCase, true};
        case 0xEF53:      // ext2, ext3, ext4
        case 0xF2F52010:  // f2fs
        case 0x01021994:  // tmpfs
            return {Kind::FolderFlag, false};
        case 0x9123683E:  // btrfs
        case 0x58465342:  // xfs
            return {Kind::TellsCase, false};
        case 0xFF534D42:  // cifs
        case 0xFE534D42:  // smb2
        case 0x517B:      // smb
            return {Kind::AskTheDisk, true};
        default:  // ntfs and ntfs3 (by mount option), fuse and fuseblk, nfs, overlay, zfs...
            return {Kind::AskTheDisk, false};
    }
}

bool hasCaseFoldingFlag(int folderFd) {
    int flags = 0;
    constexpr int kCaseFold = 0x40000000;  // FS_CASEFOLD_FL
    return ::ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFold) != 0;
}
#endif

}  // namespace

bool CaseRules::ignoresCase(int folderFd) {
#if defined(__APPLE__)
    return ::fpathconf(folderFd, _PC_CASE_SENSITIVE) == 0;
#elif defined(__linux__)
    struct statfs fs {};
    if (::fstatfs(folderFd, &fs) != 0) return false;
    const FileSystem system = fileSystemOf(static_cast<long>(fs.f_type));
    switch (system.kind) {
        case Kind::IgnoresCase:
            return true;
        case Kind::TellsCase:
            return false;
        case Kind::FolderFlag:
            return hasCaseFoldingFlag(folderFd);
        case Kind::AskTheDisk:
            break;
    }
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return system.usuallyIgnoresCase;
    if (const auto known = byDevice_.find(st.st_dev); known != byDevice_.end()) {
        return known->second;
    }
    const auto answer = askTheDisk(folderFd);
    if (!answer) return system.usuallyIgnoresCase;
    byDevice_.emplace(st.st_dev, *answer);
    return *answer;
#else
    return askTheDisk(folderFd).value_or(false);
#endif
}

Result<bool> folderIgnoresCase(const std::string& folder) {
    FolderHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return Result<bool>::failure(osErrorText(errno));
    CaseRules rules;
    return Result<bool>::success(rules.ignoresCase(fd.get()));
}

}  // namespace quorrel::fs
