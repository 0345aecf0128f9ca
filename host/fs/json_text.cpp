/*
 * Writes JSON by appending to a single growing string, without building a tree first. The listing
 * and metadata writers put keys and punctuation in as literals and send their text values through
 * appendString, which does the quoting, escaping and UTF-8 checking; numbers go through
 * appendInteger. Nothing here reports failure, since bytes that cannot be represented are replaced
 * and not rejected.
 */
#include "json_text.h"

#include <charconv>

namespace quorrel::fs::json {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at text[i], or 0 when invalid.
std::size_t validSequenceLength(std::string_view text, std::size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers and
    // match none of the ranges below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The bounds test comes first, so a sequence cut short by the end of the text counts as
    // invalid and is not read past.
    const auto continuation = [&](std::size_t k) {
        return k < text.size() && (byte(k) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(i);
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII characters in an
    // overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(i + 1) || !continuation(i + 2)) return 0;
        const unsigned char second = byte(i + 1);
        if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
        if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
        const unsigned char second = byte(i + 1);
        // A second byte below 0x90 here would be an overlong form of a code point under U+10000;
        // after 0xF4, one from 0x90 up would pass U+10FFFF.
        if (lead == 0xF0 && second < 0x90) return 0;
        if (lead == 0xF4 && second >= 0x90) return 0;
        return 4;
    }
    return 0;
}

void appendEscapedControl(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room and error needs no check.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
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
                    if (c < 0x20)
                        appendEscapedControl(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const std::size_t length = validSequenceLength(text, i);
        // Only one byte is skipped, so a valid character after a broken sequence survives: E2 82
        // 41 fails at E2, then at 82, and gives two replacement characters followed by "A".
        if (length == 0) {
            out += kReplacementCharacter;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    out += '"';
}

std::string quoted(std::string_view text) {
    std::string out;
    appendString(out, text);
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
        // Constant because a listing's files hold no folders.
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
    // An estimate to spare reallocations, not a limit: skipped and caseless folders are not
    // counted, and the string grows if needed.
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
