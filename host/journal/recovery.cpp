/*
 * Finds journals left behind, works out where each file of a batch stands, and moves the files
 * back or onward. scanJournals returns decoded journals still locked, locateFiles turns one into a
 * BatchState, and recover hands the resulting moves to executeMoves. In between, the steps of a
 * file that passes through parking names are folded into one BatchFile whose names run from origin
 * to target. A file that cannot be found or moved is reported without stopping the rest.
 */
#include "recovery.h"

#include <algorithm>
#include <unordered_map>

#include "../fs/no_replace_rename.h"
#include "../fs/path_rules.h"
#include "journal_writer.h"
#include "move_executor.h"

namespace quorrel::journal {
namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    // The length test comes first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() &&
           std::string_view(text).substr(text.size() - suffix.size()) == suffix;
}

std::string lastComponent(const std::string& path) {
    const auto separator = path.find_last_of(
#ifdef _WIN32
        "\\/"
#else
        "/"
#endif
    );
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Renames an unreadable journal out of the way, under the first free name.
std::string setAside(const std::string& path) {
    // Tries ".damaged", then ".damaged-1" up to ".damaged-99", relying on the rename refusing a
    // taken name. None of these ends in a journal suffix, so later scans pass over them. If every
    // attempt fails, the original path is returned.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = path + ".damaged";
        if (attempt > 0) aside.append("-").append(std::to_string(attempt));
        if (fs::renameWithoutReplacing(path, aside) == 0) return aside;
    }
    return path;
}

// The parked files of each folder looked into, with their identities.
class ParkedFiles {
public:
    // Lists a folder on first use and answers from the cache afterwards, even when nothing was
    // found. The reference stays valid as more folders are added, because unordered_map does not
    // move its elements.
    const std::vector<std::pair<std::string, FileIdentity>>& in(const std::string& folder) {
        auto [entry, added] = folders_.try_emplace(folder);
        if (added) {
            for (const std::string& name : namesIn(folder)) {
                std::string path = fs::path_rules::join(folder, name);
                if (isParkingName(path)) entry->second.emplace_back(path, identityOf(path));
            }
        }
        return entry->second;
    }

private:
    std::unordered_map<std::string, std::vector<std::pair<std::string, FileIdentity>>> folders_;
};

// Where the file of a batch stands now, or nothing.
std::optional<std::string> findByIdentity(const BatchFile& file, const FileIdentity& identity,
                                          ParkedFiles& parked) {
    // Tries the names from the target backwards. A name that cannot be opened has known false and
    // so never equals the known identity sought.
    for (auto name = file.names.rbegin(); name != file.names.rend(); ++name) {
        if (identityOf(*name) == identity) return *name;
    }
    // Parked under a name chosen again after a clash, or by a recovery cut
    // short, and never recorded: look among the parked files of its folders.
    for (const std::string& name : file.names) {
        const std::string folder = fs::path_rules::parentOf(name).value_or("");
        for (const auto& [path, found] : parked.in(folder)) {
            if (found == identity) return path;
        }
    }
    return std::nullopt;
}

// Without an identity any file at a name counts, so the search starts at the last recorded name
// and only goes towards the target. Names the file is recorded as having left are not tried. With
// no matching record it starts at the origin.
std::optional<std::string> findByName(const BatchFile& file, const std::string& lastRecorded) {
    auto name = std::find(file.names.begin(), file.names.end(), lastRecorded);
    if (name == file.names.end()) name = file.names.begin();
    for (; name != file.names.end(); ++name) {
        if (entryExists(*name)) return *name;
    }
    return std::nullopt;
}

}  // namespace

// Accepts exactly 9 + 12 + 4 = 25 characters: prefix, hex digits and suffix. Only the last
// component of the path is looked at.
bool isParkingName(const std::string& path) {
    const std::string name = lastComponent(path);
    constexpr std::string_view kPrefix = ".quorrel-";
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kHexDigits = 12;
    if (name.size() != kPrefix.size() + kHexDigits + kSuffix.size()) return false;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0 || !endsWith(name, kSuffix)) return false;
    return std::all_of(name.begin() + kPrefix.size(), name.end() - kSuffix.size(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

JournalScan scanJournals(const std::string& folder) {
    JournalScan scan;
    bool changed = false;
    std::vector<std::string> names = namesIn(folder);
    // Makes the order of the results independent of how the folder lists its entries.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const bool partial = endsWith(name, kPartialSuffix);
        if (!partial && !endsWith(name, kJournalSuffix)) continue;
        auto opened = LockedFile::open(path);
        // Held by a running program, or not a file we may open: leave it be.
        if (!opened.ok()) continue;
        if (partial) {
            // A plan never finished: its batch never started.
            changed |= removeFile(path) == 0;
            continue;
        }
        auto bytes = opened.value().readAll();
        auto contents = bytes.ok() ? decodeJournal(bytes.value())
                                   : fs::Result<JournalContents>::failure(bytes.error());
        if (!contents.ok()) {
            // The lock is released before the file is renamed, so nothing holds it under its new
            // name.
            opened.value().close();
            scan.setAside.push_back(setAside(path));
            changed = true;
            continue;
        }
        // The open file moves into the result, so the journal stays locked for as long as the
        // caller keeps it.
        scan.journals.push_back({path, std::move(opened.value()), std::move(contents.value())});
    }
    // One sync at the end covers all removals and renames of the scan.
    if (changed) syncFolder(folder);
    return scan;
}

BatchState locateFiles(const JournalContents& contents) {
    BatchState state;
    std::vector<FileIdentity> identities;
    // The file that leaves each name the batch moves something from.
    std::unordered_map<std::string, std::size_t> leavingFrom;
    for (const PlannedStep& planned : contents.plan.steps) {
        const Step& step = planned.step;
        const auto parked = leavingFrom.find(step.from);
        std::size_t index;
        // For a to tmp, b to a, tmp to b, the third step finds tmp and extends the first file to
        // a, tmp, b with target b. An ordinary source name starts a new file instead.
        if (parked != leavingFrom.end() && isParkingName(step.from)) {
            index = parked->second;
            state.files[index].target = step.to;
            state.files[index].names.push_back(step.to);
        } else {
            index = state.files.size();
            state.files.push_back({step.from, step.to, {step.from, step.to}, std::nullopt});
            // Kept parallel to state.files. Only a file's first step supplies its identity; steps
            // that continue from a parking name add none.
            identities.push_back(planned.source);
            leavingFrom.emplace(step.from, index);
        }
        if (isParkingName(step.to)) leavingFrom.emplace(step.to, index);
    }

    // The recorded steps: how far each file got, and the parking names that
    // were chosen again after a clash.
    std::vector<std::string> lastRecorded(state.files.size());
    for (const Step& step : contents.done) {
        const auto leaving = leavingFrom.find(step.from);
        if (leaving == leavingFrom.end()) continue;
        BatchFile& file = state.files[leaving->second];
        // A recorded target missing from the plan is accepted only as a parking name. It goes in
        // just before the target, so a, tmp1, b becomes a, tmp1, tmp2, b and the names stay in
        // order of travel. Entering it in leavingFrom lets a following record from tmp2 find the
        // same file.
        if (std::find(file.names.begin(), file.names.end(), step.to) == file.names.end()) {
            if (!isParkingName(step.to)) continue;
            file.names.insert(file.names.end() - 1, step.to);
            leavingFrom.emplace(step.to, leaving->second);
        }
        // Later records overwrite earlier ones, leaving the furthest recorded name.
        lastRecorded[leaving->second] = step.to;
    }

    ParkedFiles parked;
    for (std::size_t i = 0; i < state.files.size(); ++i) {
        BatchFile& file = state.files[i];
        file.current = identities[i].known ? findByIdentity(file, identities[i], parked)
                                           : findByName(file, lastRecorded[i]);
        // A file that was not found has no current path and so never counts as done.
        if (file.current == file.target) ++state.doneCount;
    }
    return state;
}

RecoveryOutcome recover(const BatchState& state, RecoveryChoice choice) {
    RecoveryOutcome outcome;
    outcome.choice = choice;
    std::vector<Move> moves;
    for (const BatchFile& file : state.files) {
        const std::string& destination =
            choice == RecoveryChoice::Restore ? file.origin : file.target;
        // A missing file is listed under its origin, while failures from executeMoves carry the
        // path it tried to move from.
        if (!file.current) {
            outcome.failures.push_back({file.origin, "找不到该文件"});
            continue;
        }
        // A file already at its destination is passed on too: executeMoves leaves it alone without
        // counting it, and fails moves that wait for its name.
        moves.push_back({*file.current, destination});
    }
    MovesDone done = executeMoves(std::move(moves));
    outcome.moved = done.moved;
    for (MoveFailure& failure : done.failures) {
        outcome.failures.push_back({std::move(failure.path), std::move(failure.error)});
    }
    return outcome;
}

}  // namespace quorrel::journal
