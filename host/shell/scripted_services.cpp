#include "scripted_services.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorrel {
namespace {

void appendLine(const QByteArray& variable, const QByteArray& line) {
    const QString fileName = QString::fromLocal8Bit(qgetenv(variable.constData()));
    if (fileName.isEmpty()) return;
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line + '\n');
}

class ScriptedDialogs final : public DialogService {
public:
    std::optional<QStringList> choose(QWidget*, const DialogRequest& request) override {
        log(request);
        // The answers file is read at every request, so a test may add answers
        // while the program runs.
        const QJsonValue answer = answers().at(requestsSoFar_++);
        if (!answer.isArray()) return std::nullopt;
        QStringList paths;
        for (const QJsonValue& path : answer.toArray()) paths << path.toString();
        return paths;
    }

private:
    static QJsonArray answers() {
        QFile file(QString::fromLocal8Bit(qgetenv("QUORREL_TEST_DIALOG_ANSWERS")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    static void log(const DialogRequest& request) {
        const QJsonObject entry{
            {"kind", request.directory ? "folder" : "files"},
            {"defaultPath", request.defaultPath},
            {"multiple", request.multiple},
            {"filters", request.filters},
        };
        appendLine("QUORREL_TEST_DIALOG_LOG", QJsonDocument(entry).toJson(QJsonDocument::Compact));
    }

    int requestsSoFar_ = 0;
};

class RecordingLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override {
        appendLine("QUORREL_TEST_OPENED_URLS", url.toString(QUrl::FullyEncoded).toUtf8());
    }
};

}  // namespace

PageServices makeScriptedServices() {
    return {std::make_unique<ScriptedDialogs>(), std::make_unique<RecordingLinkOpener>()};
}

}  // namespace quorrel
