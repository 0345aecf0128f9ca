#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorrel::fs {

// One file listed by readDir. Names and paths are UTF-8 as the system gives them.
struct FileInfo {
    std::string name;
    std::string path;  // the folder that holds the file
    std::uint64_t size = 0;
    std::int64_t modifiedAt = 0;  // milliseconds since the epoch, never negative
};

struct FileMetadata {
    std::uint64_t size = 0;
    std::int64_t modifiedAt = 0;
};

}  // namespace quorrel::fs
