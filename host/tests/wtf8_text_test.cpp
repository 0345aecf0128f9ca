/*
 * Checks the conversion between UTF-16 and WTF-8, and the JSON quoting of the same bytes, against
 * tables of exact values and one exhaustive loop. Lone surrogates must survive as three-byte
 * sequences, while a high surrogate directly followed by a low one becomes one four-byte sequence.
 * Bytes that UTF-16 cannot produce are tested only in the decoding and quoting directions, because
 * they have no round trip.
 */
#include "../fs/wtf8_text.h"

#include <gtest/gtest.h>

#include "../fs/json_text.h"
#include "../fs/name_text.h"
#include "test_support.h"

namespace quorrel::fs::wtf8 {
namespace {

using name_text::hexBytes;
using testing::hexUnits;

// Each case goes both ways: its UTF-16 to WTF-8, and back; and the JSON the
// page receives for it is what JSON.stringify writes of the same text, so a
// name goes from the page to the host and back unchanged.
TEST(Wtf8Text, TurnsUtf16IntoWtf8AndBackWithoutLoss) {
    // A hex escape takes in every hex digit after it, so a literal is split where the next
    // character is one: \xDC00 followed by a would otherwise be read as \xDC00a.
    const struct {
        const char* what;
        std::u16string text;
        std::string bytes;
        std::string json;
    } cases[] = {
        {"empty", u"", "", R"("")"},
        {"ASCII", u"plain.txt", "plain.txt", R"("plain.txt")"},
        {"2- and 3-byte UTF-8", u"caf\u00E9 \u4E2D", "caf\xC3\xA9 \xE4\xB8\xAD",
         "\"caf\xC3\xA9 \xE4\xB8\xAD\""},
        {"a valid pair is 4-byte UTF-8", u"\U0001F600.jpg", "\xF0\x9F\x98\x80.jpg",
         "\"\xF0\x9F\x98\x80.jpg\""},
        {"a real U+FFFD", u"caf\uFFFD", "caf\xEF\xBF\xBD", "\"caf\xEF\xBF\xBD\""},
        {"lone high surrogate", u"x\xD800y.txt", "x\xED\xA0\x80y.txt", R"("x\ud800y.txt")"},
        {"lone low surrogate", u"x\xDFFFy", "x\xED\xBF\xBFy", R"("x\udfffy")"},
        {"a high surrogate at the end", u"a\xDBFF", "a\xED\xAF\xBF", R"("a\udbff")"},
        {"a low surrogate at the start",
         u"\xDC00"
         "a",
         "\xED\xB0\x80"
         "a",
         R"("\udc00a")"},
        {"a reversed pair is two lone surrogates", u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD",
         R"("\ude00\ud83d")"},
        {"a high surrogate before a pair", u"\xD83D\xD83D\xDE00", "\xED\xA0\xBD\xF0\x9F\x98\x80",
         "\"\\ud83d\xF0\x9F\x98\x80\""},
        {"what Linux reads as a byte is a surrogate here", u"caf\xDCE9", "caf\xED\xB3\xA9",
         R"("caf\udce9")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexBytes(fromUtf16(c.text)), hexBytes(c.bytes)) << c.what;
        EXPECT_EQ(hexUnits(toUtf16(c.bytes)), hexUnits(c.text)) << c.what;
        EXPECT_EQ(json::quoted(c.bytes, json::NameForm::Wtf8), c.json) << c.what;
    }
}

TEST(Wtf8Text, EveryCodeUnitAloneComesBackAsItself) {
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and keep the loop from
    // ending.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string text(1, static_cast<char16_t>(unit));
        ASSERT_EQ(toUtf16(fromUtf16(text)), text) << unsigned(unit);
    }
}

// No UTF-16 gives these; they read as toWide has always read them.
TEST(Wtf8Text, BytesOfNoSequenceReadAsReplacementCharacters) {
    // ED A0 gives two replacement characters, one per byte. ED A0 BD and ED B8 80 decode to D83D
    // and DE00, which side by side in UTF-16 are the pair for U+1F600. Encoding that again would
    // give F0 9F 98 80, so fromUtf16 is not checked here; the JSON keeps two escapes, which a
    // parser joins into the same pair.
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
        std::string json;
    } cases[] = {
        {"Latin-1", "caf\xE9", u"caf\uFFFD", R"("caf\ufffd")"},
        {"a surrogate's sequence cut short", "\xED\xA0", u"\uFFFD\uFFFD", R"("\ufffd\ufffd")"},
        {"a pair as two surrogates' sequences", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600",
         R"("\ud83d\ude00")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexUnits(toUtf16(c.bytes)), hexUnits(c.text)) << c.what;
        EXPECT_EQ(json::quoted(c.bytes, json::NameForm::Wtf8), c.json) << c.what;
    }
}

}  // namespace
}  // namespace quorrel::fs::wtf8
