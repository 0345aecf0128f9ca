/*
 * Drives renameFile and undoRename against real files in throwaway folders and then checks the
 * disk as well as the result, since a refusal must also leave names and contents untouched. A test
 * writes a file whose content marks it, makes the call, compares the error text where the wording
 * matters, and reads the folder back. renameFile takes the present path and a new name that is
 * resolved against the file's folder, while undoRename takes two full paths, the old one first.
 * The refusal tables run over one shared source file, so a case that moved it would upset those
 * after it.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

// The new name mixes a space, Chinese characters and an emoji, so its UTF-8 bytes must survive the
// way to the disk and back. Comparing the whole listing also shows that the old name is gone.
TEST(RenameFile, RenamesWithinTheFolder) {
    TempDir dir;
    const std::string old = dir.writeFile("a b.txt", "content");
    const auto result = renameFile(old, "新 名字 🎉.txt");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"新 名字 🎉.txt"});
    EXPECT_EQ(testing::readFile(dir / "新 名字 🎉.txt"), "content");
}

// The target exists with other content, so both the refusal and the two contents count: a plain
// POSIX rename would succeed here and lose "B".
TEST(RenameFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    dir.writeFile("b.txt", "B");
    const auto result = renameFile(a, "b.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "重命名失败: " + a + " -> " + (dir / "b.txt") +
                                  ", 错误: " + testing::systemErrorText(testing::kErrorFileExists));
    EXPECT_EQ(testing::readFile(dir / "a.txt"), "A");
    EXPECT_EQ(testing::readFile(dir / "b.txt"), "B");
}

// The first rename makes the name that the second one wants. The second must find it taken at that
// moment and leave b.txt under its own name.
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

// On a file system that ignores letter case, the new name already leads to the source itself. That
// must not count as a taken name, or a change of case alone would be refused.
TEST(RenameFile, ChangesOnlyTheLetterCase) {
    TempDir dir;
    const std::string old = dir.writeFile("photo.JPG", "P");
    const auto result = renameFile(old, "Photo.jpg");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(testing::readFile(dir / "Photo.jpg"), "P");
#ifndef _WIN32  // Windows checks the name on disk on its own, where Wine cannot show it.
    // Reading Photo.jpg would also succeed under the old spelling where case is ignored, so only
    // the listing proves that the stored name changed.
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"Photo.jpg"});
#endif
}

// Here the target exists because it is the source, so the rule against replacing a file must not
// turn this into an error.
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

    // The missing folder must not be created on the way. The expected text joins the new name by
    // hand because the message keeps its "/" as given, while dir / would turn it into the system's
    // separator.
    const auto result = renameFile(b, "nosub/name.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "重命名失败: " + b + " -> " + dir.path() + testing::kSeparator + "nosub/name.txt" +
                  ", 错误: " + testing::systemErrorText(testing::kErrorPathNotFound));
    EXPECT_FALSE(testing::exists(dir / "nosub"));
    EXPECT_EQ(testing::readFile(b), "B");
}

TEST(RenameFile, RefusesWhatCannotBeRenamed) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
#ifdef _WIN32
    const std::string root = dir.path().substr(0, 3);  // the temporary folder's drive, "C:\\"
#else
    const std::string root = "/";
#endif
    // The first two cases fail with a text of their own and no target. The empty name gets as far
    // as a target, the folder's path with a separator at its end, which exists already and so
    // gives the system's text for a taken name.
    const struct {
        const char* name;
        std::string oldPath;
        std::string newName;
        std::string error;
    } cases[] = {
        {"missing source", dir / "missing.txt", "x.txt", "源文件不存在: " + (dir / "missing.txt")},
        {"root has no parent", root, "x", "无法获取父目录: " + root},
        {"empty new name", a, "",
         "重命名失败: " + a + " -> " + dir.path() + testing::kSeparator +
             ", 错误: " + testing::systemErrorText(testing::kErrorFileExists)},
    };
    for (const auto& c : cases) {
        const auto result = renameFile(c.oldPath, c.newName);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
}

#ifdef _WIN32
// A string under the same name as the char testing::kSeparator. Unqualified uses in this namespace
// take this one.
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// Every refused name leaves the disk exactly as it was: the file, its folder,
// the sub-folder, and the folders around it.
TEST(RenameFile, RefusesANameThatLeavesTheFolder) {
    using namespace std::string_literals;
    TempDir dir;
    const std::string folder = dir.makeFolder("in");
    const std::string a = dir.writeFile("in/a.txt", "A");
    dir.makeFolder("in/sub");
    dir.makeFolder("elsewhere");
    // New names are appended to this unchanged, so the expected target shows them as they were
    // typed, with ".." and "/" neither resolved nor converted.
    const std::string below = folder + kSeparator;
    const std::string leaves = "新名称不能离开文件所在的文件夹";
    struct Case {
        const char* name;
        std::string newName;
        std::string target;
        std::string reason;
    };
    // The s suffix keeps the bytes after the NUL, where a plain literal would end at "x" and pass
    // as a harmless name. In "sub/../../x" the first ".." only undoes "sub" and the second leaves
    // the folder, so looking at the start of a name is not enough.
    std::vector<Case> cases = {
        {"parent", "../x", below + "../x", leaves},
        {"parent further down", "sub/../../x", below + "sub/../../x", leaves},
        {"parent alone", "..", below + "..", leaves},
        {"NUL", "x\0/../../y"s, below + "x\0/../../y"s, "新名称不能包含空字符"},
#ifdef _WIN32
        {"drive", "C:\\x", "C:\\x", leaves},
        {"drive-relative", "C:x", "C:x", leaves},
        {"share", "\\\\share\\x", "\\\\share\\x", leaves},
        {"parent with backslashes", "..\\x", below + "..\\x", leaves},
        {"parent with trailing dots and spaces", ".. .\\x", below + ".. .\\x", leaves},
        {"root of the drive", "\\x", folder.substr(0, 2) + "\\x", leaves},
#else
        {"absolute path", dir / "elsewhere/x", dir / "elsewhere/x", leaves},
        {"root", "/x", "/x", leaves},
#endif
    };
#ifndef _WIN32
    // "link/x" has no ".." and looks like a name in a sub-folder. Only following the link shows
    // that it would land in elsewhere, which is why it has a reason text of its own.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "in/link").c_str()), 0);
    cases.push_back({"link to a folder elsewhere", "link/x", below + "link/x",
                     "新名称不能经由链接离开文件所在的文件夹"});
#endif
    for (const auto& c : cases) {
        const auto result = renameFile(a, c.newName);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), "重命名失败: " + a + " -> " + c.target + ", 错误: " + c.reason)
            << c.name;
    }
    EXPECT_EQ(testing::readFile(a), "A");
    // A file that got out through "../x" would show up in this listing, next to the two folders.
    EXPECT_EQ(testing::listNames(dir.path()), (std::vector<std::string>{"elsewhere", "in"}));
    EXPECT_TRUE(testing::listNames(dir / "in/sub").empty());
    EXPECT_TRUE(testing::listNames(dir / "elsewhere").empty());
}

// The counterpart to the refusals: ".." matters only as a whole path component, so "a..b.txt" and
// "..hidden" are ordinary names. Where the backslash is no separator, "e\..\f.txt" is a single
// file name too.
TEST(RenameFile, KeepsNamesThatStayInTheFolder) {
    TempDir dir;
    dir.makeFolder("sub");
    const struct {
        const char* name;
        std::string newName;
        std::string lands;
    } cases[] = {
        {"dots inside a name", "a..b.txt", "a..b.txt"},
        {"leading dots", "..hidden", "..hidden"},
        {"current folder", "./c.txt", "c.txt"},
        {"sub-folder", "sub/d.txt", "sub/d.txt"},
#ifndef _WIN32
        {"backslash is a character", "e\\..\\f.txt", "e\\..\\f.txt"},
#endif
    };
    for (const auto& c : cases) {
        // The source is written anew for each case because the one before moved it away. Its
        // content is the case's title, so the file read back is known to be this case's.
        const std::string file = dir.writeFile("source.txt", c.name);
        const auto result = renameFile(file, c.newName);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
        EXPECT_EQ(testing::readFile(dir / c.lands), c.name);
    }
}

TEST(UndoRename, MovesTheFileBack) {
    TempDir dir;
    const std::string b = dir.writeFile("b.txt", "B");
    // The file lies at the second path and goes back to the first, which must be free.
    ASSERT_TRUE(undoRename(dir / "a.txt", b).ok());
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
}

// Both ends of undoRename keep to one folder as renameFile's name does: a
// file goes between the folder and its sub-folders, and no further.
TEST(UndoRename, MovesBetweenTheFolderAndItsSubFolders) {
    TempDir dir;
    dir.makeFolder("sub");
    // The one file travels from a.txt to sub/b.txt and on to c.txt, so its "A" at the end proves
    // both directions, down into the sub-folder and up out of it.
    const std::string a = dir.writeFile("a.txt", "A");
    ASSERT_TRUE(undoRename(dir / "sub/b.txt", a).ok());
    ASSERT_TRUE(undoRename(dir / "c.txt", dir / "sub/b.txt").ok());
    EXPECT_EQ(testing::readFile(dir / "c.txt"), "A");
}

TEST(UndoRename, RefusesEndsThatLeaveTheFolder) {
    using namespace std::string_literals;
    TempDir dir;
    const std::string a = dir.writeFile("in/a.txt", "A");
    dir.writeFile("elsewhere/e.txt", "E");
    dir.makeFolder("in/sub");
    const std::string leaves = "新名称不能离开文件所在的文件夹";
    const std::string byLink = "新名称不能经由链接离开文件所在的文件夹";
    struct Case {
        const char* name;
        std::string oldPath, newPath, error;
    };
    // One end's folder must hold the other end's folder, or be the same. in and elsewhere are
    // neighbours, so neither direction passes, and "in/sub/../../x" comes out beside in although
    // its text begins there. The expected error is the bare reason, without the two paths that
    // renameFile puts before it.
    std::vector<Case> cases = {
        {"into a folder beside", dir / "elsewhere/x", a, leaves},
        {"out of a folder beside", dir / "in/x", dir / "elsewhere/e.txt", leaves},
        {"climbing", dir / "in/sub/../../x", a, leaves},
        {"between two sub-folders", dir / "in/sub/x", dir / "elsewhere/e.txt", leaves},
        {"NUL", dir / "in/x\0y"s, a, "新名称不能包含空字符"},
    };
#ifndef _WIN32
    // Through the link, a path that reads as below in really lies in elsewhere. Both ends are
    // tried, since either the old or the new path can pass through it.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "in/link").c_str()), 0);
    cases.push_back({"into a link to a folder elsewhere", dir / "in/link/x", a, byLink});
    cases.push_back(
        {"out of a link to a folder elsewhere", dir / "in/e.txt", dir / "in/link/e.txt", byLink});
#endif
    for (const auto& c : cases) {
        const auto result = undoRename(c.oldPath, c.newPath);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    EXPECT_EQ(testing::readFile(a), "A");
    EXPECT_EQ(testing::listNames(dir / "elsewhere"), std::vector<std::string>{"e.txt"});
    EXPECT_TRUE(testing::listNames(dir / "in/sub").empty());
}

// Three causes are kept apart: the old name is taken, the file to move back is gone, or the old
// path's folder is gone. Only the second is reported with the missing file's path.
TEST(UndoRename, FailsWithTheSystemsTextOrNamesTheMissingFile) {
    TempDir dir;
    dir.writeFile("a.txt", "A");
    const std::string b = dir.writeFile("b.txt", "B");
    const struct {
        std::string oldPath, newPath, error;
    } cases[] = {
        {dir / "a.txt", b, testing::systemErrorText(testing::kErrorFileExists)},
        {dir / "c.txt", dir / "missing.txt", "源文件不存在: " + (dir / "missing.txt")},
        // Into a sub-folder that is not there: the file is, so the system's text tells.
        {dir / "none/a.txt", b, testing::systemErrorText(testing::kErrorPathNotFound)},
    };
    for (const auto& c : cases) {
        const auto result = undoRename(c.oldPath, c.newPath);
        ASSERT_FALSE(result.ok()) << c.newPath;
        EXPECT_EQ(result.error(), c.error) << c.newPath;
    }
    EXPECT_EQ(testing::readFile(dir / "a.txt"), "A");
    EXPECT_EQ(testing::readFile(b), "B");
}

}  // namespace
}  // namespace quorrel::fs
