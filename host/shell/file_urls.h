#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace quorrel {

// The local path a file URL names, as the page's text of its bytes, read from
// the URL's own bytes: its percent-escapes stand for the name's bytes, which
// QUrl::toLocalFile reads as UTF-8, and so loses where they are not. Nothing
// for a URL of another scheme or another host.
std::optional<QString> localPathOfUri(QByteArray uri);

// The same for a URL that Qt holds: a dialog's answer, say.
std::optional<QString> localPathOf(const QUrl& url);

}  // namespace quorrel
