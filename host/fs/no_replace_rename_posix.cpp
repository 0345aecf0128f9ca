#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>

#include "file_commands.h"
#include "folder_lock.h"
#include "name_text.h"
#include "no_replace_rename.h"
#include "path_rules.h"

namespace quorrel::fs {
namespace {

std::string lastComponent(const std::string& path) {
    const std::string trimmed = path_rules::withoutTrailingSeparators(path);
    const std::size_t separator = trimmed.find_last_of('/');
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

std::string folderOf(const std::string& path) {
    const auto parent = path_rules::parentOf(path);
    return parent && !parent->empty() ? *parent : std::string(".");
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool isListed(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return true;  // unknown: count the name as taken
    bool found = false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    if (!found && errno != 0) found = true;  // the listing broke off: unknown again
    ::closedir(dir);
    return found;
}

// Whether to, which exists, is the very entry from: the same inode reached
// under another spelling of its name. Two hard links of one file are two
// entries, so a file with several links only counts when the names match
// apart from letter case. Some file systems (FUSE ones among them) number an
// entry anew for each spelling it is looked up by: there, a name that differs
// from the source's only in letter case, that the folder finds but does not
// list, is the source found by a folder that ignores case.
bool isSameEntry(const std::string& from, const std::string& to) {
    struct stat a {
    }, b{};
    if (::lstat(from.c_str(), &a) != 0 || ::lstat(to.c_str(), &b) != 0) return false;
    const std::string fromName = lastComponent(from), toName = lastComponent(to);
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
        return a.st_nlink == 1 || equalIgnoringAsciiCase(fromName, toName);
    }
    return a.st_dev == b.st_dev && folderOf(from) == folderOf(to) &&
           equalIgnoringAsciiCase(fromName, toName) && !isListed(folderOf(to), toName);
}

int plainRename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames a source found already under the target's name: a change of letter
// case goes through, anything else is taken. Under the folder's lock, so that
// no other of our renames takes the name between the look and the rename.
int renameOntoItself(const std::string& from, const std::string& to) {
    FolderLock lock(folderOf(to));
    return isSameEntry(from, to) ? plainRename(from, to) : EEXIST;
}

// Where the system can neither refuse to replace nor link (FAT and exFAT
// through FUSE): look that the target is free, then rename. Our own renames
// into the folder, from any thread and any running copy of the program, wait
// for each other; other programs may still race the two steps.
int checkedRename(const std::string& from, const std::string& to) {
    FolderLock lock(folderOf(to));
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && !isSameEntry(from, to)) return EEXIST;
    return plainRename(from, to);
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
// links are refused too (folders, FAT), check for the target under the
// folder's lock.
int renameByLinking(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    const int linkError = errno;
    if (linkError == EEXIST) return renameOntoItself(from, to);
    if (linkError != EPERM && linkError != EMLINK && linkError != EXDEV &&
        !flagUnsupported(linkError)) {
        return linkError;
    }
    return checkedRename(from, to);
}

// FUSE's FAT driver keeps names as UTF-16 and, asked for a name of other
// bytes, gives up halfway: the old entry is gone, the new one never written,
// and the file is lost with them. A folder on FUSE that ignores letter case
// keeps its names as FAT, exFAT or NTFS do, in UTF-16: a name there that is
// not UTF-8 is refused before the driver sees it.
bool nameBytesUnfitFor(const std::string& to) {
#ifdef __linux__
    constexpr long kFuse = 0x65735546;  // fuse and fuseblk
    if (name_text::isValidUtf8(lastComponent(to))) return false;
    struct statfs info {};
    if (::statfs(folderOf(to).c_str(), &info) != 0 || info.f_type != kFuse) return false;
    const auto ignoresCase = folderIgnoresCase(folderOf(to));
    return ignoresCase.ok() && ignoresCase.value();
#else
    (void)to;
    return false;
#endif
}

}  // namespace

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (nameBytesUnfitFor(to)) return EILSEQ;
    const int error = systemNoReplaceRename(from, to);
    if (error == 0) return 0;
    if (error == EEXIST) return renameOntoItself(from, to);
    if (flagUnsupported(error)) return renameByLinking(from, to);
    return error;
}

bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int queryError(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

}  // namespace quorrel::fs
