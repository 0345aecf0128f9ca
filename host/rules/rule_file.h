#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../fs/result.h"

// A rule set kept in a file the user chose: written in one piece, read with a
// size limit. Plain C++, no Qt.
namespace quorrel::rules {

// Larger files are refused on reading; a rule set is a few kilobytes.
inline constexpr std::size_t kMaxRuleFileBytes = 1024 * 1024;

// Writes content to a temporary file beside path, makes it durable, and then
// puts it in path's place, so that path holds either its old content or all of
// the new one, never a part.
fs::Done writeRuleFile(const std::string& path, std::string_view content);

// The whole content of a regular file of at most kMaxRuleFileBytes.
fs::Result<std::string> readRuleFile(const std::string& path);

// The refusal of a file over the limit.
std::string tooLargeText();

}  // namespace quorrel::rules
