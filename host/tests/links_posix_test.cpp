// Links and permissions as POSIX systems have them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "../fs/file_commands.h"
#include "../fs/no_replace_rename.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

TEST(ReadDir, LinkToFolderIsOneRecordOfTheLinkItself) {
    TempDir dir;
    dir.writeFile("target/inside.txt", "0123456789");
    dir.makeFolder("listed");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "listed/link").c_str()), 0);
    const long long linkTime = 1000000000;
    // The time has to land on the link itself, not on the folder it points to, or the check of
    // modifiedAt below would fail. It is given in seconds, and the record holds milliseconds.
    testing::setModifiedTime(dir / "listed/link", linkTime);

    const auto result = readDir(dir / "listed");
    ASSERT_TRUE(result.ok()) << result.error();
    // One record means that the walk did not go through the link: following it would have listed
    // inside.txt.
    ASSERT_EQ(result.value().files.size(), 1u);
    const FileInfo& link = result.value().files.front();
    EXPECT_EQ(link.name, "link");
    EXPECT_EQ(link.size, (dir / "target").size()) << "the link's own size is its target text";
    EXPECT_EQ(link.modifiedAt, linkTime * 1000);
}

// Root reads every folder, so these walks run as an ordinary user.
TEST(ReadDir, AnUnreadableSubFolderIsSkippedAndNamedWhileTheRestIsListed) {
    TempDir dir;
    dir.writeFile("a.txt");
    dir.writeFile("locked/b.txt");
    dir.writeFile("open/c.txt");
    // The modes are set outright so that the umask and the temporary folder's own mode do not
    // matter. The other user must be able to read and enter the top folder and open, and mode 0
    // shuts it out of locked alone.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    // The walk hands back a single string, so files, skipped folders and a failure are all
    // flattened into text and compared at the end.
    const std::string answer = testing::runAsUnprivilegedUser([&] {
        const auto result = readDir(dir.path());
        if (!result.ok()) return "failed: " + result.error();
        std::vector<std::string> lines;
        for (const FileInfo& file : result.value().files) lines.push_back(file.name);
        for (const SkippedFolder& skipped : result.value().skipped) {
            lines.push_back("skipped " + skipped.path + ": " + skipped.error);
        }
        // Folder enumeration has no fixed order; sorting gives one answer to compare with.
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    });
    EXPECT_EQ(answer,
              "a.txt\nc.txt\nskipped " + (dir / "locked") + ": Permission denied (os error 13)\n");
}

TEST(ReadDir, AnUnreadableTopFolderFailsWithItsPath) {
    TempDir dir;
    dir.writeFile("locked/b.txt");
    // The parent stays open to the other user, so the refusal comes from locked itself. As the top
    // of the walk it makes the whole call fail, where a locked sub-folder is only skipped.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    const std::string answer = testing::runAsUnprivilegedUser([&] {
        const auto result = readDir(dir / "locked");
        return result.ok() ? std::string("listed") : result.error();
    });
    EXPECT_EQ(answer, (dir / "locked") + ": Permission denied (os error 13)");
}

TEST(GetFileMetadata, FollowsLinksAndBrokenLinksFail) {
    TempDir dir;
    const std::string file = dir.writeFile("data.bin", std::string(1234, 'x'));
    testing::setModifiedTime(file, 1600000000);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "broken").c_str()), 0);

    // Unlike readDir, which reports the link itself, this gives the size and time of the target:
    // 1234 bytes and 1600000000 seconds as milliseconds.
    const auto linked = getFileMetadata(dir / "link");
    ASSERT_TRUE(linked.ok()) << linked.error();
    EXPECT_EQ(linked.value().size, 1234u);
    EXPECT_EQ(linked.value().modifiedAt, 1600000000000LL);

    const auto broken = getFileMetadata(dir / "broken");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "No such file or directory (os error 2)");
}

// A link whose target is gone is still there to be renamed: a refused rename
// of it says why, not that it is gone.
TEST(RenameFile, ABrokenLinkRefusedIsNotCalledMissing) {
    TempDir dir;
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "broken").c_str()), 0);
    dir.writeFile("taken.txt", "T");

    // The taken name forces a refusal. An existence check that follows links would take the broken
    // source for missing and answer 源文件不存在 (the source file does not exist).
    const Done renamed = renameFile(dir / "broken", "taken.txt");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().find("源文件不存在"), std::string::npos) << renamed.error();
    // undoRename takes the original path first and the present one second, so this tries to move
    // broken onto taken.txt and is refused in the same way.
    const Done moved = undoRename(dir / "taken.txt", dir / "broken");
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().find("源文件不存在"), std::string::npos) << moved.error();
    EXPECT_EQ(testing::readFile(dir / "taken.txt"), "T");
    EXPECT_TRUE(isLink(dir / "broken"));
}

}  // namespace
}  // namespace quorrel::fs
