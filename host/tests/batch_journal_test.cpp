/*
 * Drives the batch journal through the dispatcher with calls as the page sends them, and compares
 * the answers with what lies on disk. run dispatches its calls as one array and pumps the event
 * loop until the answers are in. The fixture files each answer under its call's id and, in the
 * same handler, decodes the journal file as it stands at that moment. Comparing the two shows
 * whether a rename was recorded before its answer went out.
 */
#include "../bridge/batch_journal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include "../journal/journal_format.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

// A call is [id, command, args]. Its answer starts with the same id, followed by a success flag
// and then the value or the error text.
QJsonArray call(qint64 id, const QString& command, const QJsonValue& args) {
    return QJsonArray{id, command, args};
}

QString text(const std::string& path) {
    return QString::fromStdString(path);
}

// The two folders are declared before journal_ and dispatcher_, so they exist when the journal is
// made on state_ and are destroyed after both.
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
                                 // Stored by id, so a reused id would replace the earlier answer
                                 // without raising the count run waits for. Give each call in a
                                 // test its own id.
                                 answers_[answer.at(0).toInteger()] = answer;
                                 // What the page could know when this answer came.
                                 if (watchJournal_) {
                                     journalAtAnswer_[answer.at(0).toInteger()] = journalOnDisk();
                                 }
                             }
                         });
    }

    // Dispatches the calls and waits, with a wide margin, until `expected`
    // answers have come in all told.
    void run(std::initializer_list<QJsonArray> calls, std::size_t expected) {
        // expected counts from the start of the test, not from this call: a test that already has
        // two answers and sends two more calls passes 4. The assertion at the end leaves only this
        // function on failure, and the test itself goes on.
        QJsonArray batch;
        for (const QJsonArray& one : calls) batch.append(one);
        dispatcher_.dispatch(batch);
        QElapsedTimer clock;
        clock.start();
        while (answers_.size() < expected && clock.elapsed() < 60000) {
            // Answers are delivered while events are processed, so the wait has to pump the loop
            // in short turns instead of sleeping.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        ASSERT_EQ(answers_.size(), expected);
    }

    // Gives nothing when the folder is empty, holds more than one file, or holds one that does not
    // decode. A test that gets contents therefore knows that exactly one readable journal is
    // there.
    std::optional<journal::JournalContents> journalOnDisk() const {
        const auto names = testing::listNames(state_.path());
        if (names.size() != 1) return std::nullopt;
        const auto read = journal::decodeJournal(testing::readFile(state_ / names.front()));
        if (!read.ok()) return std::nullopt;
        return read.value();
    }

    testing::TempDir files_;
    testing::TempDir state_;
    bool watchJournal_ = true;
    std::shared_ptr<bridge::BatchJournal> journal_;
    bridge::Dispatcher dispatcher_;
    std::map<qint64, QJsonArray> answers_;
    std::map<qint64, std::optional<journal::JournalContents>> journalAtAnswer_;
};

// Swaps two files through a parking name: a goes to park, b to a, and park to b. The file that
// held "A" ends as b, which the final reads confirm.
TEST_F(BatchJournalTest, EveryRenameIsOnDiskBeforeThePageHearsOfIt) {
    const std::string a = files_.writeFile("a", "A");
    const std::string b = files_.writeFile("b", "B");
    const std::string park = files_ / ".quorrel-00000000000a.tmp";
    const QJsonArray steps{QJsonObject{{"from", text(a)}, {"to", text(park)}},
                           QJsonObject{{"from", text(b)}, {"to", text(a)}},
                           QJsonObject{{"from", text(park)}, {"to", text(b)}}};
    run({call(1, "journal_begin", QJsonObject{{"kind", "execute"}, {"steps", steps}})}, 1);
    ASSERT_TRUE(answers_[1].at(1).toBool()) << answers_[1].at(2).toString().toStdString();
    EXPECT_TRUE(dispatcher_.batchJournalled());
    ASSERT_TRUE(journalOnDisk());
    EXPECT_EQ(journalOnDisk()->plan.steps.size(), 3u);

    // undo_rename moves newPath back to oldPath, so the names are crossed here: rename(a, park)
    // sends a as newPath and park as oldPath, and is recorded as the step {a, park}.
    const auto rename = [](const std::string& from, const std::string& to) {
        return QJsonObject{{"oldPath", text(to)}, {"newPath", text(from)}};
    };
    // Sent alone, so that the snapshot for answer 2 must hold exactly the first step. The next two
    // go in one dispatch, though the last depends on the one before it having emptied b, and the
    // snapshot for answer 4 must list all three in order.
    run({call(2, "undo_rename", rename(a, park))}, 2);
    run({call(3, "undo_rename", rename(b, a)),
         call(4, "rename_file", QJsonObject{{"oldPath", text(park)}, {"newName", "b"}})},
        4);
    for (qint64 id : {2, 3, 4}) ASSERT_TRUE(answers_[id].at(1).toBool()) << id;
    ASSERT_TRUE(journalAtAnswer_[2]);
    EXPECT_EQ(journalAtAnswer_[2]->done, (std::vector<journal::Step>{{a, park}}));
    ASSERT_TRUE(journalAtAnswer_[4]);
    EXPECT_EQ(journalAtAnswer_[4]->done,
              (std::vector<journal::Step>{{a, park}, {b, a}, {park, b}}));

    run({call(5, "journal_end", QJsonObject{})}, 5);
    EXPECT_TRUE(answers_[5].at(1).toBool());
    EXPECT_FALSE(dispatcher_.batchJournalled());
    EXPECT_TRUE(testing::listNames(state_.path()).empty());
    EXPECT_EQ(testing::readFile(a), "B");
    EXPECT_EQ(testing::readFile(b), "A");
}

// The call still succeeds, but no batch is opened, so there is no file to remove and no
// journal_end is needed.
TEST_F(BatchJournalTest, ABatchOfNoStepsLeavesNothingOnDisk) {
    run({call(1, "journal_begin", QJsonObject{{"kind", "execute"}, {"steps", QJsonArray{}}})}, 1);
    EXPECT_TRUE(answers_[1].at(1).toBool());
    EXPECT_FALSE(dispatcher_.batchJournalled());
    EXPECT_TRUE(testing::listNames(state_.path()).empty());
}

// The first three calls are malformed in different ways: an unknown kind, steps that are not an
// array, and a step whose "from" is a number. Call 4 is valid and opens a batch; call 5 is the
// same request, refused because that batch is still open. One file on disk shows that the refused
// calls left none.
TEST_F(BatchJournalTest, ABatchThatCannotBeJournalledIsRefused) {
    const QJsonArray oneStep{QJsonObject{{"from", "/x/a"}, {"to", "/x/b"}}};
    const QJsonObject valid{{"kind", "undo"}, {"steps", oneStep}};
    run({call(1, "journal_begin", QJsonObject{{"kind", "sideways"}, {"steps", oneStep}}),
         call(2, "journal_begin", QJsonObject{{"kind", "redo"}, {"steps", "/x/a"}}),
         call(3, "journal_begin",
              QJsonObject{{"kind", "redo"}, {"steps", QJsonArray{QJsonObject{{"from", 1}}}}}),
         call(4, "journal_begin", valid), call(5, "journal_begin", valid)},
        5);
    for (qint64 id : {1, 2, 3}) {
        EXPECT_FALSE(answers_[id].at(1).toBool()) << id;
        EXPECT_TRUE(answers_[id].at(2).toString().contains("journal_begin")) << id;
    }
    EXPECT_TRUE(answers_[4].at(1).toBool());
    EXPECT_EQ(answers_[5].at(2).toString(), QStringLiteral("上一批重命名尚未结束"));
    EXPECT_EQ(testing::listNames(state_.path()).size(), 1u);
}

TEST_F(BatchJournalTest, TheRecoveryReportIsGivenOnce) {
    const QJsonObject report{{"choice", "restore"}, {"moved", 2}, {"failures", QJsonArray{}}};
    auto journal = std::make_shared<bridge::BatchJournal>(state_.path(), report);
    // Replaces the fixture's journal with one that carries a report. Both requests travel in the
    // same dispatch, and the second still finds the report gone and answers null.
    dispatcher_.setJournal(journal);
    run({call(1, "journal_recovery_report", QJsonObject{}),
         call(2, "journal_recovery_report", QJsonObject{})},
        2);
    EXPECT_EQ(answers_[1].at(2), QJsonValue(report));
    EXPECT_TRUE(answers_[2].at(2).isNull());
}

}  // namespace
}  // namespace quorrel
