#include "../journal/recovery.h"

#include <gtest/gtest.h>

#include <map>

#include "../fs/no_replace_rename.h"
#include "../journal/journal_writer.h"
#include "test_support.h"

namespace quorrel::journal {
namespace {

constexpr const char* kParkA = ".quorrel-00000000000a.tmp";

// A batch as the page plans it: the steps in plan order (the parking steps
// first, then one per file), and the order in which it carries them out,
// waiting where a name must be given up first.
struct Batch {
    const char* title;
    std::map<std::string, std::string> before;  // name → content
    std::vector<Step> plan;                     // names within the folder
    std::vector<std::size_t> executionOrder;    // indices into plan
    std::map<std::string, std::string> after;
};

std::vector<Batch> batches() {
    return {
        {"swap",
         {{"a", "A"}, {"b", "B"}},
         {{"a", kParkA}, {"b", "a"}, {kParkA, "b"}},
         {0, 1, 2},
         {{"a", "B"}, {"b", "A"}}},
        {"shift",
         {{"1", "one"}, {"2", "two"}, {"3", "three"}},
         {{"1", "2"}, {"2", "3"}, {"3", "4"}},
         {2, 1, 0},
         {{"2", "one"}, {"3", "two"}, {"4", "three"}}},
        {"cycle",
         {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"x", "X"}},
         {{"a", kParkA}, {kParkA, "b"}, {"b", "c"}, {"c", "a"}, {"x", "y"}},
         {0, 4, 3, 2, 1},
         {{"a", "C"}, {"b", "A"}, {"c", "B"}, {"y", "X"}}},
    };
}

std::map<std::string, std::string> contentsOf(const testing::TempDir& dir) {
    std::map<std::string, std::string> found;
    for (const std::string& name : testing::listNames(dir.path())) {
        found[name] = testing::readFile(dir / name);
    }
    return found;
}

struct CrashPoint {
    std::size_t executed;  // steps renamed on disk
    std::size_t recorded;  // of those, recorded before the crash
};

std::vector<CrashPoint> crashPoints(std::size_t steps) {
    std::vector<CrashPoint> points;
    for (std::size_t executed = 0; executed <= steps; ++executed) {
        points.push_back({executed, executed});
        // The last renames made but not yet recorded, one or all of them.
        if (executed >= 1) points.push_back({executed, executed - 1});
        if (executed >= 2) points.push_back({executed, 0});
    }
    return points;
}

// Runs the batch up to the crash point with a real journal, then starts
// again: scans the journal folder, finds the files and recovers.
class CrashedBatch {
public:
    CrashedBatch(const Batch& batch, CrashPoint crash, bool knowIdentities = true) {
        for (const auto& [name, content] : batch.before) files_.writeFile(name, content);
        Plan plan;
        plan.kind = BatchKind::Execute;
        for (const Step& step : batch.plan) {
            const Step full{files_ / step.from, files_ / step.to};
            plan.steps.push_back({full, knowIdentities ? identityOf(full.from) : FileIdentity{}});
        }
        auto writer = JournalWriter::begin(state_.path(), plan);
        EXPECT_TRUE(writer.ok());
        std::vector<Step> made;
        for (std::size_t i = 0; i < crash.executed; ++i) {
            const Step& step = plan.steps[batch.executionOrder[i]].step;
            EXPECT_EQ(fs::renameWithoutReplacing(step.from, step.to), 0) << step.from;
            made.push_back(step);
        }
        // Recorded in two groups, as the worker groups do.
        const std::size_t half = crash.recorded / 2;
        writer.value()->recordDone({made.begin(), made.begin() + std::ptrdiff_t(half)});
        writer.value()->recordDone(
            {made.begin() + std::ptrdiff_t(half), made.begin() + std::ptrdiff_t(crash.recorded)});
        // The writer goes without ending the batch, as at a crash.
    }

    RecoveryOutcome recover(RecoveryChoice choice) {
        JournalScan scan = scanJournals(state_.path());
        EXPECT_EQ(scan.journals.size(), 1u);
        if (scan.journals.empty()) return {};
        state = locateFiles(scan.journals.front().contents);
        return journal::recover(state, choice);
    }

    const testing::TempDir& files() const { return files_; }
    BatchState state;

private:
    testing::TempDir files_;
    testing::TempDir state_;
};

std::string describe(const Batch& batch, CrashPoint crash) {
    return std::string(batch.title) + ", " + std::to_string(crash.executed) + " made, " +
           std::to_string(crash.recorded) + " recorded";
}

TEST(Recovery, RestorePutsEveryFileBackUnderItsOldName) {
    for (const Batch& batch : batches()) {
        for (const CrashPoint crash : crashPoints(batch.plan.size())) {
            CrashedBatch crashed(batch, crash);
            const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore);
            EXPECT_TRUE(outcome.failures.empty()) << describe(batch, crash);
            EXPECT_EQ(contentsOf(crashed.files()), batch.before) << describe(batch, crash);
        }
    }
}

TEST(Recovery, CompleteCarriesOutTheRemainingSteps) {
    for (const Batch& batch : batches()) {
        for (const CrashPoint crash : crashPoints(batch.plan.size())) {
            CrashedBatch crashed(batch, crash);
            const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Complete);
            EXPECT_TRUE(outcome.failures.empty()) << describe(batch, crash);
            EXPECT_EQ(contentsOf(crashed.files()), batch.after) << describe(batch, crash);
        }
    }
}

TEST(Recovery, CountsTheFilesAlreadyUnderTheirNewNames) {
    const Batch shift = batches()[1];
    CrashedBatch crashed(shift, {2, 1});
    crashed.recover(RecoveryChoice::Complete);
    EXPECT_EQ(crashed.state.files.size(), 3u);
    // 3 → 4 and 2 → 3 were made, the second without its record.
    EXPECT_EQ(crashed.state.doneCount, 2u);
}

// Where a file's identity was not known when the batch began, the recorded
// steps and the rule that a step whose source is gone and whose target is
// there was made still find it.
TEST(Recovery, WithoutIdentitiesFollowsRecordsAndTheNamesOnDisk) {
    const Batch swap = batches()[0];
    for (const CrashPoint crash : {CrashPoint{1, 1}, CrashPoint{2, 2}, CrashPoint{3, 2}}) {
        CrashedBatch crashed(swap, crash, false);
        const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore);
        EXPECT_TRUE(outcome.failures.empty()) << describe(swap, crash);
        EXPECT_EQ(contentsOf(crashed.files()), swap.before) << describe(swap, crash);
    }
}

TEST(Recovery, NeverReplacesAFileThatTookANameMeanwhile) {
    const Batch shift = batches()[1];
    CrashedBatch crashed(shift, {1, 1});  // 3 → 4 made
    crashed.files().writeFile("3", "newcomer");

    const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore);

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, crashed.files() / "4");
    EXPECT_FALSE(outcome.failures[0].error.empty());
    EXPECT_EQ(contentsOf(crashed.files()),
              (std::map<std::string, std::string>{
                  {"1", "one"}, {"2", "two"}, {"3", "newcomer"}, {"4", "three"}}));
}

TEST(Recovery, AFileThatIsGoneIsReportedByItsOldPath) {
    const Batch swap = batches()[0];
    CrashedBatch crashed(swap, {1, 1});
    std::remove((crashed.files() / kParkA).c_str());

    const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Complete);

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, crashed.files() / "a");
    EXPECT_EQ(contentsOf(crashed.files()), (std::map<std::string, std::string>{{"a", "B"}}));
}

// The page parks a file under another random name when the first is taken.
TEST(Recovery, FindsAFileParkedUnderANameChosenAgain) {
    for (const bool recorded : {true, false}) {
        testing::TempDir files;
        testing::TempDir state;
        files.writeFile("a", "A");
        files.writeFile("b", "B");
        Plan plan;
        plan.steps = {{{files / "a", files / kParkA}, identityOf(files / "a")},
                      {{files / "b", files / "a"}, identityOf(files / "b")},
                      {{files / kParkA, files / "b"}, {}}};
        auto writer = JournalWriter::begin(state.path(), plan);
        ASSERT_TRUE(writer.ok());
        const std::string chosenAgain = files / ".quorrel-0000000000bb.tmp";
        ASSERT_EQ(fs::renameWithoutReplacing(files / "a", chosenAgain), 0);
        if (recorded) writer.value()->recordDone({{files / "a", chosenAgain}});
        writer.value().reset();

        JournalScan scan = scanJournals(state.path());
        ASSERT_EQ(scan.journals.size(), 1u);
        const RecoveryOutcome outcome =
            recover(locateFiles(scan.journals.front().contents), RecoveryChoice::Complete);

        EXPECT_TRUE(outcome.failures.empty()) << recorded;
        EXPECT_EQ(contentsOf(files), (std::map<std::string, std::string>{{"a", "B"}, {"b", "A"}}))
            << recorded;
    }
}

}  // namespace
}  // namespace quorrel::journal
