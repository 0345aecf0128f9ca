#include <gtest/gtest.h>
#include <unistd.h>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

TEST(GetFileMetadata, MeasuresTheFileAndFollowsLinks) {
    TempDir dir;
    const std::string file = dir.writeFile("data.bin", std::string(1234, 'x'));
    testing::setModifiedTime(file, 1600000000);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);

    for (const std::string& path : {file, dir / "link"}) {
        const auto result = getFileMetadata(path);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value().size, 1234u) << path;
        EXPECT_EQ(result.value().modifiedAt, 1600000000000LL) << path;
    }
}

TEST(GetFileMetadata, MissingFilesAndBrokenLinksFail) {
    TempDir dir;
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "broken").c_str()), 0);
    for (const std::string& path : {dir / "missing", dir / "broken"}) {
        const auto result = getFileMetadata(path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
    }
}

}  // namespace
}  // namespace quorrel::fs
