#include <windows.h>

#include "file_commands.h"
#include "os_error.h"
#include "path_rules.h"
#include "reparse_points_windows.h"
#include "wide_text_windows.h"

namespace quorrel::fs {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;

std::int64_t millisecondsFromFileTime(FILETIME time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks < kEpochDifference) return 0;
    return static_cast<std::int64_t>((ticks - kEpochDifference) / 10000);
}

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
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
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           !isLinkOrJunction(data.dwFileAttributes, data.dwReserved0);
}

bool isDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

DWORD walk(const std::string& folder, const std::string& recordPath, std::vector<FileInfo>& out) {
    const std::wstring pattern = toSystemPath(path_rules::join(folder, "*"));
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    do {
        if (isDotOrDotDot(data.cFileName)) continue;
        const std::string name = fromWide(data.cFileName);
        if (isFolder(data)) {
            const std::string sub = path_rules::join(folder, name);
            if (const DWORD error = walk(sub, sub, out); error != 0) return error;
            continue;
        }
        const std::uint64_t size =
            (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        out.push_back(
            FileInfo{name, recordPath, size, millisecondsFromFileTime(data.ftLastWriteTime)});
    } while (::FindNextFileW(find.get(), &data));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : error;
}

}  // namespace

Result<std::vector<FileInfo>> readDir(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(toSystemPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Result<std::vector<FileInfo>>::failure(osErrorText(::GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Result<std::vector<FileInfo>>::failure(osErrorText(ERROR_DIRECTORY));
    std::vector<FileInfo> files;
    if (const DWORD error = walk(folder, path_rules::withoutTrailingSeparators(folder), files);
        error != 0) {
        return Result<std::vector<FileInfo>>::failure(osErrorText(static_cast<int>(error)));
    }
    return Result<std::vector<FileInfo>>::success(std::move(files));
}

Result<FileMetadata> getFileMetadata(const std::string& path) {
    // Opening the file follows links to their target.
    HANDLE file = ::CreateFileW(toSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Result<FileMetadata>::failure(osErrorText(static_cast<int>(::GetLastError())));
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(file, &info);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) return Result<FileMetadata>::failure(osErrorText(static_cast<int>(error)));
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Result<FileMetadata>::success({size, millisecondsFromFileTime(info.ftLastWriteTime)});
}

}  // namespace quorrel::fs
