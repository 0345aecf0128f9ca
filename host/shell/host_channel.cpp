#include "host_channel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include "../bridge/command_bridge.h"
#include "../bridge/path_text.h"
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
    const auto path = bridge::bytesOfText(chosen->first());
    if (!path) return;
    rules::grantRuleFile(request.save ? rules::RuleFileAccess::Write : rules::RuleFileAccess::Read,
                         *path);
}

// A folder dialog answers one path, a multiple-file dialog a list, a
// single-file dialog one path; a cancelled dialog null.
QString dialogAnswerJson(const DialogRequest& request, const std::optional<QStringList>& chosen) {
    if (!chosen || chosen->isEmpty()) return QStringLiteral("null");
    // Qt's JSON writes a lone surrogate (a byte of a name that is not UTF-8)
    // as its escape, so the page reads back the very text it was given.
    const bool onePath = request.directory || request.save || !request.multiple;
    const QJsonArray paths =
        onePath ? QJsonArray{chosen->first()} : QJsonArray::fromStringList(*chosen);
    const QString json = QString::fromUtf8(QJsonDocument(paths).toJson(QJsonDocument::Compact));
    return onePath ? json.mid(1, json.size() - 2) : json;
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
#ifndef Q_OS_WIN
    // By its bytes: Qt reads a home folder whose name is not UTF-8 with U+FFFD.
    QByteArray home = qgetenv("HOME");
    while (home.size() > 1 && home.endsWith('/')) home.chop(1);
    if (home.startsWith('/')) {
        return bridge::textOfBytes(std::string_view(home.constData(), std::size_t(home.size())));
    }
#endif
    return QDir::homePath();
}

void HostChannel::activateMenuItem(const QString& id) {
    emit menuItemRequested(id);
}

}  // namespace quorrel
