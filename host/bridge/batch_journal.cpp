/*
 * Runs the page's journal commands and holds the journal writer of the batch under way. Beginning
 * a batch turns the page's steps into a plan, notes what each source file is now and has the plan
 * written; from then until the end, worker threads report finished renames through recordMoves.
 * The state they share is writer_, guarded by mutex_: set while a batch is journalled, null
 * otherwise. The lock covers only the pointer, and the disk work is done outside it.
 */
#include "batch_journal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <variant>

#include "../journal/journal_file.h"
#include "../journal/journal_writer.h"

namespace quorrel::bridge {
namespace {

constexpr QLatin1StringView kBegin("journal_begin");
constexpr QLatin1StringView kEnd("journal_end");
constexpr QLatin1StringView kReport("journal_recovery_report");

Reply nullReply() {
    return {true, {}, QJsonValue(QJsonValue::Null)};
}

Reply failureReply(const std::string& error) {
    return {false, {}, QJsonValue(QString::fromStdString(error))};
}

QString invalidArgs(const QString& key, const QString& reason) {
    return QStringLiteral("invalid args `%1` for command `journal_begin`: %2").arg(key, reason);
}

std::optional<journal::BatchKind> kindNamed(const QString& name) {
    if (name == QLatin1String("execute")) return journal::BatchKind::Execute;
    if (name == QLatin1String("undo")) return journal::BatchKind::Undo;
    if (name == QLatin1String("redo")) return journal::BatchKind::Redo;
    return std::nullopt;
}

// The plan the page sent, with paths converted as every file command converts
// them, or the rejection that keeps the batch from starting.
std::variant<journal::Plan, QString> readPlan(const QJsonObject& args) {
    // A missing or non-string kind reads as an empty string, which matches no name and is refused.
    const auto kind = kindNamed(args.value("kind").toString());
    if (!kind) return invalidArgs("kind", "expected \"execute\", \"undo\" or \"redo\"");
    const QJsonValue stepsValue = args.value("steps");
    if (!stepsValue.isArray()) return invalidArgs("steps", "expected an array");
    const QJsonArray steps = stepsValue.toArray();
    journal::Plan plan;
    plan.kind = *kind;
    plan.beganAtMs = QDateTime::currentMSecsSinceEpoch();
    plan.steps.reserve(std::size_t(steps.size()));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // An item that is no object becomes an empty one, so it fails the check for from and to.
        const QJsonObject step = steps.at(i).toObject();
        const QJsonValue from = step.value("from");
        const QJsonValue to = step.value("to");
        if (!from.isString() || !to.isString()) {
            return invalidArgs("steps",
                               QStringLiteral("step %1 needs the strings from and to").arg(i));
        }
        plan.steps.push_back({{from.toString().toStdString(), to.toString().toStdString()}, {}});
    }
    // What each source is now, so that recovery knows the file again under
    // any of its names.
    std::vector<const std::string*> sources;
    // These pointers aim into plan.steps, so nothing may be added to it until the identities are
    // read. Identity i then belongs to step i.
    sources.reserve(plan.steps.size());
    for (const journal::PlannedStep& planned : plan.steps) sources.push_back(&planned.step.from);
    const std::vector<journal::FileIdentity> identities = journal::identitiesOf(sources);
    for (std::size_t i = 0; i < identities.size(); ++i) plan.steps[i].source = identities[i];
    return plan;
}

}  // namespace

BatchJournal::BatchJournal(std::optional<std::string> folder, QJsonValue recoveryReport)
    : folder_(std::move(folder)), recoveryReport_(std::move(recoveryReport)) {}

BatchJournal::~BatchJournal() = default;

bool BatchJournal::handles(const QString& command) {
    return command == kBegin || command == kEnd || command == kReport;
}

Reply BatchJournal::call(const QString& command, const QJsonValue& args) {
    if (command == kBegin) return begin(args);
    if (command == kEnd) return end();
    return takeRecoveryReport();
}

Reply BatchJournal::begin(const QJsonValue& args) {
    // This check and the store below take the lock separately. That works because commands run on
    // the main thread, so no second begin can slip in between.
    if (inProgress()) return failureReply("上一批重命名尚未结束");
    if (!folder_) return failureReply("无法确定保存重命名日志的文件夹");
    auto plan = readPlan(args.toObject());
    if (const QString* rejection = std::get_if<QString>(&plan)) {
        return failureReply(rejection->toStdString());
    }
    // A batch that renames nothing has nothing to recover.
    if (std::get<journal::Plan>(plan).steps.empty()) return nullReply();
    auto writer = journal::JournalWriter::begin(*folder_, std::get<journal::Plan>(plan));
    if (!writer.ok()) return failureReply(writer.error());
    // The writer is published last, once the plan is written, so a worker that sees a batch in
    // progress finds a journal it can record in.
    std::lock_guard lock(mutex_);
    writer_ = std::move(writer.value());
    return nullReply();
}

Reply BatchJournal::end() {
    std::shared_ptr<journal::JournalWriter> writer;
    {
        std::lock_guard lock(mutex_);
        // Taking the pointer out makes a second end find nothing and answer null. A worker still
        // inside recordMoves holds its own copy, which keeps the writer object alive.
        writer = std::exchange(writer_, nullptr);
    }
    if (!writer) return nullReply();
    const fs::Done ended = writer->end();
    return ended.ok() ? nullReply() : failureReply(ended.error());
}

Reply BatchJournal::takeRecoveryReport() {
    // The exchange leaves null behind, so a later call answers null.
    const QJsonValue report = std::exchange(recoveryReport_, QJsonValue(QJsonValue::Null));
    if (!report.isObject()) return nullReply();
    return {true, {}, report};
}

void BatchJournal::recordMoves(const std::vector<journal::Step>& moves) {
    if (moves.empty()) return;
    std::shared_ptr<journal::JournalWriter> writer;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the writer alive after the lock is released, so inProgress need not wait
        // for the disk.
        writer = writer_;
    }
    if (!writer) return;
    // The renames are made; the page must hear of them all the same. Recovery
    // still finds their files by what they are.
    if (const fs::Done recorded = writer->recordDone(moves); !recorded.ok()) {
        qWarning("quorrel: %s", recorded.error().c_str());
    }
}

bool BatchJournal::inProgress() const {
    std::lock_guard lock(mutex_);
    return writer_ != nullptr;
}

}  // namespace quorrel::bridge
