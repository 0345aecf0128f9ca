#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "../bridge/answer_queue.h"
#include "page_services.h"

class QWidget;

namespace quorrel {
namespace bridge {
class BatchJournal;
class Dispatcher;
class WindowControls;
}  // namespace bridge

// The object the page sees on the web channel as "quorrel": the command bridge,
// the native dialogs, the home folder and the events sent to the page.
//
// Commands travel in batches: the page sends every call of one turn of its
// loop in one invoke(). Small answers (a group of renames, say) come back as a
// list in commandsAnswered(). A folder listing waits in a queue:
// answersReady() tells the page, which reads the queue as plain text from the
// page scheme (see takeAnswers), so a listing reaches the page exactly as the
// file code wrote it. While a folder is listed, the page hears how many files
// so far through the event "read-dir-progress" (see bridge::Dispatcher).
class HostChannel : public QObject {
    Q_OBJECT

public:
    HostChannel(QString windowLabel, DialogService& dialogs, QObject* parent = nullptr);

    void setDialogParent(QWidget* parent) { dialogParent_ = parent; }

    // The journal of the page's rename batches.
    void setJournal(std::shared_ptr<bridge::BatchJournal> journal);
    // What the page's window commands act on; it must outlive this channel.
    void setWindowControls(bridge::WindowControls* controls);
    bool batchJournalled() const;

    // Sends the page an event by name with a JSON payload.
    void emitEvent(const QString& name, const QString& payloadJson = QStringLiteral("null"));

    // The answers the page has not acknowledged yet (see bridge::AnswerQueue).
    QByteArray takeAnswers(qint64 acknowledged) { return answers_.read(acknowledged); }

public slots:
    // calls: [[id, command name, argument object], ...]
    void invoke(const QJsonArray& calls);
    void openDialog(int id, const QJsonValue& options);
    QString homeDir() const;
    // A menu key pressed outside the page's text fields: the page asks for
    // the menu item it belongs to, by id.
    void activateMenuItem(const QString& id);

signals:
    // answers: [[id, ok, result or error], ...]
    void commandsAnswered(const QJsonArray& answers);
    void answersReady();
    void dialogFinished(int id, const QString& json);
    void eventEmitted(const QString& name, const QString& windowLabel, const QString& payloadJson);
    void dragDrop(const QString& kind, const QStringList& paths);
    void menuItemRequested(const QString& id);

private:
    QString windowLabel_;
    DialogService& dialogs_;
    QPointer<QWidget> dialogParent_;
    bridge::Dispatcher* dispatcher_;
    bridge::AnswerQueue answers_;
};

}  // namespace quorrel
