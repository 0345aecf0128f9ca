/*
 * Lists a folder tree into a Listing by recursive descent, and reads one file's size and time.
 * readDir opens the top folder and hands the descriptor to Walk, which opens each sub-folder
 * relative to its parent's descriptor, so one descriptor stays open per level of depth. An error
 * in the top folder fails the whole call, whereas one in a sub-folder drops that folder's part and
 * records it as skipped.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "case_rules_posix.h"
#include "file_commands.h"
#include "os_error.h"
#include "path_rules.h"
#include "read_dir_fault.h"
#include "time_conversion.h"

namespace quorrel::fs {
namespace {

class DirectoryStream {
public:
    // Takes ownership of fd, also when fdopendir fails.
    explicit DirectoryStream(int fd) : dir_(::fdopendir(fd)) {
        if (dir_ == nullptr) {
            // Saved before close, which may overwrite errno.
            openError_ = errno;
            ::close(fd);
        }
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (dir_ != nullptr) ::closedir(dir_);
    }

    int openError() const { return openError_; }
    int fd() const { return ::dirfd(dir_); }
    // The next entry, or null at the end and on an error, which error() then
    // tells from the end.
    const dirent* next() {
        // readdir leaves errno unchanged at the end of a folder, so a stale value from an earlier
        // call would look like a read error.
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        readError_ = entry == nullptr ? errno : 0;
        return entry;
    }
    int readError() const { return readError_; }

private:
    DIR* dir_;
    int openError_ = 0;
    int readError_ = 0;
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FileInfo makeFileInfo(const char* name, const std::string& folderPath, const struct stat& st) {
    return FileInfo{name, folderPath, static_cast<std::uint64_t>(st.st_size),
                    millisecondsSinceEpoch(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
}

class Walk {
public:
    Walk(Listing& out, std::atomic<std::uint64_t>* filesSoFar)
        : out_(out), filesSoFar_(filesSoFar) {}

    // Lists the folder open as fd, reached as folderPath. Answers 0, or the
    // error number that kept the folder from being read to its end; then
    // nothing of it stays in the listing.
    int list(int fd, const std::string& folderPath) {
        DirectoryStream stream(fd);
        if (stream.openError() != 0) return stream.openError();
        // The mark comes before the first push, so that dropping back to it covers the caseless
        // entry as well.
        const Listing::Mark marks = out_.mark();
        const std::string recordPath = path_rules::withoutTrailingSeparators(folderPath);
        if (caseRules_.ignoresCase(stream.fd())) out_.caseless.push_back(recordPath);
        for (std::size_t read = 0;; ++read) {
            if (const int fault = read_dir_fault::check(folderPath, read); fault != 0) {
                return dropSince(marks, fault);
            }
            const dirent* entry = stream.next();
            if (entry == nullptr) break;
            const char* name = entry->d_name;
            if (isDotOrDotDot(name)) continue;

            struct stat st {};
            // d_type spares folders a look-up. Files need fstatat anyway for their size and time,
            // and an entry reported as DT_UNKNOWN is settled by its st_mode.
            const bool knownDirectory = entry->d_type == DT_DIR;
            if (!knownDirectory) {
                // An entry that vanished or cannot be queried is skipped, not fatal.
                if (::fstatat(stream.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            }
            // Since fstatat did not follow links, a link to a folder is not a directory here: it
            // is listed as a file, and the walk cannot loop through it.
            if (knownDirectory || S_ISDIR(st.st_mode)) {
                listSubFolder(stream.fd(), name, path_rules::join(folderPath, name));
                continue;
            }
            out_.files.push_back(makeFileInfo(name, recordPath, st));
            if (filesSoFar_ != nullptr && out_.files.size() % 1024 == 0) tell();
        }
        if (stream.readError() != 0) return dropSince(marks, stream.readError());
        if (filesSoFar_ != nullptr) tell();
        return 0;
    }

private:
    int dropSince(const Listing::Mark& mark, int error) {
        out_.dropSince(mark);
        return error;
    }

    void listSubFolder(int parentFd, const char* name, const std::string& path) {
        // O_NOFOLLOW refuses a name that became a link after its type was read; the folder is then
        // recorded as skipped.
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // list takes over fd and closes it through its DirectoryStream, so nothing is closed here.
        const int error = fd < 0 ? errno : list(fd, path);
        if (error != 0) out_.skipped.push_back({path, osErrorText(error)});
    }

    void tell() { filesSoFar_->store(out_.files.size(), std::memory_order_relaxed); }

    Listing& out_;
    std::atomic<std::uint64_t>* filesSoFar_;
    CaseRules caseRules_;
};

}  // namespace

Result<Listing> readDir(const std::string& folder, std::atomic<std::uint64_t>* filesSoFar) {
    const auto failure = [&](int error) {
        return Result<Listing>::failure(folder + ": " + osErrorText(error));
    };
    // There is no O_NOFOLLOW here, unlike for sub-folders: the folder asked for may itself be a
    // link.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    Listing listing;
    if (const int error = Walk(listing, filesSoFar).list(fd, folder); error != 0) {
        return failure(error);
    }
    return Result<Listing>::success(std::move(listing));
}

// stat follows links, so a link gives its target's size and time, whereas the listing gives the
// link's own.
Result<FileMetadata> getFileMetadata(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Result<FileMetadata>::failure(osErrorText(errno));
    return Result<FileMetadata>::success(
        {static_cast<std::uint64_t>(st.st_size),
         millisecondsSinceEpoch(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
}

}  // namespace quorrel::fs
