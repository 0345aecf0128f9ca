#pragma once

#include <cstddef>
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

// A folder below the listed one that could not be read, with the system's text.
struct SkippedFolder {
    std::string path;
    std::string error;
};

// What readDir found: the files, the sub-folders it could not read (nothing
// of them is listed), and the folders listed whose file system ignores letter
// case, each in the form of the records' path.
struct Listing {
    std::vector<FileInfo> files;
    std::vector<SkippedFolder> skipped;
    std::vector<std::string> caseless;

    // How far the listing has come: a folder whose reading breaks off takes
    // back everything it added since.
    struct Mark {
        std::size_t files, skipped, caseless;
    };

    Mark mark() const { return {files.size(), skipped.size(), caseless.size()}; }

    void dropSince(const Mark& mark) {
        files.resize(mark.files);
        skipped.resize(mark.skipped);
        caseless.resize(mark.caseless);
    }
};

struct FileMetadata {
    std::uint64_t size = 0;
    std::int64_t modifiedAt = 0;
};

}  // namespace quorrel::fs
