// Renames on a FAT volume mounted through FUSE, where the system neither
// refuses to replace nor makes hard links, and numbers an entry anew for each
// spelling of its name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "../fs/file_commands.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

class FuseFat : public ::testing::Test {
protected:
    void SetUp() override {
        if (!volume_.mounted()) GTEST_SKIP() << volume_.whyNotMounted();
    }
    std::string at(const std::string& relative) const { return volume_.path() + "/" + relative; }

    testing::FuseFatVolume volume_;
};

TEST_F(FuseFat, ChangesOnlyTheLetterCase) {
    const std::string folder = at("d");
    testing::makeFolderAt(folder);
    const std::string photo = folder + "/photo.JPG";
    testing::writeFileAt(photo, "P");
    ASSERT_TRUE(renameFile(photo, "photo.jpg").ok());
    EXPECT_EQ(testing::listNames(folder), std::vector<std::string>{"photo.jpg"});
    ASSERT_TRUE(undoRename(photo, folder + "/photo.jpg").ok());
    EXPECT_EQ(testing::listNames(folder), std::vector<std::string>{"photo.JPG"});
    EXPECT_EQ(testing::readFile(photo), "P");
}

TEST_F(FuseFat, RefusesANameTakenInAnotherLetterCase) {
    const std::string folder = at("d");
    testing::makeFolderAt(folder);
    testing::writeFileAt(folder + "/a.txt", "A");
    testing::writeFileAt(folder + "/B.TXT", "B");
    EXPECT_FALSE(renameFile(folder + "/a.txt", "b.txt").ok());
    EXPECT_FALSE(undoRename(folder + "/b.txt", folder + "/a.txt").ok());
    EXPECT_EQ(testing::readFile(folder + "/a.txt"), "A");
    EXPECT_EQ(testing::readFile(folder + "/B.TXT"), "B");
}

TEST_F(FuseFat, FoldersIgnoreCaseAndTheListingSaysSo) {
    testing::writeFileAt(at("Photos/a.txt"));
    testing::makeFolderAt(at("123"));  // no letter to ask with
    const auto ignores = folderIgnoresCase(at("Photos"));
    ASSERT_TRUE(ignores.ok()) << ignores.error();
    EXPECT_TRUE(ignores.value());
    EXPECT_TRUE(folderIgnoresCase(at("123")).value());

    const auto listing = readDir(volume_.path());
    ASSERT_TRUE(listing.ok()) << listing.error();
    auto caseless = listing.value().caseless;
    std::sort(caseless.begin(), caseless.end());
    EXPECT_EQ(caseless, (std::vector<std::string>{volume_.path(), at("123"), at("Photos")}));
}

// FAT keeps names as UTF-16: a name of bytes that are not UTF-8 has no place
// there, and the refusal says so with the name's bytes.
TEST_F(FuseFat, RefusesANameThatIsNotUnicodeAndTellsItsBytes) {
    const std::string folder = at("d");
    testing::makeFolderAt(folder);
    testing::writeFileAt(folder + "/a.txt", "A");
    const std::string bytes = "(63 61 66 E9 2E 74 78 74)";
    const std::string told = "目标文件系统不接受这个名称（名称的字节：63 61 66 E9 2E 74 78 74）";

    const Done renamed = renameFile(folder + "/a.txt", "caf\xE9.txt");
    ASSERT_FALSE(renamed.ok());
    EXPECT_NE(renamed.error().find(told), std::string::npos) << renamed.error();
    const Done moved = undoRename(folder + "/caf\xE9.txt", folder + "/a.txt");
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().rfind(told, 0), 0u) << moved.error();
    EXPECT_EQ(testing::listNames(folder), std::vector<std::string>{"a.txt"});
}

// Two renamers side by side: two threads of this process, or this process
// and a copy of it, as two windows of the program would be.
enum class SideBySide { Threads, Processes };

void runSideBySide(SideBySide how, const std::function<void()>& first,
                   const std::function<void()>& second) {
    if (how == SideBySide::Threads) {
        std::thread other(second);
        first();
        other.join();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        second();
        ::_exit(0);
    }
    first();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct ConcurrentCase {
    const char* name;
    SideBySide how;
    // The second renamer reaches the folders through these spellings of their names.
    const char* secondFolderPrefix;
};

class FuseFatConcurrent : public FuseFat, public ::testing::WithParamInterface<ConcurrentCase> {};

// Two files of each pair take names that differ only in letter case, at the
// same moment from two renamers: one wins, the other is refused, and no
// content is lost. The pairs share folders a few at a time, since fusefat
// slows down with every entry a folder holds.
TEST_P(FuseFatConcurrent, RenamesToOneNameInTwoCasesLoseNothing) {
    constexpr int kPairs = 300, kPairsPerFolder = 6;
    const auto folder = [&](const char* prefix, int i) {
        return at(prefix + std::to_string(i / kPairsPerFolder));
    };
    const auto file = [&](const char* folderPrefix, const std::string& prefix, int i) {
        return folder(folderPrefix, i) + "/" + prefix + std::to_string(i);
    };
    std::vector<std::string> expected;
    for (int i = 0; i < kPairs; ++i) {
        for (const char* prefix : {"a", "b"}) {
            expected.push_back(prefix + std::to_string(i));
            testing::writeFileAt(file("f", prefix, i), expected.back());
        }
    }
    const auto renameAll = [&](const char* folderPrefix, const char* source, const char* target) {
        for (int i = 0; i < kPairs; ++i) {
            renameFile(file(folderPrefix, source, i), target + std::to_string(i));
        }
    };
    runSideBySide(
        GetParam().how, [&] { renameAll("f", "a", "name"); },
        [&] { renameAll(GetParam().secondFolderPrefix, "b", "NAME"); });

    std::vector<std::string> contents;
    for (int i = 0; i < kPairs; i += kPairsPerFolder) {
        for (const std::string& name : testing::listNames(folder("f", i))) {
            contents.push_back(testing::readFile(folder("f", i) + "/" + name));
        }
    }
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

INSTANTIATE_TEST_SUITE_P(, FuseFatConcurrent,
                         ::testing::Values(ConcurrentCase{"TwoThreads", SideBySide::Threads, "f"},
                                           ConcurrentCase{"TwoProcesses", SideBySide::Processes,
                                                          "f"},
                                           ConcurrentCase{"TwoProcessesSpellingTheFolderApart",
                                                          SideBySide::Processes, "F"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorrel::fs
