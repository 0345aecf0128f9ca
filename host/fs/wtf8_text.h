#pragma once

#include <string>
#include <string_view>

// A Windows name is UTF-16 and may hold unpaired surrogates. The host's
// strings hold it as WTF-8, without loss both ways:
//   UTF-16 -> WTF-8  a valid pair is its 4-byte UTF-8 sequence; every other
//                    code unit, an unpaired surrogate too, is its own 1- to
//                    3-byte sequence (U+D800..U+DFFF as ED A0 80..ED BF BF).
//   WTF-8 -> UTF-16  the reverse. A high surrogate's sequence followed by a
//                    low one's (which WTF-8 itself never writes) is that pair.
//                    Bytes of no such sequence, which no UTF-16 gives, become
//                    U+FFFD each.
// So valid UTF-16 gives plain UTF-8, and the page's text of a name, lone
// surrogates and all, names the same file.
namespace quorrel::fs::wtf8 {

// The surrogate whose 3-byte sequence starts at bytes[i], or 0.
inline char16_t surrogateAt(std::string_view bytes, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (i + 2 >= bytes.size() || byte(i) != 0xED || byte(i + 1) < 0xA0 || byte(i + 1) > 0xBF ||
        (byte(i + 2) & 0xC0) != 0x80)
        return 0;
    return static_cast<char16_t>(0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
}

std::string fromUtf16(std::u16string_view text);

std::u16string toUtf16(std::string_view bytes);

}  // namespace quorrel::fs::wtf8
