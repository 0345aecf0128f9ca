#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "no_replace_rename.h"
#include "path_rules.h"

namespace quorrel::fs {
namespace {

std::string lastComponent(const std::string& path) {
    const std::string trimmed = path_rules::withoutTrailingSeparators(path);
    const std::size_t separator = trimmed.find_last_of('/');
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether to, which exists, is the very entry from: the same inode reached
// under another spelling of its name. Two hard links of one file are two
// entries, so a file with several links only counts when the names match
// apart from letter case.
bool isSameEntry(const std::string& from, const std::string& to) {
    struct stat a {
    }, b{};
    if (::lstat(from.c_str(), &a) != 0 || ::lstat(to.c_str(), &b) != 0) return false;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
    return a.st_nlink == 1 || equalIgnoringAsciiCase(lastComponent(from), lastComponent(to));
}

int plainRename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool flagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

int systemNoReplaceRename(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                            : errno;
#elif defined(__APPLE__)
    return ::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

// For file systems that refuse the no-replace flag: a hard link cannot be made
// over an existing name, so link-then-unlink is as safe as the flag. Where
// links are refused too (folders, FAT), check for the target just before the
// plain rename.
int renameByLinking(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    const int linkError = errno;
    if (linkError == EEXIST) return isSameEntry(from, to) ? plainRename(from, to) : EEXIST;
    if (linkError != EPERM && linkError != EMLINK && linkError != EXDEV &&
        !flagUnsupported(linkError)) {
        return linkError;
    }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && !isSameEntry(from, to)) return EEXIST;
    return plainRename(from, to);
}

}  // namespace

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    const int error = systemNoReplaceRename(from, to);
    if (error == 0) return 0;
    if (error == EEXIST) return isSameEntry(from, to) ? plainRename(from, to) : EEXIST;
    if (flagUnsupported(error)) return renameByLinking(from, to);
    return error;
}

bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int queryError(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

}  // namespace quorrel::fs
