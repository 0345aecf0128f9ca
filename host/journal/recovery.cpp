// Recovery of a batch cut short, from the journal it left.
//
// The journal holds the plan: one record per file (folder, old name, new
// name, parking name, and what the file was when the batch began) and the
// order of the steps, in which they can be made one after another. A file
// goes Old → New, or Old → Parked → New when it waits under a temporary name.
// The records of completed renames that follow the plan are hints: they were
// appended without waiting for the disk, and a power cut may lose them.
//
// States of a file (Standing): Old, Parked, New where it is found; Absent when
// its old name held nothing as the batch began; Lost when no place fits it;
// Unsure when more than one place fits and nothing tells which.
//
// Rules, in the order they are applied:
//  1. An Absent file is never looked for, and nothing is ever moved for it:
//     its names belong to other files or to nobody.
//  2. A place fits a file strongly when device, inode, size and modification
//     time all agree, and the file system vouches for its inode numbers both
//     then and now. Its own places (old, parking, new name, and a parking name
//     the hints say it took) are looked at; where none fits, the parked files
//     of its folder.
//  3. Where nothing fits strongly, a place under one of its own names with its
//     size and modification time (where inode numbers say nothing: its size
//     and the checksum of its first bytes, since some drivers stamp a renamed
//     file with the time of the rename) fits: a remount numbered the files anew, or
//     an editor saved by replacing. On a file system that does not keep its
//     inode numbers, so does a parked file of its folder.
//  4. A file with strong fits keeps only those.
//  5. A file with exactly one place left holds it, and the place is taken from
//     every other file; repeated until nothing changes. Two files whose one
//     place is the same are both Unsure.
//  6. Files still with several places are Unsure: nothing is moved for them,
//     their places are held, and each is named. The hints never decide.
//
// Carrying out a choice, each step only where its file stands where the step
// begins, and never over an existing entry (a step whose target is taken
// fails, and the file stays where it is):
//  - "完成" (Complete) makes the remaining steps in the journal's order.
//  - "还原" (Restore) undoes the made steps in the reverse order.
//  - "放弃" (Abandon) brings every parked file back to its old name.
// The journal goes only when the choice has put every file found where it
// takes it and no file is Lost or Unsure (for Abandon: when no file is left
// parked), and only after the batch's folders are flushed.
#include "recovery.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "../fs/no_replace_rename.h"
#include "../fs/os_error.h"
#include "../fs/path_rules.h"
#include "journal_writer.h"

namespace quorrel::journal {
namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    // The length test comes first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() &&
           std::string_view(text).substr(text.size() - suffix.size()) == suffix;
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

bool sameFile(const FileIdentity& recorded, const FileIdentity& found) {
    if (recorded.size != found.size) return false;
    // Where inode numbers say nothing the first bytes are known, and they decide
    // with the size alone: FUSE's FAT driver stamps a file it renames with the
    // time of the rename, so a moved file no longer has the time it began with.
    if (recorded.fingerprinted && found.fingerprinted)
        return recorded.fingerprint == found.fingerprint;
    return recorded.modifiedNs == found.modifiedNs;
}

bool sameFileStrongly(const FileIdentity& recorded, const FileIdentity& found) {
    return recorded.inodeStable && found.inodeStable && recorded.device == found.device &&
           recorded.inode == found.inode && sameFile(recorded, found);
}

// What is on disk in the batch's folders: each folder listed once, each entry
// looked up at most once.
class Disk {
public:
    bool has(const std::string& folder, const std::string& name) {
        return listing(folder).names.count(name) > 0;
    }

    const FileIdentity& identity(const std::string& path) {
        auto [entry, added] = identities_.try_emplace(path);
        if (added) {
            const std::string folder = fs::path_rules::split(path).folder;
            auto [stable, looked] = stable_.try_emplace(folder, false);
            if (looked) stable->second = inodesStable(folder);
            entry->second = identityOf(path, stable->second);
        }
        return entry->second;
    }

    // The parked files of the folder that can fit a file: of its size and
    // modification time, or, where its first bytes decide, of its size alone
    // (a driver that stamps a renamed file with the time of the rename leaves
    // a parked file no other time).
    std::vector<std::string> parkedLike(const std::string& folder, const FileIdentity& like) {
        Listing& found = listing(folder);
        if (!found.parkedIndexed) {
            for (const std::string& path : found.parked) {
                const FileIdentity& parked = identity(path);
                found.parkedBySizeAndTime[{parked.size, parked.modifiedNs}].push_back(path);
                found.parkedBySize[parked.size].push_back(path);
            }
            found.parkedIndexed = true;
        }
        if (like.fingerprinted) {
            const auto match = found.parkedBySize.find(like.size);
            if (match == found.parkedBySize.end()) return {};
            return match->second;
        }
        const auto match = found.parkedBySizeAndTime.find({like.size, like.modifiedNs});
        if (match == found.parkedBySizeAndTime.end()) return {};
        return match->second;
    }

private:
    struct Listing {
        std::unordered_set<std::string> names;
        std::vector<std::string> parked;
        bool parkedIndexed = false;
        std::map<std::pair<std::uint64_t, std::int64_t>, std::vector<std::string>>
            parkedBySizeAndTime;
        std::unordered_map<std::uint64_t, std::vector<std::string>> parkedBySize;
    };

    Listing& listing(const std::string& folder) {
        auto [entry, added] = folders_.try_emplace(folder);
        if (added) {
            for (std::string& name : namesIn(folder)) {
                if (isParkingName(name))
                    entry->second.parked.push_back(fs::path_rules::join(folder, name));
                entry->second.names.insert(std::move(name));
            }
        }
        return entry->second;
    }

    std::unordered_map<std::string, Listing> folders_;
    std::unordered_map<std::string, FileIdentity> identities_;
    std::unordered_map<std::string, bool> stable_;
};

struct Place {
    std::string path;
    Standing standing;
};

// Where the hints (the records of completed renames) put each file.
std::vector<std::string> hintedPlaces(const Plan& plan, const std::vector<Step>& done) {
    std::vector<std::string> hinted(plan.files.size());
    std::unordered_map<std::string, std::size_t> leaving;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        hinted[i] = plan.oldPath(plan.files[i]);
        if (plan.files[i].identity.present) leaving.emplace(hinted[i], i);
    }
    for (const Step& step : done) {
        const auto file = leaving.find(step.from);
        if (file == leaving.end()) continue;
        const std::size_t i = file->second;
        leaving.erase(file);
        hinted[i] = step.to;
        if (step.to != plan.newPath(plan.files[i])) leaving.emplace(step.to, i);
    }
    return hinted;
}

// The places that fit file i (rules 2 to 4).
std::vector<Place> placesOf(const Plan& plan, std::size_t i, const std::string& hinted,
                            Disk& disk) {
    const FileRecord& file = plan.files[i];
    const std::string& folder = plan.folders[file.folder];
    std::vector<Place> own{{plan.oldPath(file), Standing::Old}};
    if (file.parks()) own.push_back({plan.parkedPath(file), Standing::Parked});
    own.push_back({plan.newPath(file), Standing::New});
    // A parking name chosen again after a clash, as the hints tell.
    if (isParkingName(hinted) && hinted != own[1].path) own.push_back({hinted, Standing::Parked});

    std::vector<Place> strong;
    std::vector<Place> weak;
    for (Place& place : own) {
        const auto [placeFolder, name] = fs::path_rules::split(place.path);
        if (!disk.has(placeFolder, name)) continue;
        const FileIdentity& found = disk.identity(place.path);
        if (sameFileStrongly(file.identity, found)) {
            strong.push_back(std::move(place));
        } else if (sameFile(file.identity, found)) {
            weak.push_back(std::move(place));
        }
    }
    if (strong.empty() && weak.empty()) {
        for (const std::string& parked : disk.parkedLike(folder, file.identity)) {
            const FileIdentity& found = disk.identity(parked);
            if (sameFileStrongly(file.identity, found)) {
                strong.push_back({parked, Standing::Parked});
            } else if (!found.inodeStable && sameFile(file.identity, found)) {
                weak.push_back({parked, Standing::Parked});
            }
        }
    }
    return strong.empty() ? weak : strong;
}

// Rules 5 and 6: each file's candidate places narrowed down to one, or Unsure.
class Settling {
public:
    Settling(std::vector<std::vector<Place>> candidates, std::vector<LocatedFile>& files)
        : candidates_(std::move(candidates)), files_(files) {
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            for (const Place& place : candidates_[i]) claims_[place.path].push_back(i);
            if (candidates_[i].size() == 1) queue_.push_back(i);
        }
    }

    void narrow() {
        while (!queue_.empty()) {
            const std::size_t i = queue_.front();
            queue_.pop_front();
            if (decided(i) || candidates_[i].size() != 1) continue;
            const std::string path = candidates_[i].front().path;
            // Another undecided file whose one place is the same: neither can be told.
            std::vector<std::size_t> rivals;
            for (const std::size_t other : claims_[path]) {
                if (other != i && !decided(other) && candidates_[other].size() == 1 &&
                    candidates_[other].front().path == path) {
                    rivals.push_back(other);
                }
            }
            if (!rivals.empty()) {
                rivals.push_back(i);
                for (const std::size_t rival : rivals) markUnsure(rival);
                continue;
            }
            hold(i, candidates_[i].front());
        }
    }

    // Rule 6: what rule 5 left with several places.
    void markTheRestUnsure() {
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            if (!decided(i) && !candidates_[i].empty()) markUnsure(i);
        }
    }

private:
    bool decided(std::size_t i) const {
        return files_[i].standing != Standing::Lost || unsure_.count(i) > 0;
    }

    void markUnsure(std::size_t i) {
        unsure_.insert(i);
        files_[i].standing = Standing::Unsure;
        files_[i].places.clear();
        for (const Place& place : candidates_[i]) files_[i].places.push_back(place.path);
    }

    void hold(std::size_t i, Place place) {
        const std::string path = place.path;
        files_[i].standing = place.standing;
        files_[i].places = {path};
        for (const std::size_t other : claims_[path]) {
            if (other == i || decided(other)) continue;
            auto& list = candidates_[other];
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const Place& p) { return p.path == path; }),
                       list.end());
            if (list.size() == 1) queue_.push_back(other);
        }
    }

    std::vector<std::vector<Place>> candidates_;
    std::vector<LocatedFile>& files_;
    std::unordered_map<std::string, std::vector<std::size_t>> claims_;
    std::unordered_set<std::size_t> unsure_;
    std::deque<std::size_t> queue_;
};

// Where a step of a file begins and ends: step 0 from the old name, step 1
// (of a file that parks) from the parking name.
struct StepPlaces {
    std::string from;
    std::string to;
    Standing fromStanding;
    Standing toStanding;
};

StepPlaces stepPlaces(const Plan& plan, const FileRecord& file, int step) {
    if (!file.parks())
        return {plan.oldPath(file), plan.newPath(file), Standing::Old, Standing::New};
    if (step == 0)
        return {plan.oldPath(file), plan.parkedPath(file), Standing::Old, Standing::Parked};
    return {plan.parkedPath(file), plan.newPath(file), Standing::Parked, Standing::New};
}

bool move(LocatedFile& file, const std::string& to, Standing standing, RecoveryOutcome& outcome) {
    const std::string from = file.places.front();
    if (const int error = fs::renameWithoutReplacing(from, to); error != 0) {
        outcome.failures.push_back({from, fs::osErrorText(error)});
        return false;
    }
    file.places = {to};
    file.standing = standing;
    ++outcome.moved;
    return true;
}

bool found(const LocatedFile& file) {
    return file.standing == Standing::Old || file.standing == Standing::Parked ||
           file.standing == Standing::New;
}

}  // namespace

bool isParkingName(const std::string& path) {
    const std::string name = fs::path_rules::split(path).name;
    // The shape the page chooses now, and the longer one of earlier builds,
    // whose journals may still be found.
    struct Shape {
        std::string_view prefix;
        std::size_t hexDigits;
    };
    constexpr Shape kShapes[] = {{".qr", 6}, {".quorrel-", 12}};
    constexpr std::string_view kSuffix = ".tmp";
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return std::any_of(std::begin(kShapes), std::end(kShapes), [&](const Shape& shape) {
        return name.size() == shape.prefix.size() + shape.hexDigits + kSuffix.size() &&
               name.compare(0, shape.prefix.size(), shape.prefix) == 0 && endsWith(name, kSuffix) &&
               std::all_of(name.begin() + shape.prefix.size(), name.end() - kSuffix.size(), isHex);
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

std::size_t BatchState::count(Standing standing) const {
    return std::size_t(std::count_if(files.begin(), files.end(),
                                     [&](const LocatedFile& f) { return f.standing == standing; }));
}

bool BatchState::allDone() const {
    return std::all_of(files.begin(), files.end(), [](const LocatedFile& f) {
        return f.standing == Standing::New || f.standing == Standing::Absent;
    });
}

BatchState locateFiles(const JournalContents& contents) {
    const Plan& plan = contents.plan;
    BatchState state;
    state.files.resize(plan.files.size());
    const std::vector<std::string> hinted = hintedPlaces(plan, contents.done);
    Disk disk;
    std::vector<std::vector<Place>> candidates(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        if (!plan.files[i].identity.present) {
            state.files[i].standing = Standing::Absent;
            continue;
        }
        candidates[i] = placesOf(plan, i, hinted[i], disk);
    }
    Settling settling(std::move(candidates), state.files);
    settling.narrow();
    settling.markTheRestUnsure();
    return state;
}

RecoveryOutcome recover(const Plan& plan, BatchState& state, RecoveryChoice choice) {
    RecoveryOutcome outcome;
    std::vector<bool> failed(plan.files.size(), false);
    const auto stepOnce = [&](std::uint32_t i, int step, bool forward) {
        LocatedFile& file = state.files[i];
        if (failed[i] || !found(file)) return;
        const StepPlaces places = stepPlaces(plan, plan.files[i], step);
        // A file parked under a name chosen again moves from where it is.
        if (forward && file.standing == places.fromStanding) {
            failed[i] = !move(file, places.to, places.toStanding, outcome);
        } else if (!forward && file.standing == places.toStanding) {
            failed[i] = !move(file, places.from, places.fromStanding, outcome);
        }
    };

    switch (choice) {
        case RecoveryChoice::Complete: {
            std::vector<int> seen(plan.files.size(), 0);
            for (const std::uint32_t i : plan.order) stepOnce(i, seen[i]++, true);
            break;
        }
        case RecoveryChoice::Restore: {
            std::vector<int> left(plan.files.size(), 0);
            for (const std::uint32_t i : plan.order) ++left[i];
            for (auto i = plan.order.rbegin(); i != plan.order.rend(); ++i) {
                stepOnce(*i, --left[*i], false);
            }
            break;
        }
        case RecoveryChoice::Abandon:
            for (std::size_t i = 0; i < plan.files.size(); ++i) {
                if (state.files[i].standing == Standing::Parked) {
                    move(state.files[i], plan.oldPath(plan.files[i]), Standing::Old, outcome);
                }
            }
            break;
    }

    const Standing goal = choice == RecoveryChoice::Restore ? Standing::Old : Standing::New;
    bool settled = outcome.failures.empty();
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const LocatedFile& file = state.files[i];
        const std::string oldPath = plan.oldPath(plan.files[i]);
        if (file.standing == Standing::Lost) {
            outcome.failures.push_back({oldPath, std::string(kLostText)});
        } else if (file.standing == Standing::Unsure) {
            std::string places;
            for (const std::string& place : file.places) {
                places += (places.empty() ? "：" : "、") + fs::path_rules::split(place).name;
            }
            outcome.failures.push_back({oldPath, std::string(kUnsureText) + places});
        }
        if (choice == RecoveryChoice::Abandon) {
            // The rest stays as it is; only a parked file keeps the journal.
            if (file.standing == Standing::Parked) settled = false;
            if (file.standing == Standing::Unsure &&
                std::any_of(file.places.begin(), file.places.end(), isParkingName))
                settled = false;
        } else if (file.standing != Standing::Absent && file.standing != goal) {
            settled = false;
        }
    }
    outcome.settled = settled;
    return outcome;
}

RecoveryOutcome recoverAndClose(FoundJournal& found, BatchState& state, RecoveryChoice choice,
                                const FolderSync& sync) {
    RecoveryOutcome outcome = recover(found.contents.plan, state, choice);
    if (!outcome.settled) return outcome;
    if (const fs::Done closed = closeFound(found, sync); !closed.ok()) {
        outcome.failures.push_back({found.path, closed.error()});
        outcome.settled = false;
    }
    return outcome;
}

fs::Done closeFound(FoundJournal& found, const FolderSync& sync) {
    const fs::Done closed = closeJournal(found.path, found.contents.plan.touchedFolders(), sync);
    found.file.close();
    return closed;
}

}  // namespace quorrel::journal
