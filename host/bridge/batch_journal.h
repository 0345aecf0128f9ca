#pragma once

#include <QJsonValue>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../journal/journal_format.h"
#include "command_bridge.h"

namespace quorrel::journal {
class JournalWriter;
}

namespace quorrel::bridge {

// The page's journal commands, and the journal of the batch under way:
//   journal_begin {kind: "execute"|"undo"|"redo", steps: [{from, to}, ...]}
//     writes the batch's plan to disk; null, or the error text that keeps the
//     batch from starting
//   journal_end {}  the batch has ended: its journal goes; null
//   journal_recovery_report {}  what the recovery at start did, once; null
//     when it did nothing
// While a batch is journalled, every rename the bridge makes is recorded as
// completed before the page hears of it.
class BatchJournal {
public:
    // folder: where journals are written; nothing when the system names no
    // place for them, and then no batch can begin.
    explicit BatchJournal(std::optional<std::string> folder,
                          QJsonValue recoveryReport = QJsonValue(QJsonValue::Null));
    ~BatchJournal();

    static bool handles(const QString& command);

    // Runs a journal command; on the main thread.
    Reply call(const QString& command, const QJsonValue& args);

    // Records completed renames of the batch under way, if there is one; from
    // any thread. Returns once they are on disk.
    void recordMoves(const std::vector<journal::Step>& moves);

    bool inProgress() const;

private:
    Reply begin(const QJsonValue& args);
    Reply end();
    Reply takeRecoveryReport();

    std::optional<std::string> folder_;
    QJsonValue recoveryReport_;
    mutable std::mutex mutex_;
    std::shared_ptr<journal::JournalWriter> writer_;
};

}  // namespace quorrel::bridge
