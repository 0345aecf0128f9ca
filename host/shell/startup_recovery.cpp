/*
 * Settles the rename batches an earlier run left unfinished, one journal at a time. A scan of the
 * folder yields the readable journals and the paths of those set aside. The latter are warned
 * about first; then, for each readable journal, the files are located, the user is asked, and the
 * answer restores, completes or postpones the batch. One Report gathers the results across batches
 * and becomes the JSON value returned.
 */
#include "startup_recovery.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "../journal/journal_file.h"
#include "../journal/recovery.h"

namespace quorrel {
namespace {

QString kindText(journal::BatchKind kind) {
    switch (kind) {
        case journal::BatchKind::Undo:
            return QStringLiteral("撤销");
        case journal::BatchKind::Redo:
            return QStringLiteral("重做");
        // Execute leaves the switch for the final return, which also gives a kind outside the
        // enum's names a text.
        case journal::BatchKind::Execute:
            break;
    }
    return QStringLiteral("执行");
}

QString describe(const journal::JournalContents& contents, const journal::BatchState& state) {
    const QString began = QDateTime::fromMSecsSinceEpoch(contents.plan.beganAtMs)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The order of the arg calls matters: the first fills %1 and %2 in one pass, and each later
    // one fills the lowest marker left, so the file count lands in %3 and the done count in %4.
    return QStringLiteral(
               "上次于 %1 开始的重命名（%2）没有完成：共 %3 个文件，已完成 %4 个。\n\n"
               "还原：所有文件恢复原来的名称。\n完成：继续完成剩余的重命名。\n"
               "稍后：暂不处理，下次启动时再询问。")
        .arg(began, kindText(contents.plan.kind))
        .arg(state.files.size())
        .arg(state.doneCount);
}

QString fromBytes(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Passed to act for each batch the user settles: moved and failures accumulate, while choice is
// overwritten.
struct Report {
    bool acted = false;
    QString choice;
    qint64 moved = 0;
    QJsonArray failures;
    QJsonArray setAside;

    QJsonValue toJson() const {
        // A journal set aside alone was named in the warning at start already.
        if (!acted) return QJsonValue(QJsonValue::Null);
        return QJsonObject{
            {"choice", choice},
            {"moved", moved},
            {"failures", failures},
            {"set_aside", setAside},
        };
    }
};

void act(journal::FoundJournal& found, const journal::BatchState& state,
         journal::RecoveryChoice choice, Report& report) {
    const journal::RecoveryOutcome outcome = journal::recover(state, choice);
    report.acted = true;
    report.choice = choice == journal::RecoveryChoice::Restore ? QStringLiteral("restore")
                                                               : QStringLiteral("complete");
    report.moved += qint64(outcome.moved);
    for (const journal::RecoveryFailure& failure : outcome.failures) {
        report.failures.append(
            QJsonObject{{"path", fromBytes(failure.path)}, {"error", fromBytes(failure.error)}});
    }
    // A batch with files left where they could not be moved stays in the
    // journal, to be offered again.
    if (outcome.failures.empty()) {
        // The journal goes only once the recovery has reported no failure, since it is the record
        // a later attempt would work from. The folder is synced after the removal so that the
        // removal itself lasts; for "/s/j1" the last slash is at 2 and the folder is "/s".
        journal::removeFile(found.path);
        found.file.close();
        const std::size_t slash = found.path.find_last_of('/');
        journal::syncFolder(found.path.substr(0, slash));
    }
}

}  // namespace

QJsonValue recoverUnfinishedBatches(PromptService& prompts,
                                    const std::optional<std::string>& folder) {
    if (!folder) return QJsonValue(QJsonValue::Null);
    journal::JournalScan scan = journal::scanJournals(*folder);
    Report report;
    for (const std::string& aside : scan.setAside) {
        report.setAside.append(fromBytes(aside));
        prompts.warn(nullptr,
                     QStringLiteral("无法读取一份重命名日志，已将其移至 %1，未按它改动任何文件。")
                         .arg(fromBytes(aside)));
    }
    for (journal::FoundJournal& found : scan.journals) {
        // Located inside the loop, after the earlier batches were acted on, so the question and
        // the recovery both rest on the same current state of the files.
        const journal::BatchState state = journal::locateFiles(found.contents);
        switch (prompts.askRecovery(nullptr, describe(found.contents, state))) {
            case RecoveryAnswer::Restore:
                act(found, state, journal::RecoveryChoice::Restore, report);
                break;
            case RecoveryAnswer::Complete:
                act(found, state, journal::RecoveryChoice::Complete, report);
                break;
            case RecoveryAnswer::Later:
                break;
        }
        // Reached for every answer, so a postponed batch is closed here too, with its journal left
        // in the folder.
        found.file.close();
    }
    return report.toJson();
}

}  // namespace quorrel
