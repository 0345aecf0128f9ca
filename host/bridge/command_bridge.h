#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../journal/journal_format.h"
#include "window_controls.h"

namespace quorrel::metadata {
class ReaderProcesses;
}

namespace quorrel::bridge {

class BatchJournal;

// A String arrives in Arguments as UTF-8. A Path (a path or a name) arrives as the bytes the page's
// text names (see fs/name_text.h); a text that names none is refused. A PathList arrives as one
// string, each item's bytes preceded by a NUL character (which no path holds; a list with an item
// that holds one is refused): see splitStringList. A Boolean arrives as "true" or "false". An Array
// (of a Journal command) is only checked to be one: the handler reads it from the argument object.
enum class ArgumentType { String, Path, PathList, Boolean, Array };

// Main: at once, on the dispatcher's thread. WorkerPool: in groups of calls
// on the pool. OwnTask: long work, a pool task of its own per call, that
// reports how far it has come. Window: at once, on the dispatcher's thread,
// acting on the window through its WindowControls. MetadataReaders: each call
// on a small pool of the dispatcher's own, where it waits for the metadata
// reader processes, so that renames never queue behind slow reads. Journal: on
// the pool, a task of its own per call, given the batch journal and the
// argument object.
enum class Thread { Main, WorkerPool, OwnTask, Window, MetadataReaders, Journal };

// How far an OwnTask call has come (files listed, say): the handler advances
// it, the dispatcher reads it.
using Progress = std::atomic<std::uint64_t>;

struct Argument {
    std::string_view key;
    ArgumentType type;
};

// The values of a command's arguments, in the order the command declares them.
using Arguments = std::vector<std::string>;

// How a command's successful answers travel to the page. Message: as a JSON
// value in a channel message, which reaches the page in one hop; for small
// answers. PageScheme: as JSON text that the page reads back from its own
// scheme in one piece, two hops that wait for the window's thread; for
// listings, too large to encode twice. A failure is one short string and
// always travels as a Message.
enum class Delivery { Message, PageScheme };

// The answer of one call. A success carries value when its command's answers
// travel as a Message and json (the result as JSON text) when they travel by
// the PageScheme; a failure carries its error text as a string value. A long
// PageScheme answer comes in parts: each part an object whose lists lead the
// same lists of json, sent ahead of it, so that the page parses and takes a
// listing a part at a time between its frames.
struct Reply {
    bool ok = false;
    std::string json;
    QJsonValue value;
    std::vector<std::string> parts = {};
};

struct Command {
    std::string_view name;
    std::vector<Argument> arguments;
    Thread thread;
    Delivery delivery;
    Reply (*handler)(const Arguments&);
    // Instead of handler, for Thread::OwnTask.
    Reply (*reportingHandler)(const Arguments&, Progress&) = nullptr;
    // For a rename: the move it made, to be journalled once it succeeded.
    journal::Step (*moveOf)(const Arguments&) = nullptr;
    // Instead of handler, for Thread::Window.
    Reply (*windowHandler)(WindowControls&, const Arguments&) = nullptr;
    // Instead of handler, for Thread::MetadataReaders.
    Reply (*readingHandler)(metadata::ReaderProcesses&, const Arguments&) = nullptr;
    // Instead of handler, for Thread::Journal.
    Reply (*journalHandler)(BatchJournal&, const QJsonObject&) = nullptr;
};

// The items of a PathList argument.
std::vector<std::string> splitStringList(std::string_view joined);

// The commands the page may call. The dispatch reads everything it knows
// about a command from here.
const std::vector<Command>& commandTable();

// Runs the page's calls and hands back their answers.
//
// A batch is a JSON array of calls, each [id, command name, argument object].
// Every call with a usable id gets exactly one answer. Rejections and
// main-thread commands are answered together once the batch has been read;
// the worker-pool commands run in groups of calls, and each group's answers
// come back on the dispatcher's thread when it ends, in no defined order among
// the groups. An OwnTask call runs alone and, while it runs, is reported at
// most every kProgressInterval as the event "<command in kebab case>-progress"
// with {"id", "path" (its first argument), "count"}. Each answer travels as
// its command's Delivery says: the Message answers of a delivery (failures and
// rejections among them) as a list of [id, ok, value], for one channel
// message; the PageScheme answers as text lines
//   "<id> 1 <result as JSON>\n"
// for the page to read in one piece.
class Dispatcher : public QObject {
    Q_OBJECT

public:
    // commands: the table to dispatch by; it must outlive the dispatcher.
    explicit Dispatcher(QObject* parent = nullptr,
                        const std::vector<Command>& commands = commandTable());
    // Groups not yet started are skipped, groups under way stop after their
    // current call, and no answer is given any more.
    ~Dispatcher() override;

    void dispatch(const QJsonArray& calls);

    // The journal that the journal commands use and the renames are recorded in.
    void setJournal(std::shared_ptr<BatchJournal> journal) { journal_ = std::move(journal); }
    bool batchJournalled() const;

    // What the Thread::Window commands act on; it must outlive the dispatcher.
    // Without it they fail.
    void setWindowControls(WindowControls* controls) { windowControls_ = controls; }

    // The reader processes that the Thread::MetadataReaders commands read
    // with. Without them, processes of the reader program beside this program
    // are started at the first such call.
    void setMetadataReaders(std::shared_ptr<metadata::ReaderProcesses> readers);

    // Calls run on the worker pool per group of this many.
    static constexpr std::size_t kGroupSize = 256;
    static constexpr int kProgressInterval = 100;  // milliseconds
    static constexpr int kRenamingThreads = 2;

signals:
    // The answers that travel in a channel message, and the text lines of
    // those that the page reads from its scheme; either may be empty.
    void answered(const QJsonArray& answers, const QByteArray& lines);
    void progressed(const QString& event, const QJsonObject& payload);

private:
    struct PooledCall;
    struct Answer {
        std::int64_t id;
        Delivery delivery;
        Reply reply;
    };
    static Answer answerOf(std::int64_t id, Delivery delivery, Reply reply);
    Reply windowCommand(const Command& command, const Arguments& arguments);
    void startGroup(std::vector<PooledCall> group);
    void startOwnTask(std::int64_t id, const Command& command, Arguments arguments);
    void startReading(std::int64_t id, const Command& command, Arguments arguments);
    void startJournalCall(std::int64_t id, const Command& command, QJsonObject args);
    void deliver(const std::vector<Answer>& answers);

    const std::vector<Command>& commands_;
    std::shared_ptr<std::atomic<bool>> stopped_;
    std::shared_ptr<BatchJournal> journal_;
    WindowControls* windowControls_ = nullptr;
    std::shared_ptr<metadata::ReaderProcesses> metadataReaders_;
    // Groups of renames run here, on kRenamingThreads threads. The renames of
    // one folder take turns at the folder's lock in the kernel however many
    // threads make them: a thread per core only spins there, taking the cores
    // from the window and the page. Two keep the next rename ready while one
    // holds the lock, and keep a slow file system's renames overlapping.
    QThreadPool renamingPool_;
    // Last, so that it is the first to go: it waits for its calls, which the
    // readers, stopped by then, have answered.
    QThreadPool readingPool_;
};

}  // namespace quorrel::bridge
