#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "journal_file.h"
#include "journal_format.h"

// What happens at start to a batch whose journal was left behind.
namespace quorrel::journal {

// One journal left by a batch that did not end, held locked while it is dealt with.
struct FoundJournal {
    std::string path;
    LockedFile file;
    JournalContents contents;
};

struct JournalScan {
    std::vector<FoundJournal> journals;
    // Journals that could not be read, each under the name it was moved to.
    std::vector<std::string> setAside;
};

// The journals in folder that no running program holds. Unreadable ones are
// renamed with the suffix ".damaged" and never acted on; plans that were
// never finished (their batch never started) are removed.
JournalScan scanJournals(const std::string& folder);

// Where a file of the batch stands on disk.
enum class Standing {
    Old,     // under its old name: no step of it made
    Parked,  // under a temporary name: parked, not yet moved on
    New,     // under its new name: every step of it made
    Absent,  // already gone when the batch began: never looked for
    Lost,    // no place fits it
    Unsure,  // more than one place fits it, and nothing tells which
};

struct LocatedFile {
    Standing standing = Standing::Lost;
    // Where it is (Old, Parked, New), or the places that fit it (Unsure).
    std::vector<std::string> places;
};

struct BatchState {
    // One per file of the plan, in its order.
    std::vector<LocatedFile> files;

    std::size_t count(Standing standing) const;
    // Every file that was there when the batch began is under its new name.
    bool allDone() const;
};

// Finds every file of the batch on disk (see the rules in recovery.cpp).
BatchState locateFiles(const JournalContents& contents);

enum class RecoveryChoice { Restore, Complete, Abandon };

struct RecoveryFailure {
    // The file's old path, or the place it was left at.
    std::string path;
    std::string error;
};

struct RecoveryOutcome {
    std::size_t moved = 0;
    std::vector<RecoveryFailure> failures;
    // Whether the journal may go: every file is where the choice takes it,
    // or (for Abandon) no file is left under a temporary name.
    bool settled = false;
};

// Carries out the choice, step by step in the journal's order, each step only
// where its file stands where the step begins, never over an existing entry.
RecoveryOutcome recover(const Plan& plan, BatchState& state, RecoveryChoice choice);

// Carries out the choice and, once it has settled the batch, closes the
// journal (the batch's folders flushed first). A failure to close is added to
// the outcome's failures.
RecoveryOutcome recoverAndClose(FoundJournal& found, BatchState& state, RecoveryChoice choice,
                                const FolderSync& sync = syncFolder);

// Closes a journal whose batch needs nothing more (found done on disk).
fs::Done closeFound(FoundJournal& found, const FolderSync& sync = syncFolder);

// Whether the last part of path is a name a batch parks a file under:
// ".qr" + 6 hexadecimal digits + ".tmp", or the earlier ".quorrel-" + 12
// hexadecimal digits + ".tmp".
bool isParkingName(const std::string& path);

// Texts of the failures.
inline constexpr std::string_view kLostText = "找不到该文件";
inline constexpr std::string_view kUnsureText = "有多个文件与它相符，未移动";

}  // namespace quorrel::journal
