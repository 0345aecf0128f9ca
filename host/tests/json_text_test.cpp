#include "../fs/json_text.h"

#include <gtest/gtest.h>

namespace quorrel::fs {
namespace {

TEST(JsonText, QuotesTextAndEscapesInvalidBytesAsThePagesText) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain.txt", R"("plain.txt")"},
        {"quote\" back\\slash", R"("quote\" back\\slash")"},
        {"tab\tnew\nline\x01", R"("tab\tnew\nline\u0001")"},
        {"中文 😀", "\"中文 😀\""},
        {"bad\xFF"
         "byte",
         R"("bad\udcffbyte")"},
        {"caf\xE9.txt", R"("caf\udce9.txt")"},
        {"caf\xEF\xBF\xBD.txt", "\"caf\xEF\xBF\xBD.txt\""},
        {"cut \xE4\xB8", R"("cut \udce4\udcb8")"},
        {"surrogate \xED\xA0\x80", R"("surrogate \udced\udca0\udc80")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::quoted(c.text, json::NameForm::Bytes), c.json) << c.text;
}

TEST(JsonText, WritesRecordsWithTheirKeys) {
    Listing listing;
    // The second size is 2^64 - 1, which a signed or floating-point conversion on the way to the
    // text would spoil.
    listing.files = {{"a.txt", "/x", 12, 1700000000123LL},
                     {"b", "/x/y", 18446744073709551615ULL, 0}};
    listing.skipped = {{"/x/z", "Permission denied (os error 13)"}};
    listing.caseless = {"/x", "/x/y"};
    // The skipped line needs the R"j( delimiter because its text holds )" after "os error 13",
    // which would end a plain raw string.
    EXPECT_EQ(
        json::fromListing(listing),
        R"({"files":[{"name":"a.txt","path":"/x","is_dir":false,"size":12,"modified_at":1700000000123},)"
        R"({"name":"b","path":"/x/y","is_dir":false,"size":18446744073709551615,"modified_at":0}],)"
        R"j("skipped":[{"path":"/x/z","error":"Permission denied (os error 13)"}],)j"
        R"("caseless":["/x","/x/y"]})");
    EXPECT_EQ(json::fromListing({}), R"({"files":[],"skipped":[],"caseless":[]})");
    EXPECT_EQ(json::fromMetadata({5, 6}), R"({"size":5,"modified_at":6})");
}

}  // namespace
}  // namespace quorrel::fs
