#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../fs/result.h"
#include "journal_file.h"
#include "journal_format.h"

namespace quorrel::journal {

// The journal of the batch under way. Its plan is durable before the first
// rename; the renames recorded as completed are appended without waiting for
// the disk (recovery checks every file on disk, so they are hints); and before
// the journal goes, every folder the batch renamed in is made durable.
class JournalWriter {
public:
    // Writes the plan under a name of its own in folder and makes it durable.
    // The plan appears under its final name only once it is whole, so a
    // journal found at start always holds a whole plan.
    static fs::Result<std::unique_ptr<JournalWriter>> begin(const std::string& folder,
                                                            const Plan& plan,
                                                            FolderSync sync = syncFolder);

    // Appends the steps as completed. Safe from any thread.
    fs::Done recordDone(const std::vector<Step>& steps);

    // The batch has ended: its folders are made durable, then the journal goes
    // (or, with keep, stays to be offered at the next start, for a batch that
    // left a file under a temporary name or unaccounted for).
    fs::Done end(bool keep = false);

    // The journal as it stands.
    fs::Result<JournalContents> read();

    const std::string& path() const { return path_; }

private:
    JournalWriter(std::string folder, std::string path, LockedFile file,
                  std::vector<std::string> batchFolders, FolderSync sync);

    std::string folder_;
    std::string path_;
    std::mutex mutex_;
    LockedFile file_;
    std::vector<std::string> batchFolders_;
    FolderSync sync_;
};

// Makes every folder durable, then removes the journal at path and makes its
// folder durable. The flushes come first: a journal is never gone while the
// renames it records may still be lost.
fs::Done closeJournal(const std::string& path, const std::vector<std::string>& batchFolders,
                      const FolderSync& sync);

// The names a journal and a journal being written carry.
inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kPartialSuffix = ".journal.part";

}  // namespace quorrel::journal
