/*
 * Carries one batch's journal from creation to removal. begin writes the plan and gives it its
 * final name, recordDone and read then share the open file under mutex_, and end closes it, so
 * neither belongs after end. closeJournal works from a path and a folder list alone, which lets it
 * serve a journal that no JournalWriter holds. Flushes, renames and appends yield 0 or an OS error
 * number, turned into text for the caller.
 */
#include "journal_writer.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "../fs/no_replace_rename.h"
#include "../fs/os_error.h"
#include "../fs/path_rules.h"

namespace quorrel::journal {
namespace {

using WriterResult = fs::Result<std::unique_ptr<JournalWriter>>;

std::string uniqueStem() {
    std::random_device random;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char stem[64];
    // The 16 random hex digits keep apart batches begun in the same millisecond. The text has at
    // most 6 + 20 + 1 + 16 = 43 characters, so it fits stem with its terminator.
    std::snprintf(stem, sizeof stem, "batch-%lld-%08x%08x", static_cast<long long>(now),
                  unsigned(random()), unsigned(random()));
    return stem;
}

std::string writeFailure(int error) {
    return "无法写入重命名日志: " + fs::osErrorText(error);
}

// Flushes every folder; the first failure, or 0.
int syncEvery(const std::vector<std::string>& folders, const FolderSync& sync) {
    int first = 0;
    for (const std::string& folder : folders) {
        // Goes on after a failure so the remaining folders are still flushed: results 0, 5, 2
        // return 5.
        const int error = sync(folder);
        if (first == 0) first = error;
    }
    return first;
}

}  // namespace

JournalWriter::JournalWriter(std::string folder, std::string path, LockedFile file,
                             std::vector<std::string> batchFolders, FolderSync sync)
    : folder_(std::move(folder)),
      path_(std::move(path)),
      file_(std::move(file)),
      batchFolders_(std::move(batchFolders)),
      sync_(std::move(sync)) {}

WriterResult JournalWriter::begin(const std::string& folder, const Plan& plan, FolderSync sync) {
    if (const int error = makeFolders(folder, sync); error != 0) {
        return WriterResult::failure(writeFailure(error));
    }
    const std::string stem = folder + "/" + uniqueStem();
    const std::string partial = stem + std::string(kPartialSuffix);
    const std::string path = stem + std::string(kJournalSuffix);
    auto created = LockedFile::create(partial);
    if (!created.ok()) return WriterResult::failure("无法写入重命名日志: " + created.error());
    LockedFile file = std::move(created.value());

    int error = file.append(encodePlan(plan));
    // Flushed before the rename, so that the final name cannot reach the disk ahead of the plan's
    // bytes. Each later step runs only while error is 0, which keeps the first failure.
    if (error == 0) error = file.syncAll();
    // The lock stays with the open file under its new name.
    if (error == 0) error = fs::renameWithoutReplacing(partial, path);
    // The new name is an entry of the folder, so the folder needs its own flush before the batch
    // may start.
    if (error == 0) error = sync(folder);
    if (error != 0) {
        file.close();
        removeFile(partial);
        removeFile(path);
        return WriterResult::failure(writeFailure(error));
    }
    return WriterResult::success(std::unique_ptr<JournalWriter>(
        new JournalWriter(folder, path, std::move(file), plan.touchedFolders(), std::move(sync))));
}

fs::Done JournalWriter::recordDone(const std::vector<Step>& steps) {
    if (steps.empty()) return fs::done();
    const std::string record = encodeDone(steps);
    // Keeps records from different threads from mixing and read from seeing half of one; encoding
    // is done beforehand, outside the lock.
    std::lock_guard lock(mutex_);
    const int error = file_.append(record);
    return error == 0 ? fs::done() : fs::Done::failure(writeFailure(error));
}

fs::Result<JournalContents> JournalWriter::read() {
    std::lock_guard lock(mutex_);
    auto bytes = file_.readAll();
    if (!bytes.ok()) return fs::Result<JournalContents>::failure(bytes.error());
    return decodeJournal(bytes.value());
}

fs::Done JournalWriter::end(bool keep) {
    std::lock_guard lock(mutex_);
    if (keep) {
        // Durable as it stands, to be offered at the next start.
        const int error = syncEvery(batchFolders_, sync_);
        const int journalError = file_.syncData();
        file_.close();
        if (error != 0 || journalError != 0)
            return fs::Done::failure(writeFailure(error != 0 ? error : journalError));
        return fs::done();
    }
    // file_ stays open until the journal is gone, so its lock still keeps scanJournals in another
    // program from taking it up.
    const fs::Done closed = closeJournal(path_, batchFolders_, sync_);
    file_.close();
    return closed;
}

fs::Done closeJournal(const std::string& path, const std::vector<std::string>& batchFolders,
                      const FolderSync& sync) {
    // A folder that cannot be flushed (gone, say) leaves the journal in place:
    // what it records may not be on disk.
    if (const int error = syncEvery(batchFolders, sync); error != 0) {
        return fs::Done::failure("无法确认重命名已写入磁盘，保留重命名日志: " +
                                 fs::osErrorText(error));
    }
    int error = removeFile(path);
    // Without this the removed name could come back after a power cut. A failure here is reported
    // although the file is already removed.
    if (error == 0) error = sync(fs::path_rules::split(path).folder);
    if (error != 0) return fs::Done::failure("无法删除重命名日志: " + fs::osErrorText(error));
    return fs::done();
}

}  // namespace quorrel::journal
