#include <gtest/gtest.h>

#include "../fs/os_error.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

// The system's message, whole and in UTF-8 whatever the user's language (the
// test run under Wine uses Chinese), with no line break of its own.
TEST(OsErrorWindows, IsTheSystemsOwnMessageInUtf8) {
    for (const int code : {2, 3, 5, 123, 183, 267}) {
        const std::string text = osErrorText(code);
        EXPECT_EQ(text, testing::systemErrorText(code));
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quorrel::fs
