#pragma once

#include <cstdint>

#include "media_metadata.h"

// The metadata reader process: the program starts it, sends it paths and kills it when a file
// takes too long (see ReaderProcesses). It says when it is ready; then each file is read by
// `read` in turn, its answer sent before the next path is taken, so the program always knows
// which file the process is on.
namespace quorrel::metadata {

// The reader process's address space, beyond which an allocation fails (std::bad_alloc) instead
// of taking the machine's memory.
inline constexpr std::uint64_t kReaderMemoryLimit = 1ULL << 30;

// The main function of a reader process: argv may give "--memory-limit=BYTES". It talks over
// its standard input and output, which it then takes away from the libraries (whatever they
// print goes to the standard error), and ends when its input ends.
int runReaderProcess(int argc, char** argv, const FileReader& read);

}  // namespace quorrel::metadata
