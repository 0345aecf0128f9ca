/*
 * Replaces the native services with ones driven by files that environment variables name. Dialogs
 * and questions share one queue, which logs each request and then takes the next answer from a
 * JSON array. Warnings are logged without using up an answer, and opened links go to a log of
 * their own.
 */
#include "scripted_services.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "prompt_texts.h"

namespace quorrel {
namespace {

void appendLine(const QByteArray& variable, const QByteArray& line) {
    const QString fileName = QString::fromLocal8Bit(qgetenv(variable.constData()));
    // An unset or empty variable turns this log off.
    if (fileName.isEmpty()) return;
    QFile file(fileName);
    // The file is opened for appending and closed again for each line, so a test can read complete
    // entries while the program is still running.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line + '\n');
}

// The answers of every scripted dialog and question, taken in the order they
// are asked, and the log of what was asked.
class ScriptedQueue {
public:
    QJsonValue next(const QJsonObject& request) {
        appendLine("QUORREL_TEST_DIALOG_LOG",
                   QJsonDocument(request).toJson(QJsonDocument::Compact));
        // The answers file is read at every request, so a test may add answers
        // while the program runs.
        return answers().at(requestsSoFar_++);
    }

    static void log(const QJsonObject& entry) {
        appendLine("QUORREL_TEST_DIALOG_LOG", QJsonDocument(entry).toJson(QJsonDocument::Compact));
    }

private:
    static QJsonArray answers() {
        QFile file(QString::fromLocal8Bit(qgetenv("QUORREL_TEST_DIALOG_ANSWERS")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    int requestsSoFar_ = 0;
};

class ScriptedDialogs final : public DialogService {
public:
    explicit ScriptedDialogs(std::shared_ptr<ScriptedQueue> queue) : queue_(std::move(queue)) {}

    // A string answers with one path and an array with all of its paths, an empty array giving an
    // empty list. Anything else, such as null or a missing answer, counts as a cancel.
    std::optional<QStringList> choose(QWidget*, const DialogRequest& request) override {
        // The kind is picked with save ahead of directory, the same precedence the native dialogs
        // use.
        const QJsonValue answer = queue_->next({
            {"kind", request.save        ? "save"
                     : request.directory ? "folder"
                                         : "files"},
            {"defaultPath", request.defaultPath},
            {"multiple", request.multiple},
            {"filters", request.filters},
        });
        if (answer.isString()) return QStringList{answer.toString()};
        if (!answer.isArray()) return std::nullopt;
        QStringList paths;
        for (const QJsonValue& path : answer.toArray()) paths << path.toString();
        return paths;
    }

private:
    std::shared_ptr<ScriptedQueue> queue_;
};

// A question is answered by the text of the button to press; anything else
// presses the safe one ("稍后", "取消"). A warning takes no answer.
class ScriptedPrompts final : public PromptService {
public:
    explicit ScriptedPrompts(std::shared_ptr<ScriptedQueue> queue) : queue_(std::move(queue)) {}

    RecoveryAnswer askRecovery(QWidget*, const QString& description) override {
        // An answer that is not a string converts to an empty one, matches none of the buttons
        // below and so ends as Later.
        const QString answer =
            queue_->next({{"kind", "recovery"}, {"text", description}}).toString();
        if (answer == prompt_texts::restore()) return RecoveryAnswer::Restore;
        if (answer == prompt_texts::complete()) return RecoveryAnswer::Complete;
        if (answer == prompt_texts::abandon()) return RecoveryAnswer::Abandon;
        return RecoveryAnswer::Later;
    }

    bool confirmQuit(QWidget*) override {
        const QJsonValue answer =
            queue_->next({{"kind", "quit"}, {"text", prompt_texts::quitQuestion()}});
        return answer.toString() == prompt_texts::confirm();
    }

    void warn(QWidget*, const QString& text) override {
        // Calling the static log() leaves the counter alone, so a warning does not shift the
        // answers meant for later questions.
        ScriptedQueue::log({{"kind", "warning"}, {"text", text}});
    }

private:
    std::shared_ptr<ScriptedQueue> queue_;
};

class RecordingLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override {
        // The fully encoded form keeps each address on a single line of plain ASCII.
        appendLine("QUORREL_TEST_OPENED_URLS", url.toString(QUrl::FullyEncoded).toUtf8());
    }
};

}  // namespace

PageServices makeScriptedServices() {
    // One queue serves both objects, because the answers are numbered across dialogs and questions
    // together: a dialog followed by a question takes elements 0 and 1.
    auto queue = std::make_shared<ScriptedQueue>();
    return {std::make_unique<ScriptedDialogs>(queue), std::make_unique<RecordingLinkOpener>(),
            std::make_unique<ScriptedPrompts>(queue)};
}

}  // namespace quorrel
