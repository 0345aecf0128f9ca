/*
 * Drives the journal commands through a Dispatcher and a BatchJournal on real files in temporary
 * folders, and decodes the journal from disk to see what it holds. run() dispatches calls and
 * processes events until their answers have been gathered in answers_ by call id; the same handler
 * takes a snapshot of the journal as each answer arrives. Ids must not repeat within a test,
 * because run() waits on the size of answers_, which is never cleared. A batch goes from
 * journal_begin through its renames to journal_end, and a call that relies on an earlier one's
 * effect usually waits for its answer in a separate run().
 */
#include "../bridge/batch_journal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include "../fs/no_replace_rename.h"
#include "../journal/journal_file.h"
#include "../journal/journal_format.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

// A call travels as [id, command, arguments]. Its answer comes back as [id, succeeded, value or
// error message], which is why the tests read at(1) and at(2).
QJsonArray call(qint64 id, const QString& command, const QJsonValue& args) {
    return QJsonArray{id, command, args};
}

QString text(const std::string& path) {
    return QString::fromStdString(path);
}

class BatchJournalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }

    BatchJournalTest() {
        journal_ = std::make_shared<bridge::BatchJournal>(state_.path());
        dispatcher_.setJournal(journal_);
        QObject::connect(&dispatcher_, &bridge::Dispatcher::answered,
                         [this](const QJsonArray& listed, const QByteArray&) {
                             for (const QJsonValue& entry : listed) {
                                 const QJsonArray answer = entry.toArray();
                                 answers_[answer.at(0).toInteger()] = answer;
                                 // What the page could know when this answer came.
                                 if (watchJournal_) {
                                     // Read inside the handler, not after run() returns: this
                                     // shows that a step was in the journal by the time the page
                                     // heard of the rename, not merely some time later.
                                     journalAtAnswer_[answer.at(0).toInteger()] = journalOnDisk();
                                 }
                             }
                         });
    }

    // Dispatches the calls and waits, with a wide margin, until `expected`
    // answers have come in all told.
    void run(std::initializer_list<QJsonArray> calls, std::size_t expected) {
        // `expected` counts the answers of the whole test so far, not those of this call: after
        // one earlier answer, two more calls need 3.
        QJsonArray batch;
        for (const QJsonArray& one : calls) batch.append(one);
        dispatcher_.dispatch(batch);
        QElapsedTimer clock;
        clock.start();
        while (answers_.size() < expected && clock.elapsed() < 60000) {
            // Keeps this thread's events moving while it waits; a plain sleep would hold up
            // answers delivered through the event loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // A failed ASSERT leaves run() but not the test that called it, so the test goes on to its
        // own checks.
        ASSERT_EQ(answers_.size(), expected);
    }

    // Empty when the folder holds no file, more than one, or one that does not decode. A value
    // thus also proves that there is exactly one journal; tests for its absence list the folder
    // instead.
    std::optional<journal::JournalContents> journalOnDisk() const {
        const auto names = testing::listNames(state_.path());
        if (names.size() != 1) return std::nullopt;
        const auto read = journal::decodeJournal(testing::readFile(state_ / names.front()));
        if (!read.ok()) return std::nullopt;
        return read.value();
    }

    // The two folders are declared first so that they are destroyed last: a BatchJournal still
    // looks at the files and its journal when it is destroyed.
    testing::TempDir files_;
    testing::TempDir state_;
    bool watchJournal_ = true;
    std::shared_ptr<bridge::BatchJournal> journal_;
    bridge::Dispatcher dispatcher_;
    std::map<qint64, QJsonArray> answers_;
    std::map<qint64, std::optional<journal::JournalContents>> journalAtAnswer_;
};

// A swap as the page plans it: a parks, b takes its name, a moves on.
QJsonObject swapPlan(const testing::TempDir& files, const QString& kind = "execute") {
    // A file is [old folder, old name, new folder, new name, parking name or ""], the folders
    // being indexes into "folders". "order" names the file of each step, so a parked file appears
    // twice: 0, 1, 0 means a to the parking name, b to a, parking name to b.
    return QJsonObject{{"kind", kind},
                       {"folders", QJsonArray{text(files.path())}},
                       {"files", QJsonArray{QJsonArray{0, "a", 0, "b", ".quorrel-00000000000a.tmp"},
                                            QJsonArray{0, "b", 0, "a", ""}}},
                       {"order", QJsonArray{0, 1, 0}}};
}

TEST_F(BatchJournalTest, EveryRenameIsAppendedAndTheJournalGoesAtTheEnd) {
    const std::string a = files_.writeFile("a", "A");
    const std::string b = files_.writeFile("b", "B");
    const std::string park = files_ / ".quorrel-00000000000a.tmp";
    run({call(1, "journal_begin", swapPlan(files_))}, 1);
    ASSERT_TRUE(answers_[1].at(1).toBool()) << answers_[1].at(2).toString().toStdString();
    EXPECT_TRUE(dispatcher_.batchJournalled());
    ASSERT_TRUE(journalOnDisk());
    const journal::Plan plan = journalOnDisk()->plan;
    ASSERT_EQ(plan.files.size(), 2u);
    // What each file was as the batch began.
    EXPECT_EQ(plan.files[0].identity, journal::identityOf(a));
    EXPECT_EQ(plan.files[1].identity, journal::identityOf(b));

    // Sent alone and awaited, because b can take the name a only once a has been parked.
    run({call(2, "move_file", QJsonObject{{"from", text(a)}, {"to", text(park)}})}, 2);
    // undo_rename moves newPath back to oldPath, so this call is the step from b to a. The three
    // steps use three different commands, and the journal must record them alike, as old path and
    // new path.
    run({call(3, "undo_rename", QJsonObject{{"oldPath", text(a)}, {"newPath", text(b)}}),
         call(4, "rename_file", QJsonObject{{"oldPath", text(park)}, {"newName", "b"}})},
        4);
    for (qint64 id : {2, 3, 4}) ASSERT_TRUE(answers_[id].at(1).toBool()) << id;
    ASSERT_TRUE(journalAtAnswer_[4]);
    EXPECT_EQ(journalAtAnswer_[4]->done,
              (std::vector<journal::Step>{{a, park}, {b, a}, {park, b}}));

    run({call(5, "journal_end", QJsonObject{{"keep", false}})}, 5);
    EXPECT_TRUE(answers_[5].at(1).toBool());
    EXPECT_FALSE(dispatcher_.batchJournalled());
    EXPECT_TRUE(testing::listNames(state_.path()).empty());
    EXPECT_EQ(testing::readFile(a), "B");
    EXPECT_EQ(testing::readFile(b), "A");
}

// A folder of more names than one thread looks up: every file, wherever its
// share falls, is recorded as it is, and a name that is not there as nothing.
TEST_F(BatchJournalTest, EveryFileOfALargeFolderIsRecordedAsItIs) {
    // 32773 files, of which every seventh, from f0 on, is never created: 4682 names have nothing
    // behind them.
    constexpr int kFiles = 2 * 16384 + 5;
    QJsonArray records;
    QJsonArray order;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (i % 7 != 0) files_.writeFile(name, "");
        records.append(QJsonArray{0, text(name), 0, text("g" + std::to_string(i)), ""});
        order.append(i);
    }
    run({call(1, "journal_begin",
              QJsonObject{{"kind", "execute"},
                          {"folders", QJsonArray{text(files_.path())}},
                          {"files", records},
                          {"order", order}})},
        1);
    ASSERT_TRUE(answers_[1].at(1).toBool()) << answers_[1].at(2).toString().toStdString();
    ASSERT_TRUE(journalOnDisk());
    const journal::Plan plan = journalOnDisk()->plan;
    ASSERT_EQ(plan.files.size(), std::size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        // Looks each file up by its own path, as a check on what the batch recorded for the folder
        // as a whole.
        const auto identity = journal::identityOf(files_ / ("f" + std::to_string(i)));
        ASSERT_EQ(plan.files[std::size_t(i)].identity, identity) << i;
        // A missing source does not get the batch refused; it is recorded as a default
        // FileIdentity, and an existing file must never look like that.
        ASSERT_EQ(identity == journal::FileIdentity{}, i % 7 == 0) << i;
    }
    run({call(2, "journal_end", QJsonObject{{"keep", false}})}, 2);
}

// A long plan comes in parts ahead of its begin: the journal holds every file
// in order. Parts of another batch (a page reloaded in between) are never taken.
TEST_F(BatchJournalTest, APlanSentInPartsIsJournalledWholeAndOnlyForItsOwnBatch) {
    for (const char* name : {"a", "b", "c"}) files_.writeFile(name, name);
    const QJsonArray folders{text(files_.path())};
    const auto file = [](const char* from, const char* to) {
        return QJsonArray{0, from, 0, to, ""};
    };
    // Journal commands run on threads of their own: the page sends each after the last's answer.
    run({call(1, "journal_plan_part",
              QJsonObject{{"batch", "one"}, {"files", QJsonArray{file("a", "a2")}}})},
        1);
    run({call(2, "journal_plan_part",
              QJsonObject{{"batch", "one"}, {"files", QJsonArray{file("b", "b2")}}})},
        2);
    // partFiles is the number of files sent ahead, here 2; with the one in this call the plan has
    // 3. The indexes in "order" run over the whole plan: 0 and 1 are from the parts, 2 is the file
    // given here.
    run({call(3, "journal_begin",
              QJsonObject{{"kind", "execute"},
                          {"batch", "one"},
                          {"partFiles", 2},
                          {"folders", folders},
                          {"files", QJsonArray{file("c", "c2")}},
                          {"order", QJsonArray{0, 1, 2}}})},
        3);
    for (qint64 id : {1, 2, 3}) {
        ASSERT_TRUE(answers_[id].at(1).toBool()) << answers_[id].at(2).toString().toStdString();
    }
    ASSERT_TRUE(journalOnDisk());
    const journal::Plan plan = journalOnDisk()->plan;
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[0].oldName, "a");
    EXPECT_EQ(plan.files[1].newName, "b2");
    EXPECT_EQ(plan.files[2].oldName, "c");
    EXPECT_EQ(plan.files[1].identity, journal::identityOf(files_ / "b"));
    run({call(4, "journal_end", QJsonObject{{"keep", false}})}, 4);

    // A part left over from a batch that never began, then a batch that expects its own part.
    run({call(5, "journal_plan_part",
              QJsonObject{{"batch", "left"}, {"files", QJsonArray{file("a", "x")}}})},
        5);
    // Batch "two" announces one file sent ahead, but the part on hand belongs to "left". The count
    // does not match, so the begin is refused and no journal is written.
    run({call(6, "journal_begin",
              QJsonObject{{"kind", "execute"},
                          {"batch", "two"},
                          {"partFiles", 1},
                          {"folders", folders},
                          {"files", QJsonArray{file("c", "c2")}},
                          {"order", QJsonArray{0, 1}}})},
        6);
    EXPECT_FALSE(answers_[6].at(1).toBool());
    EXPECT_TRUE(answers_[6].at(2).toString().contains("partFiles"));
    EXPECT_FALSE(dispatcher_.batchJournalled());
    EXPECT_TRUE(testing::listNames(state_.path()).empty());
    // The leftover went with that refusal: a plan of its own files alone begins.
    run({call(7, "journal_plan_part",
              QJsonObject{{"batch", "left"}, {"files", QJsonArray{file("a", "x")}}})},
        7);
    run({call(8, "journal_begin",
              QJsonObject{{"kind", "execute"},
                          {"folders", folders},
                          {"files", QJsonArray{file("c", "c2")}},
                          {"order", QJsonArray{0}}})},
        8);
    ASSERT_TRUE(answers_[8].at(1).toBool()) << answers_[8].at(2).toString().toStdString();
    ASSERT_TRUE(journalOnDisk());
    // One file and not two: the part that call 7 sent for "left" is not added to a begin that
    // names no batch.
    EXPECT_EQ(journalOnDisk()->plan.files.size(), 1u);
    run({call(9, "journal_end", QJsonObject{{"keep", false}})}, 9);
}

// A batch that left a file under a temporary name keeps its journal for the next start.
TEST_F(BatchJournalTest, AJournalKeptAtTheEndStaysOnDisk) {
    files_.writeFile("a", "A");
    files_.writeFile("b", "B");
    run({call(1, "journal_begin", swapPlan(files_, "undo"))}, 1);
    // No rename has been made, yet the journal stays: keep decides here. The batch is over for the
    // dispatcher all the same, while its file remains on disk.
    run({call(2, "journal_end", QJsonObject{{"keep", true}})}, 2);
    EXPECT_TRUE(answers_[2].at(1).toBool());
    EXPECT_FALSE(dispatcher_.batchJournalled());
    ASSERT_TRUE(journalOnDisk());
    EXPECT_EQ(journalOnDisk()->plan.kind, journal::BatchKind::Undo);
}

// The program ends while a batch is journalled: a batch whose renames all
// reached the disk leaves no journal behind, any other keeps it.
TEST_F(BatchJournalTest, AtTheEndOfTheProgramAJournalGoesOnlyIfItsBatchIsDone) {
    for (const bool done : {true, false}) {
        testing::TempDir files;
        testing::TempDir state;
        files.writeFile("a", "A");
        files.writeFile("b", "B");
        // Used without a dispatcher and held by a unique_ptr, so that reset() below runs the
        // destructor at a chosen moment, as the end of the program would.
        auto journal = std::make_unique<bridge::BatchJournal>(state.path());
        ASSERT_TRUE(journal->begin(swapPlan(files)).ok);
        const std::string park = files / ".quorrel-00000000000a.tmp";
        // These renames bypass the journal, so no step is recorded as done. The destructor has to
        // judge by where the files are on disk.
        ASSERT_EQ(fs::renameWithoutReplacing(files / "a", park), 0);
        if (done) {
            ASSERT_EQ(fs::renameWithoutReplacing(files / "b", files / "a"), 0);
            ASSERT_EQ(fs::renameWithoutReplacing(park, files / "b"), 0);
        }
        journal.reset();
        // With done false, a is still parked and b has not moved, so the journal must survive.
        // With done true, both files have their new names and it must be gone.
        EXPECT_EQ(testing::listNames(state.path()).empty(), done) << done;
    }
}

TEST_F(BatchJournalTest, ABatchOfNoFilesLeavesNothingOnDisk) {
    run({call(1, "journal_begin",
              QJsonObject{{"kind", "execute"},
                          {"folders", QJsonArray{}},
                          {"files", QJsonArray{}},
                          {"order", QJsonArray{}}})},
        1);
    // Success without a journal: an empty batch is no error, but it leaves nothing open that would
    // need a journal_end.
    EXPECT_TRUE(answers_[1].at(1).toBool());
    EXPECT_FALSE(dispatcher_.batchJournalled());
    EXPECT_TRUE(testing::listNames(state_.path()).empty());
}

TEST_F(BatchJournalTest, ABatchThatCannotBeJournalledIsRefused) {
    // Neither a nor b is created in this test; call 6 is accepted even so, because missing sources
    // are allowed.
    const QJsonObject valid = swapPlan(files_, "undo");
    const auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = valid;
        changed[key] = value;
        return changed;
    };
    // In turn: an unknown kind, files that are not an array, a record cut short, an order without
    // the second move of the parked file, and a folder index of 3 where one folder is listed.
    run({call(1, "journal_begin", with("kind", "sideways")),
         call(2, "journal_begin", with("files", "/x/a")),
         call(3, "journal_begin", with("files", QJsonArray{QJsonArray{0, "a", 0}})),
         call(4, "journal_begin", with("order", QJsonArray{0, 1})),
         call(5, "journal_begin",
              with("files",
                   QJsonArray{QJsonArray{3, "a", 0, "b", ""}, QJsonArray{0, "b", 0, "a", ""}}))},
        5);
    for (qint64 id : {1, 2, 3, 4, 5}) {
        EXPECT_FALSE(answers_[id].at(1).toBool()) << id;
        EXPECT_TRUE(answers_[id].at(2).toString().contains("journal_begin")) << id;
    }
    // This also shows that the five refusals left no batch open, or this begin would be turned
    // away as call 7 is. The two go in separate runs so that the first is certain to hold the
    // journal.
    run({call(6, "journal_begin", valid)}, 6);
    run({call(7, "journal_begin", valid)}, 7);
    EXPECT_TRUE(answers_[6].at(1).toBool());
    EXPECT_EQ(answers_[7].at(2).toString(), QStringLiteral("上一批重命名尚未结束"));
    // The refused second begin neither replaces the first journal nor adds another beside it.
    EXPECT_EQ(testing::listNames(state_.path()).size(), 1u);
}

TEST_F(BatchJournalTest, TheRecoveryReportIsGivenOnce) {
    const QJsonObject report{{"choice", "restore"}, {"moved", 2}, {"failures", QJsonArray{}}};
    auto journal = std::make_shared<bridge::BatchJournal>(state_.path(), report);
    // Takes the place of the fixture's journal, which was made without a report.
    dispatcher_.setJournal(journal);
    // Journal calls run off the window's thread, each on its own: asked
    // twice at once, exactly one of them has it.
    run({call(1, "journal_recovery_report", QJsonObject{}),
         call(2, "journal_recovery_report", QJsonObject{})},
        2);
    // Two booleans that differ: one answer is null and the other is not. Which call wins is left
    // open, so the next line picks the one that has the report.
    EXPECT_NE(answers_[1].at(2).isNull(), answers_[2].at(2).isNull());
    EXPECT_EQ(answers_[answers_[1].at(2).isNull() ? 2 : 1].at(2), QJsonValue(report));
    // Asking later gives null as well: the report is used up by the first call that gets it.
    run({call(3, "journal_recovery_report", QJsonObject{})}, 3);
    EXPECT_TRUE(answers_[3].at(2).isNull());
}

}  // namespace
}  // namespace quorrel
