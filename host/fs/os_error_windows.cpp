#include <windows.h>

#include "os_error.h"
#include "wide_text_windows.h"

namespace quorrel::fs {

// The system's message in the user's language, as UTF-16 converted to UTF-8:
// the narrow form would come in the ANSI code page (GBK on Chinese Windows).
std::string osErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0) {
        DWORD end = length;
        while (end > 0 &&
               (buffer[end - 1] == L'\r' || buffer[end - 1] == L'\n' || buffer[end - 1] == L' '))
            --end;
        message = fromWide(buffer, static_cast<int>(end));
    } else {
        message = "Unknown error " + std::to_string(code);
    }
    ::LocalFree(buffer);
    return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace quorrel::fs
