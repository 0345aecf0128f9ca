/*
 * Carries names and paths over to Windows' wide functions and back by viewing wchar_t as char16_t
 * around the wtf8 conversions. A path too long for the plain form is first resolved to its full
 * path and then given the extended prefix.
 */
#include "wide_text_windows.h"

#include <windows.h>

#include "wtf8_text.h"

namespace quorrel::fs {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");

std::wstring toWide(const std::string& utf8) {
    const std::u16string text = wtf8::toUtf16(utf8);
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string fromWide(const wchar_t* text, int length) {
    const std::size_t size = length < 0 ? wcslen(text) : static_cast<std::size_t>(length);
    return wtf8::fromUtf16({reinterpret_cast<const char16_t*>(text), size});
}

std::wstring toSystemPath(const std::string& utf8) {
    const std::wstring path = toWide(utf8);
    // CreateDirectoryW leaves room for an 8.3 name below MAX_PATH.
    constexpr std::size_t kLongestPlainPath = MAX_PATH - 12;
    if (path.size() < kLongestPlainPath || path.starts_with(L"\\\\?\\") ||
        path.starts_with(L"\\\\.\\"))
        return path;
    // Without a buffer the length returned counts the closing NUL; with one it does not. A second
    // result of full.size() or more means the full path grew between the calls.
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
