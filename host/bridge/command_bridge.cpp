/*
 * Runs the calls a page sends as [id, name, arguments] and hands their answers back through the
 * answered signal. dispatch finds each name in the command table, reads the arguments by the types
 * of its row, and goes by the row's thread value: the call runs here at once, joins a group for a
 * pool, or becomes a future of its own. Watchers bring the background results back through the
 * event loop, so deliver runs on the dispatcher's thread. Rejected and failed calls are answered
 * as well, and since answers come in no fixed order, the id is what ties them to their calls.
 */
#include "command_bridge.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "../fs/file_commands.h"
#include "../fs/json_text.h"
#include "../fs/path_rules.h"
#include "../metadata/reader_processes.h"
#include "../rules/rule_file.h"
#include "../rules/rule_file_access.h"
#include "batch_journal.h"
#include "metadata_command.h"
#include "path_text.h"

namespace quorrel::bridge {
namespace {

// An error text names its paths by their bytes.
Reply failure(const std::string& error) {
    return {false, {}, QJsonValue(textOfBytes(error))};
}

Reply fromDone(const fs::Done& done) {
    return done.ok() ? Reply{true, {}, QJsonValue(QJsonValue::Null)} : failure(done.error());
}

// Files a part of a listing holds: some 1.5 MB of JSON, a few milliseconds of the page's parsing.
constexpr std::size_t kFilesPerPart = 10000;

Reply readDir(const Arguments& args, Progress& filesSoFar) {
    auto listing = fs::readDir(args[0], &filesSoFar);
    if (!listing.ok()) return failure(listing.error());
    fs::Listing& whole = listing.value();
    Reply reply{true, {}, {}, {}};
    // Every part but the last, in order; the last goes with the skipped and caseless folders.
    std::size_t start = 0;
    // 25,000 files make two parts of 10,000 and leave 5,000 for the last piece. Exactly 10,000
    // make no part, since the loop wants more than a full part left; so the last piece is empty
    // only when the listing has no files.
    for (; whole.files.size() - start > kFilesPerPart; start += kFilesPerPart) {
        fs::Listing part;
        part.files.assign(
            std::make_move_iterator(whole.files.begin() + std::ptrdiff_t(start)),
            std::make_move_iterator(whole.files.begin() + std::ptrdiff_t(start + kFilesPerPart)));
        reply.parts.push_back(fs::json::fromListing(part));
    }
    // The files before start have been moved into parts, so they are dropped before the rest is
    // written.
    whole.files.erase(whole.files.begin(), whole.files.begin() + std::ptrdiff_t(start));
    reply.json = fs::json::fromListing(whole);
    return reply;
}

Reply folderIgnoresCase(const Arguments& args) {
    const auto ignores = fs::folderIgnoresCase(args[0]);
    if (!ignores.ok()) return failure(ignores.error());
    return {true, {}, QJsonValue(ignores.value())};
}

Reply getFileMetadata(const Arguments& args) {
    const auto metadata = fs::getFileMetadata(args[0]);
    if (!metadata.ok()) return failure(metadata.error());
    const fs::FileMetadata& found = metadata.value();
    return {true,
            {},
            QJsonObject{{"size", qint64(found.size)}, {"modified_at", qint64(found.modifiedAt)}}};
}

Reply renameFile(const Arguments& args) {
    return fromDone(fs::renameFile(args[0], args[1]));
}

Reply undoRename(const Arguments& args) {
    return fromDone(fs::undoRename(args[0], args[1]));
}

// move_file {from, to}: undo_rename's move, with its paths in the order of the move.
Reply moveFile(const Arguments& args) {
    // undoRename takes the path to go back to first and the file's present path second, hence to
    // before from.
    return fromDone(fs::undoRename(args[1], args[0]));
}

// The rule-file commands: only the path the save or open dialog answered.
Reply writeRuleFile(const Arguments& args) {
    // Read and write access are asked for separately, Write here and Read in readRuleFile, and
    // each before the file itself is opened by the command.
    if (!rules::ruleFileGranted(rules::RuleFileAccess::Write, args[0])) {
        return failure(rules::notGrantedText(args[0]));
    }
    // The size is in bytes of UTF-8, as readArguments made the text, so an accented letter counts
    // two or more.
    if (args[1].size() > rules::kMaxRuleFileBytes) return failure(rules::tooLargeText());
    return fromDone(rules::writeRuleFile(args[0], args[1]));
}

Reply readRuleFile(const Arguments& args) {
    if (!rules::ruleFileGranted(rules::RuleFileAccess::Read, args[0])) {
        return failure(rules::notGrantedText(args[0]));
    }
    const auto content = rules::readRuleFile(args[0]);
    if (!content.ok()) return failure(content.error());
    // The length is passed along so that a NUL character in the file does not cut the text short.
    return {
        true,
        {},
        QJsonValue(QString::fromUtf8(content.value().data(), qsizetype(content.value().size())))};
}

Reply setMenuBusy(WindowControls& window, const Arguments& args) {
    // Arguments holds only strings, so readArguments has written the boolean as one of the words
    // true and false.
    window.setMenuBusy(args[0] == "true");
    return {true, {}, QJsonValue(QJsonValue::Null)};
}

// The journal wants whole paths, but rename_file gives only a new name, so the name is joined to
// the folder of the old path. Renaming /a/b.txt to c.txt is recorded as a step from /a/b.txt to
// /a/c.txt.
journal::Step renameFileMove(const Arguments& args) {
    const auto folder = fs::path_rules::parentOf(args[0]);
    return {args[0], fs::path_rules::join(folder.value_or(""), args[1])};
}

journal::Step undoRenameMove(const Arguments& args) {
    // The file goes from newPath back to oldPath, so the arguments change places.
    return {args[1], args[0]};
}

journal::Step moveFileMove(const Arguments& args) {
    return {args[0], args[1]};
}

// This and the next three functions give the members of BatchJournal the shape in which
// startJournalCall calls a handler: the journal, then the object the page sent.
Reply journalBegin(BatchJournal& journal, const QJsonObject& args) {
    return journal.begin(args);
}

Reply journalPlanPart(BatchJournal& journal, const QJsonObject& args) {
    return journal.addPlanPart(args);
}

Reply journalEnd(BatchJournal& journal, const QJsonObject& args) {
    return journal.end(args);
}

Reply journalRecoveryReport(BatchJournal& journal, const QJsonObject&) {
    return journal.takeRecoveryReport();
}

// The pointer leads into the given vector and is good only while that vector stays unchanged.
// Names must match in full, case included.
const Command* findCommand(const std::vector<Command>& commands, const QString& name) {
    for (const Command& command : commands) {
        if (name == QLatin1String(command.name.data(), qsizetype(command.name.size()))) {
            return &command;
        }
    }
    return nullptr;
}

QString keyText(const Argument& argument) {
    return QString::fromLatin1(argument.key.data(), qsizetype(argument.key.size()));
}

QString invalidArgs(const QString& key, const QString& command, const QString& reason) {
    return QStringLiteral("invalid args `%1` for command `%2`: %3").arg(key, command, reason);
}

// A list of paths as one argument: each item's bytes preceded by a NUL
// character. Nothing when it is no list of strings; the item that names no
// bytes as its rejection.
std::variant<std::string, QString, std::nullopt_t> joinedPaths(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    std::string joined;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) return std::nullopt;
        const QString text = item.toString();
        const auto bytes = bytesOfText(text);
        if (!bytes) return cannotNameBytes(text);
        // A NUL inside a path would look like the start of another path in the joined text, so
        // such a list is refused.
        if (bytes->find('\0') != std::string::npos) return std::nullopt;
        // The NUL goes before each path and not between them, which keeps an empty list apart from
        // a list with one empty path: the first gives an empty string, the second a single NUL.
        joined.push_back('\0');
        joined += *bytes;
    }
    return joined;
}

// The command's arguments read from the call, or the rejection that keeps the
// call from running.
std::variant<Arguments, QString> readArguments(const Command& command, const QJsonValue& args) {
    // Anything but an object reads as an empty one. A command with arguments then reports its
    // first key as missing, and a command without any still runs.
    const QJsonObject object = args.toObject();
    const QString name = QString::fromLatin1(command.name.data(), qsizetype(command.name.size()));
    // A missing key is told before a value of the wrong type.
    for (const Argument& argument : command.arguments) {
        const QString key = keyText(argument);
        // A null that is present is not undefined, so it passes here and is refused below for its
        // type.
        if (object.value(key).isUndefined()) {
            return invalidArgs(key, name,
                               QStringLiteral("command %1 missing required key %2").arg(name, key));
        }
    }
    Arguments values;
    values.reserve(command.arguments.size());
    // The values are stored in the order of the row, whatever order the page wrote them in,
    // because handlers pick them by position. Changing the order in a row means changing its
    // handler and its move function too.
    for (const Argument& argument : command.arguments) {
        const QString key = keyText(argument);
        const QJsonValue value = object.value(key);
        switch (argument.type) {
            case ArgumentType::String:
                if (!value.isString()) {
                    return invalidArgs(key, name,
                                       QStringLiteral("the value of %1 must be a string").arg(key));
                }
                values.push_back(value.toString().toStdString());
                break;
            case ArgumentType::Path: {
                if (!value.isString()) {
                    return invalidArgs(key, name,
                                       QStringLiteral("the value of %1 must be a string").arg(key));
                }
                // Paths go through bytesOfText and not toStdString, so a text that names no bytes
                // is refused before a handler sees it.
                auto bytes = bytesOfText(value.toString());
                if (!bytes) return invalidArgs(key, name, cannotNameBytes(value.toString()));
                values.push_back(std::move(*bytes));
                break;
            }
            case ArgumentType::PathList: {
                auto joined = joinedPaths(value);
                if (const QString* rejection = std::get_if<QString>(&joined)) {
                    return invalidArgs(key, name, *rejection);
                }
                if (std::holds_alternative<std::nullopt_t>(joined)) {
                    return invalidArgs(
                        key, name,
                        QStringLiteral("the value of %1 must be a list of strings").arg(key));
                }
                values.push_back(std::get<std::string>(std::move(joined)));
                break;
            }
            case ArgumentType::Boolean:
                if (!value.isBool()) {
                    return invalidArgs(
                        key, name,
                        QStringLiteral("the value of %1 must be true or false").arg(key));
                }
                values.push_back(value.toBool() ? "true" : "false");
                break;
            case ArgumentType::Array:
                if (!value.isArray()) {
                    return invalidArgs(key, name,
                                       QStringLiteral("the value of %1 must be a list").arg(key));
                }
                // The empty string only keeps the positions of the later values right. Journal
                // handlers read the array itself from the object of the call.
                values.emplace_back();
                break;
        }
    }
    return values;
}

// "<id> <flag> <JSON>": the flag is 1 or 0 for the answer, + for a part ahead of it.
void appendLine(QByteArray& lines, std::int64_t id, std::string_view flag, std::string_view json) {
    // A 64-bit number needs at most 20 characters with its sign, so to_chars has room enough and
    // its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    lines.append(digits, end - digits);
    lines.append(flag.data(), qsizetype(flag.size()));
    lines.append(json.data(), qsizetype(json.size()));
    // The newline ends the line for the reader, so the JSON handed in must not contain a raw one.
    lines.append('\n');
}

void appendAnswer(QByteArray& lines, std::int64_t id, const Reply& reply) {
    // The parts go ahead of the line that closes the answer: call 7 with one part gives a line
    // starting with 7 + and then one starting with 7 1.
    for (const std::string& part : reply.parts) appendLine(lines, id, " + ", part);
    appendLine(lines, id, reply.ok ? " 1 " : " 0 ", reply.json);
}

// The page numbers its calls with whole numbers; anything else cannot be answered.
std::optional<std::int64_t> callId(const QJsonValue& value) {
    // Ids travel back as doubles, in deliver and in the progress reports; above this bound two
    // neighbouring ids could become the same number.
    constexpr double kLargestExact = 9007199254740991.0;  // 2^53 - 1
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, whose result is undefined for a double that does not
    // fit. 12 passes, while 12.5 is cut to 12 and differs from itself.
    if (number < 0 || number > kLargestExact ||
        number != static_cast<double>(static_cast<std::int64_t>(number))) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

}  // namespace

// Built at the first call and shared from then on. The functions after the delivery are told apart
// by position alone: handler, reportingHandler, moveOf, windowHandler, readingHandler,
// journalHandler. The nullptr entries hold the places before the one a row needs, and that one
// must fit its thread value: OwnTask calls reportingHandler, Window windowHandler, MetadataReaders
// readingHandler and Journal journalHandler, while Main and the worker pool call handler.
const std::vector<Command>& commandTable() {
    static const std::vector<Command> table{
        {"read_dir",
         {{"path", ArgumentType::Path}},
         Thread::OwnTask,
         Delivery::PageScheme,
         nullptr,
         readDir},
        {"folder_ignores_case",
         {{"path", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         folderIgnoresCase},
        {"get_file_metadata",
         {{"path", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         getFileMetadata},
        {"rename_file",
         {{"oldPath", ArgumentType::Path}, {"newName", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         renameFile,
         nullptr,
         renameFileMove},
        {"undo_rename",
         {{"oldPath", ArgumentType::Path}, {"newPath", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         undoRename,
         nullptr,
         undoRenameMove},
        {"move_file",
         {{"from", ArgumentType::Path}, {"to", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         moveFile,
         nullptr,
         moveFileMove},
        {"journal_begin",
         {{"kind", ArgumentType::String},
          {"folders", ArgumentType::Array},
          {"files", ArgumentType::Array},
          {"order", ArgumentType::Array}},
         Thread::Journal,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         journalBegin},
        {"journal_plan_part",
         {{"batch", ArgumentType::String}, {"files", ArgumentType::Array}},
         Thread::Journal,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         journalPlanPart},
        {"journal_end",
         {{"keep", ArgumentType::Boolean}},
         Thread::Journal,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         journalEnd},
        {"journal_recovery_report",
         {},
         Thread::Journal,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         journalRecoveryReport},
        {"read_metadata",
         {{"paths", ArgumentType::PathList}},
         Thread::MetadataReaders,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         readMetadata},
        {"write_rule_file",
         {{"path", ArgumentType::Path}, {"content", ArgumentType::String}},
         Thread::WorkerPool,
         Delivery::Message,
         writeRuleFile},
        {"read_rule_file",
         {{"path", ArgumentType::Path}},
         Thread::WorkerPool,
         Delivery::Message,
         readRuleFile},
        {"set_menu_busy",
         {{"busy", ArgumentType::Boolean}},
         Thread::Window,
         Delivery::Message,
         nullptr,
         nullptr,
         nullptr,
         setMenuBusy},
    };
    return table;
}

// What a worker needs of one call, copied from the row so that a running group does not point into
// the table. moveOf is null for a command that moves no file.
struct Dispatcher::PooledCall {
    std::int64_t id;
    Delivery delivery;
    Reply (*handler)(const Arguments&);
    journal::Step (*moveOf)(const Arguments&);
    Arguments arguments;
};

// stopped_ is shared because a group on the global pool holds its own copy and may still read it
// after the dispatcher is gone.
Dispatcher::Dispatcher(QObject* parent, const std::vector<Command>& commands)
    : QObject(parent), commands_(commands), stopped_(std::make_shared<std::atomic<bool>>(false)) {
    // The page keeps a few read_metadata calls in flight; the readers serve them together.
    readingPool_.setMaxThreadCount(4);
    renamingPool_.setMaxThreadCount(kRenamingThreads);
}

Dispatcher::~Dispatcher() {
    // Set before the members go: a thread pool waits for its tasks as it is destroyed, and with
    // the flag up the renaming groups finish the call in hand and skip the rest.
    stopped_->store(true);
    if (metadataReaders_) metadataReaders_->stop();
}

// Readers set before the first read_metadata call are used in place of the ones startReading would
// make. Calls already running keep the readers they started with.
void Dispatcher::setMetadataReaders(std::shared_ptr<metadata::ReaderProcesses> readers) {
    metadataReaders_ = std::move(readers);
}

// A failure travels as a message whatever its command's row says.
Dispatcher::Answer Dispatcher::answerOf(std::int64_t id, Delivery delivery, Reply reply) {
    // A failure has its text in the reply's value and nothing in its json, so only a message can
    // carry it. The braces are evaluated from left to right, so ok is read before the reply is
    // moved.
    return {id, reply.ok ? delivery : Delivery::Message, std::move(reply)};
}

bool Dispatcher::batchJournalled() const {
    return journal_ && journal_->inProgress();
}

void Dispatcher::dispatch(const QJsonArray& calls) {
    // Gathers the answers known before the loop ends, so that they leave in one signal.
    std::vector<Answer> answeredHere;
    std::vector<PooledCall> group;
    for (const QJsonValue& entry : calls) {
        const QJsonArray call = entry.toArray();
        // An entry that is no array reads as an empty one, and at answers an undefined value past
        // the end, so malformed entries all end at the id check.
        const auto id = callId(call.at(0));
        if (!id) {
            qWarning("quorrel: a call without a usable id was dropped");
            continue;
        }
        const QString name = call.at(1).toString();
        const Command* command = findCommand(commands_, name);
        if (command == nullptr) {
            answeredHere.push_back(
                answerOf(*id, Delivery::Message,
                         failure(QStringLiteral("command %1 not found").arg(name).toStdString())));
            continue;
        }
        auto arguments = readArguments(*command, call.at(2));
        if (const QString* rejection = std::get_if<QString>(&arguments)) {
            answeredHere.push_back(
                answerOf(*id, Delivery::Message, failure(rejection->toStdString())));
            continue;
        }
        Arguments values = std::get<Arguments>(std::move(arguments));
        if (command->thread == Thread::Main) {
            answeredHere.push_back(answerOf(*id, command->delivery, command->handler(values)));
            continue;
        }
        if (command->thread == Thread::Window) {
            answeredHere.push_back(
                answerOf(*id, command->delivery, windowCommand(*command, values)));
            continue;
        }
        if (command->thread == Thread::OwnTask) {
            startOwnTask(*id, *command, std::move(values));
            continue;
        }
        if (command->thread == Thread::MetadataReaders) {
            startReading(*id, *command, std::move(values));
            continue;
        }
        if (command->thread == Thread::Journal) {
            // The object goes along as the page sent it, because the read arguments hold no arrays
            // and only the keys of the row. The batch and partFiles of journal_begin are not in
            // its row.
            startJournalCall(*id, *command, call.at(2).toObject());
            continue;
        }
        group.push_back(
            {*id, command->delivery, command->handler, command->moveOf, std::move(values)});
        // A full group starts while later calls are still being read. A group can mix commands and
        // keeps them in the order they were sent, but separate groups may overlap.
        if (group.size() == kGroupSize) startGroup(std::exchange(group, {}));
    }
    if (!group.empty()) startGroup(std::move(group));
    // The answers of the groups started above come later through the event loop, even if their
    // workers are done by now.
    deliver(answeredHere);
}

Reply Dispatcher::windowCommand(const Command& command, const Arguments& arguments) {
    // The window controls are optional here; without them the call gets an error answer and no
    // null pointer is followed.
    if (windowControls_ == nullptr) {
        return failure(QStringLiteral("command %1 has no window to act on")
                           .arg(QLatin1String(command.name.data(), qsizetype(command.name.size())))
                           .toStdString());
    }
    return command.windowHandler(*windowControls_, arguments);
}

void Dispatcher::startGroup(std::vector<PooledCall> group) {
    // The watcher, a child of this object, is where the answers come back: it
    // hears of the finished group through the event loop, and a watcher that
    // is gone (its window closed) has unhooked itself from the future first,
    // so a worker that ends later reaches nothing that was freed.
    auto* watcher = new QFutureWatcher<std::vector<Answer>>(this);
    // Connected before setFuture, so that even a group that finishes at once is heard of.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        deliver(watcher->result());
        watcher->deleteLater();
    });
    // One call that moves a file sends the whole group to renamingPool_, so groups with renames
    // never run on more than kRenamingThreads threads, and groups without any use the global pool.
    const bool renames = std::any_of(group.begin(), group.end(),
                                     [](const PooledCall& call) { return call.moveOf != nullptr; });
    QThreadPool* pool = renames ? &renamingPool_ : QThreadPool::globalInstance();
    watcher->setFuture(QtConcurrent::run(
        pool, [group = std::move(group), stopped = stopped_, batchJournal = journal_] {
            std::vector<Answer> answers;
            answers.reserve(group.size());
            std::vector<journal::Step> moves;
            // Asked once for the whole group, so a journal that begins while the group runs gets
            // none of its moves.
            const bool journalled = batchJournal && batchJournal->inProgress();
            for (const PooledCall& call : group) {
                // The calls not reached stay undone and unanswered, while the moves already made
                // are still recorded below.
                if (stopped->load()) break;
                answers.push_back(answerOf(call.id, call.delivery, call.handler(call.arguments)));
                // Only renames that succeeded become steps; a failed one has moved nothing to
                // record.
                if (journalled && call.moveOf && answers.back().reply.ok) {
                    moves.push_back(call.moveOf(call.arguments));
                }
            }
            // On disk before the page hears of them, and also when the window has
            // closed meanwhile.
            if (batchJournal) batchJournal->recordMoves(moves);
            return answers;
        }));
}

void Dispatcher::startOwnTask(std::int64_t id, const Command& command, Arguments arguments) {
    // The worker counts into it and the ticker reads it, and the shared pointer keeps it until
    // both are done with it.
    auto progress = std::make_shared<Progress>(0);
    auto* watcher = new QFutureWatcher<Reply>(this);
    // The ticker is the watcher's child, and goes with it.
    auto* ticker = new QTimer(watcher);
    QString event = QString::fromLatin1(command.name.data(), qsizetype(command.name.size()));
    // The progress of read_dir is reported as read-dir-progress.
    event.replace('_', '-').append(QStringLiteral("-progress"));
    // Taken now because the arguments move into the worker further down.
    const QString subject = textOfBytes(arguments.empty() ? "" : arguments.front());
    connect(ticker, &QTimer::timeout, this,
            [this, progress, id, event, subject, told = std::uint64_t(0)]() mutable {
                // Relaxed order is enough because nothing else is read on the strength of this
                // number. An unchanged count sends no report, and since told starts at 0, a task
                // that has counted nothing stays silent.
                const std::uint64_t count = progress->load(std::memory_order_relaxed);
                if (count == told) return;
                told = count;
                emit progressed(
                    event,
                    QJsonObject{{"id", double(id)}, {"path", subject}, {"count", double(count)}});
            });
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, ticker, id, delivery = command.delivery] {
                ticker->stop();  // no report after the answer
                deliver({answerOf(id, delivery, watcher->result())});
                watcher->deleteLater();
            });
    // Without a pool of its own this task runs on the global one, next to the journal calls and
    // the groups that rename nothing.
    watcher->setFuture(
        QtConcurrent::run([handler = command.reportingHandler, arguments = std::move(arguments),
                           progress] { return handler(arguments, *progress); }));
    // The finished signal comes through the event loop, so even for a task that is already done
    // the ticker starts before the handler above stops it.
    ticker->start(kProgressInterval);
}

void Dispatcher::startReading(std::int64_t id, const Command& command, Arguments arguments) {
    // Made at the first reading and kept, so later calls share the same readers.
    if (!metadataReaders_) {
        metadataReaders_ = std::make_shared<metadata::ReaderProcesses>(
            metadata::ReaderSettings{metadata::readerProgramBesideThisOne()});
    }
    auto* watcher = new QFutureWatcher<Reply>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, id, delivery = command.delivery] {
                deliver({answerOf(id, delivery, watcher->result())});
                watcher->deleteLater();
            });
    // The readings have their own pool, so one that waits long does not take a thread from the
    // global pool. The worker shares ownership of the readers it uses.
    watcher->setFuture(QtConcurrent::run(
        &readingPool_,
        [handler = command.readingHandler, readers = metadataReaders_,
         arguments = std::move(arguments)] { return handler(*readers, arguments); }));
}

void Dispatcher::startJournalCall(std::int64_t id, const Command& command, QJsonObject args) {
    // Answered at once in a signal of its own, ahead of the answers dispatch is still gathering.
    if (!journal_) {
        deliver({answerOf(id, Delivery::Message, failure("no journal for the renames"))});
        return;
    }
    auto* watcher = new QFutureWatcher<Reply>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, id, delivery = command.delivery] {
                deliver({answerOf(id, delivery, watcher->result())});
                watcher->deleteLater();
            });
    // Every journal call is a task of its own on the global pool, so two of them can overlap or
    // change places. The page has to wait for one answer before it sends a call that must come
    // after it.
    watcher->setFuture(
        QtConcurrent::run([handler = command.journalHandler, journal = journal_,
                           args = std::move(args)] { return handler(*journal, args); }));
}

void Dispatcher::deliver(const std::vector<Answer>& answers) {
    QJsonArray list;
    QByteArray lines;
    for (const Answer& answer : answers) {
        // A message carries the reply's value, the page scheme its json and parts, so a handler
        // has to fill the fields that the delivery in its row sends.
        switch (answer.delivery) {
            case Delivery::Message:
                list.append(QJsonArray{double(answer.id), answer.reply.ok, answer.reply.value});
                break;
            case Delivery::PageScheme:
                appendAnswer(lines, answer.id, answer.reply);
                break;
        }
    }
    // A group stopped before its first call brings no answers, and a dispatch whose calls all went
    // to the background has none yet; neither sends an empty signal.
    if (list.isEmpty() && lines.isEmpty()) return;
    emit this->answered(list, lines);
}

}  // namespace quorrel::bridge
