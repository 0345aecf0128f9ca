#pragma once

#include <cstddef>
#include <optional>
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

// One file of a batch: where it was, where it is to go, and where it is now.
struct BatchFile {
    std::string origin;
    std::string target;
    // Every name the batch may have left it under, origin and target included.
    std::vector<std::string> names;
    std::optional<std::string> current;
};

struct BatchState {
    std::vector<BatchFile> files;
    std::size_t doneCount = 0;
};

// Finds every file of the batch on disk: by the identity it had when the
// batch began, or, where that is unknown, by the completed steps and the rule
// that a step whose source is gone and whose target is there has been made.
BatchState locateFiles(const JournalContents& contents);

enum class RecoveryChoice { Restore, Complete };

struct RecoveryFailure {
    std::string path;
    std::string error;
};

struct RecoveryOutcome {
    RecoveryChoice choice = RecoveryChoice::Restore;
    std::size_t moved = 0;
    std::vector<RecoveryFailure> failures;
};

// Puts every file back under its old name, or under its new one. Never
// replaces a file.
RecoveryOutcome recover(const BatchState& state, RecoveryChoice choice);

// Whether name is the last part of a path that a batch parks a file under.
bool isParkingName(const std::string& path);

}  // namespace quorrel::journal
