#include <windows.h>

#include "file_commands.h"
#include "no_replace_rename.h"
#include "wide_text_windows.h"

namespace quorrel::fs {

// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces an existing entry,
// and a change of letter case addresses the same entry, which it allows.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), 0)) return 0;
    return static_cast<int>(::GetLastError());
}

bool isLink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int queryError(const std::string& path) {
    const auto metadata = getFileMetadata(path);
    return metadata.ok() ? 0 : static_cast<int>(ERROR_FILE_NOT_FOUND);
}

}  // namespace quorrel::fs
