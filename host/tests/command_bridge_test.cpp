/*
 * Drives the dispatcher as the page does: a batch of [id, command, arguments] calls goes in, and
 * answers come back through its answered signal, either as a list of values or as text lines. The
 * collect helper turns both forms into one map keyed by call id and checks their shape on the way.
 * Since file commands finish on other threads, tests that wait for them keep the event loop
 * running until the map is full or a minute has passed. Real files in temporary folders show what
 * the commands did, while a small made-up command table covers the ways an answer can travel. The
 * last tests read the answer queue directly, without a dispatcher.
 */
#include "../bridge/command_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <map>

#include "../bridge/answer_queue.h"
#include "../fs/file_commands.h"
#include "../fs/read_dir_fault.h"
#include "qt_test_application.h"
#include "test_support.h"

namespace quorrel {
namespace {

// Besides the result or error text in value, it keeps the route the answer took, so that a test
// can check the delivery as well as the content.
struct Answer {
    bool ok = false;
    QJsonValue value;
    bool listed = false;  // came in a list of values, not as a text line
    int parted = 0;       // 1 when parts came ahead of it
};

class CommandBridgeTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the dispatchers need a Qt application
    // for their signals from other threads.
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }

    // Reads answers into `answers`, failing on a line that is not
    // "<id> <1|0|+> <JSON>", on a listed answer that is not [id, ok, value], and
    // on a second answer for one id. The lists of an answer's parts ("+") lead
    // its own, as the page joins them.
    static void collect(const QJsonArray& listed, const QByteArray& lines,
                        std::map<qint64, Answer>& answers) {
        // The map of parts starts empty for each signal, so parts are joined only to a final line
        // that comes in the same signal.
        std::map<qint64, QJsonObject> joined;
        collect(listed, lines, answers, joined);
    }

    // Does the work for both forms. A failed ASSERT leaves only this function, so the test itself
    // goes on with the answers collected so far.
    static void collect(const QJsonArray& listed, const QByteArray& lines,
                        std::map<qint64, Answer>& answers, std::map<qint64, QJsonObject>& joined) {
        for (const QJsonValue& entry : listed) {
            const QJsonArray answer = entry.toArray();
            ASSERT_EQ(answer.size(), 3);
            ASSERT_TRUE(answer.at(1).isBool());
            // An id that is not a whole number becomes -1 and then matches no call.
            const qint64 id = answer.at(0).toInteger(-1);
            ASSERT_EQ(answers.count(id), 0u) << "a second answer for " << id;
            answers[id] = {answer.at(1).toBool(), answer.at(2), true};
        }
        for (const QByteArray& line : lines.split('\n')) {
            if (line.isEmpty()) continue;
            const qsizetype idEnd = line.indexOf(' ');
            ASSERT_GT(idEnd, 0) << line.toStdString();
            const qint64 id = line.left(idEnd).toLongLong();
            // The flag is compared with the space after it, so a longer word can't pass as a flag.
            // In "12 1 null" the id ends at 2, the flag fills 3 and 4, and the JSON starts at 5,
            // which is idEnd + 3.
            const QByteArray flag = line.mid(idEnd + 1, 2);
            ASSERT_TRUE(flag == "1 " || flag == "0 " || flag == "+ ") << line.toStdString();
            // The JSON may be a bare null, number or string, so it is wrapped in brackets to make
            // a document and taken out again as element 0.
            QJsonParseError error;
            const QJsonDocument json =
                QJsonDocument::fromJson("[" + line.mid(idEnd + 3) + "]", &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            // Checked for parts as well as for final lines: a part that came after its own answer
            // would fail here too.
            ASSERT_EQ(answers.count(id), 0u) << "a second answer for " << id;
            QJsonValue value = json.array().at(0);
            // Makes an empty object for an id seen for the first time; if it is still empty at the
            // final line, the answer came in one piece.
            QJsonObject& parts = joined[id];
            if (flag == "+ ") {
                ASSERT_TRUE(value.isObject()) << "a part is an object";
                const QJsonObject part = value.toObject();
                for (auto field = part.begin(); field != part.end(); ++field) {
                    // A field that no earlier part had gives an empty array, so the first part
                    // needs no case of its own.
                    QJsonArray items = parts.value(field.key()).toArray();
                    for (const QJsonValue& item : field.value().toArray()) items.append(item);
                    parts[field.key()] = items;
                }
                continue;
            }
            if (!parts.isEmpty()) {
                QJsonObject whole = value.toObject();
                // Parts [a] and [b] followed by a final [c] give [a, b, c]. Fields that came in no
                // part, such as an empty list of skipped folders, keep the value of the final
                // line.
                for (auto field = parts.begin(); field != parts.end(); ++field) {
                    QJsonArray items = field.value().toArray();
                    for (const QJsonValue& item : whole.value(field.key()).toArray()) {
                        items.append(item);
                    }
                    whole[field.key()] = items;
                }
                value = whole;
            }
            answers[id] = {flag == "1 ", value, false, parts.isEmpty() ? 0 : 1};
        }
    }

    // Dispatches the calls and waits (with a wide margin) until every one has
    // its answer.
    static std::map<qint64, Answer> run(const QJsonArray& calls) {
        // Each run has a dispatcher of its own, with the full command table, no window and no
        // journal set.
        bridge::Dispatcher dispatcher;
        std::map<qint64, Answer> answers;
        QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                         [&](const QJsonArray& listed, const QByteArray& lines) {
                             collect(listed, lines, answers);
                         });
        dispatcher.dispatch(calls);
        QElapsedTimer clock;
        clock.start();
        // On a timeout the map comes back incomplete and nothing fails here. The caller notices by
        // the size, or by at(), which throws for a missing id.
        while (answers.size() < std::size_t(calls.size()) && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return answers;
    }
};

QJsonArray call(qint64 id, const QString& command, const QJsonValue& args) {
    return QJsonArray{id, command, args};
}

// Appending keeps a batch of a single call as a list that holds one list. Brace initialisation
// could take that one array for the batch itself.
QJsonArray batchOf(std::initializer_list<QJsonArray> calls) {
    QJsonArray batch;
    for (const QJsonArray& one : calls) batch.append(one);
    return batch;
}

TEST_F(CommandBridgeTest, AnswersEveryCallOfABatchWithItsOwnResultOrError) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    dir.writeFile("a.txt", "abc");
    dir.writeFile("keep.txt", "K");
    const QString a = folder + "/a.txt";
    const QString missing = folder + "/missing.txt";

    // Only the first row changes the disk. The later rows that name a.txt are refused for their
    // arguments before any file is touched, so it doesn't matter in which order the calls run.
    const struct {
        const char* label;
        QString command;
        QJsonValue args;
        bool ok;
        QJsonValue value;
    } cases[] = {
        {"rename, extra keys ignored", "rename_file",
         QJsonObject{{"oldPath", a}, {"newName", "b.txt"}, {"newPath", "ignored"}}, true,
         QJsonValue::Null},
        {"rename of a missing file", "rename_file",
         QJsonObject{{"oldPath", missing}, {"newName", "c.txt"}}, false,
         "源文件不存在: " + missing},
        {"metadata", "get_file_metadata", QJsonObject{{"path", folder + "/keep.txt"}}, true,
         QJsonObject{{"size", 1}, {"modified_at", QJsonValue()}}},
        {"metadata of a missing file", "get_file_metadata", QJsonObject{{"path", missing}}, false,
         "No such file or directory (os error 2)"},
        {"undo_rename with nothing to move", "undo_rename",
         QJsonObject{{"oldPath", folder + "/x"}, {"newPath", missing}}, false,
         "源文件不存在: " + missing},
        {"misspelt name", "read_dirs", QJsonObject{{"path", folder}}, false,
         "command read_dirs not found"},
        {"missing newName", "rename_file", QJsonObject{{"oldPath", a}}, false,
         "invalid args `newName` for command `rename_file`: command rename_file missing required "
         "key newName"},
        {"number for a path", "get_file_metadata", QJsonObject{{"path", 7}}, false,
         "invalid args `path` for command `get_file_metadata`: the value of path must be a string"},
        {"null for newPath", "undo_rename", QJsonObject{{"oldPath", a}, {"newPath", QJsonValue()}},
         false,
         "invalid args `newPath` for command `undo_rename`: the value of newPath must be a string"},
        {"no argument object", "read_dir", QJsonValue(), false,
         "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
    };
    QJsonArray calls;
    // Signed 32-bit integers end at 2,147,483,647, so an id that was narrowed on its way would
    // come back as another number.
    qint64 id = 4'000'000'000;  // beyond 32 bits, as the page's ids are
    for (const auto& c : cases) calls.append(call(id++, c.command, c.args));

    const auto answers = run(calls);

    ASSERT_EQ(answers.size(), std::size(cases));
    // Starts over, so that the rows meet their answers in the order in which the calls were
    // numbered.
    id = 4'000'000'000;
    for (const auto& c : cases) {
        const Answer& answer = answers.at(id++);
        EXPECT_EQ(answer.ok, c.ok) << c.label;
        EXPECT_TRUE(answer.listed) << c.label << ": small answers come as a list";
        if (c.value.isObject()) {
            // modified_at depends on the clock; its presence is what counts.
            EXPECT_EQ(answer.value.toObject().value("size"), c.value.toObject().value("size"));
            EXPECT_TRUE(answer.value.toObject().value("modified_at").isDouble()) << c.label;
        } else {
            EXPECT_EQ(answer.value, c.value) << c.label;
        }
    }
    // The rename took effect once, and none of the refused or failed calls added or removed a
    // file.
    EXPECT_EQ(testing::listNames(dir.path()), (std::vector<std::string>{"b.txt", "keep.txt"}));
}

TEST_F(CommandBridgeTest, ListsAFolderAsTheFileCodeWroteIt) {
    testing::TempDir dir;
    // The file lies one folder down, so it is found only if the walk enters subfolders, and its
    // path below must be that of the subfolder.
    dir.writeFile("s/b.txt", "bb");
    const QString folder = QString::fromStdString(dir.path());

    const auto answers = run(batchOf({call(1, "read_dir", QJsonObject{{"path", folder}})}));

    ASSERT_TRUE(answers.at(1).ok);
    EXPECT_FALSE(answers.at(1).listed) << "a listing is read as text";
    const QJsonObject listing = answers.at(1).value.toObject();
    // A missing key would give an undefined value, which is not equal to an empty array, so this
    // also checks that the key is there.
    EXPECT_EQ(listing.value("skipped"), QJsonArray());
    EXPECT_EQ(listing.value("caseless"), QJsonArray());
    const QJsonObject record = listing.value("files").toArray().at(0).toObject();
    EXPECT_EQ(record.value("name").toString(), "b.txt");
    EXPECT_EQ(record.value("path").toString(), folder + "/s");
    EXPECT_EQ(record.value("size").toInt(), 2);
    EXPECT_EQ(record.value("is_dir"), QJsonValue(false));
}

TEST_F(CommandBridgeTest, SendsALongListingInPartsThatHoldEveryFileOnceInOrder) {
    testing::TempDir dir;
    // Has to be high enough for the listing to be split; if the size of a part grows past it, the
    // check of parted below fails.
    constexpr int kFiles = 25000;
    for (int i = 0; i < kFiles; ++i) dir.writeFile("f" + std::to_string(i));
    dir.writeFile("s/last.txt");
    const QString folder = QString::fromStdString(dir.path());

    const auto answers = run(batchOf({call(4, "read_dir", QJsonObject{{"path", folder}})}));

    ASSERT_TRUE(answers.at(4).ok);
    EXPECT_EQ(answers.at(4).parted, 1) << "a listing this long comes in parts";
    const QJsonObject listing = answers.at(4).value.toObject();
    EXPECT_EQ(listing.value("skipped"), QJsonArray());
    std::vector<std::string> listed;
    for (const QJsonValue& record : listing.value("files").toArray()) {
        const QJsonObject file = record.toObject();
        listed.push_back(
            (file.value("path").toString() + "/" + file.value("name").toString()).toStdString());
    }
    // The order the listing had in one piece, which the folder's own reading gives.
    std::vector<std::string> whole;
    // A second walk of the unchanged folder gives the expected order, so the test need not know by
    // which rule files are ordered.
    const auto direct = fs::readDir(dir.path(), nullptr);
    ASSERT_TRUE(direct.ok());
    for (const auto& file : direct.value().files) whole.push_back(file.path + "/" + file.name);
    // Compared on its own first: a lost or repeated file shows as a wrong count, without reading
    // through two lists of 25001 paths.
    EXPECT_EQ(listed.size(), std::size_t(kFiles + 1));
    EXPECT_EQ(listed, whole);
}

// Nothing that touches the disk runs on the window's thread: only rejections
// are answered before dispatch returns.
TEST_F(CommandBridgeTest, AnswersRejectionsAtOnceAndFileCommandsFromTheirThreads) {
    testing::TempDir dir;
    const std::string file = dir.writeFile("a.txt");
    bridge::Dispatcher dispatcher;
    std::map<qint64, Answer> answers;
    QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                     [&](const QJsonArray& listed, const QByteArray& lines) {
                         collect(listed, lines, answers);
                     });

    dispatcher.dispatch(batchOf({
        call(1, "read_dir", QJsonObject{{"path", QString::fromStdString(dir.path())}}),
        call(2, "nope", QJsonObject{}),
        call(3, "get_file_metadata", QJsonObject{{"path", QString::fromStdString(file)}}),
        call(4, "folder_ignores_case", QJsonObject{{"path", QString::fromStdString(dir.path())}}),
    }));

    // No events have been processed since the dispatch, so answers from other threads can't have
    // arrived yet. The one answer here is the refusal of the unknown command, made within dispatch
    // itself.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.count(2), 1u);
    QElapsedTimer clock;
    clock.start();
    while (answers.size() < 4 && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers.at(1).ok);
    // Holds only where the temporary folder is on a file system that tells upper and lower case
    // apart.
    EXPECT_EQ(answers.at(4).value, QJsonValue(false)) << "the temporary folder tells case apart";
    EXPECT_TRUE(answers.at(4).listed);
}

// Slows the listing down once it has read 2500 entries of a folder, so that
// progress is reported while it runs.
int pauseAfter2500Entries(const std::string&, std::size_t entriesRead) {
    // Sleeps in the thread that does the listing, which leaves the test's thread free to receive
    // reports meanwhile. Returning 0 lets the listing go on to its end.
    if (entriesRead == 2500) QThread::msleep(400);
    return 0;
}

TEST_F(CommandBridgeTest, ReportsHowManyFilesALongListingHasFound) {
    testing::TempDir dir;
    // More than 2500 files are needed, or the hook would never reach its pause.
    for (int i = 0; i < 3000; i++) dir.writeFile("f" + std::to_string(i));
    const QString folder = QString::fromStdString(dir.path());
    fs::read_dir_fault::set(pauseAfter2500Entries);

    bridge::Dispatcher dispatcher;
    std::map<qint64, Answer> answers;
    std::vector<QJsonObject> reports;
    QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                     [&](const QJsonArray& listed, const QByteArray& lines) {
                         collect(listed, lines, answers);
                     });
    QObject::connect(&dispatcher, &bridge::Dispatcher::progressed,
                     [&](const QString& event, const QJsonObject& payload) {
                         EXPECT_EQ(event, "read-dir-progress");
                         // Checked inside the handler, because the order of the two signals can't
                         // be seen any more once both have been stored.
                         EXPECT_EQ(answers.count(7), 0u) << "reported after the answer";
                         reports.push_back(payload);
                     });
    dispatcher.dispatch(batchOf({call(7, "read_dir", QJsonObject{{"path", folder}})}));
    QElapsedTimer clock;
    clock.start();
    while (answers.empty() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The hook is global and would slow down later listings too. It is taken out before the first
    // ASSERT of the test's own, which could end the test early.
    fs::read_dir_fault::set(nullptr);

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.at(7).value.toObject().value("files").toArray().size(), 3000);
    ASSERT_FALSE(reports.empty());
    for (const QJsonObject& report : reports) {
        EXPECT_EQ(report.value("id").toInteger(), 7);
        EXPECT_EQ(report.value("path").toString(), folder);
        EXPECT_GT(report.value("count").toInteger(), 0);
        EXPECT_LE(report.value("count").toInteger(), 3000);
    }
}

// Goes through the real table, so a new command is covered as soon as it is added. A command with
// two arguments is called twice, each time with a different one left out.
TEST_F(CommandBridgeTest, RejectsACallMissingAnyArgumentTheTableDeclares) {
    for (const bridge::Command& command : bridge::commandTable()) {
        const QString name = QString::fromUtf8(command.name.data(), command.name.size());
        for (const bridge::Argument& left : command.arguments) {
            QJsonObject args;
            for (const bridge::Argument& argument : command.arguments) {
                // Both loops walk the same list by reference, so comparing addresses finds the one
                // to leave out. The others all get a string, whatever type they declare; a missing
                // key must therefore be reported ahead of a wrong type.
                if (&argument != &left) args.insert(QLatin1String(argument.key), "/nowhere");
            }
            const auto answers = run(batchOf({call(9, name, args)}));
            const QString key = QString::fromUtf8(left.key.data(), left.key.size());
            EXPECT_FALSE(answers.at(9).ok) << name.toStdString();
            // Both values are given to one arg call, which fills every %1 and %2 in a single pass,
            // so text put in for one is not searched for the other.
            EXPECT_EQ(answers.at(9).value.toString(),
                      QStringLiteral("invalid args `%1` for command `%2`: command %2 missing "
                                     "required key %1")
                          .arg(key, name));
        }
    }
}

TEST_F(CommandBridgeTest, RenamesManyFilesInGroupsAndAnswersEachCallOnce) {
    testing::TempDir dir;
    // Three full groups and one of 17 calls, so that a remainder smaller than a group is covered
    // as well. Following kGroupSize keeps this true when the size changes.
    const int count = int(bridge::Dispatcher::kGroupSize) * 3 + 17;
    QJsonArray calls;
    for (int i = 0; i < count; i++) {
        const std::string file = dir.writeFile("f" + std::to_string(i));
        // The ids start at 100 so that 1 stays free for the extra call below.
        calls.append(call(100 + i, "rename_file",
                          QJsonObject{{"oldPath", QString::fromStdString(file)},
                                      {"newName", QStringLiteral("g%1").arg(i)}}));
    }
    // Two calls for one file: the second finds it gone.
    calls.append(
        call(1, "rename_file",
             QJsonObject{{"oldPath", QString::fromStdString(dir / "f0")}, {"newName", "h"}}));

    const auto answers = run(calls);

    ASSERT_EQ(answers.size(), std::size_t(count + 1));
    for (int i = 0; i < count; i++) {
        EXPECT_TRUE(answers.at(100 + i).ok) << i;
        EXPECT_TRUE(answers.at(100 + i).listed) << "renames are answered in channel messages";
        EXPECT_TRUE(testing::exists(dir / ("g" + std::to_string(i)))) << i;
    }
    EXPECT_FALSE(answers.at(1).ok);
    // All the g names exist and the total is still count, so there is no room for a left-over f
    // file or for h.
    EXPECT_EQ(testing::listNames(dir.path()).size(), std::size_t(count));
}

TEST_F(CommandBridgeTest, AWindowClosedDuringABatchLosesNoFileAndGetsNoAnswer) {
    testing::TempDir dir;
    // Enough renames that many can still be waiting when the window goes away.
    const int count = 4000;
    QJsonArray calls;
    for (int i = 0; i < count; i++) {
        const std::string file = dir.writeFile("f" + std::to_string(i));
        calls.append(call(i + 1, "rename_file",
                          QJsonObject{{"oldPath", QString::fromStdString(file)},
                                      {"newName", QStringLiteral("g%1").arg(i)}}));
    }
    int answered = 0;
    {
        QObject window;
        // The window owns the dispatcher as its child and deletes it at the end of the block,
        // right after dispatch has returned.
        auto* dispatcher = new bridge::Dispatcher(&window);
        QObject::connect(dispatcher, &bridge::Dispatcher::answered, [&] { answered++; });
        dispatcher->dispatch(calls);
    }
    // Renames already under way may still finish after the window is gone. They must be over
    // before the disk is checked and before the temporary folder is removed.
    QThreadPool::globalInstance()->waitForDone();
    // Gives an answer that was still queued the chance to arrive and be counted; without this the
    // zero below would prove little.
    QCoreApplication::processEvents();

    EXPECT_EQ(answered, 0);
    for (int i = 0; i < count; i++) {
        const bool old = testing::exists(dir / ("f" + std::to_string(i)));
        const bool now = testing::exists(dir / ("g" + std::to_string(i)));
        // Exactly one of the two names must exist. Either will do, as it isn't fixed how many
        // renames ran before the end; both or neither would mean a copied or lost file.
        EXPECT_NE(old, now) << i;
    }
}

// Commands that answer at once, each a different way, so that one batch mixes
// every way an answer can travel: in the window thread's answers and in one
// group on the pool.
bridge::Reply listingText(const bridge::Arguments& args) {
    // Puts the argument into the JSON text without escaping it, so it only suits plain values such
    // as p1, which gives {"files":["p1"]}.
    return {true, "{\"files\":[\"" + args[0] + "\"]}", {}};
}

bridge::Reply smallValue(const bridge::Arguments& args) {
    // Leaves the text empty and answers with the value, the counterpart of listingText.
    return {true, {}, QJsonValue(QString::fromStdString(args[0]))};
}

bridge::Reply failedListing(const bridge::Arguments& args) {
    // Used for a command whose successes travel as text. Its failure has only a value, and the
    // test expects it in the list like other small answers.
    return {false, {}, QJsonValue(QString::fromStdString("cannot list " + args[0]))};
}

const std::vector<bridge::Command>& mixedTable() {
    using bridge::Delivery;
    using bridge::Thread;
    // Static, so the returned reference stays valid for as long as a dispatcher uses it. The rows
    // cross both threads with both deliveries and add a listing that fails.
    static const std::vector<bridge::Command> table{
        {"pool_listing",
         {{"path", bridge::ArgumentType::String}},
         Thread::WorkerPool,
         Delivery::PageScheme,
         listingText},
        {"pool_small",
         {{"path", bridge::ArgumentType::String}},
         Thread::WorkerPool,
         Delivery::Message,
         smallValue},
        {"pool_failed_listing",
         {{"path", bridge::ArgumentType::String}},
         Thread::WorkerPool,
         Delivery::PageScheme,
         failedListing},
        {"main_listing",
         {{"path", bridge::ArgumentType::String}},
         Thread::Main,
         Delivery::PageScheme,
         listingText},
        {"main_small",
         {{"path", bridge::ArgumentType::String}},
         Thread::Main,
         Delivery::Message,
         smallValue},
    };
    return table;
}

TEST_F(CommandBridgeTest, EachAnswerOfAMixedDeliveryTravelsTheWayItsCommandSays) {
    bridge::Dispatcher dispatcher(nullptr, mixedTable());
    std::map<qint64, Answer> answers;
    QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                     [&](const QJsonArray& listed, const QByteArray& lines) {
                         collect(listed, lines, answers);
                     });
    // A row's position gives its id, and the id gives its argument: the fourth row is called with
    // p4 and expects p4 back. The last two rows never reach a command function.
    const struct {
        const char* command;
        bool ok;
        bool listed;
        QJsonValue value;
    } cases[] = {
        {"pool_listing", true, false, QJsonObject{{"files", QJsonArray{"p1"}}}},
        {"pool_small", true, true, "p2"},
        {"pool_failed_listing", false, true, "cannot list p3"},
        {"main_listing", true, false, QJsonObject{{"files", QJsonArray{"p4"}}}},
        {"main_small", true, true, "p5"},
        {"unknown", false, true, "command unknown not found"},
        {"pool_listing", false, true,
         "invalid args `path` for command `pool_listing`: the value of path must be a string"},
    };
    QJsonArray calls;
    for (qint64 id = 1; const auto& c : cases) {
        // Only the seventh call gets a number as its path, which is what its expected error is
        // about.
        const QJsonValue path = id == 7 ? QJsonValue(7) : QJsonValue(QStringLiteral("p%1").arg(id));
        calls.append(call(id++, c.command, QJsonObject{{"path", path}}));
    }

    dispatcher.dispatch(calls);
    QElapsedTimer clock;
    clock.start();
    while (answers.size() < std::size(cases) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    ASSERT_EQ(answers.size(), std::size(cases));
    for (qint64 id = 1; const auto& c : cases) {
        const Answer& answer = answers.at(id++);
        EXPECT_EQ(answer.ok, c.ok) << c.command << " " << id - 1;
        // The route is checked apart from the value, because an answer with the right content
        // could still have taken the wrong way.
        EXPECT_EQ(answer.listed, c.listed) << c.command << " " << id - 1;
        EXPECT_EQ(answer.value, c.value) << c.command << " " << id - 1;
    }
}

// Stands in for the window: records what the page's window commands asked.
class RecordingWindow final : public bridge::WindowControls {
public:
    void setMenuBusy(bool busy) override { menuBusy.push_back(busy); }
    // Keeps every call in order, so a repeated or swapped one would show.
    std::vector<bool> menuBusy;
};

TEST_F(CommandBridgeTest, SetMenuBusyTellsTheWindowAndRefusesAnythingButABoolean) {
    // Declared before the dispatcher, which is given only a pointer to it, so the window is
    // destroyed after the dispatcher.
    RecordingWindow window;
    bridge::Dispatcher dispatcher;
    dispatcher.setWindowControls(&window);
    std::map<qint64, Answer> answers;
    QObject::connect(&dispatcher, &bridge::Dispatcher::answered,
                     [&](const QJsonArray& listed, const QByteArray& lines) {
                         collect(listed, lines, answers);
                     });
    const QString notBoolean =
        "invalid args `busy` for command `set_menu_busy`: the value of busy must be true or false";
    // Values that many languages would take for true or false, such as "true", 1 and null, are
    // refused and not converted.
    const struct {
        QJsonValue busy;
        bool ok;
        QJsonValue value;
    } cases[] = {
        {true, true, QJsonValue::Null},        {false, true, QJsonValue::Null},
        {"true", false, notBoolean},           {1, false, notBoolean},
        {QJsonValue::Null, false, notBoolean},
    };
    QJsonArray calls;
    for (qint64 id = 1; const auto& c : cases) {
        calls.append(call(id++, "set_menu_busy", QJsonObject{{"busy", c.busy}}));
    }

    // Answered at once, in the window's thread.
    dispatcher.dispatch(calls);

    // No event loop has run since the dispatch, so a full count means that each answer was given
    // before dispatch returned.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (qint64 id = 1; const auto& c : cases) {
        const Answer& answer = answers.at(id++);
        EXPECT_EQ(answer.ok, c.ok) << id - 1;
        EXPECT_EQ(answer.value, c.value) << id - 1;
    }
    // Two entries for five calls: the refused ones never got as far as the window.
    EXPECT_EQ(window.menuBusy, std::vector<bool>({true, false}));
}

TEST_F(CommandBridgeTest, AWindowCommandWithoutAWindowFails) {
    // The argument is valid and run sets no window, so the missing window is the only reason left
    // to refuse the call.
    const auto answers = run(batchOf({call(3, "set_menu_busy", QJsonObject{{"busy", true}})}));
    EXPECT_FALSE(answers.at(3).ok);
    EXPECT_EQ(answers.at(3).value.toString(), "command set_menu_busy has no window to act on");
}

TEST(AnswerQueue, ReadsWhatThePageHasNotAcknowledged) {
    bridge::AnswerQueue queue;
    queue.add("1 1 null\n");
    queue.add("2 0 \"no\"\n");
    // A read starts with a line holding the number of the last group in it, then come the groups
    // after the acknowledged one. That number counts calls of add; it matches the answer ids here
    // only because they were chosen so.
    EXPECT_EQ(queue.read(0), "2\n1 1 null\n2 0 \"no\"\n");
    queue.add("3 1 7\n");
    // A read that never arrived: the page still acknowledges 0, and gets all again.
    EXPECT_EQ(queue.read(0), "3\n1 1 null\n2 0 \"no\"\n3 1 7\n");
    // Acknowledging 2 leaves out the first two groups, so only the third is sent.
    EXPECT_EQ(queue.read(2), "3\n3 1 7\n");
    // With nothing new the first line still comes and repeats the acknowledged number, by which a
    // reader knows that it is up to date.
    EXPECT_EQ(queue.read(3), "3\n");
}

// A long listing is read in pieces of whole groups, each read taking on from
// the last one acknowledged; a group longer than a piece still goes whole.
TEST(AnswerQueue, ReadsALongQueueInPiecesOfWholeGroups) {
    bridge::AnswerQueue queue;
    // With its newline each group is slightly over a quarter of a piece, so three fit into one
    // read and a fourth does not.
    const QByteArray part(bridge::AnswerQueue::kReadBytes / 4, 'x');
    for (int i = 0; i < 7; ++i) queue.add(part + "\n");
    // Five bytes over the limit, and six with its newline, which is where the + 6 in the size
    // check below comes from.
    const QByteArray huge(bridge::AnswerQueue::kReadBytes + 5, 'y');
    queue.add(huge + "\n");
    std::vector<qint64> lastOfEachRead;
    QByteArray lines;
    qint64 acknowledged = 0;
    // The fifth read should bring nothing new and end the loop. The bound of 20 only stops a queue
    // that keeps moving on without an end.
    for (int read = 0; read < 20; ++read) {
        const QByteArray text = queue.read(acknowledged);
        const qsizetype end = text.indexOf('\n');
        const qint64 last = text.left(end).toLongLong();
        if (last == acknowledged) break;
        EXPECT_LE(text.size() - end - 1, bridge::AnswerQueue::kReadBytes + 6);
        lines += text.mid(end + 1);
        lastOfEachRead.push_back(last);
        acknowledged = last;
    }
    // Seven small groups go as 3, 3 and 1, because the huge one doesn't fit beside the seventh and
    // follows alone as number 8.
    EXPECT_EQ(lastOfEachRead, (std::vector<qint64>{3, 6, 7, 8}));
    QByteArray expected;
    for (int i = 0; i < 7; ++i) expected += part + "\n";
    // Joined together, the pieces must give back each group once and in order, so no group was
    // cut, dropped or sent twice between reads.
    EXPECT_EQ(lines, expected + huge + "\n");
}

}  // namespace
}  // namespace quorrel
