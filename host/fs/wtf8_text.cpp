/*
 * Converts names between UTF-16 and WTF-8 in one forward pass each way; neither direction reports
 * an error.
 */
#include "wtf8_text.h"

#include "name_text.h"
#include "utf_units.h"

namespace quorrel::fs::wtf8 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

using utf_units::appendUtf8;
using utf_units::isHighSurrogate;
using utf_units::isLowSurrogate;

}  // namespace

std::string fromUtf16(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // D83D DE00 becomes U+1F600, and the low half is skipped. A high surrogate at the end of
        // the text stays single.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(bytes, utf_units::pairedCode(unit, text[i + 1]));
            ++i;
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::u16string toUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Asked before the UTF-8 length, so that ED A0 80 stays the one unit D800.
        if (const char16_t surrogate = surrogateAt(bytes, i)) {
            text += surrogate;
            i += 3;
            continue;
        }
        const std::size_t length = name_text::utf8SequenceLength(bytes, i);
        if (length == 0) {
            text += kReplacement;
            // Only one byte is passed over, since the next may start a sequence of its own.
            ++i;
            continue;
        }
        utf_units::appendUtf16(text, utf_units::decodeUtf8(bytes, i, length));
        i += length;
    }
    return text;
}

}  // namespace quorrel::fs::wtf8
