#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_info.h"

// JSON as the page receives it, with the record keys the page expects.
namespace quorrel::fs::json {

// What the host's strings hold for a name: its bytes (Linux, see
// name_text.h), or its UTF-16 as WTF-8 (Windows, see wtf8_text.h).
enum class NameForm { Bytes, Wtf8 };
#ifdef _WIN32
inline constexpr NameForm kSystemNameForm = NameForm::Wtf8;
#else
inline constexpr NameForm kSystemNameForm = NameForm::Bytes;
#endif

// Appends text as a JSON string in the page's text of it, so that the page
// names the same file: as Bytes, a byte that is not part of valid UTF-8 is
// written as the escape of the lone surrogate name_text::toText makes of it;
// as Wtf8, an unpaired surrogate's sequence as that surrogate's escape (and a
// byte of no sequence, which no Windows name gives, as U+FFFD).
void appendString(std::string& out, std::string_view text, NameForm form = kSystemNameForm);

std::string quoted(std::string_view text, NameForm form = kSystemNameForm);

// {"files": [...], "skipped": [{"path", "error"}...], "caseless": [...]}
std::string fromListing(const Listing& listing);

std::string fromMetadata(const FileMetadata& metadata);

}  // namespace quorrel::fs::json
