#include <windows.h>

#include "file_commands.h"
#include "forbidden_names_windows.h"
#include "no_replace_rename.h"
#include "reparse_points_windows.h"
#include "wide_text_windows.h"

namespace quorrel::fs {
namespace {

std::string_view lastComponent(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces an existing entry,
// and a change of letter case addresses the same entry, which it allows. A name
// the system would refuse or change on its own is refused first, so the file
// never ends up under a name other than the one asked for.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (isForbiddenName(lastComponent(to))) return ERROR_INVALID_NAME;
    if (::MoveFileExW(toSystemPath(from).c_str(), toSystemPath(to).c_str(), 0)) return 0;
    return static_cast<int>(::GetLastError());
}

bool isLink(const std::string& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileExW(toSystemPath(path).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    return isLinkOrJunction(data.dwFileAttributes, data.dwReserved0);
}

int queryError(const std::string& path) {
    const auto metadata = getFileMetadata(path);
    return metadata.ok() ? 0 : static_cast<int>(ERROR_FILE_NOT_FOUND);
}

}  // namespace quorrel::fs
