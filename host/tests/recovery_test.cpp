#include "../journal/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "../fs/no_replace_rename.h"
#include "../journal/journal_writer.h"
#include "test_support.h"

namespace quorrel::journal {
namespace {

constexpr const char* kParkA = ".qr00000a.tmp";

struct BatchFile {
    const char* oldName;
    const char* newName;
    const char* parkedName = "";
};

// A batch as the page plans it: its files, the order of their steps, the
// order in which it carries the steps out (indices into order, each step
// waiting until its target is given up), and the files before and after.
struct Batch {
    const char* title;
    std::map<std::string, std::string> before;  // name → content
    std::vector<BatchFile> files;
    std::vector<std::uint32_t> order;
    std::vector<std::size_t> execution;
    std::map<std::string, std::string> after;
};

std::vector<Batch> batches() {
    return {
        {"swap",
         {{"a", "A"}, {"b", "B"}},
         {{"a", "b", kParkA}, {"b", "a"}},
         {0, 1, 0},
         {0, 1, 2},
         {{"a", "B"}, {"b", "A"}}},
        {"shift",
         {{"1", "one"}, {"2", "two"}, {"3", "three"}},
         {{"1", "2"}, {"2", "3"}, {"3", "4"}},
         {2, 1, 0},
         {0, 1, 2},
         {{"2", "one"}, {"3", "two"}, {"4", "three"}}},
        {"cycle",
         {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"x", "X"}},
         {{"a", "b", kParkA}, {"b", "c"}, {"c", "a"}, {"x", "y"}},
         {0, 3, 2, 1, 0},
         {0, 1, 2, 3, 4},
         {{"a", "C"}, {"b", "A"}, {"c", "B"}, {"y", "X"}}},
        // Spaces, Chinese, emoji, a leading dot, no extension.
        {"names of every kind",
         {{"photo 1.jpg", "P"}, {"照片 😀.jpg", "Z"}, {".hidden", "H"}},
         {{"photo 1.jpg", "照片 😀.jpg", kParkA},
          {"照片 😀.jpg", "photo 1.jpg"},
          {".hidden", "noext"}},
         {0, 2, 1, 0},
         {0, 1, 2, 3},
         {{"照片 😀.jpg", "P"}, {"photo 1.jpg", "Z"}, {"noext", "H"}}},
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
    std::size_t recorded;  // steps recorded as done, in the same order
};

std::vector<CrashPoint> crashPoints(std::size_t steps) {
    std::vector<CrashPoint> points;
    for (std::size_t executed = 0; executed <= steps; ++executed) {
        points.push_back({executed, executed});
        // The last renames made but their records lost, one or all of them.
        if (executed >= 1) points.push_back({executed, executed - 1});
        if (executed >= 2) points.push_back({executed, 0});
        // Recorded, but lost from the disk (a power cut on the batch's volume).
        if (executed < steps) points.push_back({executed, executed + 1});
    }
    return points;
}

// How the identities recorded at the start compare with the disk at recovery.
using Spoil = std::function<void(Plan&)>;

// A remount of a file system that numbers its files anew: each recorded
// inode number is now another file's, and the inode numbers are not vouched for.
void inodesShuffledUnvouched(Plan& plan) {
    const std::uint64_t first = plan.files.front().identity.inode;
    for (std::size_t i = 0; i + 1 < plan.files.size(); ++i) {
        plan.files[i].identity.inode = plan.files[i + 1].identity.inode;
    }
    plan.files.back().identity.inode = first;
    for (FileRecord& file : plan.files) file.identity.inodeStable = false;
}

// The same with the inode numbers still claimed to be stable: they name the
// wrong files, and size and time must tell.
void inodesShuffled(Plan& plan) {
    inodesShuffledUnvouched(plan);
    for (FileRecord& file : plan.files) file.identity.inodeStable = true;
}

// Every file replaced by a copy under the same name (new inode numbers).
void newInodes(Plan& plan) {
    for (FileRecord& file : plan.files) file.identity.inode += 1000003;
}

// Runs the batch up to the crash point with a real journal, then starts
// again: scans the journal folder and finds the files.
class CrashedBatch {
public:
    CrashedBatch(const Batch& batch, CrashPoint crash, const Spoil& spoil = {},
                 bool sameTimes = false) {
        long long second = 1700000000;
        for (const auto& [name, content] : batch.before) {
            testing::setModifiedTime(files_.writeFile(name, content),
                                     sameTimes ? second : ++second);
        }
        plan_.kind = BatchKind::Execute;
        plan_.folders = {files_.path()};
        for (const BatchFile& file : batch.files) {
            plan_.files.push_back({0, 0, file.oldName, file.newName, file.parkedName,
                                   identityOf(files_ / file.oldName)});
        }
        plan_.order = batch.order;
        if (spoil) spoil(plan_);
        auto writer = JournalWriter::begin(state_.path(), plan_);
        EXPECT_TRUE(writer.ok());
        std::vector<int> seen(plan_.files.size(), 0);
        std::vector<Step> steps;
        for (const std::uint32_t i : plan_.order) {
            const FileRecord& file = plan_.files[i];
            const std::string parked = plan_.parkedPath(file);
            if (!file.parks())
                steps.push_back({plan_.oldPath(file), plan_.newPath(file)});
            else if (seen[i]++ == 0)
                steps.push_back({plan_.oldPath(file), parked});
            else
                steps.push_back({parked, plan_.newPath(file)});
        }
        std::vector<Step> inOrder;
        for (const std::size_t step : batch.execution) inOrder.push_back(steps[step]);
        for (std::size_t i = 0; i < crash.executed; ++i) {
            const Step& step = inOrder[i];
            EXPECT_EQ(fs::renameWithoutReplacing(step.from, step.to), 0) << step.from;
        }
        // Recorded in two groups, as the worker groups do.
        const auto at = [&](std::size_t i) { return inOrder.begin() + std::ptrdiff_t(i); };
        const std::size_t half = crash.recorded / 2;
        writer.value()->recordDone({at(0), at(half)});
        writer.value()->recordDone({at(half), at(crash.recorded)});
        // The writer goes without ending the batch, as at a crash.
    }

    FoundJournal& found() {
        if (scan_.journals.empty()) {
            scan_ = scanJournals(state_.path());
            EXPECT_EQ(scan_.journals.size(), 1u);
        }
        return scan_.journals.front();
    }

    RecoveryOutcome recover(RecoveryChoice choice, const FolderSync& sync = syncFolder) {
        state = locateFiles(found().contents);
        return recoverAndClose(found(), state, choice, sync);
    }

    bool journalLeft() const { return !testing::listNames(state_.path()).empty(); }
    const testing::TempDir& files() const { return files_; }
    const std::string& stateFolder() const { return state_.path(); }

    BatchState state;

private:
    testing::TempDir files_;
    testing::TempDir state_;
    Plan plan_;
    JournalScan scan_;
};

std::string describe(const Batch& batch, CrashPoint crash, const char* how) {
    return std::string(batch.title) + ", " + std::to_string(crash.executed) + " made, " +
           std::to_string(crash.recorded) + " recorded, " + how;
}

struct Identities {
    const char* how;
    Spoil spoil;
};

const std::vector<Identities>& identityCases() {
    static const std::vector<Identities> cases{
        {"identities as recorded", {}},
        {"new inode numbers", newInodes},
        {"inode numbers shuffled", inodesShuffled},
        {"inode numbers shuffled and not vouched for", inodesShuffledUnvouched},
    };
    return cases;
}

TEST(Recovery, RestorePutsEveryFileBackUnderItsOldName) {
    for (const Identities& identities : identityCases()) {
        for (const Batch& batch : batches()) {
            for (const CrashPoint crash : crashPoints(batch.execution.size())) {
                CrashedBatch crashed(batch, crash, identities.spoil);
                const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore);
                const std::string title = describe(batch, crash, identities.how);
                EXPECT_TRUE(outcome.failures.empty()) << title;
                EXPECT_EQ(contentsOf(crashed.files()), batch.before) << title;
                EXPECT_FALSE(crashed.journalLeft()) << title;
            }
        }
    }
}

TEST(Recovery, CompleteCarriesOutTheRemainingSteps) {
    for (const Identities& identities : identityCases()) {
        for (const Batch& batch : batches()) {
            for (const CrashPoint crash : crashPoints(batch.execution.size())) {
                CrashedBatch crashed(batch, crash, identities.spoil);
                const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Complete);
                const std::string title = describe(batch, crash, identities.how);
                EXPECT_TRUE(outcome.failures.empty()) << title;
                EXPECT_EQ(contentsOf(crashed.files()), batch.after) << title;
                EXPECT_FALSE(crashed.journalLeft()) << title;
            }
        }
    }
}

// Files of one size and one time, their inode numbers meaningless: where the
// disk allows two readings, nothing is moved and each file is named; where
// only one, it is followed.
TEST(Recovery, FilesThatCannotBeToldApartAreNamedAndLeftAlone) {
    const Batch swap = batches()[0];
    for (const RecoveryChoice choice : {RecoveryChoice::Restore, RecoveryChoice::Complete}) {
        // All made, no record: "a" and "b" each fit both files.
        CrashedBatch done(swap, {3, 0}, inodesShuffledUnvouched, true);
        const RecoveryOutcome unsure = done.recover(choice);
        EXPECT_EQ(done.state.count(Standing::Unsure), 2u);
        EXPECT_EQ(unsure.moved, 0u);
        ASSERT_EQ(unsure.failures.size(), 2u);
        EXPECT_EQ(unsure.failures[0].path, done.files() / "a");
        EXPECT_EQ(unsure.failures[1].path, done.files() / "b");
        EXPECT_TRUE(unsure.failures[0].error.starts_with(kUnsureText)) << unsure.failures[0].error;
        EXPECT_EQ(contentsOf(done.files()), swap.after);
        EXPECT_TRUE(done.journalLeft());

        // Parked and "b" moved on: "b" is gone, so the file at "a" can only
        // be b's, and the parked one a's.
        CrashedBatch half(swap, {2, 0}, inodesShuffledUnvouched, true);
        const RecoveryOutcome followed = half.recover(choice);
        EXPECT_TRUE(followed.failures.empty());
        EXPECT_EQ(contentsOf(half.files()),
                  choice == RecoveryChoice::Restore ? swap.before : swap.after);
    }
}

// Shift 1 → 2 → 3 → 4 with "1" deleted before the batch began: its step
// fails, and nothing is ever taken for it under another file's name.
TEST(Recovery, ASourceMissingAtTheStartIsNeverLookedFor) {
    const Batch shift = batches()[1];
    for (const std::size_t made : {0, 2}) {
        CrashedBatch crashed(shift, {0, 0}, [](Plan& plan) { plan.files[0].identity = {}; });
        // The shift as it ran with "1" gone: 3 → 4 and 2 → 3 made.
        std::remove((crashed.files() / "1").c_str());
        if (made == 2) {
            ASSERT_EQ(fs::renameWithoutReplacing(crashed.files() / "3", crashed.files() / "4"), 0);
            ASSERT_EQ(fs::renameWithoutReplacing(crashed.files() / "2", crashed.files() / "3"), 0);
        }
        const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore);
        EXPECT_EQ(crashed.state.files[0].standing, Standing::Absent);
        EXPECT_TRUE(outcome.failures.empty()) << made;
        EXPECT_EQ(contentsOf(crashed.files()),
                  (std::map<std::string, std::string>{{"2", "two"}, {"3", "three"}}))
            << made;
        EXPECT_FALSE(crashed.journalLeft()) << made;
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
    EXPECT_TRUE(crashed.journalLeft());
}

TEST(Recovery, AFileThatIsGoneIsReportedByItsOldPathAndKeepsTheJournal) {
    const Batch swap = batches()[0];
    CrashedBatch crashed(swap, {1, 1});
    std::remove((crashed.files() / kParkA).c_str());

    const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Complete);

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, crashed.files() / "a");
    EXPECT_EQ(outcome.failures[0].error, kLostText);
    EXPECT_EQ(contentsOf(crashed.files()), (std::map<std::string, std::string>{{"a", "B"}}));
    EXPECT_TRUE(crashed.journalLeft());
}

// The page parks a file under another random name when the first is taken.
TEST(Recovery, FindsAFileParkedUnderANameChosenAgain) {
    for (const bool recorded : {true, false}) {
        CrashedBatch crashed(batches()[0], {0, 0});
        const std::string chosenAgain = crashed.files() / ".qr0000bb.tmp";
        ASSERT_EQ(fs::renameWithoutReplacing(crashed.files() / "a", chosenAgain), 0);
        if (recorded) crashed.found().contents.done = {{crashed.files() / "a", chosenAgain}};

        const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Complete);

        EXPECT_TRUE(outcome.failures.empty()) << recorded;
        EXPECT_EQ(contentsOf(crashed.files()),
                  (std::map<std::string, std::string>{{"a", "B"}, {"b", "A"}}))
            << recorded;
    }
}

// Killed just after the last rename, with or without its record: the batch
// is done on disk, and the journal goes without a question.
TEST(Recovery, ABatchDoneOnDiskIsSeenAsDone) {
    for (const Batch& batch : batches()) {
        for (const std::size_t recorded : {std::size_t(0), batch.execution.size()}) {
            CrashedBatch crashed(batch, {batch.execution.size(), recorded});
            EXPECT_TRUE(locateFiles(crashed.found().contents).allDone()) << batch.title;
            ASSERT_TRUE(closeFound(crashed.found()).ok());
            EXPECT_FALSE(crashed.journalLeft());
            EXPECT_EQ(contentsOf(crashed.files()), batch.after);
        }
        CrashedBatch unfinished(batch, {batch.execution.size() - 1, 0});
        EXPECT_FALSE(locateFiles(unfinished.found().contents).allDone()) << batch.title;
    }
}

// "放弃" brings the parked file back to its old name when that is free, and
// lets the journal go; the rest stays as it is.
TEST(Recovery, AbandonBringsParkedFilesBackAndLetsTheJournalGo) {
    const Batch cycle = batches()[2];
    // a parked and x → y made.
    CrashedBatch crashed(cycle, {2, 2});
    const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Abandon);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.moved, 1u);
    EXPECT_EQ(contentsOf(crashed.files()),
              (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"y", "X"}}));
    EXPECT_FALSE(crashed.journalLeft());

    // a parked and c → a made: the parked file cannot go back, the journal stays.
    CrashedBatch blocked(cycle, {3, 3});
    const RecoveryOutcome kept = blocked.recover(RecoveryChoice::Abandon);
    ASSERT_EQ(kept.failures.size(), 1u);
    EXPECT_EQ(kept.failures[0].path, blocked.files() / kParkA);
    EXPECT_TRUE(testing::exists(blocked.files() / kParkA));
    EXPECT_TRUE(blocked.journalLeft());
}

// Every folder the batch renamed in is flushed while the journal is still
// there; the journal's folder once it is gone.
TEST(Recovery, FlushesTheBatchsFoldersBeforeTheJournalGoes) {
    CrashedBatch crashed(batches()[0], {1, 1});
    const std::string journal = crashed.found().path;
    std::vector<std::pair<std::string, bool>> flushes;
    const FolderSync seam = [&](const std::string& folder) {
        flushes.emplace_back(folder, testing::exists(journal));
        return syncFolder(folder);
    };

    const RecoveryOutcome outcome = crashed.recover(RecoveryChoice::Restore, seam);

    EXPECT_TRUE(outcome.settled);
    EXPECT_EQ(flushes, (std::vector<std::pair<std::string, bool>>{{crashed.files().path(), true},
                                                                  {crashed.stateFolder(), false}}));
}

// A FIFO under a file's name is looked at without being opened for reading,
// and a regular file on a file system without stable inode numbers gets the
// fingerprint of its first bytes.
TEST(FileIdentities, AFifoIsNeverOpenedAndARegularFileIsFingerprinted) {
    testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "stuck.jpg").c_str(), 0600), 0);
    const std::string plain = dir.writeFile("plain.jpg", "content");

    const FileIdentity fifo = identityOf(dir / "stuck.jpg", false);
    EXPECT_TRUE(fifo.present);
    EXPECT_FALSE(fifo.fingerprinted);
    const FileIdentity file = identityOf(plain, false);
    EXPECT_TRUE(file.fingerprinted);
    EXPECT_EQ(file.fingerprint, crc32("content"));
    EXPECT_FALSE(identityOf(plain, true).fingerprinted);
}

// The names a batch parks files under, as the page chooses them now and as
// earlier builds did, and names that only look like them.
TEST(ParkingNames, AreTheProgramsOwnShapesOnly) {
    const std::pair<const char*, bool> cases[] = {
        {".qr0a1b2c.tmp", true},
        {"/card/DCIM/.qrABCDEF.tmp", true},
        {".quorrel-0123456789ab.tmp", true},
        {"/d/.quorrel-0123456789AB.tmp", true},
        {".qr0a1b2.tmp", false},
        {".qr0a1b2c3.tmp", false},
        {".qr0a1b2g.tmp", false},
        {"qr0a1b2c.tmp", false},
        {".qr0a1b2c.txt", false},
        {".quorrel-0123456789a.tmp", false},
        {".quorrel-0a1b2c.tmp", false},
        {"/d/.qr0a1b2c.tmp/a.jpg", false},
    };
    for (const auto& [name, parking] : cases) EXPECT_EQ(isParkingName(name), parking) << name;
}

}  // namespace
}  // namespace quorrel::journal
