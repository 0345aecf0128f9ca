#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "media_metadata.h"

namespace quorrel::metadata {

struct ReadingLimits {
    // A file not read within this time is answered with reason::kTimedOut.
    std::chrono::milliseconds perFile{10000};
    // Reader threads per call; 0 means one per core.
    unsigned threads = 0;
};

using FileReader = std::function<MetadataReading(const std::string& path)>;

// Reads every path, several at once, and answers in the order of paths. No file can hold the
// call up for longer than limits.perFile: a read that takes longer is answered as timed out and
// left to finish (or not) on its own thread, which the call no longer waits for. After
// kMostStuckReaders such reads that have not ended, no new reader is started and the remaining
// files are answered as timed out.
std::vector<MetadataReading> readAllBounded(const std::vector<std::string>& paths,
                                            const ReadingLimits& limits = {},
                                            FileReader reader = readMetadata);

inline constexpr int kMostStuckReaders = 8;

}  // namespace quorrel::metadata
