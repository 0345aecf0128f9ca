/*
 * Drives recoverUnfinishedBatches over real temporary folders and checks the questions it asks,
 * the JSON report it returns and what it leaves on disk. UnfinishedBatch writes the files and
 * begins a journal, a test then moves or removes files by hand to set the point of interruption,
 * and AnsweringPrompts answers in place of a user. The batch has to be built before anything is
 * moved, because its constructor reads each file's identity under the old name.
 */
#include "../shell/startup_recovery.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "../fs/no_replace_rename.h"
#include "../journal/journal_writer.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

// Answers each question with the next answer given, and keeps what it was asked.
class AnsweringPrompts final : public PromptService {
public:
    explicit AnsweringPrompts(std::vector<RecoveryAnswer> answers) : answers_(std::move(answers)) {}

    RecoveryAnswer askRecovery(QWidget*, const QString& description) override {
        asked.push_back(description);
        // A question beyond the prepared answers gets Later, which keeps front() off an empty
        // vector, and it still shows up in asked.
        if (answers_.empty()) return RecoveryAnswer::Later;
        const RecoveryAnswer answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }
    bool confirmQuit(QWidget*) override { return false; }
    void warn(QWidget*, const QString&) override {}

    std::vector<QString> asked;

private:
    std::vector<RecoveryAnswer> answers_;
};

// A batch of `count` renames f<i> → g<i> in one folder, begun with a journal
// and cut short before any rename; `park` makes the first file park.
class UnfinishedBatch {
public:
    // The writer goes at the end of the constructor with no step recorded as done, so whatever a
    // test moves later is a rename without a record, and recovery has to find it on the disk.
    UnfinishedBatch(journal::BatchKind kind, int count, bool park = false) {
        journal::Plan plan;
        plan.kind = kind;
        plan.folders = {files.path()};
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i);
            const std::string path = files.writeFile(name, "content " + std::to_string(i));
            plan.files.push_back({0, 0, name, "g" + std::to_string(i),
                                  park && i == 0 ? ".quorrel-00000000000a.tmp" : "",
                                  journal::identityOf(path)});
            plan.order.push_back(std::uint32_t(i));
        }
        // A parked file takes two steps, old name to parked name and parked name to new name, so
        // its index comes twice: two files with the first parked give the order 0, 1, 0.
        if (park) plan.order.push_back(0);
        auto writer = journal::JournalWriter::begin(state.path(), plan);
        EXPECT_TRUE(writer.ok());
    }

    bool journalLeft() const { return !testing::listNames(state.path()).empty(); }
    // A failed ASSERT_EQ returns from this helper only; the calling test is marked as failed but
    // runs on.
    void move(const std::string& from, const std::string& to) const {
        ASSERT_EQ(fs::renameWithoutReplacing(files / from, files / to), 0);
    }

    testing::TempDir files;
    // Kept apart from files, so that any entry in here counts as a journal left and listings of
    // files show only the batch's own names.
    testing::TempDir state;
};

class StartupRecoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }
};

TEST_F(StartupRecoveryTest, ABatchDoneOnDiskIsClosedWithoutAQuestion) {
    UnfinishedBatch batch(journal::BatchKind::Undo, 3);
    for (int i = 0; i < 3; ++i) batch.move("f" + std::to_string(i), "g" + std::to_string(i));
    AnsweringPrompts prompts({});

    const QJsonValue report = recoverUnfinishedBatches(prompts, batch.state.path());

    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(batch.journalLeft());
    // The count is of journals, not files: the three renames belong to one batch. With no question
    // put, there is no choice to report.
    EXPECT_EQ(report.toObject().value("closed").toInteger(), 1);
    EXPECT_TRUE(report.toObject().value("choice").isNull());
}

// The question names the kind of batch, its folder, and what each answer does for it.
TEST_F(StartupRecoveryTest, TheQuestionSaysWhatEachAnswerDoesForTheKindOfBatch) {
    struct Case {
        journal::BatchKind kind;
        const char* word;
    };
    // Each kind gets its own batch and state folder, so one run finds one journal and asks one
    // question.
    for (const Case c :
         {Case{journal::BatchKind::Execute, "重命名"}, Case{journal::BatchKind::Undo, "撤销"},
          Case{journal::BatchKind::Redo, "重做"}}) {
        UnfinishedBatch batch(c.kind, 2);
        batch.move("f0", "g0");
        AnsweringPrompts prompts({RecoveryAnswer::Later});
        recoverUnfinishedBatches(prompts, batch.state.path());
        ASSERT_EQ(prompts.asked.size(), 1u);
        const QString word = QString::fromUtf8(c.word);
        const QString& asked = prompts.asked.front();
        EXPECT_TRUE(
            asked.contains(QStringLiteral("开始的%1没有完成：共 2 个文件，已完成 1 个").arg(word)))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QString::fromStdString(batch.files.path())))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("还原：恢复到这次%1之前的名称").arg(word)));
        EXPECT_TRUE(asked.contains(QStringLiteral("完成：继续完成这次%1").arg(word)));
        EXPECT_TRUE(asked.contains(QStringLiteral("放弃：")));
        EXPECT_TRUE(batch.journalLeft());
    }
}

// Thousands of files not found make a count per folder and at most 100 names.
TEST_F(StartupRecoveryTest, FilesNotFoundAreReportedPerFolderAndBounded) {
    UnfinishedBatch batch(journal::BatchKind::Execute, 150);
    batch.move("f0", "g0");
    for (int i = 1; i < 150; ++i) std::remove((batch.files / ("f" + std::to_string(i))).c_str());
    AnsweringPrompts prompts({RecoveryAnswer::Restore});

    const QJsonObject report = recoverUnfinishedBatches(prompts, batch.state.path()).toObject();

    EXPECT_EQ(report.value("choice").toString(), "restore");
    // Of the 150 files only g0 can go back, to f0; f1 to f149 were removed, which makes the count
    // of 149 below.
    EXPECT_EQ(report.value("moved").toInteger(), 1);
    const QJsonArray failures = report.value("failures").toArray();
    ASSERT_EQ(failures.size(), 1);
    const QJsonObject folder = failures.at(0).toObject();
    EXPECT_EQ(folder.value("folder").toString().toStdString(), batch.files.path());
    EXPECT_EQ(folder.value("count").toInteger(), 149);
    const QJsonArray names = folder.value("names").toArray();
    ASSERT_EQ(names.size(), 100);
    EXPECT_EQ(names.at(0).toString(), QStringLiteral("f1（找不到该文件）"));
    EXPECT_TRUE(testing::exists(batch.files / "f0"));
    // Files are unaccounted for: the journal stays, and "放弃" is the way to let it go.
    EXPECT_TRUE(batch.journalLeft());
    // A second run over the same state folder takes up the journal the first one kept; Abandon
    // closes it although 149 files are still missing.
    AnsweringPrompts abandoning({RecoveryAnswer::Abandon});
    recoverUnfinishedBatches(abandoning, batch.state.path());
    EXPECT_FALSE(batch.journalLeft());
}

TEST_F(StartupRecoveryTest, AbandonBringsAParkedFileBackAndLeavesTheRest) {
    UnfinishedBatch batch(journal::BatchKind::Execute, 2, true);
    batch.move("f0", ".quorrel-00000000000a.tmp");
    batch.move("f1", "g1");
    AnsweringPrompts prompts({RecoveryAnswer::Abandon});

    const QJsonObject report = recoverUnfinishedBatches(prompts, batch.state.path()).toObject();

    EXPECT_EQ(report.value("choice").toString(), "abandon");
    // Only the parked file moves, back to f0. The other had already reached g1 and is not undone.
    EXPECT_EQ(report.value("moved").toInteger(), 1);
    EXPECT_EQ(testing::listNames(batch.files.path()), (std::vector<std::string>{"f0", "g1"}));
    EXPECT_FALSE(batch.journalLeft());
}

}  // namespace
}  // namespace quorrel
