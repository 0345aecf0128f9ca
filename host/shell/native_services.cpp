/*
 * Implements the page's services with Qt's native dialogs, message boxes and the desktop's link
 * handler. A dialog request is turned into one of four file dialogs, and whatever URLs come back
 * are reduced to local paths, with an empty result standing for a cancel. The prompts compare the
 * clicked button with the ones they added and fall back to the harmless answer.
 */
#include "native_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

#include "file_urls.h"
#include "prompt_texts.h"

namespace quorrel {
namespace {

// "所有文件 (*)": a filter with no extensions lets every file be chosen.
QString nameFilters(const QJsonArray& filters) {
    // A filter named "Rules" with the extensions json and txt becomes "Rules (*.json *.txt)";
    // several filters are joined with ";;", the separator Qt's file dialogs expect.
    QStringList result;
    for (const QJsonValue& value : filters) {
        const QJsonObject filter = value.toObject();
        QStringList patterns;
        for (const QJsonValue& extension : filter.value("extensions").toArray()) {
            patterns << QStringLiteral("*.") + extension.toString();
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        // Both values go into one arg() call, so a "%1" or "%2" inside a filter's name is not
        // taken for a placeholder.
        result << QStringLiteral("%1 (%2)").arg(filter.value("name").toString(),
                                                patterns.join(' '));
    }
    return result.join(QStringLiteral(";;"));
}

QString firstExtension(const QJsonArray& filters) {
    // Reading past the end of a JSON array gives an undefined value, which converts to an empty
    // array or string, so missing filters or extensions lead to an empty suffix.
    return filters.at(0).toObject().value("extensions").toArray().at(0).toString();
}

// The chosen files' paths, from their URLs' bytes (see file_urls.h).
QStringList localPathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        // URLs that yield no local path are dropped, so the result may be shorter than the input.
        if (auto path = localPathOf(url)) paths << *path;
    }
    return paths;
}

// The dialog asks before it replaces a file, the added extension included.
QStringList chooseFileToSave(QWidget* parent, const DialogRequest& request) {
    QFileDialog dialog(parent, {}, request.defaultPath, nameFilters(request.filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With json as the first extension, a typed name "rules" becomes "rules.json". Setting it on
    // the dialog, not on the answer afterwards, lets the overwrite question see the final name.
    dialog.setDefaultSuffix(firstExtension(request.filters));
    if (dialog.exec() != QDialog::Accepted) return {};
    return localPathsOf(dialog.selectedUrls()).mid(0, 1);
}

class NativeDialogs final : public DialogService {
public:
    // The flags are tested in the order save, directory, multiple, and the first one set wins: a
    // request with both save and directory opens a save dialog. A returned list holds at least one
    // path.
    std::optional<QStringList> choose(QWidget* parent, const DialogRequest& request) override {
        const QUrl start = QUrl::fromLocalFile(request.defaultPath);
        QStringList chosen;
        if (request.save) {
            chosen = chooseFileToSave(parent, request);
        } else if (request.directory) {
            // The single URL is wrapped in a list so that a cancelled dialog and a chosen folder
            // take the same route through localPathsOf().
            chosen = localPathsOf({QFileDialog::getExistingDirectoryUrl(parent, {}, start)});
        } else if (request.multiple) {
            chosen = localPathsOf(
                QFileDialog::getOpenFileUrls(parent, {}, start, nameFilters(request.filters)));
        } else {
            chosen = localPathsOf(
                {QFileDialog::getOpenFileUrl(parent, {}, start, nameFilters(request.filters))});
        }
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }
};

class SystemLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

class MessageBoxPrompts final : public PromptService {
public:
    RecoveryAnswer askRecovery(QWidget* parent, const QString& description) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quorrel"), description,
                        QMessageBox::NoButton, parent);
        QPushButton* restore = box.addButton(prompt_texts::restore(), QMessageBox::AcceptRole);
        QPushButton* complete = box.addButton(prompt_texts::complete(), QMessageBox::AcceptRole);
        QPushButton* later = box.addButton(prompt_texts::later(), QMessageBox::RejectRole);
        QPushButton* abandon = box.addButton(prompt_texts::abandon(), QMessageBox::DestructiveRole);
        // As both default and escape button, "later" is what Enter, Escape and closing the box
        // lead to, so no files are touched without a deliberate click.
        box.setDefaultButton(later);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == restore) return RecoveryAnswer::Restore;
        if (box.clickedButton() == complete) return RecoveryAnswer::Complete;
        if (box.clickedButton() == abandon) return RecoveryAnswer::Abandon;
        return RecoveryAnswer::Later;
    }

    bool confirmQuit(QWidget* parent) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorrel"),
                        prompt_texts::quitQuestion(), QMessageBox::NoButton, parent);
        QPushButton* confirm = box.addButton(prompt_texts::confirm(), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(prompt_texts::cancel(), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        // Only the confirm button itself gives true; cancelling or dismissing the box keeps the
        // program open.
        return box.clickedButton() == confirm;
    }

    void warn(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QStringLiteral("Quorrel"), text);
    }
};

}  // namespace

PageServices makeNativeServices() {
    // The struct is filled by position, so this order must follow its members: dialogs, links,
    // prompts.
    return {std::make_unique<NativeDialogs>(), std::make_unique<SystemLinkOpener>(),
            std::make_unique<MessageBoxPrompts>()};
}

}  // namespace quorrel
