#pragma once

#include <cstdint>

namespace quorrel::fs {

// Whole milliseconds since the epoch, rounded down; instants before 1970 give 0.
inline std::int64_t millisecondsSinceEpoch(std::int64_t seconds, std::int64_t nanoseconds) {
    if (seconds < 0) return 0;
    return seconds * 1000 + nanoseconds / 1000000;
}

}  // namespace quorrel::fs
