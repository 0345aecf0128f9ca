#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../journal/journal_file.h"
#include "../journal/journal_format.h"
#include "command_bridge.h"

namespace quorrel::journal {
class JournalWriter;
}

namespace quorrel::bridge {

// The journal of the batch under way, and the page's journal commands (rows
// of the command table, run off the window's thread):
//   journal_begin {kind: "execute"|"undo"|"redo", folders: [path, ...],
//                  files: [[folder, oldName, newFolder, newName, parkedName], ...],
//                  order: [file, ...]}
//     one record per file of the page's plan: the indices of the folders of
//     its old name (and parking name) and of its new name, the names, and ""
//     for a file that does not park; order lists the steps in an order they
//     can be made one by one (a file that parks twice: park, then move on).
//     Writes the plan to disk with what each file is now; null, or the error
//     text that keeps the batch from starting. A long plan sends most of its
//     files ahead in parts: then begin names the batch (`batch`) and how many
//     files came in its parts (`partFiles`), and its own `files` follow them.
//   journal_plan_part {batch, files: [...]}  files of the plan of the batch
//     about to begin, in order (each sent after the answer to the one
//     before), kept until its journal_begin; parts of any other batch are
//     dropped. A page reloaded between the parts of one
//     batch never has them taken for another's. null
//   journal_end {keep}  the batch has ended: its folders are flushed and its
//     journal goes, or with keep (a file was left under a temporary name or
//     is unaccounted for) stays to be offered at the next start; null
//   journal_recovery_report {}  what the recovery at start did, once; null
//     when it did nothing
// While a batch is journalled, every rename the bridge makes is appended to
// the journal as completed.
class BatchJournal {
public:
    // folder: where journals are written; nothing when the system names no
    // place for them, and then no batch can begin.
    explicit BatchJournal(std::optional<std::string> folder,
                          QJsonValue recoveryReport = QJsonValue(QJsonValue::Null),
                          journal::FolderSync sync = journal::syncFolder);
    // A batch still journalled as the program ends (the window closed while
    // its last answers were on their way) whose files are all under their
    // new names has ended: its journal goes. Any other stays for the next start.
    ~BatchJournal();

    Reply begin(const QJsonObject& args);
    Reply addPlanPart(const QJsonObject& args);
    Reply end(const QJsonObject& args);
    Reply takeRecoveryReport();

    // Records completed renames of the batch under way, if there is one; from
    // any thread.
    void recordMoves(const std::vector<journal::Step>& moves);

    bool inProgress() const;

private:
    std::optional<std::string> folder_;
    QJsonValue recoveryReport_;
    journal::FolderSync sync_;
    mutable std::mutex mutex_;
    std::shared_ptr<journal::JournalWriter> writer_;
    // The parts sent ahead of the begin of batch partsOf_.
    QString partsOf_;
    std::vector<QJsonArray> parts_;
};

}  // namespace quorrel::bridge
