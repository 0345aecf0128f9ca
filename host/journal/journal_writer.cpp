/*
 * Writes one batch's journal and keeps its file open and locked from begin until end. Each
 * operation chains its steps through a single error number, so the first failure skips the syncs
 * and renames that depend on it and is the one reported. recordDone and end share a mutex, which
 * keeps records from interleaving.
 */
#include "journal_writer.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "../fs/no_replace_rename.h"
#include "../fs/os_error.h"

namespace quorrel::journal {
namespace {

using WriterResult = fs::Result<std::unique_ptr<JournalWriter>>;

// The random part separates batches begun in the same millisecond. With the time first, sorting by
// name also sorts by age while the digit count stays the same.
std::string uniqueStem() {
    std::random_device random;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char stem[64];
    std::snprintf(stem, sizeof stem, "batch-%lld-%08x%08x", static_cast<long long>(now),
                  unsigned(random()), unsigned(random()));
    return stem;
}

std::string writeFailure(int error) {
    return "无法写入重命名日志: " + fs::osErrorText(error);
}

}  // namespace

JournalWriter::JournalWriter(std::string folder, std::string path, LockedFile file)
    : folder_(std::move(folder)), path_(std::move(path)), file_(std::move(file)) {}

WriterResult JournalWriter::begin(const std::string& folder, const Plan& plan) {
    if (const int error = makeFolders(folder); error != 0) {
        return WriterResult::failure(writeFailure(error));
    }
    const std::string stem = folder + "/" + uniqueStem();
    const std::string partial = stem + std::string(kPartialSuffix);
    const std::string path = stem + std::string(kJournalSuffix);
    auto created = LockedFile::create(partial);
    if (!created.ok()) return WriterResult::failure("无法写入重命名日志: " + created.error());
    LockedFile file = std::move(created.value());

    int error = file.append(encodePlan(plan));
    // The plan must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (error == 0) error = file.syncAll();
    // The lock stays with the open file under its new name.
    if (error == 0) error = fs::renameWithoutReplacing(partial, path);
    if (error == 0) error = syncFolder(folder);
    if (error != 0) {
        // Either name may be the one in use when a step fails, so both are removed; errors from
        // that are ignored in favour of the first.
        file.close();
        removeFile(partial);
        removeFile(path);
        return WriterResult::failure(writeFailure(error));
    }
    return WriterResult::success(
        std::unique_ptr<JournalWriter>(new JournalWriter(folder, path, std::move(file))));
}

fs::Done JournalWriter::recordDone(const std::vector<Step>& steps) {
    if (steps.empty()) return fs::done();
    // Encoding before the lock is taken leaves only the disk work inside it.
    const std::string record = encodeDone(steps);
    std::lock_guard lock(mutex_);
    int error = file_.append(record);
    if (error == 0) error = file_.syncData();
    return error == 0 ? fs::done() : fs::Done::failure(writeFailure(error));
}

fs::Done JournalWriter::end() {
    std::lock_guard lock(mutex_);
    // Removing before closing leaves no moment in which another program could open the finished
    // journal. The file is closed even when removal fails.
    int error = removeFile(path_);
    file_.close();
    if (error == 0) error = syncFolder(folder_);
    if (error != 0) return fs::Done::failure("无法删除重命名日志: " + fs::osErrorText(error));
    return fs::done();
}

}  // namespace quorrel::journal
