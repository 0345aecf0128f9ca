/*
 * Takes the rename journal through its life on real temporary folders: a writer begins it from a
 * plan, appends finished steps and removes it at the end, while a separate scan decides what
 * becomes of files left in the same folder. The tests judge by the names and bytes on disk, since
 * a later run would have nothing else to go by. Further cases check how the state folder is chosen
 * from the environment, and that looking up many file identities at once agrees with looking them
 * up singly.
 */
#include "../journal/journal_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "../journal/journal_file.h"
#include "../journal/recovery.h"
#include "test_support.h"

namespace quorrel::journal {
namespace {

// Two independent moves, a to b and c to d. None of the files is created, because the journal
// tests need only the plan and rename nothing.
Plan twoStepPlan(const testing::TempDir& dir) {
    Plan plan;
    plan.beganAtMs = 1000;
    plan.steps = {{{dir / "a", dir / "b"}, {}}, {{dir / "c", dir / "d"}, {}}};
    return plan;
}

// Gives an empty string when the folder holds no entry or several, so comparing the result with
// the writer's path also shows that no second file lies beside the journal.
std::string onlyJournalIn(const std::string& folder) {
    const auto names = testing::listNames(folder);
    if (names.size() != 1) return "";
    return folder + "/" + names.front();
}

TEST(JournalWriter, WritesThePlanAppendsCompletedStepsAndGoesAtTheEnd) {
    testing::TempDir files;
    testing::TempDir state;
    const std::string folder = state / "quorrel";
    const Plan plan = twoStepPlan(files);

    // The folder does not exist yet, so begin has to make it as well as the file.
    auto writer = JournalWriter::begin(folder, plan);
    ASSERT_TRUE(writer.ok()) << writer.error();
    const std::string path = onlyJournalIn(folder);
    ASSERT_EQ(path, writer.value()->path());
    EXPECT_TRUE(path.ends_with(".journal"));

    // The second step is recorded first, so the comparison below shows that the journal keeps the
    // order of completion and not the order of the plan.
    ASSERT_TRUE(writer.value()->recordDone({plan.steps[1].step}).ok());
    ASSERT_TRUE(writer.value()->recordDone({plan.steps[0].step}).ok());
    // Read before end is called: each record must have reached the file by the time recordDone
    // returned, or a crash at this point would lose it.
    const auto read = decodeJournal(testing::readFile(path));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().plan.steps.size(), 2u);
    EXPECT_EQ(read.value().done, (std::vector<Step>{plan.steps[1].step, plan.steps[0].step}));

    ASSERT_TRUE(writer.value()->end().ok());
    EXPECT_TRUE(testing::listNames(folder).empty());
}

TEST(JournalWriter, AJournalInUseIsLeftAloneByTheScanAtStart) {
    testing::TempDir files;
    testing::TempDir state;
    auto writer = JournalWriter::begin(state.path(), twoStepPlan(files));
    ASSERT_TRUE(writer.ok()) << writer.error();

    // The writer is still alive, so its journal must be neither returned for recovery nor set
    // aside as damaged, and it must keep its name.
    const JournalScan scan = scanJournals(state.path());
    EXPECT_TRUE(scan.journals.empty());
    EXPECT_TRUE(scan.setAside.empty());
    EXPECT_EQ(onlyJournalIn(state.path()), writer.value()->path());
}

TEST(JournalWriter, AFolderThatCannotBeMadeKeepsTheBatchFromStarting) {
    testing::TempDir files;
    testing::TempDir state;
    // An ordinary file stands where the parent folder would have to be. This makes the creation
    // fail for root too, whom missing permissions would not stop.
    const std::string blocker = state.writeFile("quorrel");
    const auto writer = JournalWriter::begin(blocker + "/journals", twoStepPlan(files));
    ASSERT_FALSE(writer.ok());
    EXPECT_TRUE(writer.error().starts_with("无法写入重命名日志: ")) << writer.error();
}

TEST(JournalScan, SetsAsideWhatCannotBeReadAndDropsUnfinishedPlans) {
    testing::TempDir state;
    // Has a journal's name but no readable content. It is renamed and not deleted, and the check
    // below shows that its bytes are kept.
    state.writeFile("batch-1.journal", "QRLJRNL1 but nothing sound after it");
    state.writeFile("batch-2.journal.part", "half a plan");
    state.writeFile("notes.txt", "not ours");

    const JournalScan scan = scanJournals(state.path());
    EXPECT_TRUE(scan.journals.empty());
    ASSERT_EQ(scan.setAside, std::vector<std::string>{state / "batch-1.journal.damaged"});
    EXPECT_EQ(testing::readFile(state / "batch-1.journal.damaged"),
              "QRLJRNL1 but nothing sound after it");
    // The whole listing is compared: the .part file is gone without being reported, and the file
    // with a foreign name is untouched.
    EXPECT_EQ(testing::listNames(state.path()),
              (std::vector<std::string>{"batch-1.journal.damaged", "notes.txt"}));
}

struct StateFolderCase {
    const char* xdgStateHome;  // nullptr: unset
    const char* expected;
};

class StateFolderTest : public ::testing::TestWithParam<StateFolderCase> {};

TEST_P(StateFolderTest, FollowsTheSystemsConvention) {
    // The values are copied before the first setenv, which may invalidate the pointers that getenv
    // returned. Afterwards savedState only tells whether the variable was set.
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    const char* savedState = getenv("XDG_STATE_HOME");
    const std::string savedStateText = savedState ? savedState : "";
    setenv("HOME", "/home/someone", 1);
    if (GetParam().xdgStateHome)
        setenv("XDG_STATE_HOME", GetParam().xdgStateHome, 1);
    else
        unsetenv("XDG_STATE_HOME");

    // EXPECT and not ASSERT: a fatal failure would return here and leave the changed environment
    // to the tests that follow.
    EXPECT_EQ(stateFolder(), std::optional<std::string>(GetParam().expected));

    setenv("HOME", savedHome.c_str(), 1);
    if (savedState)
        setenv("XDG_STATE_HOME", savedStateText.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

// Only an absolute value is used, with quorrel appended. Unset and empty values give the same
// folder below HOME.
INSTANTIATE_TEST_SUITE_P(
    Linux, StateFolderTest,
    ::testing::Values(StateFolderCase{nullptr, "/home/someone/.local/state/quorrel"},
                      StateFolderCase{"", "/home/someone/.local/state/quorrel"},
                      StateFolderCase{"/srv/state", "/srv/state/quorrel"},
                      // A relative path is to be ignored, as the convention says.
                      StateFolderCase{"state", "/home/someone/.local/state/quorrel"}));

}  // namespace
}  // namespace quorrel::journal

namespace quorrel::journal {
namespace {

// A folder with many of the paths is read once; the answer must be what a
// look-up of each path gives, missing files included.
TEST(FileIdentities, AreTheSameWhetherLookedUpOneByOneOrReadWithTheirFolder) {
    testing::TempDir dir;
    std::vector<std::string> paths;
    // A hundred files in one folder and a single one in the other, so that crowded and sparse
    // folders are both covered, each with a missing path.
    for (int i = 0; i < 100; ++i) paths.push_back(dir.writeFile("many/f" + std::to_string(i)));
    paths.push_back(dir / "many/missing");
    paths.push_back(dir.writeFile("few/one"));
    paths.push_back(dir / "few/missing");
    // The pointers are taken only once paths is full, since a later push_back could move the
    // strings and leave them dangling.
    std::vector<const std::string*> pointers;
    for (const std::string& path : paths) pointers.push_back(&path);

    const std::vector<FileIdentity> identities = identitiesOf(pointers);

    ASSERT_EQ(identities.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(identities[i], identityOf(paths[i])) << paths[i];
    }
    // f0 to f99 take the indexes 0 to 99, so 100 is many/missing and 101 is few/one. Without these
    // two checks, look-ups that both found nothing could agree and pass.
    EXPECT_FALSE(identities[100].known);
    EXPECT_TRUE(identities[101].known);
}

}  // namespace
}  // namespace quorrel::journal
