#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QWidget;

namespace quorrel {

struct DialogRequest {
    bool directory = false;
    bool multiple = false;
    QString defaultPath;
    QJsonArray filters;  // [{ name, extensions: [...] }]
    // A save dialog: one file to write, which may not exist yet; its name gets
    // the first filter's first extension when it has none.
    bool save = false;
    // A rule file: the rule-file commands may then read (or, saved, write) the answered path.
    bool ruleFile = false;
};

// The native open and save dialogs. Answers the chosen full paths, or nothing
// when the user cancels.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual std::optional<QStringList> choose(QWidget* parent, const DialogRequest& request) = 0;
};

// Hands an address to the system's default handler.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QUrl& url) = 0;
};

enum class RecoveryAnswer { Restore, Complete, Later, Abandon };

// The program's own questions, asked in native message boxes.
class PromptService {
public:
    virtual ~PromptService() = default;
    // An unfinished batch found at start; description names it.
    virtual RecoveryAnswer askRecovery(QWidget* parent, const QString& description) = 0;
    // Closing while a batch is under way; true to close all the same.
    virtual bool confirmQuit(QWidget* parent) = 0;
    virtual void warn(QWidget* parent, const QString& text) = 0;
};

struct PageServices {
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<LinkOpener> links;
    std::unique_ptr<PromptService> prompts;
};

}  // namespace quorrel
