#pragma once

#include <string>
#include <vector>

#include "file_info.h"
#include "result.h"

namespace quorrel::fs {

// Lists every file below folder, sub-folders included, without following links.
// Fails whole when the folder or any sub-folder cannot be read.
Result<std::vector<FileInfo>> readDir(const std::string& folder);

// Size and modification time of path, following links.
Result<FileMetadata> getFileMetadata(const std::string& path);

// Gives the file at oldPath the name newName within its folder. Never replaces
// an existing entry.
Done renameFile(const std::string& oldPath, const std::string& newName);

// Moves the file at newPath back to oldPath. Never replaces an existing entry.
Done undoRename(const std::string& oldPath, const std::string& newPath);

}  // namespace quorrel::fs
