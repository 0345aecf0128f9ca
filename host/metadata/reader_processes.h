#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media_metadata.h"
#include "reader_process.h"

namespace quorrel::metadata {

struct ReaderSettings {
    // The reader program (quorrel-metadata-reader, or a stand-in in the tests).
    std::string program;
    // A file not answered within this time is answered with reason::kTimedOut, and the process
    // that was reading it is killed.
    std::chrono::milliseconds perFile{10000};
    // Processes reading at once; 0 means one per core, at most kMostProcesses.
    unsigned processes = 0;
    std::uint64_t memoryLimit = kReaderMemoryLimit;
    // The most paths handed to one process ahead of its answers.
    std::size_t pathsAhead = 512;
};

// Reads metadata in reader processes that it starts, so that a file that hangs or crashes a
// library, or asks it for all the memory there is, costs that file alone, and never the
// program or the rest of the session.
//
// One thread of its own talks to the processes without blocking on any: it hands each process
// paths ahead of its answers, takes the answers in order as they come, and watches the file
// each process is on. A process that is not done with a file within perFile (or, when it has
// just started, not ready within perFile) is killed and that file answered as timed out; one
// that ends (a crash) costs the file it was on, answered with reason::kReaderFailed. The paths it
// was given beyond that file go back to the front of the queue, for a process started afresh. The
// killed processes are reaped as they end.
//
// Paths from every caller share one queue, in the order they came.
class ReaderProcesses {
public:
    explicit ReaderProcesses(ReaderSettings settings);
    ReaderProcesses(const ReaderProcesses&) = delete;
    ReaderProcesses& operator=(const ReaderProcesses&) = delete;
    ~ReaderProcesses();

    // The readings of every path, in the order of paths. Blocks the calling thread until each
    // path is answered, at worst by a time-out; callers on many threads are served together.
    std::vector<MetadataReading> readAll(const std::vector<std::string>& paths);

    // Answers the reads under way at once (as timed out), ends the processes and refuses every
    // later read. The destructor does it too.
    void stop();

    static constexpr unsigned kMostProcesses = 4;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// The reader program installed beside the running program.
std::string readerProgramBesideThisOne();

}  // namespace quorrel::metadata
