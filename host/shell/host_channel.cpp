#include "host_channel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include "../bridge/command_bridge.h"
#include "../fs/json_text.h"
#include "../rules/rule_file_access.h"

namespace quorrel {
namespace {

DialogRequest dialogRequestFrom(const QJsonObject& options) {
    return {options.value("directory").toBool(),     options.value("multiple").toBool(),
            options.value("defaultPath").toString(), options.value("filters").toArray(),
            options.value("save").toBool(),          options.value("ruleFile").toBool()};
}

// The one file a rule-file dialog answered becomes the one the rule-file
// commands may touch; a cancel leaves the earlier grant as it was.
void grantRuleFile(const DialogRequest& request, const std::optional<QStringList>& chosen) {
    if (!request.ruleFile || request.directory || !chosen || chosen->size() != 1) return;
    rules::grantRuleFile(request.save ? rules::RuleFileAccess::Write : rules::RuleFileAccess::Read,
                         chosen->first().toStdString());
}

// A folder dialog answers one path, a multiple-file dialog a list, a
// single-file dialog one path; a cancelled dialog null.
QString dialogAnswerJson(const DialogRequest& request, const std::optional<QStringList>& chosen) {
    if (!chosen || chosen->isEmpty()) return QStringLiteral("null");
    if (request.directory || request.save || !request.multiple) {
        return QString::fromStdString(fs::json::quoted(chosen->first().toStdString()));
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(*chosen)).toJson(QJsonDocument::Compact));
}

}  // namespace

HostChannel::HostChannel(QString windowLabel, DialogService& dialogs, QObject* parent)
    : QObject(parent),
      windowLabel_(std::move(windowLabel)),
      dialogs_(dialogs),
      dispatcher_(new bridge::Dispatcher(this)) {
    connect(dispatcher_, &bridge::Dispatcher::answered, this,
            [this](const QJsonArray& answers, const QByteArray& lines) {
                if (!answers.isEmpty()) emit commandsAnswered(answers);
                if (lines.isEmpty()) return;
                answers_.add(lines);
                // Every group, not only the first since a read: a page loaded
                // again must hear of answers too, and it reads once for many.
                emit answersReady();
            });
    connect(dispatcher_, &bridge::Dispatcher::progressed, this,
            [this](const QString& event, const QJsonObject& payload) {
                emitEvent(event,
                          QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
            });
}

void HostChannel::setJournal(std::shared_ptr<bridge::BatchJournal> journal) {
    dispatcher_->setJournal(std::move(journal));
}

void HostChannel::setWindowControls(bridge::WindowControls* controls) {
    dispatcher_->setWindowControls(controls);
}

bool HostChannel::batchJournalled() const {
    return dispatcher_->batchJournalled();
}

void HostChannel::emitEvent(const QString& name, const QString& payloadJson) {
    emit eventEmitted(name, windowLabel_, payloadJson);
}

void HostChannel::invoke(const QJsonArray& calls) {
    dispatcher_->dispatch(calls);
}

void HostChannel::openDialog(int id, const QJsonValue& options) {
    const DialogRequest request = dialogRequestFrom(options.toObject());
    // The dialog runs its own event loop; start it after this call has returned
    // to the channel so the page's other messages keep flowing meanwhile.
    QTimer::singleShot(0, this, [this, id, request] {
        const auto chosen = dialogs_.choose(dialogParent_, request);
        grantRuleFile(request, chosen);
        emit dialogFinished(id, dialogAnswerJson(request, chosen));
    });
}

QString HostChannel::homeDir() const {
    return QDir::homePath();
}

void HostChannel::activateMenuItem(const QString& id) {
    emit menuItemRequested(id);
}

}  // namespace quorrel
