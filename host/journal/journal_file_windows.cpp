/*
 * Keeps journals in files reached through Win32 handles, where the share mode given at opening
 * does the work of a lock. Appending and reading move the handle's one file position, so each sets
 * it before it starts. File identities come from the volume serial number and file index, with no
 * fingerprint taken, and are vouched for by the name of the file system.
 */
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "../fs/os_error.h"
#include "../fs/path_rules.h"
#include "../fs/wide_text_windows.h"
#include "journal_file.h"

namespace quorrel::journal {
namespace {

// Others may neither read nor write a journal while it is open, but it may be
// renamed and removed by the program that holds it.
constexpr DWORD kShareMode = FILE_SHARE_DELETE;

// A sharing violation is how CreateFileW reports that another handle's share mode rules this
// opening out. It becomes kInUse, the same text a held lock gives on POSIX systems.
fs::Result<LockedFile> openFailure(DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return fs::Result<LockedFile>::failure(std::string(LockedFile::kInUse));
    }
    return fs::Result<LockedFile>::failure(fs::osErrorText(int(error)));
}

}  // namespace

std::optional<std::string> stateFolder() {
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    if (localAppData == nullptr || *localAppData == L'\0') return std::nullopt;
    return fs::fromWide(localAppData) + "\\Quorrel";
}

// Null is the mark of no file. create and open turn INVALID_HANDLE_VALUE into a failure before
// storing it, so close need not test for it.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

LockedFile::~LockedFile() {
    close();
}

fs::Result<LockedFile> LockedFile::create(const std::string& path) {
    // The share mode holds from the moment the file exists, so there is no separate lock step and
    // no new file to remove if one failed. CREATE_NEW fails when path is already there.
    const HANDLE handle =
        ::CreateFileW(fs::toSystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                      kShareMode, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(::GetLastError());
    LockedFile file;
    file.handle_ = handle;
    return fs::Result<LockedFile>::success(std::move(file));
}

fs::Result<LockedFile> LockedFile::open(const std::string& path) {
    // Asking for read and write access clashes with a journal already open, since kShareMode
    // shares neither; that clash is what openFailure reports as in use.
    const HANDLE handle =
        ::CreateFileW(fs::toSystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                      kShareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(::GetLastError());
    LockedFile file;
    file.handle_ = handle;
    return fs::Result<LockedFile>::success(std::move(file));
}

int LockedFile::append(std::string_view bytes) {
    LARGE_INTEGER end{};
    // readAll may have moved the position, so it is put back at the end: a distance of 0 from
    // FILE_END.
    if (!::SetFilePointerEx(handle_, end, nullptr, FILE_END)) return int(::GetLastError());
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so at most 1 GiB goes at a time: 2.5 GiB is written as
        // 1, 1 and 0.5.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) {
            return int(::GetLastError());
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

int LockedFile::syncData() {
    return ::FlushFileBuffers(handle_) ? 0 : int(::GetLastError());
}

int LockedFile::syncAll() {
    // FlushFileBuffers already writes out the file's metadata with its data, so there is nothing
    // to add.
    return syncData();
}

fs::Result<std::string> LockedFile::readAll() {
    LARGE_INTEGER start{};
    // ReadFile goes on from the handle's position, which is at the end after an append; without
    // this step such a read would find nothing.
    if (!::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
        return fs::Result<std::string>::failure(fs::osErrorText(int(::GetLastError())));
    }
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle_, buffer, sizeof buffer, &got, nullptr)) {
            return fs::Result<std::string>::failure(fs::osErrorText(int(::GetLastError())));
        }
        // A read that succeeds with 0 bytes marks the end of the file.
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return fs::Result<std::string>::success(std::move(bytes));
}

void LockedFile::close() {
    // The handle is nulled as it is closed, so closing again does nothing. Closing also lets
    // others open the file.
    if (handle_ != nullptr) ::CloseHandle(std::exchange(handle_, nullptr));
}

int makeFolders(const std::string& path, const FolderSync&) {
    std::error_code error;
    // Folders already there leave error clear and give 0. The sync argument goes unused, as
    // flushing a folder is a no-op here.
    std::filesystem::create_directories(std::filesystem::path(fs::toWide(path)), error);
    return error ? error.value() : 0;
}

// The system keeps a folder's entries durable by itself.
int syncFolder(const std::string&) {
    return 0;
}

int removeFile(const std::string& path) {
    return ::DeleteFileW(fs::toSystemPath(path).c_str()) ? 0 : int(::GetLastError());
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    // FindExInfoBasic leaves out the 8.3 short names, which are not used here, and the large fetch
    // asks for more entries per query.
    const HANDLE find =
        ::FindFirstFileExW(fs::toSystemPath(folder + "\\*").c_str(), FindExInfoBasic, &data,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder that cannot be searched gives an empty list rather than an error.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(fs::fromWide(name.c_str()));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

FileIdentity identityOf(const std::string& path) {
    return identityOf(path, inodesStable(path));
}

// The file index of NTFS is kept for the life of the file; what other file
// systems report (FAT, exFAT, network shares) is not vouched for.
FileIdentity identityOf(const std::string& path, bool inodeStable) {
    // An access of 0 asks for attributes only, so even a file that others hold without sharing can
    // be queried. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, and
    // FILE_FLAG_OPEN_REPARSE_POINT describes a link itself, not its target.
    const HANDLE handle = ::CreateFileW(
        fs::toSystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known) return {};
    FileIdentity identity;
    identity.present = true;
    identity.inodeStable = inodeStable;
    identity.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002. The cast comes
    // first because shifting a 32-bit value by 32 is undefined.
    identity.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modifiedNs = std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                       info.ftLastWriteTime.dwLowDateTime) *
                          100;
    return identity;
}

std::vector<FileIdentity> identitiesIn(const std::string& folder,
                                       const std::vector<const std::string*>& names) {
    // The volume is asked about once for the folder instead of once for each name. Results follow
    // the order of names, with a default identity for a name that cannot be opened.
    const bool stable = inodesStable(folder);
    std::vector<FileIdentity> identities;
    identities.reserve(names.size());
    for (const std::string* name : names) {
        identities.push_back(identityOf(fs::path_rules::join(folder, *name), stable));
    }
    return identities;
}

bool inodesStable(const std::string& path) {
    wchar_t root[MAX_PATH + 1];
    wchar_t system[MAX_PATH + 1];
    if (!::GetVolumePathNameW(fs::toSystemPath(path).c_str(), root, MAX_PATH)) return false;
    if (!::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH))
        return false;
    return std::wstring(system) == L"NTFS" || std::wstring(system) == L"ReFS";
}

bool entryExists(const std::string& path) {
    // The attributes are those of the entry itself, so a link whose target is gone still counts.
    // Any failure reads as no entry.
    return ::GetFileAttributesW(fs::toSystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace quorrel::journal
