/*
 * Runs readDir and folderIgnoresCase on real temporary trees and compares the records with what
 * was written there. A record's path is the folder that holds the file, not the path of the file
 * itself, so most checks map names to folders. Errors that a real disk will not produce on demand
 * come from a hook set through read_dir_fault, which the fixture installs before each of its tests
 * and removes afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../fs/file_commands.h"
#include "../fs/read_dir_fault.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

// name -> path of every record, checking that no name is listed twice.
std::map<std::string, std::string> pathsByName(const std::vector<FileInfo>& files) {
    std::map<std::string, std::string> result;
    // emplace leaves an existing entry alone and returns false in second, so a name listed twice
    // fails here instead of vanishing in the map. The trees must therefore use each file name
    // once.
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
    // The folder "empty" has no entry: folders give no records of their own.
    const std::map<std::string, std::string> expected{
        {"a.txt", dir.path()},      {"b.txt", dir / "s"},    {"c d.txt", dir / "s/deeper"},
        {"中文 😀.txt", dir.path()}, {".hidden", dir.path()},
    };
    EXPECT_EQ(pathsByName(result.value().files), expected);
    const auto b = std::find_if(result.value().files.begin(), result.value().files.end(),
                                [](const FileInfo& f) { return f.name == "b.txt"; });
    EXPECT_EQ(b->size, 3u);
}

TEST(ReadDir, KeepsSubFolderFilesTogetherInTheirFoldersPlace) {
    TempDir dir;
    for (const char* name : {"s/1", "s/2", "s/3", "t/1", "t/2"}) dir.writeFile(name);
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok());
    std::vector<std::string> folders;
    // A folder is added whenever the path differs from the record before. Records in the order s,
    // t, s would give three entries instead of two; which of the two folders comes first is left
    // open.
    for (const FileInfo& file : result.value().files) {
        if (folders.empty() || folders.back() != file.path) folders.push_back(file.path);
    }
    EXPECT_EQ(folders.size(), 2u) << "each folder's records form one run";
}

TEST(ReadDir, EmptyTreesGiveEmptyLists) {
    TempDir dir;
    EXPECT_TRUE(readDir(dir.path()).value().files.empty());
    dir.makeFolder("x/y");
    dir.makeFolder("z");
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().files.empty());
}

TEST(ReadDir, TimesAreMillisecondsAndBefore1970IsZero) {
    TempDir dir;
    // 365 days before the epoch is a negative time, which must come out as 0. The other file's
    // 1700000000 seconds become 1700000000000 milliseconds.
    testing::setModifiedTime(dir.writeFile("old.txt"), -86400 * 365);
    testing::setModifiedTime(dir.writeFile("new.txt"), 1700000000);
    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().files.size(), 2u);
    for (const FileInfo& file : result.value().files) {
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
    // folder is expected for files directly in the argument, below is the prefix for sub-folders.
    // Trailing separators are dropped from the first but kept in the second: for an argument D//
    // on Linux, a.txt is in D, b.txt in D//s and c.txt in D//s/t.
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
        EXPECT_EQ(pathsByName(result.value().files), expected) << c.argument;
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
        // The message starts with the path exactly as it was passed in, followed by a colon and
        // the system's text.
        EXPECT_EQ(result.error(), c.path + ": " + testing::systemErrorText(c.error)) << c.path;
    }
}

// The temporary folder is on the system's usual file system: one that tells
// letter case apart on Linux, one that ignores it on Windows.
TEST(CaseRules, TheUsualFileSystemAndTheListingAgree) {
    TempDir dir;
    dir.writeFile("s/Mixed.txt");
#ifdef _WIN32
    const bool expected = true;
#else
    const bool expected = false;
#endif
    for (const std::string& folder : {dir.path(), dir / "s"}) {
        const auto ignores = folderIgnoresCase(folder);
        ASSERT_TRUE(ignores.ok()) << ignores.error();
        EXPECT_EQ(ignores.value(), expected) << folder;
    }
    const auto listing = readDir(dir.path());
    ASSERT_TRUE(listing.ok()) << listing.error();
    // The listing names the folders that ignore case, the listed one before its sub-folder.
    // Vectors are compared, so the order counts; where case matters the list is empty.
    const std::vector<std::string> caseless =
        expected ? std::vector<std::string>{dir.path(), dir / "s"} : std::vector<std::string>{};
    EXPECT_EQ(listing.value().caseless, caseless);

    const auto missing = folderIgnoresCase(dir / "missing");
    ASSERT_FALSE(missing.ok());
    // Unlike readDir, folderIgnoresCase gives the system's text alone, without the path in front.
    EXPECT_EQ(missing.error(), testing::systemErrorText(testing::kErrorFileNotFound));
}

#ifdef _WIN32
constexpr int kErrorIo = 1117;  // ERROR_IO_DEVICE
#else
constexpr int kErrorIo = 5;  // EIO
#endif

// Reading the entries of any folder named "broken" fails after two entries.
int breakFoldersNamedBroken(const std::string& folderPath, std::size_t entriesRead) {
    const std::string name = "broken";
    // The length is tested first because the subtraction is unsigned: for a path shorter than the
    // name it would wrap round, and compare would throw std::out_of_range.
    const bool broken = folderPath.size() >= name.size() &&
                        folderPath.compare(folderPath.size() - name.size(), name.size(), name) == 0;
    // Zero means no fault, so reading goes on; any other value is taken as the system's error
    // code.
    return broken && entriesRead == 2 ? kErrorIo : 0;
}

class ReadDirFailingPartway : public ::testing::Test {
protected:
    void SetUp() override { read_dir_fault::set(breakFoldersNamedBroken); }
    // The hook outlives the test that set it. TearDown also runs after a failed ASSERT, so later
    // tests read their folders without the fault.
    void TearDown() override { read_dir_fault::set(nullptr); }
};

// Nothing of a folder that broke off is listed, not even what was read of it
// before, nor anything of its sub-folders; the folder is named instead.
TEST_F(ReadDirFailingPartway, ASubFolderIsSkippedWithItsPathAndTheSystemsText) {
    TempDir dir;
    dir.writeFile("a.txt");
    for (const char* name : {"1", "2", "3", "4", "inner/5"})
        dir.writeFile("s/broken/" + std::string(name));
    dir.writeFile("s/b.txt");

    const auto result = readDir(dir.path());
    ASSERT_TRUE(result.ok()) << result.error();
    const std::map<std::string, std::string> expected{{"a.txt", dir.path()}, {"b.txt", dir / "s"}};
    EXPECT_EQ(pathsByName(result.value().files), expected);
    // One entry stands for the whole broken folder; its sub-folder "inner" is not named
    // separately. Path and error are separate fields here, so the text has no path in front.
    ASSERT_EQ(result.value().skipped.size(), 1u);
    EXPECT_EQ(result.value().skipped[0].path, dir / "s/broken");
    EXPECT_EQ(result.value().skipped[0].error, testing::systemErrorText(kErrorIo));
}

// The same fault in the folder that was asked for leaves nothing to list, so the call itself fails
// instead of reporting a skipped folder.
TEST_F(ReadDirFailingPartway, TheListedFolderFailsTheCallWithItsPath) {
    TempDir dir;
    for (const char* name : {"1", "2", "3", "4"}) dir.writeFile("broken/" + std::string(name));
    const auto result = readDir(dir / "broken");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), (dir / "broken") + ": " + testing::systemErrorText(kErrorIo));
}

}  // namespace
}  // namespace quorrel::fs
