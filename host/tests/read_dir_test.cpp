#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "../fs/file_commands.h"
#include "../fs/os_error.h"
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

TEST(ReadDir, LinkToFolderIsOneRecordOfTheLinkItself) {
    TempDir dir;
    dir.writeFile("target/inside.txt", "0123456789");
    dir.makeFolder("listed");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "listed/link").c_str()), 0);
    const long long linkTime = 1000000000;
    testing::setModifiedTime(dir / "listed/link", linkTime);

    const auto result = readDir(dir / "listed");
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().size(), 1u);
    const FileInfo& link = result.value().front();
    EXPECT_EQ(link.name, "link");
    EXPECT_EQ(link.size, (dir / "target").size()) << "the link's own size is its target text";
    EXPECT_EQ(link.modifiedAt, linkTime * 1000);
}

TEST(ReadDir, TimesAreMillisecondsAndBefore1970IsZero) {
    TempDir dir;
    testing::setModifiedTime(dir.writeFile("old.txt"), -86400 * 365);
    testing::setModifiedTime(dir.writeFile("new.txt"), 1700000000);
    for (const FileInfo& file : readDir(dir.path()).value()) {
        EXPECT_EQ(file.modifiedAt, file.name == "old.txt" ? 0 : 1700000000000LL) << file.name;
    }
}

TEST(ReadDir, KeepsTheSeparatorsOfTheArgument) {
    TempDir dir;
    dir.writeFile("a.txt");
    dir.writeFile("s/b.txt");
    const std::string argument = dir.path() + "//";
    const auto files = pathsByName(readDir(argument).value());
    EXPECT_EQ(files.at("a.txt"), dir.path());
    EXPECT_EQ(files.at("b.txt"), dir.path() + "//s");
}

TEST(ReadDir, FailsWithTheSystemsTextForMissingPathsAndFiles) {
    TempDir dir;
    const std::string file = dir.writeFile("file.txt");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir / "missing", "No such file or directory (os error 2)"},
        {file, "Not a directory (os error 20)"},
    };
    for (const auto& c : cases) {
        const auto result = readDir(c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(ReadDir, AnUnreadableSubFolderFailsTheWholeCall) {
    TempDir dir;
    dir.writeFile("a.txt");
    dir.writeFile("locked/b.txt");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    // Root reads every folder, so the walk runs as an ordinary user.
    const std::string answer = testing::runAsUnprivilegedUser([&] {
        const auto result = readDir(dir.path());
        return result.ok() ? std::string("listed") : result.error();
    });
    EXPECT_EQ(answer, "Permission denied (os error 13)");
}

}  // namespace
}  // namespace quorrel::fs
