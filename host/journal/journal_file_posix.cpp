/*
 * Keeps journals in files reached through POSIX descriptors, with an flock held for as long as the
 * descriptor is open. Writes go to the end of the file and count as durable only after one of the
 * sync calls; new folders need their parent folder flushed as well. The identity of a moved file
 * comes from its stat data, and where inode numbers are not vouched for, a checksum of a regular
 * file's first bytes is added.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "../fs/os_error.h"
#include "../fs/path_rules.h"
#include "journal_file.h"

namespace quorrel::journal {
namespace {

// A variable set to nothing counts as unset, so a value returned here has at least one character.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// EWOULDBLOCK is flock's answer, under LOCK_NB, to a lock held elsewhere. It becomes the fixed
// text kInUse, which callers can compare; other errors become the system's own text.
fs::Result<LockedFile> lockFailure(int error) {
    if (error == EWOULDBLOCK)
        return fs::Result<LockedFile>::failure(std::string(LockedFile::kInUse));
    return fs::Result<LockedFile>::failure(fs::osErrorText(error));
}

}  // namespace

std::optional<std::string> stateFolder() {
#ifdef __APPLE__
    const auto home = environment("HOME");
    if (!home) return std::nullopt;
    return *home + "/Library/Application Support/Quorrel";
#else
    // A relative XDG_STATE_HOME is passed over in favour of HOME, as it would depend on the
    // current folder. front() needs the non-empty value that environment() ensures.
    if (const auto state = environment("XDG_STATE_HOME"); state && state->front() == '/') {
        return *state + "/quorrel";
    }
    const auto home = environment("HOME");
    if (!home) return std::nullopt;
    return *home + "/.local/state/quorrel";
#endif
}

// The source is left at -1, so its destructor closes nothing and the lock keeps a single owner.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        // The file held until now is closed first, which gives up its lock.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LockedFile::~LockedFile() {
    close();
}

fs::Result<LockedFile> LockedFile::create(const std::string& path) {
    // O_EXCL makes the check for an existing file and the creation one step, so two programs
    // cannot both create path. O_APPEND sends each write to the end of the file, and 0600 keeps
    // other users out.
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0600);
    if (descriptor < 0) return lockFailure(errno);
    LockedFile file;
    file.descriptor_ = descriptor;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Kept here because unlink may overwrite errno.
        const int error = errno;
        ::unlink(path.c_str());
        return lockFailure(error);
    }
    return fs::Result<LockedFile>::success(std::move(file));
}

fs::Result<LockedFile> LockedFile::open(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_APPEND | O_NOFOLLOW);
    if (descriptor < 0) return lockFailure(errno);
    LockedFile file;
    file.descriptor_ = descriptor;
    // The failure is built from errno before file goes out of scope and closes the descriptor.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return lockFailure(errno);
    return fs::Result<LockedFile>::success(std::move(file));
}

int LockedFile::append(std::string_view bytes) {
    // A write may take only part of the bytes: if 6 of 10 are taken, the next turn writes the last
    // 4. After an error, the bytes already taken stay in the file.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

int LockedFile::syncData() {
#if defined(__APPLE__)
    // On macOS fsync may leave data in the drive's own cache; F_FULLFSYNC asks the drive to write
    // it out too.
    return ::fcntl(descriptor_, F_FULLFSYNC) == 0 ? 0 : errno;
#else
    // fdatasync leaves out metadata not needed to read the data back, such as times, but includes
    // a changed file size.
    return ::fdatasync(descriptor_) == 0 ? 0 : errno;
#endif
}

int LockedFile::syncAll() {
#if defined(__APPLE__)
    return ::fcntl(descriptor_, F_FULLFSYNC) == 0 ? 0 : errno;
#else
    return ::fsync(descriptor_) == 0 ? 0 : errno;
#endif
}

fs::Result<std::string> LockedFile::readAll() {
    std::string bytes;
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        // Reading by offset starts at the first byte whatever was appended before, and leaves the
        // descriptor's own position alone.
        const ssize_t got = ::pread(descriptor_, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fs::Result<std::string>::failure(fs::osErrorText(errno));
        }
        if (got == 0) break;
        bytes.append(buffer, std::size_t(got));
        offset += got;
    }
    return fs::Result<std::string>::success(std::move(bytes));
}

void LockedFile::close() {
    // The descriptor is set to -1 as it is closed, so a second close, or the destructor after it,
    // does nothing. Closing also releases the flock.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

int makeFolders(const std::string& path, const FolderSync& sync) {
    std::vector<std::string> made;
    // The search starts at 1 so that the leading slash of a full path gives no empty prefix.
    // "/s/a" tries "/s", then, with no slash left, the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            made.push_back(std::move(prefix));
        } else if (errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos) break;
    }
    // Each new folder's entry in the folder that holds it.
    for (const std::string& folder : made) {
        // Outermost first, in the order they were made. If only "/s" existed, making "/s/a/b"
        // flushes "/s" for a and then "/s/a" for b; folders that were already there add no flush.
        if (const int error = sync(fs::path_rules::split(folder).folder); error != 0) return error;
    }
    return 0;
}

int syncFolder(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    // Read before close, which may change errno.
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

int removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The bytes a fingerprint covers.
constexpr std::size_t kFingerprintBytes = 4096;

static FileIdentity identityFrom(const struct stat& st, bool stable) {
    FileIdentity identity;
    identity.present = true;
    identity.inodeStable = stable;
    identity.device = std::uint64_t(st.st_dev);
    identity.inode = std::uint64_t(st.st_ino);
    identity.size = std::uint64_t(st.st_size);
#ifdef __APPLE__
    const struct timespec& modified = st.st_mtimespec;
#else
    const struct timespec& modified = st.st_mtim;
#endif
    // Seconds and the remainder become one count: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = std::int64_t(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    return identity;
}

// Adds the fingerprint of the regular file that name (in the open folder
// dir, or AT_FDCWD for a full path) holds. Opened without waiting, and checked
// again once open: the name may have changed hands meanwhile.
static void addFingerprint(int dir, const char* name, FileIdentity& identity) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. O_NOFOLLOW refuses a link that
    // has taken the name since it was looked up.
    const int file = ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return;
    struct stat opened {};
    if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode)) {
        char bytes[kFingerprintBytes];
        const ssize_t got = ::pread(file, bytes, sizeof bytes, 0);
        // An empty file still gets a fingerprint, that of zero bytes; only a failed read leaves
        // the identity without one.
        if (got >= 0) {
            identity.fingerprinted = true;
            identity.fingerprint = crc32(std::string_view(bytes, std::size_t(got)));
        }
    }
    ::close(file);
}

static FileIdentity identityAt(int dir, const char* name, bool stable) {
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    FileIdentity identity = identityFrom(st, stable);
    // Stable inode numbers spare the file being opened and read.
    if (!stable && S_ISREG(st.st_mode)) addFingerprint(dir, name, identity);
    return identity;
}

FileIdentity identityOf(const std::string& path) {
    // The folder is asked, not path itself: path may name nothing, or be a link, which statfs
    // would follow to another file system.
    return identityOf(path, inodesStable(fs::path_rules::split(path).folder));
}

FileIdentity identityOf(const std::string& path, bool inodeStable) {
    return identityAt(AT_FDCWD, path.c_str(), inodeStable);
}

std::vector<FileIdentity> identitiesIn(const std::string& folder,
                                       const std::vector<const std::string*>& names) {
    // Sized up front so that entry i belongs to names[i], even when the folder cannot be opened
    // and the entries all keep their defaults.
    std::vector<FileIdentity> identities(names.size());
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return identities;
    const bool stable = inodesStable(folder);
    for (std::size_t i = 0; i < names.size(); ++i) {
        identities[i] = identityAt(dir, names[i]->c_str(), stable);
    }
    ::close(dir);
    return identities;
}

bool inodesStable(const std::string& path) {
#ifdef __linux__
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) return false;
    // Disk file systems that keep an inode number for the life of the file.
    // FAT, exFAT, NTFS through FUSE, any FUSE file system, NFS and SMB mounts
    // make numbers up per mount, and are never vouched for.
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0xF2F52010:  // f2fs
        case 0x2FC12FC1:  // zfs
        case 0x52654973:  // reiserfs
        case 0x3153464A:  // jfs
        case 0xCA451A4E:  // bcachefs
            return true;
        default:
            return false;
    }
#else
    (void)path;
    // Nothing is vouched for here, so regular files get fingerprints.
    return false;
#endif
}

bool entryExists(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone still exists.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace quorrel::journal
