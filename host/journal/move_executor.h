#pragma once

#include <string>
#include <vector>

namespace quorrel::journal {

struct Move {
    std::string from;
    std::string to;
};

struct MoveFailure {
    std::string path;
    std::string error;
};

struct MovesDone {
    std::size_t moved = 0;
    std::vector<MoveFailure> failures;
};

// Carries out moves that may take each other's names: a move waits until its
// target's file has left, and a ring of moves parks one file under a temporary
// name first. Never replaces a file: a target held by anything else fails.
MovesDone executeMoves(std::vector<Move> moves);

// A fresh temporary name in path's folder, as the batches park files under.
std::string parkingPathBeside(const std::string& path);

}  // namespace quorrel::journal
