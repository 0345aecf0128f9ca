#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

// name -> path of every record, checking that no name is listed twice.
std::map<std::string, std::string> pathsByName(const std::vector<FileInfo>& files) {
    std::map<std::string, std::string> result;
    for (const FileInfo& file : files) EXPECT_TRUE(result.emplace(file.name, file.path).second);
    return result;
}

TEST(ReadDir, ListsFilesOfNestedFoldersWithTheirFolders) {
    TempDir dir;
    dir.writeFile("a.txt", "aa");
    dir.writeFile("s/b.txt", "bbb");
    dir.writeFile("s/deeper/c d.txt");
    dir.writeFile("中文 😀.txt");
    dir.writeFile(".hidden");
    dir.makeFolder("empty");

    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok()) << result.error();
    const std::map<std::string, std::string> expected{
        {"a.txt", dir.path()},      {"b.txt", dir / "s"},    {"c d.txt", dir / "s/deeper"},
        {"中文 😀.txt", dir.path()}, {".hidden", dir.path()},
    };
    EXPECT_EQ(pathsByName(result.value()), expected);
    const auto b = std::find_if(result.value().begin(), result.value().end(),
                                [](const FileInfo& f) { return f.name == "b.txt"; });
    EXPECT_EQ(b->size, 3u);
}

TEST(ReadDir, KeepsSubFolderFilesTogetherInTheirFoldersPlace) {
    TempDir dir;
    for (const char* name : {"s/1", "s/2", "s/3", "t/1", "t/2"}) dir.writeFile(name);
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok());
    std::vector<std::string> folders;
    for (const FileInfo& file : result.value()) {
        if (folders.empty() || folders.back() != file.path) folders.push_back(file.path);
    }
    EXPECT_EQ(folders.size(), 2u) << "each folder's records form one run";
}

TEST(ReadDir, EmptyTreesGiveEmptyLists) {
    TempDir dir;
    EXPECT_TRUE(readDir(dir.path()).value().empty());
    dir.makeFolder("x/y");
    dir.makeFolder("z");
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().empty());
}

TEST(ReadDir, TimesAreMillisecondsAndBefore1970IsZero) {
    TempDir dir;
    testing::setModifiedTime(dir.writeFile("old.txt"), -86400 * 365);
    testing::setModifiedTime(dir.writeFile("new.txt"), 1700000000);
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().size(), 2u);
    for (const FileInfo& file : result.value()) {
        EXPECT_EQ(file.modifiedAt, file.name == "old.txt" ? 0 : 1700000000000LL) << file.name;
    }
}

// Separators the argument brings stay as they are; only those added for
// sub-folders are the system's.
TEST(ReadDir, KeepsTheSeparatorsOfTheArgument) {
    TempDir dir;
    dir.writeFile("a.txt");
    dir.writeFile("s/b.txt");
    dir.writeFile("s/t/c.txt");
    const std::string sep(1, testing::kSeparator);
#ifdef _WIN32
    std::string forward = dir.path();
    std::replace(forward.begin(), forward.end(), '\\', '/');
#endif
    const struct {
        std::string argument, folder, below;
    } cases[] = {
        {dir.path(), dir.path(), dir.path() + sep},
        {dir.path() + sep, dir.path(), dir.path() + sep},
        {dir.path() + sep + sep, dir.path(), dir.path() + sep + sep},
#ifdef _WIN32
        {forward, forward, forward + sep},
        {forward + "/", forward, forward + "/"},
        {dir.path() + "\\/", dir.path(), dir.path() + "\\/"},
#endif
    };
    for (const auto& c : cases) {
        const auto result = readDir(c.argument);
        ASSERT_TRUE(result.ok()) << c.argument << ": " << result.error();
        const std::map<std::string, std::string> expected{
            {"a.txt", c.folder},
            {"b.txt", c.below + "s"},
            {"c.txt", c.below + "s" + sep + "t"},
        };
        EXPECT_EQ(pathsByName(result.value()), expected) << c.argument;
    }
}

TEST(ReadDir, FailsWithTheSystemsTextForMissingPathsAndFiles) {
    TempDir dir;
    const std::string file = dir.writeFile("file.txt");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing", testing::kErrorFileNotFound},
        {dir / "missing/deeper", testing::kErrorPathNotFound},
        {file, testing::kErrorNotAFolder},
    };
    for (const auto& c : cases) {
        const auto result = readDir(c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), testing::systemErrorText(c.error)) << c.path;
    }
}

}  // namespace
}  // namespace quorrel::fs
