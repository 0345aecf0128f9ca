#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel::metadata {

// Text cut at its first NUL and trimmed of trailing spaces and NULs; nothing when that leaves it
// empty.
std::optional<std::string> trimmedText(std::string_view text);

// A number only when it is positive: the libraries write 0 for "none".
std::optional<std::int64_t> positive(std::int64_t value);

}  // namespace quorrel::metadata
