#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_info.h"

// JSON as the page receives it, with the record keys the page expects.
namespace quorrel::fs::json {

// Appends text as a JSON string; bytes that are not valid UTF-8 become U+FFFD.
void appendString(std::string& out, std::string_view text);

std::string quoted(std::string_view text);

// {"files": [...], "skipped": [{"path", "error"}...], "caseless": [...]}
std::string fromListing(const Listing& listing);

std::string fromMetadata(const FileMetadata& metadata);

}  // namespace quorrel::fs::json
