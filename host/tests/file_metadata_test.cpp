/*
 * Checks that getFileMetadata gives the size in bytes and the time of the last change, and that a
 * path that leads nowhere fails with the system's own error text.
 */
#include <gtest/gtest.h>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

TEST(GetFileMetadata, MeasuresTheFile) {
    TempDir dir;
    const std::string file = dir.writeFile("数据 😀.bin", std::string(1234, 'x'));
    testing::setModifiedTime(file, 1600000000);
    const auto result = getFileMetadata(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().size, 1234u);
    // The time is set in seconds and reported in milliseconds, so 1600000000 comes back multiplied
    // by 1000.
    EXPECT_EQ(result.value().modifiedAt, 1600000000000LL);
}

TEST(GetFileMetadata, MissingFilesFail) {
    TempDir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing", testing::kErrorFileNotFound},
        {dir / "missing/deeper", testing::kErrorPathNotFound},
    };
    for (const auto& c : cases) {
        const auto result = getFileMetadata(c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), testing::systemErrorText(c.error)) << c.path;
    }
}

}  // namespace
}  // namespace quorrel::fs
