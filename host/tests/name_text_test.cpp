/*
 * Checks the two-way mapping between file names as raw bytes and as UTF-16 text. toText decodes
 * valid UTF-8 and turns each other byte into the lone low surrogate 0xDC00 plus the byte, so E9
 * becomes DCE9. Bytes below 0x80 are valid ASCII, which leaves DC80 to DCFF as the escapes.
 * toBytes reverses this and gives nullopt for other lone surrogates, the first of which
 * firstUnencodable names.
 */
#include "../fs/name_text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quorrel::fs::name_text {
namespace {

using testing::hexUnits;

TEST(NameText, TurnsBytesIntoTextAndBackWithoutLoss) {
    // The bytes ED B3 A9 would decode to DCE9, the escape for a lone E9. Treating them as three
    // invalid bytes keeps the two names apart, so the way back stays unambiguous.
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ASCII", "plain.txt", u"plain.txt"},
        {"empty", "", u""},
        {"2- and 3-byte UTF-8", "caf\xC3\xA9 \xE4\xB8\xAD", u"caf\u00E9 \u4E2D"},
        {"4-byte UTF-8", "\xF0\x9F\x98\x80.jpg", u"\U0001F600.jpg"},
        {"a real U+FFFD", "caf\xEF\xBF\xBD.txt", u"caf\uFFFD.txt"},
        {"Latin-1", "caf\xE9.txt", u"caf\xDCE9.txt"},
        {"GBK", "\xB2\xE2\xCA\xD4.txt", u"\xDCB2\xDCE2\xDCCA\xDCD4.txt"},
        {"lone continuation byte", "a\x80z", u"a\xDC80z"},
        {"3-byte sequence cut short", "\xE4\xB8", u"\xDCE4\xDCB8"},
        {"cut short before ASCII", "\xE4\xB8x", u"\xDCE4\xDCB8x"},
        {"4-byte sequence cut short", "\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
        {"overlong C0 80", "\xC0\x80", u"\xDCC0\xDC80"},
        {"overlong E0 80 80", "\xE0\x80\x80", u"\xDCE0\xDC80\xDC80"},
        {"encoded surrogate ED A0 80", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"encoded escape ED B3 A9", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"bytes F5..FF", "\xF5\xF8\xFE\xFF", u"\xDCF5\xDCF8\xDCFE\xDCFF"},
    };
    for (const auto& c : cases) {
        // Compared as hex because lone surrogates cannot be read in a failure message.
        EXPECT_EQ(hexUnits(toText(c.bytes)), hexUnits(c.text)) << c.what;
        const auto bytes = toBytes(c.text);
        ASSERT_TRUE(bytes.has_value()) << c.what;
        EXPECT_EQ(hexBytes(*bytes), hexBytes(c.bytes)) << c.what;
    }
}

TEST(NameText, EveryByteAloneComesBackAsItself) {
    // The counter is an int because an 8-bit one could not reach 256 and end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        EXPECT_EQ(toBytes(toText(bytes)), bytes) << byte;
    }
}

TEST(NameText, RefusesTextWithOtherLoneSurrogates) {
    // DC7F and DD00 lie just outside the escape range. In D83D D83D DE00 the second unit pairs
    // with the third, so the first is the one left alone.
    const struct {
        const char* what;
        std::u16string text;
        char16_t unencodable;
    } cases[] = {
        {"lone high surrogate", u"a\xD800z", 0xD800},
        {"high surrogate at the end", u"a\xDBFF", 0xDBFF},
        {"low surrogate below the escapes", u"\xDC7F", 0xDC7F},
        {"low surrogate above the escapes", u"\xDD00.txt", 0xDD00},
        {"two high surrogates", u"\xD83D\xD83D\xDE00", 0xD83D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toBytes(c.text), std::nullopt) << c.what;
        EXPECT_EQ(firstUnencodable(c.text), c.unencodable) << c.what;
    }
    EXPECT_EQ(firstUnencodable(u"caf\xDCE9 \U0001F600"), std::nullopt);
    // A high surrogate before an escape is one supplementary character.
    EXPECT_EQ(toBytes(u"\xD800\xDC80"), "\xF0\x90\x82\x80");
}

TEST(NameText, WritesBytesAsHex) {
    EXPECT_EQ(hexBytes("caf\xE9"), "63 61 66 E9");
    EXPECT_EQ(hexBytes(""), "");
}

}  // namespace
}  // namespace quorrel::fs::name_text
