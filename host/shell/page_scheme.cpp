/*
 * Registers the page's scheme and answers its requests. One fixed path returns the bridge's
 * waiting answers; any other is resolved to a compiled-in resource.
 */
#include "page_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "page_files.h"

namespace quorrel {
namespace {

QString resourcePath(const QString& key) {
    return QStringLiteral(":/web/") + key;
}

}  // namespace

void registerPageScheme() {
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: Chromium lets a local document change only the query
    // and fragment of its address, which would break the page's own routes.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // Checked before the page files, where resolve would turn this path into index.html.
    if (job->requestUrl().path() == QLatin1String(kAnswersPath)) {
        // A missing or malformed ack reads as 0.
        const qint64 acknowledged =
            QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("ack")).toLongLong();
        // The job reads the buffer after this function has returned, so the buffer is made the
        // job's child and is freed with it.
        auto* body = new QBuffer(job);
        body->setData(answers_(acknowledged));
        job->reply("text/plain;charset=utf-8", body);
        return;
    }
    // Decoding comes first, since resource names hold plain characters, not percent escapes.
    const QString key = page_files::resolve(
        job->requestUrl().path(QUrl::FullyDecoded),
        [](const QString& candidate) { return QFileInfo(resourcePath(candidate)).isFile(); });
    QFile file(resourcePath(key));
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(file.readAll());
    job->reply(page_files::contentType(key), body);
}

}  // namespace quorrel
