// Names that are not UTF-8, through the bridge, the journal and the recovery at
// start: the page knows each by its text (a stray byte as a lone surrogate),
// and every command finds the very bytes again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

#include "../bridge/batch_journal.h"
#include "../bridge/command_bridge.h"
#include "../bridge/path_text.h"
#include "../journal/journal_format.h"
#include "../metadata/reader_processes.h"
#include "../shell/startup_recovery.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

const std::string kGbk = "\xB2\xE2\xCA\xD4.txt";       // 测试.txt in GBK
const std::string kLatin = "caf\xE9.txt";              // café.txt in Latin-1
// A lossy decoder would turn the stray byte E9 of kLatin into U+FFFD and give it the same text as
// this name. Having both in one folder shows whether they stay apart.
const std::string kLookAlike = "caf\xEF\xBF\xBD.txt";  // a real U+FFFD
const std::string kPlain = "plain.txt";
// Must stand below the four names, since globals of one file are initialised in the order they are
// written. A name's index here also gives its call id in some tests.
const std::vector<std::string> kNames{kGbk, kLatin, kLookAlike, kPlain};

QString text(const std::string& bytes) {
    return bridge::textOfBytes(bytes);
}

// Expected names are compared with listNames as whole vectors, so their order counts. std::string
// compares bytes as unsigned, which puts B2 after the ASCII letters.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> prefixed(const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& name : kNames) names.push_back(prefix + name);
    return sorted(names);
}

// Tests send commands through dispatcher_ with run or runAll, as the page would, and then check
// folder_ on the disk. The handler connected in the constructor files each answer in answers_
// under its call id.
class ByteNamesTest : public ::testing::Test {
protected:
    // Runs before the first fixture is constructed, so the Qt application exists by the time the
    // dispatcher_ member does.
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }

    // A folder named "é" in Latin-1 holding the four files, each with its
    // own name as its content.
    ByteNamesTest() : folder_(files_ / "\xE9") {
        dispatcher_.setMetadataReaders(std::make_shared<metadata::ReaderProcesses>(
            metadata::ReaderSettings{QUORREL_METADATA_READER}));
        // With its name as its content, a file can still be told from the others after a rename,
        // and its size is known to be the length of its name.
        for (const std::string& name : kNames) testing::writeFileAt(folder_ + "/" + name, name);
        QObject::connect(
            &dispatcher_, &bridge::Dispatcher::answered,
            [this](const QJsonArray& listed, const QByteArray& lines) {
                // An answer comes either in this list as [id, ok, value] or below as a text line
                // of id, flag and JSON. Both kinds end in the same map.
                for (const QJsonValue& entry : listed) {
                    const QJsonArray answer = entry.toArray();
                    answers_[answer.at(0).toInteger()] = {answer.at(1).toBool(), answer.at(2)};
                }
                for (const QByteArray& line : lines.split('\n')) {
                    if (line.isEmpty()) continue;
                    const QList<QByteArray> parts = line.split(' ');
                    // Skips the id, a space, the one-character flag and another space. For "12 1
                    // null" that is 2 + 3, so the JSON starts at index 5. It is cut from the line
                    // and not from the split parts, because it may hold spaces itself.
                    const QByteArray json = line.mid(parts[0].size() + 3);
                    // The brackets make a bare null or string into an array, which QJsonDocument
                    // can parse as a whole document.
                    answers_[parts[0].toLongLong()] = {
                        parts[1] == "1", QJsonDocument::fromJson("[" + json + "]").array().at(0)};
                }
            });
    }

    // The value is the command's result when ok is true and the error text when it is false.
    struct Answer {
        bool ok = false;
        QJsonValue value;
    };

    // Each call's answer, by its id, waited for with a wide margin.
    std::map<qint64, Answer> run(const QList<QPair<QString, QJsonObject>>& calls) {
        // Ids start at 1 again in each batch, so answers left from the last one would be counted
        // as answers to this one.
        answers_.clear();
        QJsonArray batch;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            batch.append(QJsonArray{i + 1, calls[i].first, calls[i].second});
        }
        dispatcher_.dispatch(batch);
        QElapsedTimer clock;
        clock.start();
        // Answers from other threads are delivered by this thread's event loop, so it has to be
        // run here; a plain sleep would receive none of them.
        while (answers_.size() < std::size_t(calls.size()) && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_EQ(answers_.size(), std::size_t(calls.size()));
        return answers_;
    }

    // Every call of the batch succeeded.
    void runAll(const QList<QPair<QString, QJsonObject>>& calls) {
        // Ids are the call's index plus one, so id - 1 finds the call that a failure message
        // should name.
        for (const auto& [id, answer] : run(calls)) {
            EXPECT_TRUE(answer.ok) << calls[id - 1].first.toStdString() << ": "
                                   << answer.value.toString().toStdString();
        }
    }

    // The path is joined as bytes and turned into text as a whole, as the page would have received
    // it.
    QString at(const std::string& name) const { return text(folder_ + "/" + name); }

    // A batch of "x_" + name for the GBK and the Latin-1 file, journalled, of
    // which only the GBK file's rename has been made.
    void beginBatchAndMoveTheGbkFile() {
        // The journal has to know the whole plan before a file moves. The move is therefore sent
        // in a second batch, after this one has been answered.
        runAll({{"journal_begin",
                 {{"kind", "execute"},
                  {"folders", QJsonArray{text(folder_)}},
                  {"files", QJsonArray{QJsonArray{0, text(kGbk), 0, "x_" + text(kGbk), ""},
                                       QJsonArray{0, text(kLatin), 0, "x_" + text(kLatin), ""}}},
                  {"order", QJsonArray{0, 1}}}}});
        runAll({{"move_file", {{"from", at(kGbk)}, {"to", at("x_" + kGbk)}}}});
    }

    // Each file's name, checked to hold its own content (its first name).
    std::vector<std::string> namesOnDisk(const std::string& prefix = "") const {
        const auto names = testing::listNames(folder_);
        for (const std::string& name : names) {
            // For "x_plain.txt" and the prefix "x_" the content must be "plain.txt". Two files
            // that had swapped names would both fail here, though the list of names would look
            // right.
            EXPECT_EQ(testing::readFile(folder_ + "/" + name), name.substr(prefix.size()));
        }
        return names;
    }

    testing::TempDir files_;
    // Declared after files_, because it is initialised from it and members are initialised in the
    // order of their declaration.
    const std::string folder_;
    bridge::Dispatcher dispatcher_;
    std::map<qint64, Answer> answers_;
};

TEST_F(ByteNamesTest, TheListingNamesEachFileByItsBytesAndTheLookAlikesApart) {
    const auto answers = run({{"read_dir", {{"path", text(folder_)}}}});
    ASSERT_TRUE(answers.at(1).ok);
    QStringList names;
    for (const QJsonValue& file : answers.at(1).value.toObject().value("files").toArray()) {
        names << file.toObject().value("name").toString();
        EXPECT_EQ(file.toObject().value("path").toString(), text(folder_));
    }
    names.sort();
    // A stray byte b becomes the lone surrogate 0xDC00 + b, so B2 becomes 0xDCB2. The units are
    // written out here and not taken from text(), so that a wrong mapping could not agree with
    // itself.
    const QString gbk = QString(QChar(0xDCB2)) + QChar(0xDCE2) + QChar(0xDCCA) + QChar(0xDCD4);
    const QString latin = QStringLiteral("caf") + QChar(0xDCE9);
    // The order is that of the UTF-16 units: 0xDCE9 comes before 0xFFFD, and the letter p before
    // 0xDCB2.
    EXPECT_EQ(names, (QStringList{latin + ".txt", QStringLiteral("caf\uFFFD.txt"), "plain.txt",
                                  gbk + ".txt"}));
}

TEST_F(ByteNamesTest, EveryFileCommandFindsTheNamesBytes) {
    QList<QPair<QString, QJsonObject>> calls{
        {"folder_ignores_case", {{"path", text(folder_)}}},
        {"read_metadata", {{"paths", QJsonArray{at(kGbk), at(kLatin)}}}}};
    for (const std::string& name : kNames)
        calls.append({"get_file_metadata", {{"path", at(name)}}});
    const auto answers = run(calls);
    EXPECT_TRUE(answers.at(1).ok);
    ASSERT_TRUE(answers.at(2).ok);
    for (const QJsonValue& reading : answers.at(2).value.toArray()) {
        // Found, and opened: neither is a photo nor a song.
        EXPECT_EQ(reading.toObject().value("none").toString(), "不支持的文件类型")
            << reading.toObject().value("none").toString().toStdString();
    }
    // The first two calls took the ids 1 and 2, so the metadata of kNames[0] is answered under id
    // 3.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const Answer& metadata = answers.at(qint64(i) + 3);
        ASSERT_TRUE(metadata.ok) << metadata.value.toString().toStdString();
        // The size counts bytes, not characters: kLookAlike holds 10 bytes, though its text has 8
        // characters.
        EXPECT_EQ(metadata.value.toObject().value("size").toInteger(), qint64(kNames[i].size()));
    }

    QList<QPair<QString, QJsonObject>> renames;
    for (const std::string& name : kNames) {
        renames.append({"rename_file", {{"oldPath", at(name)}, {"newName", "x_" + text(name)}}});
    }
    runAll(renames);
    EXPECT_EQ(namesOnDisk("x_"), prefixed("x_"));

    QList<QPair<QString, QJsonObject>> undos;
    for (const std::string& name : kNames) {
        // oldPath is the name to go back to and newPath the one the file has now, the same pair
        // that the rename was about.
        undos.append({"undo_rename", {{"oldPath", at(name)}, {"newPath", at("x_" + name)}}});
    }
    runAll(undos);
    EXPECT_EQ(namesOnDisk(), sorted(kNames));

    QList<QPair<QString, QJsonObject>> moves;
    for (const std::string& name : kNames) {
        moves.append({"move_file", {{"from", at(name)}, {"to", at("y_" + name)}}});
    }
    runAll(moves);
    EXPECT_EQ(namesOnDisk("y_"), prefixed("y_"));
}

TEST_F(ByteNamesTest, APhotosMetadataIsReadUnderItsBytes) {
    const std::string photo = folder_ + "/\xD5\xD5.jpg";  // 照.jpg in GBK
    testing::writeFileAt(photo,
                         testing::readFile(std::string(QUORREL_METADATA_FIXTURES) + "/photo.jpg"));
    const auto answers = run({{"read_metadata", {{"paths", QJsonArray{text(photo)}}}}});
    ASSERT_TRUE(answers.at(1).ok);
    const QJsonObject reading = answers.at(1).value.toArray().at(0).toObject();
    EXPECT_TRUE(reading.value("fields").toObject().contains("taken"))
        << QJsonDocument(reading).toJson().toStdString();
}

TEST_F(ByteNamesTest, AnErrorNamesTheFileByItsBytesText) {
    // FF occurs nowhere in valid UTF-8, so the path in the error can only be right if the byte
    // went through as U+DCFF in both directions.
    const auto answers = run({{"rename_file", {{"oldPath", at("gone\xFF")}, {"newName", "x"}}}});
    EXPECT_FALSE(answers.at(1).ok);
    EXPECT_EQ(answers.at(1).value.toString(), "源文件不存在: " + at("gone\xFF"));
}

TEST_F(ByteNamesTest, APathWithALoneSurrogateThatNamesNoBytesIsRefusedAndNothingMoves) {
    // A high surrogate with no low one after it is neither a character nor the sign of a stray
    // byte.
    const QString highAlone = QStringLiteral("x") + QChar(0xD83D) + ".txt";
    // Stray bytes 80 to FF take the units U+DC80 to U+DCFF. U+DD00 is a low surrogate too, but
    // lies just past that range and stands for no byte.
    const QString lowOutside = QStringLiteral("x") + QChar(0xDD00) + ".txt";
    // In the third call one path is good and one is not, and the whole call has to fail.
    const auto answers = run({
        {"rename_file", {{"oldPath", at(kPlain)}, {"newName", highAlone}}},
        {"move_file", {{"from", at(kGbk)}, {"to", text(folder_ + "/") + lowOutside}}},
        {"read_metadata", {{"paths", QJsonArray{at(kPlain), text(folder_ + "/") + highAlone}}}},
        {"read_dir", {{"path", text(folder_) + QChar(0xDBFF)}}},
    });
    const struct {
        qint64 id;
        const char* unit;
    } refusals[] = {{1, "U+D83D"}, {2, "U+DD00"}, {3, "U+D83D"}, {4, "U+DBFF"}};
    for (const auto& refusal : refusals) {
        const Answer& answer = answers.at(refusal.id);
        EXPECT_FALSE(answer.ok) << refusal.id;
        EXPECT_TRUE(answer.value.toString().contains(
            QStringLiteral("路径含有无法写成文件名的字符 %1").arg(refusal.unit)))
            << answer.value.toString().toStdString();
    }
    EXPECT_EQ(namesOnDisk(), sorted(kNames));
}

// Answers each recovery question with one answer, and keeps what it was asked.
class AnsweringPrompts final : public PromptService {
public:
    explicit AnsweringPrompts(RecoveryAnswer answer) : answer_(answer) {}
    RecoveryAnswer askRecovery(QWidget*, const QString& description) override {
        asked << description;
        return answer_;
    }
    bool confirmQuit(QWidget*) override { return false; }
    void warn(QWidget*, const QString&) override {}

    QStringList asked;

private:
    RecoveryAnswer answer_;
};

TEST_F(ByteNamesTest, ABatchCutShortIsJournalledRecoveredAndUndoneByTheNamesBytes) {
    // The journals get a folder of their own, so they don't show up among the names listed from
    // folder_.
    testing::TempDir state;
    {
        auto journal = std::make_shared<bridge::BatchJournal>(state.path());
        dispatcher_.setJournal(journal);
        beginBatchAndMoveTheGbkFile();

        const auto journals = testing::listNames(state.path());
        ASSERT_EQ(journals.size(), 1u);
        // Decoding the journal's own file shows which bytes were stored, without the bridge
        // turning them into text first.
        const auto written =
            journal::decodeJournal(testing::readFile(state.path() + "/" + journals.front()));
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(written.value().plan.folders, std::vector<std::string>{folder_});
        EXPECT_EQ(written.value().plan.files[0].oldName, kGbk);
        EXPECT_EQ(written.value().plan.files[1].newName, "x_" + kLatin);
        EXPECT_EQ(written.value().done,
                  (std::vector<journal::Step>{{folder_ + "/" + kGbk, folder_ + "/x_" + kGbk}}));
        EXPECT_TRUE(written.value().plan.files[1].identity.present);
        // The program ends here, its batch half done.
        dispatcher_.setJournal(nullptr);
    }

    AnsweringPrompts prompts(RecoveryAnswer::Complete);
    const QJsonValue report = recoverUnfinishedBatches(prompts, state.path());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked.front().contains(text(folder_)))
        << prompts.asked.front().toStdString();
    // The GBK file had already been moved before the cut, so only the Latin-1 file was left to
    // move.
    EXPECT_EQ(report.toObject().value("moved").toInteger(), 1);
    EXPECT_EQ(report.toObject().value("failures"), QJsonArray());
    EXPECT_EQ(testing::listNames(folder_),
              sorted({kLookAlike, kPlain, "x_" + kGbk, "x_" + kLatin}));

    // One file was moved by move_file and the other by the recovery. Both have to be found again
    // under the same kind of path text.
    runAll({{"undo_rename", {{"oldPath", at(kGbk)}, {"newPath", at("x_" + kGbk)}}},
            {"undo_rename", {{"oldPath", at(kLatin)}, {"newPath", at("x_" + kLatin)}}}});
    EXPECT_EQ(namesOnDisk(), sorted(kNames));
}

TEST_F(ByteNamesTest, ARecoveryThatCannotMoveAFileNamesItByItsBytesText) {
    testing::TempDir state;
    {
        auto journal = std::make_shared<bridge::BatchJournal>(state.path());
        dispatcher_.setJournal(journal);
        beginBatchAndMoveTheGbkFile();
        dispatcher_.setJournal(nullptr);
    }
    // Something else took the GBK file's old name meanwhile.
    testing::writeFileAt(folder_ + "/" + kGbk, "other");

    AnsweringPrompts prompts(RecoveryAnswer::Restore);
    const QJsonObject report = recoverUnfinishedBatches(prompts, state.path()).toObject();
    const QJsonArray failures = report.value("failures").toArray();
    // Only the GBK file had been moved, so the Latin-1 file has nothing to restore and can't add a
    // second failure.
    ASSERT_EQ(failures.size(), 1) << QJsonDocument(report).toJson().toStdString();
    EXPECT_EQ(failures[0].toObject().value("folder").toString(), text(folder_));
    // The entry is the file's name followed by a reason in full-width brackets; only the name and
    // the opening bracket are checked.
    const QString named = failures[0].toObject().value("names").toArray().at(0).toString();
    EXPECT_TRUE(named.startsWith(text("x_" + kGbk) + "（")) << named.toStdString();
    EXPECT_EQ(testing::readFile(folder_ + "/x_" + kGbk), kGbk);
}

}  // namespace
}  // namespace quorrel
