#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "file_info.h"
#include "result.h"

namespace quorrel::fs {

// Lists every file below folder, sub-folders included, without following
// links. A sub-folder that cannot be read, at the start or partway, is
// skipped and named in the listing; the folder itself failing fails the
// call, with its path. When filesSoFar is given, the walk stores in it, now
// and then, how many files it has found.
Result<Listing> readDir(const std::string& folder,
                        std::atomic<std::uint64_t>* filesSoFar = nullptr);

// Whether the file system that holds folder ignores letter case there.
Result<bool> folderIgnoresCase(const std::string& folder);

// Size and modification time of path, following links.
Result<FileMetadata> getFileMetadata(const std::string& path);

// Gives the file at oldPath the name newName within its folder. Never replaces
// an existing entry.
Done renameFile(const std::string& oldPath, const std::string& newName);

// Moves the file at newPath back to oldPath. Never replaces an existing entry.
Done undoRename(const std::string& oldPath, const std::string& newPath);

}  // namespace quorrel::fs
