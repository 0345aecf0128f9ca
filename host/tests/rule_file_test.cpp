/*
 * Checks the reading and writing of rule files at two levels: the functions themselves on real
 * files, and the bridge commands that guard them with grants. The direct tests look at content,
 * mode, size limit and error text, and list the folder to see that nothing extra stays behind. The
 * command tests look handlers up in the command table and call them with paths that were or were
 * not granted first. Grants outlive a single call, so the fixture clears them around each test.
 */
#include "../rules/rule_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>

#include "../bridge/command_bridge.h"
#include "../rules/rule_file_access.h"
#include "test_support.h"

namespace quorrel {
namespace {

// Sorted, because a directory iterator gives its entries in no set order. Hidden names are listed
// too, so a leftover working file cannot go unnoticed.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteRuleFile, WritesANewFileAndLeavesNothingElseBehind) {
    testing::TempDir folder;
    const std::string path = folder / "mine.quorrel-rules.json";
    ASSERT_TRUE(rules::writeRuleFile(path, "{\"a\": 1}\n").ok());
    EXPECT_EQ(testing::readFile(path), "{\"a\": 1}\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"mine.quorrel-rules.json"});
}

TEST(WriteRuleFile, ReplacesAnOlderFileWholeAndKeepsItsMode) {
    testing::TempDir folder;
    // The old content is far longer than the new, so overwriting in place without cutting the file
    // would leave a tail of "x" behind "short".
    const std::string path = folder.writeFile("set.quorrel-rules.json", std::string(5000, 'x'));
    // 0600 is narrower than the mode a new file usually gets, so a replacement that did not carry
    // the mode over would show.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(rules::writeRuleFile(path, "short").ok());
    EXPECT_EQ(testing::readFile(path), "short");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"set.quorrel-rules.json"});
}

TEST(WriteRuleFile, AFailedWriteLeavesTheFolderAsItWas) {
    testing::TempDir folder;
    // A folder under the target's name makes the write fail even for root, which missing
    // permissions would not.
    folder.makeFolder("taken.quorrel-rules.json");
    const auto written = rules::writeRuleFile(folder / "taken.quorrel-rules.json", "{}");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), testing::systemErrorText(EISDIR));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"taken.quorrel-rules.json"});

    const auto nowhere = rules::writeRuleFile(folder / "missing/x.quorrel-rules.json", "{}");
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error(), testing::systemErrorText(ENOENT));
}

TEST(ReadRuleFile, ReadsUpToTheLimitAndRefusesMore) {
    testing::TempDir folder;
    // Exactly the limit must be read whole, and one byte more must be refused rather than cut
    // short.
    const std::string atLimit = std::string(rules::kMaxRuleFileBytes, ' ');
    const auto read = rules::readRuleFile(folder.writeFile("limit.json", atLimit));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().size(), rules::kMaxRuleFileBytes);

    const auto over = rules::readRuleFile(folder.writeFile("over.json", atLimit + " "));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), rules::tooLargeText());
}

TEST(ReadRuleFile, RefusesWhatIsNotAFile) {
    testing::TempDir folder;
    const std::string fifo = folder / "pipe";
    // If the pipe were opened like a plain file, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {folder / "missing.json", ENOENT},
        {folder.makeFolder("folder"), EISDIR},
        {fifo, EINVAL},  // would wait for a writer for ever
    };
    for (const auto& row : cases) {
        const auto read = rules::readRuleFile(row.path);
        ASSERT_FALSE(read.ok()) << row.path;
        EXPECT_EQ(read.error(), testing::systemErrorText(row.error)) << row.path;
    }
}

// The commands as the page calls them, through the table.
bridge::Reply call(const char* name, const bridge::Arguments& arguments) {
    // Going through the table also tests that the command is registered under this name, which a
    // direct call to the handler would not show.
    for (const bridge::Command& command : bridge::commandTable()) {
        if (command.name == name) return command.handler(arguments);
    }
    // This marks the test as failed but does not stop it, so the caller goes on with an empty
    // reply.
    ADD_FAILURE() << name << " is not in the table";
    return {};
}

// The leading :: is needed because inside quorrel a plain testing means the project's own helpers.
// Clearing the grants before and after keeps a test from passing on a path that another one was
// granted.
class RuleFileCommands : public ::testing::Test {
protected:
    void SetUp() override { rules::forgetRuleFiles(); }
    void TearDown() override { rules::forgetRuleFiles(); }
    testing::TempDir folder_;
};

TEST_F(RuleFileCommands, TouchOnlyThePathTheDialogAnswered) {
    const std::string chosen = folder_ / "chosen.quorrel-rules.json";
    const std::string other = folder_.writeFile("other.json", "keep");

    // The order matters from here on: the same call is refused before the grant and succeeds after
    // it, so the grant alone makes the difference.
    EXPECT_FALSE(call("write_rule_file", {chosen, "{}"}).ok);  // no dialog yet
    rules::grantRuleFile(rules::RuleFileAccess::Write, chosen);
    const bridge::Reply refused = call("write_rule_file", {other, "{}"});
    EXPECT_FALSE(refused.ok);
    // A refused command carries its error text in value, where a successful read carries the
    // content.
    EXPECT_EQ(refused.value.toString().toStdString(), rules::notGrantedText(other));
    EXPECT_EQ(testing::readFile(other), "keep");
    ASSERT_TRUE(call("write_rule_file", {chosen, "{\"saved\": true}"}).ok);

    // A save grants no reading, and a read grant no writing.
    EXPECT_FALSE(call("read_rule_file", {chosen}).ok);
    rules::grantRuleFile(rules::RuleFileAccess::Read, chosen);
    const bridge::Reply read = call("read_rule_file", {chosen});
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.value.toString(), QStringLiteral("{\"saved\": true}"));
    // The read grant for chosen must not open other, even though that file exists and could be
    // read.
    EXPECT_FALSE(call("read_rule_file", {other}).ok);
}

TEST_F(RuleFileCommands, RefuseToWriteMoreThanCanBeReadBack) {
    const std::string chosen = folder_ / "big.quorrel-rules.json";
    // With the path granted, only the size is left as a ground for refusal. The file must not
    // exist afterwards, so the check has to come before anything is written.
    rules::grantRuleFile(rules::RuleFileAccess::Write, chosen);
    const bridge::Reply refused =
        call("write_rule_file", {chosen, std::string(rules::kMaxRuleFileBytes + 1, ' ')});
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

}  // namespace
}  // namespace quorrel
