#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../fs/result.h"
#include "journal_file.h"
#include "journal_format.h"

namespace quorrel::journal {

// The journal of the batch under way: its plan is on disk before the first
// rename, and every group of completed renames is on disk before the page
// hears of them.
class JournalWriter {
public:
    // Writes the plan under a name of its own in folder and makes it durable.
    // The plan appears under its final name only once it is whole, so a
    // journal found at start always holds a whole plan.
    static fs::Result<std::unique_ptr<JournalWriter>> begin(const std::string& folder,
                                                            const Plan& plan);

    // Appends the steps as completed. Safe from any thread.
    fs::Done recordDone(const std::vector<Step>& steps);

    // The batch has ended: the journal goes.
    fs::Done end();

    const std::string& path() const { return path_; }

private:
    JournalWriter(std::string folder, std::string path, LockedFile file);

    std::string folder_;
    std::string path_;
    std::mutex mutex_;
    LockedFile file_;
};

// The names a journal and a journal being written carry.
inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kPartialSuffix = ".journal.part";

}  // namespace quorrel::journal
