/*
 * Deals at start with rename journals left behind by an earlier run and returns a report for the
 * page as JSON. Journals that could not be read are only warned about; each of the others is
 * checked against the disk. One whose files are all done is just closed, and for the rest the user
 * chooses what happens. Results from all journals gather in a single report, which stays null
 * unless some journal was closed or acted on.
 */
#include "startup_recovery.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <map>
#include <set>

#include "../bridge/path_text.h"
#include "../fs/path_rules.h"
#include "../journal/journal_file.h"
#include "../journal/recovery.h"

namespace quorrel {
namespace {

// Names listed per folder in the report, at most.
constexpr int kNamesPerFolder = 100;
// Folders named in the question, at most.
constexpr int kFoldersAsked = 3;

QString fromBytes(const std::string& text) {
    return bridge::textOfBytes(text);
}

struct KindTexts {
    QString word;
    QString restore;
    QString complete;
};

KindTexts textsOf(journal::BatchKind kind) {
    switch (kind) {
        case journal::BatchKind::Undo:
            return {QStringLiteral("撤销"), QStringLiteral("恢复到这次撤销之前的名称"),
                    QStringLiteral("继续完成这次撤销")};
        case journal::BatchKind::Redo:
            return {QStringLiteral("重做"), QStringLiteral("恢复到这次重做之前的名称"),
                    QStringLiteral("继续完成这次重做")};
        case journal::BatchKind::Execute:
            // Execute leaves the switch and shares the return below, which also gives the function
            // a result for a value outside the enumeration.
            break;
    }
    return {QStringLiteral("重命名"), QStringLiteral("恢复到这次重命名之前的名称"),
            QStringLiteral("继续完成这次重命名")};
}

// The batch's folders, the first few by name.
QString foldersText(const journal::Plan& plan) {
    // Both the old and the new folder of every file count, and the set keeps each index once. It
    // is ordered by index, so the folders named are those with the lowest indices in the plan.
    std::set<std::uint32_t> used;
    for (const journal::FileRecord& file : plan.files) {
        used.insert(file.folder);
        used.insert(file.newFolder);
    }
    QStringList named;
    for (const std::uint32_t folder : used) {
        if (named.size() == kFoldersAsked) break;
        named << fromBytes(plan.folders[folder]);
    }
    QString text = named.join(QStringLiteral("、"));
    // With five folders, the text names three and then gives the total of five; with three or
    // fewer, the names stand alone.
    if (used.size() > std::size_t(kFoldersAsked)) {
        text += QStringLiteral(" 等 %1 个文件夹").arg(used.size());
    }
    return text;
}

QString describe(const journal::Plan& plan, const journal::BatchState& state) {
    const KindTexts texts = textsOf(plan.kind);
    const QString began = QDateTime::fromMSecsSinceEpoch(plan.beganAtMs)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString counts = QStringLiteral("共 %1 个文件，已完成 %2 个")
                         .arg(state.files.size())
                         .arg(state.count(journal::Standing::New));
    // Files under temporary names, lost files and unsure ones are mentioned only when there are
    // some, which keeps the usual question short.
    if (const std::size_t parked = state.count(journal::Standing::Parked); parked > 0)
        counts += QStringLiteral("，%1 个在临时名称下").arg(parked);
    if (const std::size_t lost = state.count(journal::Standing::Lost); lost > 0)
        counts += QStringLiteral("，%1 个找不到").arg(lost);
    if (const std::size_t unsure = state.count(journal::Standing::Unsure); unsure > 0)
        counts += QStringLiteral("，%1 个无法确定").arg(unsure);
    // All six texts are filled in by one arg() call. Chained calls would search text already
    // inserted, and a folder name containing "%5" would then be mistaken for a placeholder.
    return QStringLiteral(
               "上次于 %1 开始的%2没有完成：%3。\n文件夹：%4\n\n"
               "还原：%5。\n完成：%6。\n稍后：暂不处理，下次启动时再询问。\n"
               "放弃：把临时名称下的文件改回原名，其余文件保持现状，不再询问。")
        .arg(began, texts.word, counts, foldersText(plan), texts.restore, texts.complete);
}

struct FolderFailures {
    qint64 count = 0;
    QJsonArray names;
};

// Collects the outcome over all journals of one start. The failures are keyed by folder path, so
// batches that touched the same folder share one entry.
struct Report {
    bool acted = false;
    QJsonValue choice = QJsonValue(QJsonValue::Null);
    qint64 moved = 0;
    qint64 closed = 0;
    std::map<std::string, FolderFailures> failures;
    QJsonArray setAside;

    void add(const journal::RecoveryFailure& failure) {
        const fs::path_rules::SplitPath split = fs::path_rules::split(failure.path);
        FolderFailures& folder = failures[split.folder];
        // The count rises for every failure while the names stop at the limit: 250 failures in one
        // folder give a count of 250 and 100 names.
        ++folder.count;
        if (folder.names.size() < kNamesPerFolder) {
            folder.names.append(
                QStringLiteral("%1（%2）").arg(fromBytes(split.name), fromBytes(failure.error)));
        }
    }

    QJsonValue toJson() const {
        // A journal set aside alone was named in the warning at start already.
        if (!acted) return QJsonValue(QJsonValue::Null);
        QJsonArray folders;
        for (const auto& [folder, found] : failures) {
            folders.append(QJsonObject{
                {"folder", fromBytes(folder)}, {"count", found.count}, {"names", found.names}});
        }
        // When finished journals were merely closed, the choice is still null and only "closed" is
        // above zero.
        return QJsonObject{
            {"choice", choice}, {"moved", moved},        {"failures", folders},
            {"closed", closed}, {"set_aside", setAside},
        };
    }
};

QString choiceName(journal::RecoveryChoice choice) {
    switch (choice) {
        case journal::RecoveryChoice::Restore:
            return QStringLiteral("restore");
        case journal::RecoveryChoice::Complete:
            return QStringLiteral("complete");
        case journal::RecoveryChoice::Abandon:
            break;
    }
    return QStringLiteral("abandon");
}

// Carries out one choice and merges its outcome into the report. Moves and failures add up over
// several batches, but the choice is overwritten, so the report shows the one made last.
void act(journal::FoundJournal& found, journal::BatchState& state, journal::RecoveryChoice choice,
         Report& report) {
    const journal::RecoveryOutcome outcome = journal::recoverAndClose(found, state, choice);
    report.acted = true;
    report.choice = choiceName(choice);
    report.moved += qint64(outcome.moved);
    for (const journal::RecoveryFailure& failure : outcome.failures) report.add(failure);
}

}  // namespace

QJsonValue recoverUnfinishedBatches(PromptService& prompts,
                                    const std::optional<std::string>& folder) {
    // Without a journal folder there is nothing to scan, and the answer is the same null as for a
    // start that found nothing to do.
    if (!folder) return QJsonValue(QJsonValue::Null);
    journal::JournalScan scan = journal::scanJournals(*folder);
    Report report;
    // Journals set aside are reported before any question is asked. They do not mark the report as
    // acted on, so they reach the page only alongside a journal that was closed or recovered.
    for (const std::string& aside : scan.setAside) {
        report.setAside.append(fromBytes(aside));
        prompts.warn(nullptr,
                     QStringLiteral("无法读取一份重命名日志，已将其移至 %1，未按它改动任何文件。")
                         .arg(fromBytes(aside)));
    }
    for (journal::FoundJournal& found : scan.journals) {
        // Where the files stand now decides what follows, not the journal alone; the same state
        // feeds the counts in the question and then the recovery itself.
        journal::BatchState state = journal::locateFiles(found.contents);
        if (state.allDone()) {
            // The batch ended on disk; only its journal was left.
            if (journal::closeFound(found).ok()) {
                report.acted = true;
                ++report.closed;
            }
            continue;
        }
        switch (prompts.askRecovery(nullptr, describe(found.contents.plan, state))) {
            case RecoveryAnswer::Restore:
                act(found, state, journal::RecoveryChoice::Restore, report);
                break;
            case RecoveryAnswer::Complete:
                act(found, state, journal::RecoveryChoice::Complete, report);
                break;
            case RecoveryAnswer::Abandon:
                act(found, state, journal::RecoveryChoice::Abandon, report);
                break;
            // The report stays untouched, so if every question is put off and nothing else was
            // closed, the page gets null.
            case RecoveryAnswer::Later:
                break;
        }
        // Reached after each of the four answers, including Later, so the journal's file is not
        // held open once its question is settled.
        found.file.close();
    }
    return report.toJson();
}

}  // namespace quorrel
