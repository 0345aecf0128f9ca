/*
 * Maps a request path to the key of a page file, and a key to its content type, by string work
 * alone; the caller's exists tells which keys are there.
 */
#include "page_files.h"

#include <QHash>

namespace quorrel::page_files {

QString resolve(QString path, const std::function<bool(const QString&)>& exists) {
    // One slash goes from each end: "/rename/" becomes "rename", and "/" becomes empty, which
    // means the start page.
    if (path.endsWith('/')) path.chop(1);
    if (path.startsWith('/')) path.remove(0, 1);
    if (path.isEmpty()) return QStringLiteral("index.html");
    if (exists(path)) return path;
    if (exists(path + QStringLiteral(".html"))) return path + QStringLiteral(".html");
    // Returned without asking exists, so the caller must still handle a failed open.
    return QStringLiteral("index.html");
}

QByteArray contentType(const QString& key) {
    static const QHash<QString, QByteArray> types{
        {"html", "text/html"},       {"htm", "text/html"},         {"js", "text/javascript"},
        {"mjs", "text/javascript"},  {"css", "text/css"},          {"json", "application/json"},
        {"svg", "image/svg+xml"},    {"png", "image/png"},         {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},      {"gif", "image/gif"},         {"webp", "image/webp"},
        {"ico", "image/x-icon"},     {"wasm", "application/wasm"}, {"woff", "font/woff"},
        {"woff2", "font/woff2"},     {"ttf", "font/ttf"},          {"txt", "text/plain"},
        {"map", "application/json"},
    };
    // The last dot counts and case does not: "app.min.JS" gives "js". A key without a dot gets the
    // fallback type.
    const int dot = key.lastIndexOf('.');
    const QString extension = dot < 0 ? QString() : key.mid(dot + 1).toLower();
    return types.value(extension, "application/octet-stream");
}

}  // namespace quorrel::page_files
