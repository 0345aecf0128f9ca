/*
 * Backs the host tests with Win32 calls: error text, file checks and times, links, junctions and
 * access lists. Paths arrive as narrow strings and pass through wide() before they reach the
 * system. Both link makers confirm their result by looking for a reparse point on disk, not by the
 * call's answer alone. denyEveryone and allowEveryone are a pair over setDacl, the second lifting
 * what the first imposes.
 */
#include <windows.h>
// The two after windows.h, which they need.
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <vector>

#include "test_support.h"

namespace quorrel::testing {

namespace {

std::wstring wide(const std::string& utf8) {
    return toPath(utf8).wstring();
}

}  // namespace

std::string systemErrorText(int code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast and the LocalFree.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // System messages end in a line break, which would split the text from the error number added
    // below.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return fromPath(std::filesystem::path(text)) + " (os error " + std::to_string(code) + ")";
}

bool exists(const std::string& path) {
    // The attributes are those of a link itself, so a link whose target is gone still exists here.
    return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void setModifiedTime(const std::string& path, long long secondsSinceEpoch) {
    // BACKUP_SEMANTICS is needed to open a folder, and OPEN_REPARSE_POINT makes the time land on a
    // link and not on its target.
    HANDLE file = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // FILETIME counts 100 ns ticks from 1601, so seconds are scaled by ten million and shifted by
    // the ticks between 1601 and 1970. Zero seconds gives exactly the constant.
    const unsigned long long ticks = 116444736000000000ULL + secondsSinceEpoch * 10000000LL;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
}

}  // namespace quorrel::testing

namespace quorrel::testing {

bool runningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

bool isReparsePoint(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The mount-point form of the system's reparse data, which the SDK keeps in
// the driver headers.
struct MountPointReparseBuffer {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteNameOffset;
    WORD substituteNameLength;
    WORD printNameOffset;
    WORD printNameLength;
    // Holds both names one after the other, running past the declared single element, so the
    // struct must sit in a larger allocation.
    wchar_t names[1];
};

}  // namespace

bool makeSymbolicLink(const std::string& link, const std::string& target, bool toFolder) {
    // Windows fixes whether a link is to a file or a folder when it is made, so the caller has to
    // say which.
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                        (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    // Some systems answer success and make nothing, so the result is checked.
    return ::CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), flags) &&
           isReparsePoint(link);
}

// Makes an empty folder, then turns it into a junction by writing reparse data onto it.
bool makeJunction(const std::string& link, const std::string& target) {
    if (!::CreateDirectoryW(wide(link).c_str(), nullptr)) return false;
    HANDLE handle =
        ::CreateFileW(wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The substitute name is the one the system follows; it must be absolute and carry the NT
    // prefix. The print name is only for display.
    const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(toPath(target)).wstring();
    const std::wstring print = wide(target);
    const std::size_t nameBytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    // The vector starts zeroed, which supplies the terminator after each name and the reserved
    // field.
    std::vector<char> storage(sizeof(MountPointReparseBuffer) + nameBytes);
    auto* buffer = reinterpret_cast<MountPointReparseBuffer*>(storage.data());
    buffer->tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Counts what follows the first 8 bytes: four WORDs and the names. For the target C:\t the
    // substitute has 8 characters and the print name 4, so nameBytes is (9 + 5) * 2 = 28,
    // dataLength is 36, the print name starts at byte 18, and 44 bytes are sent. The name lengths,
    // 16 and 8, leave out the terminators.
    buffer->dataLength = static_cast<WORD>(4 * sizeof(WORD) + nameBytes);
    buffer->substituteNameOffset = 0;
    buffer->substituteNameLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    buffer->printNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
    buffer->printNameLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::copy(substitute.begin(), substitute.end(), buffer->names);
    std::copy(print.begin(), print.end(), buffer->names + substitute.size() + 1);
    DWORD returned = 0;
    const BOOL made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer,
                                        static_cast<DWORD>(8 + buffer->dataLength), nullptr, 0,
                                        &returned, nullptr);
    ::CloseHandle(handle);
    return made && isReparsePoint(link);
}

namespace {

bool setDacl(const std::string& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        return false;
    const BOOL set = ::SetFileSecurityW(wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    ::LocalFree(descriptor);
    return set;
}

}  // namespace

bool denyEveryone(const std::string& path) {
    // P keeps inherited entries from granting access again, and OICI passes the denial on to files
    // and folders inside. The owner can still rewrite the list, which lets allowEveryone undo
    // this.
    return setDacl(path, L"D:P(D;OICI;FA;;;WD)");
}

void allowEveryone(const std::string& path) {
    setDacl(path, L"D:(A;OICI;FA;;;WD)");
}

}  // namespace quorrel::testing
