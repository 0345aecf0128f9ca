/*
 * Runs JournalWriter on real temporary folders and follows a journal from begin, through
 * recordDone, to end, which removes it unless told to keep it or a folder cannot be flushed. A
 * FolderSync passed in as a seam records which folders are flushed and when, and still does the
 * real flush. Further tests cover the scan for journals left behind, the choice of the state
 * folder and the look-up of file identities.
 */
#include "../journal/journal_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "../fs/no_replace_rename.h"
#include "../journal/journal_file.h"
#include "../journal/recovery.h"
#include "test_support.h"

namespace quorrel::journal {
namespace {

// Renames a to b in the folder itself and moves c to sub/d. The folders are real because the
// writer flushes them at the end; the files are never made, since these tests only journal the
// renames.
Plan twoStepPlan(const testing::TempDir& dir) {
    Plan plan;
    plan.beganAtMs = 1000;
    plan.folders = {dir.path(), dir.makeFolder("sub")};
    plan.files = {{0, 0, "a", "b", "", {}}, {0, 1, "c", "d", "", {}}};
    plan.order = {0, 1};
    return plan;
}

// Gives an empty string when the folder holds no file or more than one, so that comparing the
// result with the writer's path fails.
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

    // The state folder does not exist yet; begin has to make it.
    auto writer = JournalWriter::begin(folder, plan);
    ASSERT_TRUE(writer.ok()) << writer.error();
    const std::string path = onlyJournalIn(folder);
    ASSERT_EQ(path, writer.value()->path());
    EXPECT_TRUE(path.ends_with(".journal"));

    // The steps are recorded against the plan's order, c before a, and must read back in the order
    // they were recorded.
    const Step first{files / "c", files / "sub/d"};
    const Step second{files / "a", files / "b"};
    ASSERT_TRUE(writer.value()->recordDone({first}).ok());
    ASSERT_TRUE(writer.value()->recordDone({second}).ok());
    const auto read = decodeJournal(testing::readFile(path));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().plan.files, plan.files);
    EXPECT_EQ(read.value().done, (std::vector<Step>{first, second}));

    ASSERT_TRUE(writer.value()->end().ok());
    EXPECT_TRUE(testing::listNames(folder).empty());
}

// Every folder the batch renamed in is flushed while the journal is still
// there to offer the batch; the journal's own folder after it is gone. Kept,
// the journal stays and the folders are flushed all the same.
TEST(JournalWriter, FlushesTheBatchsFoldersBeforeTheJournalGoes) {
    for (const bool keep : {false, true}) {
        testing::TempDir files;
        testing::TempDir state;
        const Plan plan = twoStepPlan(files);
        std::vector<std::pair<std::string, bool>> flushes;  // folder, journal there
        std::string journal;
        const FolderSync seam = [&](const std::string& folder) {
            // The lambda sees the journal's path by reference. It is empty until begin has
            // returned, so flushes made before that count as having no journal.
            flushes.emplace_back(folder, !journal.empty() && testing::exists(journal));
            return syncFolder(folder);
        };
        auto writer = JournalWriter::begin(state.path(), plan, seam);
        ASSERT_TRUE(writer.ok()) << writer.error();
        journal = writer.value()->path();
        // Drops the flushes begin made, leaving those of end alone to be compared.
        flushes.clear();

        ASSERT_TRUE(writer.value()->end(keep).ok());

        std::vector<std::pair<std::string, bool>> expected{{files.path(), true},
                                                           {files / "sub", true}};
        // Removing the journal changes its own folder, so that folder is flushed last, with the
        // file already gone. A kept journal changes nothing there.
        if (!keep) expected.emplace_back(state.path(), false);
        EXPECT_EQ(flushes, expected) << keep;
        EXPECT_EQ(testing::exists(journal), keep);
    }
}

// The folders of a batch moved away meanwhile cannot be flushed: the journal
// stays, to be offered at the next start.
TEST(JournalWriter, AFolderThatCannotBeFlushedKeepsTheJournal) {
    testing::TempDir files;
    testing::TempDir state;
    testing::TempDir elsewhere;
    const Plan plan = twoStepPlan(files);
    auto writer = JournalWriter::begin(state.path(), plan);
    ASSERT_TRUE(writer.ok()) << writer.error();
    // The plan still names files/sub, which no longer exists once this rename succeeds.
    ASSERT_EQ(fs::renameWithoutReplacing(files / "sub", elsewhere / "sub"), 0);

    const fs::Done ended = writer.value()->end();

    EXPECT_FALSE(ended.ok());
    EXPECT_TRUE(testing::exists(writer.value()->path()));
}

TEST(JournalWriter, FlushesTheParentOfTheStateFolderItMakes) {
    testing::TempDir state;
    const std::string parent = state / "home/.local/state";
    testing::makeFolderAt(parent);
    std::vector<std::string> flushed;
    const FolderSync seam = [&](const std::string& folder) {
        flushed.push_back(folder);
        return syncFolder(folder);
    };

    ASSERT_EQ(makeFolders(parent + "/quorrel/deeper", seam), 0);
    EXPECT_TRUE(testing::exists(parent + "/quorrel/deeper"));
    // A new folder is an entry in its parent, so the parent is what gets flushed, from the top
    // down: one flush for quorrel, one for deeper. The deepest folder holds nothing new and is not
    // flushed.
    EXPECT_EQ(flushed, (std::vector<std::string>{parent, parent + "/quorrel"}));

    // Already there: nothing made, nothing flushed.
    ASSERT_EQ(makeFolders(parent + "/quorrel/deeper", seam), 0);
    EXPECT_EQ(flushed.size(), 2u);
}

TEST(JournalWriter, AJournalInUseIsLeftAloneByTheScanAtStart) {
    testing::TempDir files;
    testing::TempDir state;
    auto writer = JournalWriter::begin(state.path(), twoStepPlan(files));
    ASSERT_TRUE(writer.ok()) << writer.error();

    // The writer is still alive during the scan. Its journal must be neither offered as left over
    // nor set aside as damaged, and must keep its name.
    const JournalScan scan = scanJournals(state.path());
    EXPECT_TRUE(scan.journals.empty());
    EXPECT_TRUE(scan.setAside.empty());
    EXPECT_EQ(onlyJournalIn(state.path()), writer.value()->path());
}

TEST(JournalWriter, AFolderThatCannotBeMadeKeepsTheBatchFromStarting) {
    testing::TempDir files;
    testing::TempDir state;
    // A plain file stands where a folder is needed, so making the folder below it fails whatever
    // rights the test runs with.
    const std::string blocker = state.writeFile("quorrel");
    const auto writer = JournalWriter::begin(blocker + "/journals", twoStepPlan(files));
    ASSERT_FALSE(writer.ok());
    EXPECT_TRUE(writer.error().starts_with("无法写入重命名日志: ")) << writer.error();
}

TEST(JournalScan, SetsAsideWhatCannotBeReadAndDropsUnfinishedPlans) {
    testing::TempDir state;
    state.writeFile("batch-1.journal", "QRLJRNL1 but nothing sound after it");
    state.writeFile("batch-2.journal.part", "half a plan");
    state.writeFile("notes.txt", "not ours");

    // Three fates: the unreadable journal is renamed and reported with its content intact, the
    // unfinished plan is deleted without being reported, and the foreign file stays.
    const JournalScan scan = scanJournals(state.path());
    EXPECT_TRUE(scan.journals.empty());
    ASSERT_EQ(scan.setAside, std::vector<std::string>{state / "batch-1.journal.damaged"});
    EXPECT_EQ(testing::readFile(state / "batch-1.journal.damaged"),
              "QRLJRNL1 but nothing sound after it");
    EXPECT_EQ(testing::listNames(state.path()),
              (std::vector<std::string>{"batch-1.journal.damaged", "notes.txt"}));
}

struct StateFolderCase {
    const char* xdgStateHome;  // nullptr: unset
    const char* expected;
};

class StateFolderTest : public ::testing::TestWithParam<StateFolderCase> {};

TEST_P(StateFolderTest, FollowsTheSystemsConvention) {
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    const char* savedState = getenv("XDG_STATE_HOME");
    // Copied, because setenv may invalidate what getenv returned. The old pointer is later only
    // tested for null, to tell an unset variable from an empty one.
    const std::string savedStateText = savedState ? savedState : "";
    setenv("HOME", "/home/someone", 1);
    // An unset variable and an empty one are set up differently but must lead to the same folder.
    if (GetParam().xdgStateHome)
        setenv("XDG_STATE_HOME", GetParam().xdgStateHome, 1);
    else
        unsetenv("XDG_STATE_HOME");

    // EXPECT and not ASSERT, since a failed ASSERT would return before the environment is put
    // back.
    EXPECT_EQ(stateFolder(), std::optional<std::string>(GetParam().expected));

    setenv("HOME", savedHome.c_str(), 1);
    if (savedState)
        setenv("XDG_STATE_HOME", savedStateText.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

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

// A folder's files looked up together give what a look-up of each gives,
// missing files included.
TEST(FileIdentities, AreTheSameWhetherLookedUpOneByOneOrWithTheirFolder) {
    testing::TempDir dir;
    std::vector<std::string> names{"one", "missing", "two"};
    dir.writeFile("one", "1");
    dir.writeFile("two", "22");
    std::vector<const std::string*> pointers;
    // The pointers refer into names, which must not grow or shrink from here on.
    for (const std::string& name : names) pointers.push_back(&name);

    const std::vector<FileIdentity> identities = identitiesIn(dir.path(), pointers);

    ASSERT_EQ(identities.size(), names.size());
    // Results are matched by position. The missing file sits in the middle, so leaving it out
    // would shift the identity of "two" and be noticed.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(identities[i], identityOf(dir / names[i])) << names[i];
    }
    EXPECT_FALSE(identities[1].present);
    EXPECT_EQ(identities[2].size, 2u);
}

}  // namespace
}  // namespace quorrel::journal
