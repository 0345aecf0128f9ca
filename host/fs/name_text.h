#pragma once

#include <optional>
#include <string>
#include <string_view>

// A path is bytes to the system and text (UTF-16) to the page. The two meet
// here, losslessly both ways:
//   bytes -> text  valid UTF-8 decodes as usual; each byte that is not part of
//                  a valid UTF-8 sequence (a stray continuation byte, a cut
//                  sequence, an overlong form, an encoded surrogate ED A0..BF,
//                  F5..FF) becomes the lone surrogate U+DC80 + (byte - 0x80).
//   text -> bytes  the reverse. Valid UTF-8 never yields a surrogate, so the
//                  mapping is one to one; a text holding any other lone
//                  surrogate names no bytes and is refused.
// Every path the host hands to the page, and every path it takes from it,
// goes through these (on Windows, where a name is UTF-16, through
// wtf8_text.h instead).
namespace quorrel::fs::name_text {

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when the byte
// there starts none. Inline: listings call it for every byte of every name.
inline std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto continuation = [&](std::size_t k) {
        return k < bytes.size() && (byte(k) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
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
        if (lead == 0xF0 && second < 0x90) return 0;   // overlong
        if (lead == 0xF4 && second >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool isValidUtf8(std::string_view bytes);

std::u16string toText(std::string_view bytes);

// The bytes of text; nothing when it holds a lone surrogate outside
// U+DC80..U+DCFF (see firstUnencodable).
std::optional<std::string> toBytes(std::u16string_view text);

// The first code unit of text that names no bytes, or nothing.
std::optional<char16_t> firstUnencodable(std::u16string_view text);

// The bytes as hex pairs, "63 61 66 E9", for messages about a name.
std::string hexBytes(std::string_view bytes);

}  // namespace quorrel::fs::name_text
