#include <gtest/gtest.h>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

TEST(RenameFile, RenamesWithinTheFolder) {
    TempDir dir;
    const std::string old = dir.writeFile("a b.txt", "content");
    const auto result = renameFile(old, "新 名字 🎉.txt");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"新 名字 🎉.txt"});
    EXPECT_EQ(testing::readFile(dir / "新 名字 🎉.txt"), "content");
}

TEST(RenameFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    dir.writeFile("b.txt", "B");
    const auto result = renameFile(a, "b.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "重命名失败: " + a + " -> " + (dir / "b.txt") + ", 错误: File exists (os error 17)");
    EXPECT_EQ(testing::readFile(dir / "a.txt"), "A");
    EXPECT_EQ(testing::readFile(dir / "b.txt"), "B");
}

TEST(RenameFile, TwoFilesTakingOneNameKeepBoth) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    const std::string b = dir.writeFile("b.txt", "B");
    EXPECT_TRUE(renameFile(a, "same.txt").ok());
    EXPECT_FALSE(renameFile(b, "same.txt").ok());
    EXPECT_EQ(testing::readFile(dir / "same.txt"), "A");
    EXPECT_EQ(testing::readFile(dir / "b.txt"), "B");
}

TEST(RenameFile, NeverReplacesAFolder) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    dir.makeFolder("taken");
    EXPECT_FALSE(renameFile(a, "taken").ok());
    EXPECT_EQ(testing::readFile(a), "A");
}

TEST(RenameFile, ChangesOnlyTheLetterCase) {
    TempDir dir;
    const std::string old = dir.writeFile("photo.JPG", "P");
    ASSERT_TRUE(renameFile(old, "Photo.jpg").ok());
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"Photo.jpg"});
}

TEST(RenameFile, SameNameIsNoChange) {
    TempDir dir;
    const std::string old = dir.writeFile("same.txt", "S");
    EXPECT_TRUE(renameFile(old, "same.txt").ok());
    EXPECT_EQ(testing::readFile(old), "S");
}

TEST(RenameFile, MovesIntoAnExistingSubFolderOnly) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    const std::string b = dir.writeFile("b.txt", "B");
    dir.makeFolder("sub");

    ASSERT_TRUE(renameFile(a, "sub/name.txt").ok());
    EXPECT_EQ(testing::readFile(dir / "sub/name.txt"), "A");

    const auto result = renameFile(b, "nosub/name.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "重命名失败: " + b + " -> " + (dir / "nosub/name.txt") +
                                  ", 错误: No such file or directory (os error 2)");
    EXPECT_FALSE(testing::exists(dir / "nosub"));
    EXPECT_EQ(testing::readFile(b), "B");
}

TEST(RenameFile, RefusesWhatCannotBeRenamed) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    const struct {
        const char* name;
        std::string oldPath;
        std::string newName;
        std::string error;
    } cases[] = {
        {"missing source", dir / "missing.txt", "x.txt", "源文件不存在: " + (dir / "missing.txt")},
        {"root has no parent", "/", "x", "无法获取父目录: /"},
        {"empty new name", a, "",
         "重命名失败: " + a + " -> " + dir.path() + "/, 错误: File exists (os error 17)"},
    };
    for (const auto& c : cases) {
        const auto result = renameFile(c.oldPath, c.newName);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(UndoRename, MovesTheFileBack) {
    TempDir dir;
    const std::string b = dir.writeFile("b.txt", "B");
    ASSERT_TRUE(undoRename(dir / "a.txt", b).ok());
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(UndoRename, FailsWithTheSystemsTextAlone) {
    TempDir dir;
    dir.writeFile("a.txt", "A");
    const std::string b = dir.writeFile("b.txt", "B");
    const struct {
        std::string oldPath, newPath, error;
    } cases[] = {
        {dir / "a.txt", b, "File exists (os error 17)"},
        {dir / "c.txt", dir / "missing.txt", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        const auto result = undoRename(c.oldPath, c.newPath);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_EQ(testing::readFile(dir / "a.txt"), "A");
    EXPECT_EQ(testing::readFile(b), "B");
}

}  // namespace
}  // namespace quorrel::fs
