/*
 * Lists a folder tree into a Listing through the FindFirstFile family, and reads a file's size and
 * time. readDir first checks that the path names a folder, then Walk descends by full path,
 * keeping one search handle open per level. A failure in the top folder fails the call; one in a
 * sub-folder is recorded as skipped and the walk goes on. Paths go to the system through
 * toSystemPath, and names come back as UTF-8 through fromWide.
 */
#include <windows.h>

#include <optional>

#include "file_commands.h"
#include "os_error.h"
#include "path_rules.h"
#include "read_dir_fault.h"
#include "reparse_points_windows.h"
#include "wide_text_windows.h"

namespace quorrel::fs {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;

// Joins the two halves into one tick count, shifts it to the 1970 epoch and divides by 10000 to
// get milliseconds: kEpochDifference + 25000 ticks give 2.
std::int64_t millisecondsFromFileTime(FILETIME time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Earlier times become 0, as the unsigned subtraction below would wrap.
    if (ticks < kEpochDifference) return 0;
    return static_cast<std::int64_t>((ticks - kEpochDifference) / 10000);
}

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    // Copying is off, since two owners would close the same handle twice.
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// With FindExInfoBasic, dwReserved0 holds the reparse tag.
bool isFolder(const WIN32_FIND_DATAW& data) {
    // A link or junction to a folder counts as a file, so the walk does not loop through it.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           !isLinkOrJunction(data.dwFileAttributes, data.dwReserved0);
}

bool isDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// Windows' file systems ignore letter case, so every folder listed is named
// in the listing's caseless folders.
class Walk {
public:
    Walk(Listing& out, std::atomic<std::uint64_t>* filesSoFar)
        : out_(out), filesSoFar_(filesSoFar) {}

    // Lists folder, whose files' records carry recordPath. Answers 0, or the
    // error that kept the folder from being read to its end; then nothing of
    // it stays in the listing.
    DWORD list(const std::string& folder, const std::string& recordPath) {
        const std::wstring pattern = toSystemPath(path_rules::join(folder, "*"));
        WIN32_FIND_DATAW data;
        FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
        if (!find.valid()) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return error;
            out_.caseless.push_back(recordPath);  // a drive root without a single entry
            return 0;
        }
        const Listing::Mark marks = out_.mark();
        out_.caseless.push_back(recordPath);
        // FindFirstFileExW has already delivered the first entry, so read starts at 1 and the hook
        // is first asked before the second.
        for (std::size_t read = 1;; ++read) {
            addEntry(folder, recordPath, data);
            if (const int fault = read_dir_fault::check(folder, read); fault != 0) {
                return dropSince(marks, static_cast<DWORD>(fault));
            }
            if (!::FindNextFileW(find.get(), &data)) break;
        }
        // Read straight after FindNextFileW failed: a system call in between could change the last
        // error, and the normal end would no longer be told from a failure.
        if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
            return dropSince(marks, error);
        }
        if (filesSoFar_ != nullptr) tell();
        return 0;
    }

private:
    DWORD dropSince(const Listing::Mark& mark, DWORD error) {
        out_.dropSince(mark);
        return error;
    }

    void addEntry(const std::string& folder, const std::string& recordPath,
                  const WIN32_FIND_DATAW& data) {
        if (isDotOrDotDot(data.cFileName)) return;
        const std::string name = fromWide(data.cFileName);
        if (isFolder(data)) {
            const std::string sub = path_rules::join(folder, name);
            // sub serves as both paths, because a joined name has no trailing separator to strip,
            // as the top folder's path may have.
            if (const DWORD error = list(sub, sub); error != 0) {
                out_.skipped.push_back({sub, osErrorText(static_cast<int>(error))});
            }
            return;
        }
        // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
        const std::uint64_t size =
            (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        out_.files.push_back(
            FileInfo{name, recordPath, size, millisecondsFromFileTime(data.ftLastWriteTime)});
        if (filesSoFar_ != nullptr && out_.files.size() % 1024 == 0) tell();
    }

    // Relaxed order publishes the number alone; a reader of the counter may not take it as leave
    // to read the listing. The number can fall when a failed folder's files are dropped.
    void tell() { filesSoFar_->store(out_.files.size(), std::memory_order_relaxed); }

    Listing& out_;
    std::atomic<std::uint64_t>* filesSoFar_;
};

// Answers the system's error, ERROR_DIRECTORY when the path names something other than a folder,
// or nothing when it is a folder.
std::optional<DWORD> notAFolderError(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(toSystemPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    return std::nullopt;
}

}  // namespace

Result<Listing> readDir(const std::string& folder, std::atomic<std::uint64_t>* filesSoFar) {
    const auto failure = [&](DWORD error) {
        return Result<Listing>::failure(folder + ": " + osErrorText(static_cast<int>(error)));
    };
    // Links are not ruled out here as isFolder does below the top, so the folder asked for may be
    // a link or junction.
    if (const auto error = notAFolderError(folder)) return failure(*error);
    Listing listing;
    if (const DWORD error =
            Walk(listing, filesSoFar).list(folder, path_rules::withoutTrailingSeparators(folder));
        error != 0) {
        return failure(error);
    }
    return Result<Listing>::success(std::move(listing));
}

// The path is checked first, so that a missing folder gives an error rather than true.
Result<bool> folderIgnoresCase(const std::string& folder) {
    if (const auto error = notAFolderError(folder))
        return Result<bool>::failure(osErrorText(static_cast<int>(*error)));
    return Result<bool>::success(true);
}

// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, and asking for attributes alone with
// full sharing keeps the open from clashing with programs that use the file.
Result<FileMetadata> getFileMetadata(const std::string& path) {
    // Opening the file follows links to their target.
    HANDLE file = ::CreateFileW(toSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Result<FileMetadata>::failure(osErrorText(static_cast<int>(::GetLastError())));
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(file, &info);
    // Saved before CloseHandle, which may change it; it has a meaning only when ok is false.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) return Result<FileMetadata>::failure(osErrorText(static_cast<int>(error)));
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Result<FileMetadata>::success({size, millisecondsFromFileTime(info.ftLastWriteTime)});
}

}  // namespace quorrel::fs
