/*
 * Does the journal's file work on POSIX systems: finds the state folder, reads and appends to
 * files held under flock, makes changes durable, and identifies files by device and inode. A
 * LockedFile owns one descriptor and the lock goes with it, so moving the object passes the lock
 * on and closing it gives the lock up. The sync methods cover a file's content, while syncFolder
 * covers its name in the folder. identitiesOf groups paths by folder and chooses between one
 * folder read and a look-up per path.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "../fs/os_error.h"
#include "journal_file.h"

namespace quorrel::journal {
namespace {

// An empty variable counts as unset, which also lets stateFolder call front() on the result.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// A lock held elsewhere shows as EWOULDBLOCK, because flock is called with LOCK_NB; it becomes
// kInUse, so that callers can tell it from other errors.
fs::Result<LockedFile> lockFailure(int error) {
    if (error == EWOULDBLOCK)
        return fs::Result<LockedFile>::failure(std::string(LockedFile::kInUse));
    return fs::Result<LockedFile>::failure(fs::osErrorText(error));
}

// A folder holding at least this many of the paths is read once.
constexpr std::size_t kFolderReadThreshold = 64;

// The folder part of path and its last name.
std::pair<std::string_view, std::string_view> splitPath(std::string_view path) {
    // "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives "." and "b". The views
    // point into path, which must outlive them.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {".", path};
    return {slash == 0 ? std::string_view("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The inode of each entry of the folder whose name is wanted, as the listing
// reports it; nothing when the folder cannot be read or its listing's inode
// numbers are not those a look-up gives (an overlay file system, say).
std::optional<std::unordered_map<std::string_view, ino_t>> listedInodes(
    const std::string& folder, const std::unordered_map<std::string_view, int>& wanted,
    dev_t& device) {
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0) return std::nullopt;
    device = folderStat.st_dev;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::unordered_map<std::string_view, ino_t> inodes;
    inodes.reserve(wanted.size());
    while (const dirent* entry = ::readdir(dir)) {
        const auto found = wanted.find(entry->d_name);
        // The key comes from wanted, not from entry, whose d_name a later readdir may overwrite.
        if (found != wanted.end()) inodes.emplace(found->first, entry->d_ino);
    }
    ::closedir(dir);
    // One listed entry is compared with a real look-up, and a mismatch in inode or device rejects
    // the whole listing.
    if (!inodes.empty()) {
        const auto& [name, inode] = *inodes.begin();
        const FileIdentity checked = identityOf(folder + "/" + std::string(name));
        if (!checked.known || checked.file != inode || checked.device != device) {
            return std::nullopt;
        }
    }
    return inodes;
}

}  // namespace

std::optional<std::string> stateFolder() {
#ifdef __APPLE__
    const auto home = environment("HOME");
    if (!home) return std::nullopt;
    return *home + "/Library/Application Support/Quorrel";
#else
    // A relative value is ignored, and HOME is used instead.
    if (const auto state = environment("XDG_STATE_HOME"); state && state->front() == '/') {
        return *state + "/quorrel";
    }
    const auto home = environment("HOME");
    if (!home) return std::nullopt;
    return *home + "/.local/state/quorrel";
#endif
}

// The source is left with -1, which close() ignores, so the descriptor keeps a single owner.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed first, or its descriptor and lock would leak.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LockedFile::~LockedFile() {
    close();
}

fs::Result<LockedFile> LockedFile::create(const std::string& path) {
    // O_EXCL makes the call fail when something is already at path, O_APPEND puts each write at
    // the end, and mode 0600 keeps other users out.
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0600);
    if (descriptor < 0) return lockFailure(errno);
    // From here file owns the descriptor, so the failure return below closes it too.
    LockedFile file;
    file.descriptor_ = descriptor;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved before unlink can change errno. The file just made is removed again, as the caller
        // gets no handle to it.
        const int error = errno;
        ::unlink(path.c_str());
        return lockFailure(error);
    }
    return fs::Result<LockedFile>::success(std::move(file));
}

fs::Result<LockedFile> LockedFile::open(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_APPEND | O_NOFOLLOW);
    if (descriptor < 0) return lockFailure(errno);
    LockedFile file;
    file.descriptor_ = descriptor;
    // errno is read for the answer before file's destructor closes the descriptor.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return lockFailure(errno);
    return fs::Result<LockedFile>::success(std::move(file));
}

int LockedFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than it is given, so the loop goes on with the rest. After an
        // error, part of bytes may already be in the file.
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
    // On macOS a plain fsync can leave data in the drive's own cache; F_FULLFSYNC has the drive
    // write it out.
    return ::fcntl(descriptor_, F_FULLFSYNC) == 0 ? 0 : errno;
#else
    // fdatasync still writes the new size of a grown file, but may leave out its times, which
    // fsync in syncAll writes as well.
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
        // pread takes its own offset, so reading starts at byte 0 whatever was appended before and
        // leaves the file position alone.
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
    // descriptor_ is reset in the same step, so a second close() does nothing.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

int makeFolders(const std::string& path) {
    // For "/a/b/c" the prefixes are "/a", "/a/b" and "/a/b/c". The search starts at 1 to pass over
    // a leading slash, and at npos substr gives the whole path, the last one made.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) return 0;
    }
}

int syncFolder(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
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
    // A folder that cannot be opened gives the same answer as an empty one.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

FileIdentity identityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), true};
}

std::vector<FileIdentity> identitiesOf(const std::vector<const std::string*>& paths) {
    std::vector<FileIdentity> identities(paths.size());
    // Holds indices into paths, so that answers land in the caller's order; the keys are views
    // into the path strings.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byFolder;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        byFolder[splitPath(*paths[i]).first].push_back(i);
    }
    for (const auto& [folder, indices] : byFolder) {
        std::optional<std::unordered_map<std::string_view, ino_t>> inodes;
        dev_t device = 0;
        if (indices.size() >= kFolderReadThreshold) {
            std::unordered_map<std::string_view, int> wanted;
            wanted.reserve(indices.size());
            for (const std::size_t i : indices) wanted.emplace(splitPath(*paths[i]).second, 0);
            inodes = listedInodes(std::string(folder), wanted, device);
        }
        for (const std::size_t i : indices) {
            // Without a listing, because the folder holds few of the paths or its listing was
            // rejected, each path is looked up by itself.
            if (!inodes) {
                identities[i] = identityOf(*paths[i]);
                continue;
            }
            const auto found = inodes->find(splitPath(*paths[i]).second);
            // A name missing from the listing keeps the default identity, which is also what
            // identityOf gives when lstat fails.
            if (found != inodes->end()) {
                identities[i] = {std::uint64_t(device), std::uint64_t(found->second), true};
            }
        }
    }
    return identities;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace quorrel::journal
