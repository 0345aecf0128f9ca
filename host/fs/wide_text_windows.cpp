/*
 * Converts text between UTF-8 and UTF-16 and prepares paths for the wide system functions. Both
 * conversions call the system twice, first for the size and then to fill the string.
 */
#include "wide_text_windows.h"

#include <windows.h>

namespace quorrel::fs {

std::wstring toWide(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of 0.
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

std::string fromWide(const wchar_t* text, int length) {
    if (length < 0) length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring toSystemPath(const std::string& utf8) {
    const std::wstring path = toWide(utf8);
    // CreateDirectoryW leaves room for an 8.3 name below MAX_PATH.
    constexpr std::size_t kLongestPlainPath = MAX_PATH - 12;
    // MAX_PATH is 260, so paths of up to 247 characters pass unchanged, as do those already in
    // extended or device form.
    if (path.size() < kLongestPlainPath || path.starts_with(L"\\\\?\\") ||
        path.starts_with(L"\\\\.\\"))
        return path;
    // The sizing call counts the closing NUL and a successful second call does not: 301, then 300,
    // to which full is cut.
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return path;
    full.resize(size);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace quorrel::fs
