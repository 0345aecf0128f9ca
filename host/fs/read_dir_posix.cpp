#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_commands.h"
#include "os_error.h"
#include "path_rules.h"
#include "time_conversion.h"

namespace quorrel::fs {
namespace {

class DirectoryStream {
public:
    // Takes ownership of fd, also when fdopendir fails.
    explicit DirectoryStream(int fd) : dir_(::fdopendir(fd)) {
        if (dir_ == nullptr) {
            error_ = errno;
            ::close(fd);
        }
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (dir_ != nullptr) ::closedir(dir_);
    }

    int openError() const { return error_; }
    int fd() const { return ::dirfd(dir_); }
    const dirent* next() { return ::readdir(dir_); }

private:
    DIR* dir_;
    int error_ = 0;
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FileInfo makeFileInfo(const char* name, const std::string& folderPath, const struct stat& st) {
    return FileInfo{name, folderPath, static_cast<std::uint64_t>(st.st_size),
                    millisecondsSinceEpoch(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
}

// Lists the folder open as fd, reached as folderPath. Answers the error number
// of the first folder that cannot be read, or 0.
int walk(int fd, const std::string& folderPath, std::vector<FileInfo>& out) {
    DirectoryStream stream(fd);
    if (stream.openError() != 0) return stream.openError();
    const std::string recordPath = path_rules::withoutTrailingSeparators(folderPath);
    while (const dirent* entry = stream.next()) {
        const char* name = entry->d_name;
        if (isDotOrDotDot(name)) continue;

        struct stat st {};
        const bool knownDirectory = entry->d_type == DT_DIR;
        if (!knownDirectory) {
            // An entry that vanished or cannot be queried is skipped, not fatal.
            if (::fstatat(stream.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        }
        if (knownDirectory || S_ISDIR(st.st_mode)) {
            const std::string subPath = path_rules::join(folderPath, name);
            const int subFd =
                ::openat(stream.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subFd < 0) return errno;
            if (const int error = walk(subFd, subPath, out); error != 0) return error;
            continue;
        }
        out.push_back(makeFileInfo(name, recordPath, st));
    }
    return 0;
}

}  // namespace

Result<std::vector<FileInfo>> readDir(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result<std::vector<FileInfo>>::failure(osErrorText(errno));

    std::vector<FileInfo> files;
    if (const int error = walk(fd, folder, files); error != 0) {
        return Result<std::vector<FileInfo>>::failure(osErrorText(error));
    }
    return Result<std::vector<FileInfo>>::success(std::move(files));
}

Result<FileMetadata> getFileMetadata(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Result<FileMetadata>::failure(osErrorText(errno));
    return Result<FileMetadata>::success(
        {static_cast<std::uint64_t>(st.st_size),
         millisecondsSinceEpoch(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
}

}  // namespace quorrel::fs
