#include "drop_watcher.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <optional>

#include "file_urls.h"

namespace quorrel {
namespace {

QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    const QByteArray uriList = mime->data(QStringLiteral("text/uri-list"));
    for (const QByteArray& line : uriList.split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        if (auto path = localPathOfUri(line)) paths << *path;
    }
    return paths;
}

}  // namespace

DropWatcher::DropWatcher(QWidget* window) : QObject(window), window_(window) {
    // The filter sits on the application because one on the window would miss events sent to its
    // child widgets.
    qApp->installEventFilter(this);
}

bool DropWatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
        type != QEvent::Drop) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) return false;

    if (type == QEvent::DragLeave) {
        // A leave event carries no data, so its drag cannot be checked for files: "cancel" may
        // arrive with no "hover" before it.
        emit dragDrop(QStringLiteral("cancel"), {});
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = localPaths(drop->mimeData());
    if (paths.isEmpty()) return false;  // text or other in-page drags stay with the page

    // A move is accepted and consumed like an enter or a drop, but emits nothing.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::DragEnter) emit dragDrop(QStringLiteral("hover"), paths);
    if (type == QEvent::Drop) emit dragDrop(QStringLiteral("drop"), paths);
    return true;
}

}  // namespace quorrel
