/*
 * Keeps the journal of one batch of renames on disk from its begin to its end and adds the
 * completed renames in between. The parts of a long plan gather first in parts_; begin takes them,
 * has readPlan check the whole plan and look up what each file is, and only then makes a
 * JournalWriter. writer_ is the mark of a batch under way: begin sets it, inProgress tests it,
 * recordMoves borrows it and end takes it out. The mutex guards these shared fields, while reading
 * the plan and recording moves happen outside it.
 */
#include "batch_journal.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>

#include "../journal/journal_writer.h"
#include "../journal/recovery.h"
#include "path_text.h"

namespace quorrel::bridge {
namespace {

Reply nullReply() {
    return {true, {}, QJsonValue(QJsonValue::Null)};
}

Reply failureReply(const std::string& error) {
    return {false, {}, QJsonValue(textOfBytes(error))};
}

QString invalidArgs(const QString& key, const QString& reason,
                    const QString& command = QStringLiteral("journal_begin")) {
    return QStringLiteral("invalid args `%1` for command `%2`: %3").arg(key, command, reason);
}

// The match is exact, and a missing kind reads as an empty text, so it gives nothing like any
// unknown word.
std::optional<journal::BatchKind> kindNamed(const QString& name) {
    if (name == QLatin1String("execute")) return journal::BatchKind::Execute;
    if (name == QLatin1String("undo")) return journal::BatchKind::Undo;
    if (name == QLatin1String("redo")) return journal::BatchKind::Redo;
    return std::nullopt;
}

// Takes whole numbers from 0 to 4294967295: 3 passes, while 3.5 is cut to 3 by the cast and no
// longer compares equal. The range is tested first because casting a double beyond it has no
// defined result.
std::optional<std::uint32_t> indexIn(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0 || number != double(std::uint32_t(number)))
        return std::nullopt;
    return std::uint32_t(number);
}

// A file's record, or why it is none: nothing for a record of the wrong
// shape, the rejection of a name that names no bytes.
std::variant<journal::FileRecord, QString, std::nullopt_t> fileIn(const QJsonValue& value) {
    // A value that is no array reads as an empty one, so the size test turns it away too.
    const QJsonArray fields = value.toArray();
    if (fields.size() != 5) return std::nullopt;
    const auto folder = indexIn(fields[0]);
    const auto newFolder = indexIn(fields[2]);
    if (!folder || !newFolder || !fields[1].isString() || !fields[3].isString() ||
        !fields[4].isString())
        return std::nullopt;
    journal::FileRecord file;
    file.folder = *folder;
    file.newFolder = *newFolder;
    // Fields 1, 3 and 4 are the names; 0 and 2 were the folder indices read above.
    for (const auto& [field, name] : {std::pair(1, &file.oldName), std::pair(3, &file.newName),
                                      std::pair(4, &file.parkedName)}) {
        const QString text = fields[field].toString();
        auto bytes = bytesOfText(text);
        if (!bytes) return cannotNameBytes(text);
        *name = std::move(*bytes);
    }
    return file;
}

// A folder's names are looked up on up to kLookupThreads threads, a share of
// at least kNamesPerLookup each: one thread takes about a tenth of a second
// over 100,000 names, all of it before the first rename.
constexpr std::size_t kLookupThreads = 4;
constexpr std::size_t kNamesPerLookup = 4096;

std::vector<journal::FileIdentity> identitiesOf(const std::string& folder,
                                                const std::vector<const std::string*>& names) {
    const std::size_t threads = std::min(kLookupThreads, 1 + names.size() / kNamesPerLookup);
    if (threads == 1) return journal::identitiesIn(folder, names);
    std::vector<journal::FileIdentity> identities(names.size());
    // Rounded up so that the shares cover every name: 10,000 names on three threads make shares of
    // 3,334, 3,334 and 3,332.
    const std::size_t share = (names.size() + threads - 1) / threads;
    // Each share writes its own part of identities.
    const auto lookUp = [&](std::size_t begin) {
        const std::size_t end = std::min(names.size(), begin + share);
        const std::vector<const std::string*> slice(names.begin() + std::ptrdiff_t(begin),
                                                    names.begin() + std::ptrdiff_t(end));
        // Position alone ties an identity to its name, here and in recordIdentities, so
        // identitiesIn has to answer one for each name in the order given.
        auto found = journal::identitiesIn(folder, slice);
        std::move(found.begin(), found.end(), identities.begin() + std::ptrdiff_t(begin));
    };
    std::vector<std::thread> helpers;
    // The helpers begin at the second share; the first one is left for this thread.
    std::size_t next = share;
    try {
        // next moves on only after its thread has started, so when a start fails the loop below
        // picks up at exactly that share.
        for (; next < names.size(); next += share) helpers.emplace_back(lookUp, next);
    } catch (const std::system_error&) {
        // No thread to be had: this one looks up the shares left.
    }
    for (; next < names.size(); next += share) lookUp(next);
    lookUp(0);
    // The helpers read names and write identities through references, so they have to finish
    // before this function returns.
    for (std::thread& helper : helpers) helper.join();
    return identities;
}

// What each file is now, each folder opened once per share, so that recovery knows the
// file again wherever the batch left it.
void recordIdentities(journal::Plan& plan) {
    // Holds, for each folder, the indices of the files whose old name is in it. The folder index
    // is used unchecked, so a plan with an index past its folders must be refused before it gets
    // here.
    std::vector<std::vector<std::size_t>> byFolder(plan.folders.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) byFolder[plan.files[i].folder].push_back(i);
    for (std::size_t folder = 0; folder < byFolder.size(); ++folder) {
        if (byFolder[folder].empty()) continue;
        std::vector<const std::string*> names;
        names.reserve(byFolder[folder].size());
        // The pointers lead into plan.files, which must not grow or move until the lookup is done.
        for (const std::size_t i : byFolder[folder]) names.push_back(&plan.files[i].oldName);
        const auto identities = identitiesOf(plan.folders[folder], names);
        for (std::size_t k = 0; k < identities.size(); ++k) {
            plan.files[byFolder[folder][k]].identity = identities[k];
        }
    }
}

// The plan the page sent, its files in `parts` sent ahead and then in the
// begin's own list, or the rejection that keeps the batch from starting.
std::variant<journal::Plan, QString> readPlan(const QJsonObject& args,
                                              const std::vector<QJsonArray>& parts) {
    const auto kind = kindNamed(args.value("kind").toString());
    if (!kind) return invalidArgs("kind", "expected \"execute\", \"undo\" or \"redo\"");
    const QJsonValue folders = args.value("folders");
    const QJsonValue files = args.value("files");
    const QJsonValue order = args.value("order");
    if (!folders.isArray()) return invalidArgs("folders", "expected an array of paths");
    if (!files.isArray()) return invalidArgs("files", "expected an array");
    if (!order.isArray()) return invalidArgs("order", "expected an array of file indices");
    journal::Plan plan;
    plan.kind = *kind;
    plan.beganAtMs = QDateTime::currentMSecsSinceEpoch();
    for (const QJsonValue& folder : folders.toArray()) {
        if (!folder.isString()) return invalidArgs("folders", "expected an array of paths");
        auto bytes = bytesOfText(folder.toString());
        if (!bytes) return invalidArgs("folders", cannotNameBytes(folder.toString()));
        plan.folders.push_back(std::move(*bytes));
    }
    // The parts come first and the begin's own list last, and the indices in order count through
    // all of them. With parts of 3 and 2 files, index 5 is the first file of the begin's own list.
    std::vector<QJsonArray> fileLists = parts;
    std::size_t partFiles = 0;
    for (const QJsonArray& part : parts) partFiles += std::size_t(part.size());
    const QJsonValue expectedPartFiles = args.value("partFiles");
    // Only a begin with neither partFiles nor parts skips the count. Otherwise partFiles must
    // equal the files that arrived: if the page says 5 and 3 are kept, a part is missing and the
    // batch is refused before any rename.
    if (!(expectedPartFiles.isUndefined() && parts.empty()) &&
        (!expectedPartFiles.isDouble() || expectedPartFiles.toDouble() != double(partFiles))) {
        return invalidArgs(
            "partFiles", QStringLiteral("%1 files came in the parts of the batch").arg(partFiles));
    }
    fileLists.push_back(files.toArray());
    plan.files.reserve(partFiles + std::size_t(fileLists.back().size()));
    for (const QJsonArray& fileList : fileLists) {
        for (const QJsonValue& entry : fileList) {
            auto file = fileIn(entry);
            if (const QString* rejection = std::get_if<QString>(&file)) {
                return invalidArgs("files", *rejection);
            }
            // The index in this text counts across the parts, because plan.files holds just the
            // files accepted so far.
            if (std::holds_alternative<std::nullopt_t>(file)) {
                return invalidArgs("files", QStringLiteral("file %1 needs [folder, oldName, "
                                                           "newFolder, newName, parkedName]")
                                                .arg(plan.files.size()));
            }
            plan.files.push_back(std::get<journal::FileRecord>(std::move(file)));
        }
    }
    for (const QJsonValue& step : order.toArray()) {
        const auto file = indexIn(step);
        if (!file) return invalidArgs("order", "expected an array of file indices");
        plan.order.push_back(*file);
    }
    // The plan is judged as a whole, once files and order are both complete. The identities come
    // last because they need the disk, so a refused plan costs no lookups.
    if (const auto fault = journal::planFault(plan)) {
        return invalidArgs("files", textOfBytes(*fault));
    }
    recordIdentities(plan);
    return plan;
}

}  // namespace

BatchJournal::BatchJournal(std::optional<std::string> folder, QJsonValue recoveryReport,
                           journal::FolderSync sync)
    : folder_(std::move(folder)),
      recoveryReport_(std::move(recoveryReport)),
      sync_(std::move(sync)) {}

BatchJournal::~BatchJournal() {
    if (!writer_) return;
    // A journal that cannot be read back counts as unfinished and is left in place.
    const auto contents = writer_->read();
    if (contents.ok() && journal::locateFiles(contents.value()).allDone()) writer_->end();
}

Reply BatchJournal::begin(const QJsonObject& args) {
    // This is only an early answer. Another begin may store its writer while this one reads its
    // plan, so the test under the lock further down decides.
    if (inProgress()) return failureReply("上一批重命名尚未结束");
    if (!folder_) return failureReply("无法确定保存重命名日志的文件夹");
    std::vector<QJsonArray> parts;
    {
        std::lock_guard lock(mutex_);
        // Parts sent for another batch (a page reloaded in between) are not this one's.
        if (args.value("batch").toString() == partsOf_ && !partsOf_.isEmpty()) {
            parts = std::move(parts_);
        }
        // Cleared whether or not they were taken, so after a refusal below the page has to send
        // its parts again.
        parts_.clear();
        partsOf_.clear();
    }
    auto plan = readPlan(args, parts);
    if (const QString* rejection = std::get_if<QString>(&plan)) {
        return {false, {}, QJsonValue(*rejection)};
    }
    // A batch that renames nothing has nothing to recover.
    if (std::get<journal::Plan>(plan).files.empty()) return nullReply();
    auto writer = journal::JournalWriter::begin(*folder_, std::get<journal::Plan>(plan), sync_);
    if (!writer.ok()) return failureReply(writer.error());
    std::lock_guard lock(mutex_);
    // Another begin got here first. Its writer stays, and the journal just written for this plan
    // is ended so that it is not left behind.
    if (writer_) {
        writer.value()->end();
        return failureReply("上一批重命名尚未结束");
    }
    writer_ = std::move(writer.value());
    return nullReply();
}

Reply BatchJournal::addPlanPart(const QJsonObject& args) {
    const QString batch = args.value("batch").toString();
    const QJsonValue files = args.value("files");
    const auto refused = [](const QString& key, const QString& reason) {
        return Reply{false, {}, QJsonValue(invalidArgs(key, reason, "journal_plan_part"))};
    };
    if (batch.isEmpty()) return refused("batch", "expected the name of the batch");
    if (!files.isArray()) return refused("files", "expected an array");
    std::lock_guard lock(mutex_);
    if (batch != partsOf_) {
        parts_.clear();
        partsOf_ = batch;
    }
    // Parts are kept in the order they arrive, and their records are not looked at until readPlan
    // goes through them.
    parts_.push_back(files.toArray());
    return nullReply();
}

Reply BatchJournal::end(const QJsonObject& args) {
    std::shared_ptr<journal::JournalWriter> writer;
    {
        std::lock_guard lock(mutex_);
        // With the writer taken out first, inProgress is false from here on and a second end
        // answers null, even if the ending below fails. A recordMoves that copied the pointer
        // before keeps the writer alive until it is done.
        writer = std::exchange(writer_, nullptr);
    }
    if (!writer) return nullReply();
    const fs::Done ended = writer->end(args.value("keep").toBool(false));
    return ended.ok() ? nullReply() : failureReply(ended.error());
}

Reply BatchJournal::takeRecoveryReport() {
    std::lock_guard lock(mutex_);
    // The swap comes before the look at the type, so a later call finds null whatever this one
    // answers.
    const QJsonValue report = std::exchange(recoveryReport_, QJsonValue(QJsonValue::Null));
    if (!report.isObject()) return nullReply();
    return {true, {}, report};
}

void BatchJournal::recordMoves(const std::vector<journal::Step>& moves) {
    if (moves.empty()) return;
    std::shared_ptr<journal::JournalWriter> writer;
    {
        std::lock_guard lock(mutex_);
        // Copying the pointer lets the write below run without the lock, so a slow disk does not
        // hold up inProgress or the other calls.
        writer = writer_;
    }
    if (!writer) return;
    // The renames are made; the page must hear of them all the same. Recovery
    // finds their files on disk without these records.
    if (const fs::Done recorded = writer->recordDone(moves); !recorded.ok()) {
        qWarning("quorrel: %s", recorded.error().c_str());
    }
}

bool BatchJournal::inProgress() const {
    std::lock_guard lock(mutex_);
    return writer_ != nullptr;
}

}  // namespace quorrel::bridge
