/*
 * Builds the page's JSON by appending to one string that is passed down by reference, so nested
 * records need no strings of their own. Names, paths and errors go through appendString, which
 * steps through the text one sequence at a time: ASCII is escaped where JSON demands it, valid
 * UTF-8 is copied unchanged, and other bytes become escapes chosen by the NameForm. The record
 * builders write keys as ready-escaped literals and put a comma before every element but the
 * first.
 */
#include "json_text.h"

#include <charconv>

#include "name_text.h"
#include "wtf8_text.h"

namespace quorrel::fs::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscapedControl(std::string& out, unsigned char c) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// A byte of no valid UTF-8 sequence, as the page's text holds it: the lone
// surrogate U+DC80 + (byte - 0x80), that is U+DC00 + byte (see name_text.h).
void appendEscapedByte(std::string& out, unsigned char c) {
    out += "\\udc";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

void appendEscapedUnit(std::string& out, char16_t unit) {
    out += "\\u";
    // Highest four bits first: 0xD83D gives d, 8, 3, d.
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // A 64-bit value takes at most 20 characters with its sign, so to_chars has room. It writes no
    // terminator, hence the append up to end.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

}  // namespace

void appendString(std::string& out, std::string_view text, NameForm form) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    // JSON forbids raw characters below 0x20; the rest of ASCII, 0x7F included,
                    // may stand as it is.
                    if (c < 0x20)
                        appendEscapedControl(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // i is at the start of a sequence or at a byte that belongs to none, since each branch
        // steps over exactly what it wrote.
        const std::size_t length = name_text::utf8SequenceLength(text, i);
        if (length != 0) {
            out.append(text, i, length);
            i += length;
        } else if (form == NameForm::Wtf8) {
            // As toWide reads it: the surrogate, or U+FFFD for a byte of no sequence.
            if (const char16_t surrogate = wtf8::surrogateAt(text, i)) {
                appendEscapedUnit(out, surrogate);
                // A surrogate takes three bytes in WTF-8 (ED A0 80 is U+D800); a shorter step
                // would write its continuation bytes again as U+FFFD.
                i += 3;
            } else {
                out += "\\ufffd";
                ++i;
            }
        } else {
            appendEscapedByte(out, c);
            ++i;
        }
    }
    out += '"';
}

std::string quoted(std::string_view text, NameForm form) {
    std::string out;
    appendString(out, text, form);
    return out;
}

namespace {

void appendFileInfos(std::string& out, const std::vector<FileInfo>& files) {
    out += '[';
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileInfo& file = files[i];
        if (i != 0) out += ',';
        out += "{\"name\":";
        appendString(out, file.name);
        out += ",\"path\":";
        appendString(out, file.path);
        out += ",\"is_dir\":false,\"size\":";
        appendInteger(out, file.size);
        out += ",\"modified_at\":";
        appendInteger(out, file.modifiedAt);
        out += '}';
    }
    out += ']';
}

}  // namespace

std::string fromListing(const Listing& listing) {
    std::string out;
    // An estimate that saves regrowth, 320 bytes for two files; longer content still fits, as the
    // string grows.
    out.reserve(listing.files.size() * 128 + 64);
    out += "{\"files\":";
    appendFileInfos(out, listing.files);
    out += ",\"skipped\":[";
    for (std::size_t i = 0; i < listing.skipped.size(); ++i) {
        if (i != 0) out += ',';
        out += "{\"path\":";
        appendString(out, listing.skipped[i].path);
        out += ",\"error\":";
        appendString(out, listing.skipped[i].error);
        out += '}';
    }
    out += "],\"caseless\":[";
    for (std::size_t i = 0; i < listing.caseless.size(); ++i) {
        if (i != 0) out += ',';
        appendString(out, listing.caseless[i]);
    }
    out += "]}";
    return out;
}

std::string fromMetadata(const FileMetadata& metadata) {
    std::string out = "{\"size\":";
    appendInteger(out, metadata.size);
    out += ",\"modified_at\":";
    appendInteger(out, metadata.modifiedAt);
    out += '}';
    return out;
}

}  // namespace quorrel::fs::json
