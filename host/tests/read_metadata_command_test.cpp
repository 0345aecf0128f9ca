/*
 * Drives the read_metadata command end to end: a test passes a channel message to a Dispatcher,
 * then processes Qt events until the answered signal brings an answer. Most tests go through
 * answerOf, which builds a dispatcher with its own reader processes for a single call and returns
 * the triple of id, success flag and value. The test with hanging reads builds its own dispatcher,
 * because it needs the faulty reader and several calls in one message. Deadlines bound both
 * waiting loops, so a lost answer shows up as a failed expectation and not as an endless wait.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>
#include <chrono>

#include "../bridge/command_bridge.h"
#include "../metadata/reader_processes.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

class ReadMetadataCommandTest : public ::testing::Test {
protected:
    // Runs before the suite's first test, since the waiting loops need an application object to
    // process events. Repeating the call is harmless: an existing instance is kept.
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }

    // The one answer, [id, ok, value], that a call of read_metadata gets in a channel message.
    static QJsonArray answerOf(const QJsonValue& args) {
        bridge::Dispatcher dispatcher;
        dispatcher.setMetadataReaders(std::make_shared<metadata::ReaderProcesses>(
            metadata::ReaderSettings{QUORREL_METADATA_READER}));
        QJsonArray answers;
        // Stays true once a signal has carried text lines, so a later signal without them cannot
        // hide it.
        bool textLines = false;
        QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                         [&](const QJsonArray& listed, const QByteArray& lines) {
                             for (const QJsonValue& answer : listed) answers.append(answer);
                             textLines = textLines || !lines.isEmpty();
                         });
        dispatcher.dispatch(QJsonArray{QJsonArray{7, "read_metadata", args}});
        QElapsedTimer clock;
        clock.start();
        while (answers.isEmpty() && clock.elapsed() < 60000) {
            // No exec() runs in these tests, so events for this thread are handled only here.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_FALSE(textLines);
        EXPECT_EQ(answers.size(), 1);
        // After a timeout the list is empty, at(0) gives an undefined value and toArray() an empty
        // array. That is why callers assert a size of 3 before they look at the parts.
        return answers.at(0).toArray();
    }
};

TEST_F(ReadMetadataCommandTest, AnswersEachPathInOrderWithItsFieldsOrWhyNone) {
    testing::TempDir dir;
    const std::string photo = std::string(QUORREL_METADATA_FIXTURES) + "/photo.jpg";
    const std::string song = std::string(QUORREL_METADATA_FIXTURES) + "/v2.mp3";
    const std::string notes = dir.writeFile("notes.txt", "text");
    const QJsonArray paths{QString::fromStdString(photo), QString::fromStdString(notes),
                           QString::fromStdString(song), QString::fromStdString(photo)};

    const QJsonArray answer = answerOf(QJsonObject{{"paths", paths}});
    ASSERT_EQ(answer.size(), 3);
    EXPECT_EQ(answer.at(0).toInt(), 7);
    ASSERT_TRUE(answer.at(1).toBool());
    const QJsonArray results = answer.at(2).toArray();
    ASSERT_EQ(results.size(), 4);

    const QJsonObject photoFields{{"taken", "2024-01-20T15:30:22"},
                                  {"make", "Canon"},
                                  {"model", "EOS 5D"},
                                  {"width", 16},
                                  {"height", 8}};
    // Compares the whole object, so an extra key, such as a duration for a picture, fails too.
    EXPECT_EQ(results.at(0).toObject(), (QJsonObject{{"fields", photoFields}}));
    EXPECT_EQ(results.at(1).toObject(), (QJsonObject{{"none", "不支持的文件类型"}}));
    const QJsonObject songFields = results.at(2).toObject().value("fields").toObject();
    EXPECT_EQ(songFields.value("artist").toString(), "歌手");
    // toInteger() falls back to 0 for anything but a number, so this also shows that the track is
    // sent as a JSON number and not as text.
    EXPECT_EQ(songFields.value("track").toInteger(), 3);
    EXPECT_EQ(songFields.value("year").toInteger(), 2021);
    // Only a lower bound, because encoders round the play time.
    EXPECT_GT(songFields.value("duration").toInteger(), 1800);
    EXPECT_FALSE(songFields.contains("make"));
    // The photo was asked for twice and is answered twice: duplicates keep their own places.
    EXPECT_EQ(results.at(3).toObject(), (QJsonObject{{"fields", photoFields}}));
}

TEST_F(ReadMetadataCommandTest, AnEmptyListAndAnEmptyPathAreAnsweredAsSuch) {
    const QJsonArray none = answerOf(QJsonObject{{"paths", QJsonArray{}}});
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(none.at(2).toArray(), QJsonArray{});

    const QJsonArray empty = answerOf(QJsonObject{{"paths", QJsonArray{""}}});
    ASSERT_EQ(empty.size(), 3);
    ASSERT_EQ(empty.at(2).toArray().size(), 1);
    EXPECT_TRUE(empty.at(2).toArray().at(0).toObject().contains("none"));
}

// More hanging reads than the worker pool has threads, then a rename: the rename is answered
// while the reads still wait.
TEST_F(ReadMetadataCommandTest, RenamesDoNotWaitForSlowReads) {
    testing::TempDir dir;
    const std::string stuck = dir.writeFile("stuck.hang");
    const std::string file = dir.writeFile("a.txt", "A");
    bridge::Dispatcher dispatcher;
    // One process with 60 seconds per file: the first stuck read holds it for longer than the 30
    // seconds the loop below waits, so no read can time out into an answer first.
    dispatcher.setMetadataReaders(
        std::make_shared<metadata::ReaderProcesses>(metadata::ReaderSettings{
            QUORREL_FAULTY_METADATA_READER, std::chrono::milliseconds(60000), 1}));
    QJsonArray calls;
    // With 8 pool threads this makes 10 reads. If each held a thread while waiting, the rename
    // queued after them would get none.
    const int reads = QThreadPool::globalInstance()->maxThreadCount() + 2;
    for (int id = 1; id <= reads; ++id) {
        calls.append(QJsonArray{id, "read_metadata",
                                QJsonObject{{"paths", QJsonArray{QString::fromStdString(stuck)}}}});
    }
    calls.append(
        QJsonArray{100, "rename_file",
                   QJsonObject{{"oldPath", QString::fromStdString(file)}, {"newName", "b.txt"}}});
    QList<int> answered;
    QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                     [&](const QJsonArray& listed, const QByteArray&) {
                         for (const QJsonValue& answer : listed) {
                             answered.append(answer.toArray().at(0).toInt());
                         }
                     });
    dispatcher.dispatch(calls);
    QElapsedTimer clock;
    clock.start();
    while (answered.isEmpty() && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Exactly the rename's id: a read answered as well would add its own.
    EXPECT_EQ(answered, QList<int>{100});
    // An answer alone could also report a failure, so the renamed file itself is checked.
    EXPECT_EQ(testing::readFile(dir / "b.txt"), "A");
}

TEST_F(ReadMetadataCommandTest, RefusesPathsThatAreNotAListOfStrings) {
    // In turn: a bare string, a list spoilt by one number, a path with a NUL inside, and no paths
    // at all. The explicit length 7 keeps the NUL and what follows it; without it the string would
    // end after "a".
    const QJsonValue refused[] = {
        QJsonObject{{"paths", "a.jpg"}},
        QJsonObject{{"paths", QJsonArray{"a.jpg", 3}}},
        QJsonObject{{"paths", QJsonArray{QString::fromUtf8("a\0b.jpg", 7)}}},
        QJsonObject{},
    };
    for (const QJsonValue& args : refused) {
        const QJsonArray answer = answerOf(args);
        ASSERT_EQ(answer.size(), 3);
        EXPECT_FALSE(answer.at(1).toBool());
        // Only the start of the message is fixed; the failure output shows the full text.
        EXPECT_TRUE(
            answer.at(2).toString().startsWith("invalid args `paths` for command "
                                               "`read_metadata`"))
            << answer.at(2).toString().toStdString();
    }
}

}  // namespace
}  // namespace quorrel
