#include "native_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonObject>

namespace quorrel {
namespace {

// "所有文件 (*)": a filter with no extensions lets every file be chosen.
QString nameFilters(const QJsonArray& filters) {
    QStringList result;
    for (const QJsonValue& value : filters) {
        const QJsonObject filter = value.toObject();
        QStringList patterns;
        for (const QJsonValue& extension : filter.value("extensions").toArray()) {
            patterns << QStringLiteral("*.") + extension.toString();
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        result << QStringLiteral("%1 (%2)").arg(filter.value("name").toString(),
                                                patterns.join(' '));
    }
    return result.join(QStringLiteral(";;"));
}

class NativeDialogs final : public DialogService {
public:
    std::optional<QStringList> choose(QWidget* parent, const DialogRequest& request) override {
        QStringList chosen;
        if (request.directory) {
            const QString folder =
                QFileDialog::getExistingDirectory(parent, {}, request.defaultPath);
            if (!folder.isEmpty()) chosen << folder;
        } else if (request.multiple) {
            chosen = QFileDialog::getOpenFileNames(parent, {}, request.defaultPath,
                                                   nameFilters(request.filters));
        } else {
            const QString file = QFileDialog::getOpenFileName(parent, {}, request.defaultPath,
                                                              nameFilters(request.filters));
            if (!file.isEmpty()) chosen << file;
        }
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }
};

class SystemLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

}  // namespace

PageServices makeNativeServices() {
    return {std::make_unique<NativeDialogs>(), std::make_unique<SystemLinkOpener>()};
}

}  // namespace quorrel
