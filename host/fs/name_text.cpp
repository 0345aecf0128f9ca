/*
 * Converts names between the system's bytes and the page's UTF-16, carrying each undecodable byte
 * through as a lone surrogate. Both directions share the range kFirstEscape to kLastEscape, and
 * decoding relies on utf8SequenceLength to tell which bytes belong to a valid sequence.
 */
#include "name_text.h"

#include "utf_units.h"

namespace quorrel::fs::name_text {
namespace {

using utf_units::appendUtf8;
using utf_units::isHighSurrogate;
using utf_units::isLowSurrogate;

// 128 units, one for each byte from 0x80 to 0xFF; ASCII bytes are always valid and need none.
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::u16string toText(std::string_view bytes) {
    std::u16string text;
    // Enough for any input: no sequence yields more units than it has bytes, four bytes giving at
    // most a pair.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            // lead is at least 0x80 here, as ASCII has length 1: 0xE9 gives 0xDC80 + 0x69 =
            // U+DCE9.
            text += static_cast<char16_t>(kFirstEscape + (lead - 0x80));
            ++i;
            continue;
        }
        utf_units::appendUtf16(text, utf_units::decodeUtf8(bytes, i, length));
        i += length;
    }
    return text;
}

// Must refuse the same units as toBytes, so that it finds a culprit whenever toBytes answers
// nothing.
std::optional<char16_t> firstUnencodable(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit)) {
            if (i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
                ++i;
                continue;
            }
            return unit;
        }
        // Low halves of proper pairs were skipped above, so this one stands alone.
        if (isLowSurrogate(unit) && (unit < kFirstEscape || unit > kLastEscape)) return unit;
    }
    return std::nullopt;
}

std::optional<std::string> toBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (isHighSurrogate(unit)) {
            // The end is tested first, so text[i + 1] is read only when it exists.
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return std::nullopt;
            appendUtf8(bytes, utf_units::pairedCode(unit, text[i + 1]));
            ++i;
        } else if (isLowSurrogate(unit)) {
            if (unit < kFirstEscape || unit > kLastEscape) return std::nullopt;
            // Undoes toText: U+DCE9 gives 0x80 + 0x69 = 0xE9.
            bytes += static_cast<char>(0x80 + (unit - kFirstEscape));
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::string hexBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Two digits and a space per byte; the first byte has no space before it.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

}  // namespace quorrel::fs::name_text
