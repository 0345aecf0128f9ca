#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "page_services.h"

class QWidget;

namespace quorrel {

// The object the page sees on the web channel as "quorrel": the command bridge,
// the native dialogs, the home folder and the events sent to the page.
class HostChannel : public QObject {
    Q_OBJECT

public:
    HostChannel(QString windowLabel, DialogService& dialogs, QObject* parent = nullptr);

    void setDialogParent(QWidget* parent) { dialogParent_ = parent; }

    // Sends the page an event by name with a JSON payload.
    void emitEvent(const QString& name, const QString& payloadJson = QStringLiteral("null"));

public slots:
    void invoke(int id, const QString& command, const QJsonValue& args);
    void openDialog(int id, const QJsonValue& options);
    QString homeDir() const;
    // A menu key pressed outside the page's text fields: the page asks for
    // the menu item it belongs to, by id.
    void activateMenuItem(const QString& id);

signals:
    void commandFinished(int id, bool ok, const QString& json);
    void dialogFinished(int id, const QString& json);
    void eventEmitted(const QString& name, const QString& windowLabel, const QString& payloadJson);
    void dragDrop(const QString& kind, const QStringList& paths);
    void menuItemRequested(const QString& id);

private:
    QString windowLabel_;
    DialogService& dialogs_;
    QPointer<QWidget> dialogParent_;
};

}  // namespace quorrel
