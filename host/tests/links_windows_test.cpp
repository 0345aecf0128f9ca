// Reparse points (symbolic links and junctions) and access control as Windows
// has them. Wine makes neither links nor junctions and enforces no access
// control, so under Wine these tests are skipped and say why.
#include <gtest/gtest.h>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

constexpr const char* kNoLinksUnderWine =
    "Wine answers CreateSymbolicLinkW and FSCTL_SET_REPARSE_POINT without making a reparse point";

// GTEST_SKIP returns only from the function it stands in. Callers must therefore return at once
// after this call, or the test would go on without its links. Under Wine the first skip already
// leaves, so the second reason is given only on real Windows.
void skipWithoutLinks() {
    if (testing::runningUnderWine()) GTEST_SKIP() << kNoLinksUnderWine;
    GTEST_SKIP() << "this account may not make symbolic links (no developer mode or privilege)";
}

// A junction and a folder symbolic link each give one record of their own,
// and nothing below them is listed.
TEST(ReadDirWindows, ReparsePointsToFoldersAreOneRecordSkippedUnderWine) {
    TempDir dir;
    dir.writeFile("target/inside.txt", "0123456789");
    dir.makeFolder("listed");
    // Both kinds are needed for the two records expected below, so failing to make either one
    // skips the test.
    if (!testing::makeJunction(dir / "listed/junction", dir / "target") ||
        !testing::makeSymbolicLink(dir / "listed/link", dir / "target", true)) {
        return skipWithoutLinks();
    }
    // Each link gets its own time, so that the records can be told apart: 1000000000 seconds must
    // come back as 1000000000000 milliseconds for the junction.
    testing::setModifiedTime(dir / "listed/junction", 1000000000);
    testing::setModifiedTime(dir / "listed/link", 1100000000);

    const auto result = readDir(dir / "listed");
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().files.size(), 2u);
    for (const FileInfo& record : result.value().files) {
        EXPECT_EQ(record.path, dir / "listed");
        // Size 0 belongs to the link's own record. The file behind both links has ten bytes and
        // must not appear.
        EXPECT_EQ(record.size, 0u) << record.name;
        EXPECT_EQ(record.modifiedAt, record.name == "junction" ? 1000000000000LL : 1100000000000LL);
    }
}

TEST(GetFileMetadataWindows, FollowsLinksAndBrokenLinksFailSkippedUnderWine) {
    TempDir dir;
    const std::string file = dir.writeFile("data.bin", std::string(1234, 'x'));
    testing::setModifiedTime(file, 1600000000);
    // The last argument is false for a link to a file; the folder link in the test above passes
    // true. The target named gone is never created, which makes the second link a broken one.
    if (!testing::makeSymbolicLink(dir / "link", file, false) ||
        !testing::makeSymbolicLink(dir / "broken", dir / "gone", false)) {
        return skipWithoutLinks();
    }
    const auto linked = getFileMetadata(dir / "link");
    ASSERT_TRUE(linked.ok()) << linked.error();
    EXPECT_EQ(linked.value().size, 1234u);
    EXPECT_EQ(linked.value().modifiedAt, 1600000000000LL);

    const auto broken = getFileMetadata(dir / "broken");
    ASSERT_FALSE(broken.ok());
    // The link itself is there, so the missing file that the error speaks of is its target.
    EXPECT_EQ(broken.error(), testing::systemErrorText(testing::kErrorFileNotFound));
}

TEST(RenameFileWindows, RefusesAJunctionOnTheWaySkippedUnderWine) {
    TempDir dir;
    const std::string a = dir.writeFile("in/a.txt", "A");
    dir.makeFolder("elsewhere");
    if (!testing::makeJunction(dir / "in/junction", dir / "elsewhere")) return skipWithoutLinks();
    // The new name has no ".." and looks as if it stayed below the folder in. Only the junction
    // leads out to elsewhere, so the text of the name alone cannot reveal it.
    const auto result = renameFile(a, "junction\\x.txt");
    ASSERT_FALSE(result.ok());
    // The target is shown as it was asked for, through the junction and with the given backslash,
    // not as the place the junction leads to.
    EXPECT_EQ(result.error(), "重命名失败: " + a + " -> " + (dir / "in/junction") +
                                  "\\x.txt, 错误: 新名称不能经由链接离开文件所在的文件夹");
    // The refusal has to come before anything moves: the file keeps its place, and nothing arrives
    // behind the junction.
    EXPECT_EQ(testing::readFile(a), "A");
    EXPECT_TRUE(testing::listNames(dir / "elsewhere").empty());
}

TEST(ReadDirWindows, AnUnreadableSubFolderIsSkippedAndNamedSkippedUnderWine) {
    if (testing::runningUnderWine()) GTEST_SKIP() << "Wine enforces no access control lists";
    TempDir dir;
    dir.writeFile("a.txt");
    dir.writeFile("locked/b.txt");
    ASSERT_TRUE(testing::denyEveryone(dir / "locked"));
    const auto result = readDir(dir.path());
    // Access is given back before the first assertion. A fatal failure would return early and
    // leave a folder that the clean-up might be unable to remove.
    testing::allowEveryone(dir / "locked");
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().files.size(), 1u);
    EXPECT_EQ(result.value().files[0].name, "a.txt");
    ASSERT_EQ(result.value().skipped.size(), 1u);
    EXPECT_EQ(result.value().skipped[0].path, dir / "locked");
    EXPECT_EQ(result.value().skipped[0].error, testing::systemErrorText(5));  // ACCESS_DENIED
}

}  // namespace
}  // namespace quorrel::fs
