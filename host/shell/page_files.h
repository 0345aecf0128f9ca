#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace quorrel::page_files {

// The key of the page file that answers a request path (already percent-decoded):
// the file itself, else the same key with ".html", else "index.html".
QString resolve(QString path, const std::function<bool(const QString&)>& exists);

QByteArray contentType(const QString& key);

}  // namespace quorrel::page_files
