#pragma once

#include <string>

namespace quorrel::fs {

// Renames from to to, refusing when to already names another entry. A rename
// onto the same entry (a change of letter case on a file system that ignores
// case) goes through. Answers 0 or the system's error number.
int renameWithoutReplacing(const std::string& from, const std::string& to);

// 0 when an entry of path's very name is there, else the system's error number:
// a link is looked up itself, not what it points to (on Windows, followed).
// A rename that failed says its file is gone only on this answer.
int queryError(const std::string& path);

// Whether path is a symbolic link (on Windows, also a junction; other reparse
// points, such as cloud files, are what they look like). False when it does not
// exist.
bool isLink(const std::string& path);

}  // namespace quorrel::fs
