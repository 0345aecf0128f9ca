#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::bridge {

// A StringList arrives in Arguments as one string, each item preceded by a NUL character (which
// no path holds; a list with an item that holds one is refused): see splitStringList.
enum class ArgumentType { String, StringList };

enum class Thread { Main, WorkerPool };

struct Argument {
    std::string_view key;
    ArgumentType type;
};

// The values of a command's arguments, in the order the command declares them.
using Arguments = std::vector<std::string>;

// The answer of one call: the result as JSON text, or the error text as a JSON
// string. A small answer also comes as a JSON value, so that it can travel
// inside a channel message, encoded there once; a listing comes as text only.
struct Reply {
    bool ok = false;
    std::string json;
    std::optional<QJsonValue> value;
};

struct Command {
    std::string_view name;
    std::vector<Argument> arguments;
    Thread thread;
    Reply (*handler)(const Arguments&);
};

// The items of a StringList argument.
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
// the groups. Small answers (renames, metadata, rejections) come as a list of
// [id, ok, value], to travel in one channel message; a group that holds a
// listing comes as text lines
//   "<id> <1 on success, 0 on failure> <result or error as JSON>\n"
// for the page to read in one piece.
class Dispatcher : public QObject {
    Q_OBJECT

public:
    explicit Dispatcher(QObject* parent = nullptr);
    // Groups not yet started are skipped, groups under way stop after their
    // current call, and no answer is given any more.
    ~Dispatcher() override;

    void dispatch(const QJsonArray& calls);

    // Calls run on the worker pool per group of this many.
    static constexpr std::size_t kGroupSize = 256;

signals:
    // One of the two is empty.
    void answered(const QJsonArray& answers, const QByteArray& lines);

private:
    struct PooledCall;
    struct Answer {
        std::int64_t id;
        Reply reply;
    };
    void startGroup(std::vector<PooledCall> group);
    void deliver(const std::vector<Answer>& answers);

    std::shared_ptr<std::atomic<bool>> stopped_;
};

}  // namespace quorrel::bridge
