#include "drop_watcher.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <optional>

#include "../bridge/path_text.h"

namespace quorrel {
namespace {

// A file URL's path, from the URL's own bytes: its percent-escapes stand for
// the name's bytes, which QUrl would read as UTF-8, and so lose, where they
// are not. Nothing for a URL of another scheme or another host.
std::optional<QString> localPathOf(QByteArray uri) {
    uri = uri.trimmed();
    if (!uri.startsWith("file:")) return std::nullopt;
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype pathStart = rest.indexOf('/', 2);
        if (pathStart < 0) return std::nullopt;
        const QByteArray host = rest.mid(2, pathStart - 2);
        if (!host.isEmpty() && host != "localhost") return std::nullopt;
        rest = rest.mid(pathStart);
    }
    if (!rest.startsWith('/')) return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    return bridge::textOfBytes(std::string_view(path.constData(), std::size_t(path.size())));
}

QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    const QByteArray uriList = mime->data(QStringLiteral("text/uri-list"));
    for (const QByteArray& line : uriList.split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        if (auto path = localPathOf(line)) paths << *path;
    }
    return paths;
}

}  // namespace

DropWatcher::DropWatcher(QWidget* window) : QObject(window), window_(window) {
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
        emit dragDrop(QStringLiteral("cancel"), {});
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = localPaths(drop->mimeData());
    if (paths.isEmpty()) return false;  // text or other in-page drags stay with the page

    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::DragEnter) emit dragDrop(QStringLiteral("hover"), paths);
    if (type == QEvent::Drop) emit dragDrop(QStringLiteral("drop"), paths);
    return true;
}

}  // namespace quorrel
