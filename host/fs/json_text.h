#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_info.h"

// JSON as the page receives it, with the record keys the page expects.
namespace quorrel::fs::json {

// Appends text as a JSON string. A byte that is not part of valid UTF-8 is
// written as the escape of the lone surrogate name_text::toText makes of it,
// so that the page's text names the same bytes.
void appendString(std::string& out, std::string_view text);

std::string quoted(std::string_view text);

// {"files": [...], "skipped": [{"path", "error"}...], "caseless": [...]}
std::string fromListing(const Listing& listing);

std::string fromMetadata(const FileMetadata& metadata);

}  // namespace quorrel::fs::json
