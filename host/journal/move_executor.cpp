/*
 * Carries out renames whose sources and targets overlap by giving each name up before it is taken.
 * Moves with an unclaimed target go to a ready queue; the others wait in a map under the path they
 * need and are released when its file leaves. A failure runs down the chain of waiters instead,
 * and parking a file breaks a ring once nothing is ready. Paths are compared as exact strings.
 */
#include "move_executor.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <unordered_map>

#include "../fs/no_replace_rename.h"
#include "../fs/os_error.h"
#include "../fs/path_rules.h"
#include "journal_file.h"

namespace quorrel::journal {

std::string parkingPathBeside(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const auto folder = fs::path_rules::parentOf(path);
    char name[32];
    // The mask keeps 48 bits, which print as exactly 12 padded hex digits, the form isParkingName
    // accepts; changing one requires changing the other.
    std::snprintf(name, sizeof name, ".quorrel-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return fs::path_rules::join(folder.value_or(""), name);
}

MovesDone executeMoves(std::vector<Move> moves) {
    MovesDone result;
    std::vector<bool> pending(moves.size(), true);
    std::size_t pendingCount = moves.size();
    // The pending move whose file stands at a path, and the pending move
    // waiting for a path to be given up.
    std::unordered_map<std::string, std::size_t> leaving;
    std::unordered_map<std::string, std::size_t> waiting;
    // Filled for all moves before any is judged, so a target held by a later move in the list is
    // recognised too.
    for (std::size_t i = 0; i < moves.size(); ++i) leaving.emplace(moves[i].from, i);

    const auto settle = [&](std::size_t i) {
        pending[i] = false;
        --pendingCount;
        leaving.erase(moves[i].from);
    };
    std::deque<std::size_t> ready;
    // Erases the entry it returns, so a waiter is released once. A path has at most one waiter.
    const auto takeWaiter = [&](const std::string& path) -> std::optional<std::size_t> {
        const auto waiter = waiting.find(path);
        if (waiter == waiting.end()) return std::nullopt;
        const std::size_t next = waiter->second;
        waiting.erase(waiter);
        return next;
    };
    // A file that stays where it is keeps every move waiting for its place
    // from happening.
    const auto failWaiters = [&](std::string path) {
        // If a stays put, x to a fails; then x stays put as well and y to x fails, and so on until
        // nobody waits.
        while (const auto next = takeWaiter(path)) {
            settle(*next);
            result.failures.push_back({moves[*next].from, "目标仍被占用: " + moves[*next].to});
            path = moves[*next].from;
        }
    };

    for (std::size_t i = 0; i < moves.size(); ++i) {
        // Nothing to rename: such a move counts neither as moved nor as failed, but its file keeps
        // the name from others.
        if (moves[i].from == moves[i].to) {
            settle(i);
            failWaiters(moves[i].from);
        } else if (leaving.count(moves[i].to)) {
            // Of two moves wanting the same name the first waits and the later fails at once,
            // along with whatever waits for its own source.
            if (!waiting.emplace(moves[i].to, i).second) {
                settle(i);
                result.failures.push_back({moves[i].from, "目标仍被占用: " + moves[i].to});
                failWaiters(moves[i].from);
            }
        } else {
            ready.push_back(i);
        }
    }
    std::size_t scan = 0;
    while (pendingCount > 0) {
        while (!ready.empty()) {
            const std::size_t i = ready.front();
            ready.pop_front();
            const int error = fs::renameWithoutReplacing(moves[i].from, moves[i].to);
            settle(i);
            if (error == 0) {
                ++result.moved;
                // With a to b and b to c, the first waits under b; once b has gone to c, it is
                // found here and becomes ready.
                if (const auto next = takeWaiter(moves[i].from)) ready.push_back(*next);
            } else {
                result.failures.push_back({moves[i].from, fs::osErrorText(error)});
                failWaiters(moves[i].from);
            }
        }
        if (pendingCount == 0) break;
        // Only rings are left: park one of their files to open its ring.
        while (scan < moves.size() && !pending[scan]) ++scan;
        if (scan == moves.size()) break;
        Move& parked = moves[scan];
        // To swap a and b, a goes to the parking name, b goes to a, and the parked file then goes
        // to b.
        const std::string parking = parkingPathBeside(parked.from);
        if (const int error = fs::renameWithoutReplacing(parked.from, parking); error != 0) {
            // The parked move is itself waiting for its target. Its entry has to go, or the
            // settled move would be released a second time.
            waiting.erase(parked.to);
            settle(scan);
            result.failures.push_back({parked.from, fs::osErrorText(error)});
            failWaiters(parked.from);
            continue;
        }
        // Copied because parked.from is about to change, while the waiter is listed under the old
        // name.
        const std::string freed = parked.from;
        leaving.erase(freed);
        // The move stays in waiting for its real target and continues from here once that is
        // freed.
        parked.from = parking;
        leaving.emplace(parking, scan);
        if (const auto next = takeWaiter(freed)) ready.push_back(*next);
    }
    return result;
}

}  // namespace quorrel::journal
