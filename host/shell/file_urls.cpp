#include "file_urls.h"

#include <string_view>

#include "../bridge/path_text.h"

namespace quorrel {

std::optional<QString> localPathOfUri(QByteArray uri) {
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

std::optional<QString> localPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
#ifdef Q_OS_WIN
    return url.toLocalFile();
#else
    return localPathOfUri(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded());
#endif
}

}  // namespace quorrel
