// Renames on a FAT volume mounted through FUSE, where the system neither
// refuses to replace nor makes hard links, and numbers an entry anew for each
// spelling of its name.
#include <gtest/gtest.h>

#include <algorithm>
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

// Two files of each pair take names that differ only in letter case, at the
// same moment from two threads: one wins, the other is refused, and no
// content is lost. The pairs share folders a few at a time, since fusefat
// slows down with every entry a folder holds.
TEST_F(FuseFat, ConcurrentRenamesToOneNameInTwoCasesLoseNothing) {
    constexpr int kPairs = 300, kPairsPerFolder = 6;
    const auto file = [&](const std::string& prefix, int i) {
        return at("f" + std::to_string(i / kPairsPerFolder) + "/" + prefix + std::to_string(i));
    };
    std::vector<std::string> expected;
    for (int i = 0; i < kPairs; ++i) {
        for (const char* prefix : {"a", "b"}) {
            expected.push_back(prefix + std::to_string(i));
            testing::writeFileAt(file(prefix, i), expected.back());
        }
    }
    const auto renameAll = [&](const char* source, const char* target) {
        for (int i = 0; i < kPairs; ++i) renameFile(file(source, i), target + std::to_string(i));
    };
    std::thread first(renameAll, "a", "name");
    std::thread second(renameAll, "b", "NAME");
    first.join();
    second.join();

    std::vector<std::string> contents;
    for (int folder = 0; folder < kPairs / kPairsPerFolder; ++folder) {
        const std::string path = at("f" + std::to_string(folder));
        for (const std::string& name : testing::listNames(path)) {
            contents.push_back(testing::readFile(path + "/" + name));
        }
    }
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

}  // namespace
}  // namespace quorrel::fs
