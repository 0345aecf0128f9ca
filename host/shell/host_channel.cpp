#include "host_channel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include "../bridge/command_bridge.h"

namespace quorrel {
namespace {

DialogRequest dialogRequestFrom(const QJsonObject& options) {
    return {options.value("directory").toBool(), options.value("multiple").toBool(),
            options.value("defaultPath").toString(), options.value("filters").toArray()};
}

// A folder dialog answers one path, a multiple-file dialog a list, a
// single-file dialog one path; a cancelled dialog null.
QString dialogAnswerJson(const DialogRequest& request, const std::optional<QStringList>& chosen) {
    if (!chosen || chosen->isEmpty()) return QStringLiteral("null");
    if (request.directory || !request.multiple) return command_bridge::jsonString(chosen->first());
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(*chosen)).toJson(QJsonDocument::Compact));
}

}  // namespace

HostChannel::HostChannel(QString windowLabel, DialogService& dialogs, QObject* parent)
    : QObject(parent), windowLabel_(std::move(windowLabel)), dialogs_(dialogs) {}

void HostChannel::emitEvent(const QString& name, const QString& payloadJson) {
    emit eventEmitted(name, windowLabel_, payloadJson);
}

void HostChannel::invoke(int id, const QString& command, const QJsonValue& args) {
    if (const auto rejected = command_bridge::rejection(command, args)) {
        emit commandFinished(id, false, command_bridge::jsonString(*rejected));
        return;
    }
    const QJsonObject object = args.toObject();
    if (command_bridge::runsOnMainThread(command)) {
        const CommandReply reply = command_bridge::run(command, object);
        emit commandFinished(id, reply.ok, reply.json);
        return;
    }
    QPointer<HostChannel> self(this);
    QThreadPool::globalInstance()->start([self, id, command, object] {
        const CommandReply reply = command_bridge::run(command, object);
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, id, reply] {
                if (self) emit self->commandFinished(id, reply.ok, reply.json);
            },
            Qt::QueuedConnection);
    });
}

void HostChannel::openDialog(int id, const QJsonValue& options) {
    const DialogRequest request = dialogRequestFrom(options.toObject());
    // The dialog runs its own event loop; start it after this call has returned
    // to the channel so the page's other messages keep flowing meanwhile.
    QTimer::singleShot(0, this, [this, id, request] {
        const auto chosen = dialogs_.choose(dialogParent_, request);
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
