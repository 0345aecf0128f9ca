/*
 * Extracts the project's addresses from a JavaScript module by parsing the JSON object inside it,
 * and maps menu ids to those addresses.
 */
#include "project_links.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorrel {

ProjectLinks readProjectLinks(const QString& buildInfoFile) {
    QFile file(buildInfoFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray module = file.readAll();
    // The outermost braces delimit the JSON. In export default {"links":{}}; they stand at 15 and
    // 26, so the 12 characters {"links":{}} are parsed. Broken JSON or missing keys end up as
    // empty strings.
    const qsizetype start = module.indexOf('{');
    const qsizetype end = module.lastIndexOf('}');
    if (start < 0 || end < start) return {};
    const QJsonObject links = QJsonDocument::fromJson(module.mid(start, end - start + 1))
                                  .object()
                                  .value("links")
                                  .toObject();
    return {links.value("repository").toString(), links.value("issues").toString(),
            links.value("documentation").toString()};
}

QString projectPageAddress(const ProjectLinks& links, const QString& menuId) {
    if (menuId == QLatin1String("documentation")) return links.documentation;
    if (menuId == QLatin1String("feedback")) return links.issues;
    if (menuId == QLatin1String("check_updates") && !links.repository.isEmpty()) {
        // Trailing slashes go first, so that "app//" gives "app/releases" and not
        // "app///releases".
        QString repository = links.repository;
        while (repository.endsWith(QLatin1Char('/'))) repository.chop(1);
        return repository + QStringLiteral("/releases");
    }
    return {};
}

}  // namespace quorrel
