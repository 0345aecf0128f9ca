// The reader processes, with a reader that fails on purpose for files named for it (see
// faulty_reader_main.cpp): each failure costs its own file, never the others or the session.
#include "../metadata/reader_processes.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "test_support.h"

namespace quorrel::metadata {
namespace {

using namespace std::chrono_literals;
using quorrel::testing::TempDir;

// Far beyond what any of these reads takes on a loaded machine.
constexpr auto kWideTimeBound = 60s;

const std::string kPhoto = std::string(QUORREL_METADATA_FIXTURES) + "/photo.jpg";
constexpr const char* kPhotoFields = "taken=2024-01-20T15:30:22 model=EOS 5D";

ReaderSettings faultyReaders(std::chrono::milliseconds perFile, unsigned processes = 1) {
    return {QUORREL_FAULTY_METADATA_READER, perFile, processes};
}

std::string describe(const MetadataReading& reading) {
    if (!reading.ok()) return "none: " + reading.error();
    const MediaMetadata& found = reading.value();
    return "taken=" + found.taken.value_or("") + " model=" + found.model.value_or("");
}

std::string none(const char* reason) {
    return std::string("none: ") + reason;
}

// The processes this test program started that have not been reaped.
std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state parent ...; the name may hold anything but ends at the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) children.push_back(std::stoi(entry->d_name));
    }
    ::closedir(proc);
    return children;
}

struct FailingFile {
    const char* name;
    std::string expected;
};

// Between two photos, one file that fails: its own answer says why, the photos are read. (A
// file that hangs is the next test's.)
TEST(ReaderProcesses, AFailingFileCostsItselfAlone) {
    TempDir dir;
    const std::string fifo = dir / "stuck-01.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FailingFile cases[] = {
        {"a.throw", none(reason::kUnreadable)},
        {"a.bad-alloc", none(reason::kUnreadable)},
        // Memory beyond the process's limit is refused; without a limit it would be taken.
        {"a.hog", none(reason::kUnreadable)},
        {"a.crash", none(reason::kReaderFailed)},
        // Whatever a library prints does not reach the program as an answer.
        {"a.noisy", none(reason::kUnreadable)},
        {"stuck-01.jpg", none(reason::kNotAFile)},
    };
    ReaderSettings settings = faultyReaders(kWideTimeBound);
    settings.memoryLimit = 256U << 20;
    ReaderProcesses readers(settings);
    for (const FailingFile& c : cases) {
        const std::string path = ::access((dir / c.name).c_str(), F_OK) == 0
                                     ? dir / c.name
                                     : dir.writeFile(c.name, "\xFF\xD8\xFF");
        const auto start = std::chrono::steady_clock::now();
        const auto readings = readers.readAll({kPhoto, path, kPhoto});
        EXPECT_LT(std::chrono::steady_clock::now() - start, kWideTimeBound) << c.name;
        ASSERT_EQ(readings.size(), 3U);
        EXPECT_EQ(describe(readings[0]), kPhotoFields) << c.name;
        EXPECT_EQ(describe(readings[1]), c.expected) << c.name;
        EXPECT_EQ(describe(readings[2]), kPhotoFields) << c.name;
    }
}

// One process for them all, so each stuck file holds it up until it is killed: nine of them,
// and the photo after them is still read, and so is one asked for later in the session.
TEST(ReaderProcesses, NineStuckFilesAndThenAPhotoIsRead) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back(dir.writeFile("stuck-" + std::to_string(i) + ".hang"));
    paths.push_back(kPhoto);
    ReaderProcesses readers(faultyReaders(1s));
    const auto readings = readers.readAll(paths);
    ASSERT_EQ(readings.size(), paths.size());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(describe(readings[i]), none(reason::kTimedOut)) << i;
    EXPECT_EQ(describe(readings[9]), kPhotoFields);
    EXPECT_EQ(describe(readers.readAll({kPhoto})[0]), kPhotoFields);
}

// Killed by someone else while it was on a file: that file is lost, the rest are read by a
// process started afresh.
TEST(ReaderProcesses, AProcessKilledMidReadIsStartedAgainForTheRest) {
    TempDir dir;
    const std::string stuck = dir.writeFile("stuck.hang");
    ReaderProcesses readers(faultyReaders(kWideTimeBound));
    auto readings = std::async(std::launch::async, [&] {
        return readers.readAll({kPhoto, stuck, kPhoto, kPhoto});
    });
    // The faulty reader leaves a note with its process id once it is stuck.
    const std::string note = stuck + ".pid";
    const auto start = std::chrono::steady_clock::now();
    while (::access(note.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() - start < 10s) {
        std::this_thread::sleep_for(10ms);
    }
    std::ifstream noted(note);
    pid_t reader = 0;
    ASSERT_TRUE(noted >> reader) << "the reader never reached the stuck file";
    ASSERT_EQ(::kill(reader, SIGKILL), 0);

    ASSERT_EQ(readings.wait_for(kWideTimeBound), std::future_status::ready);
    const auto answers = readings.get();
    EXPECT_EQ(describe(answers[0]), kPhotoFields);
    EXPECT_EQ(describe(answers[1]), none(reason::kReaderFailed));
    EXPECT_EQ(describe(answers[2]), kPhotoFields);
    EXPECT_EQ(describe(answers[3]), kPhotoFields);
}

// Stopped (the window closed) while a read hangs: the caller is answered at once, and no
// process is left behind.
TEST(ReaderProcesses, StoppingAnswersAtOnceAndLeavesNoProcess) {
    TempDir dir;
    const std::string stuck = dir.writeFile("stuck.hang");
    {
        ReaderProcesses readers(faultyReaders(kWideTimeBound, 2));
        auto readings = std::async(std::launch::async, [&] {
            return readers.readAll({stuck, kPhoto, stuck});
        });
        const auto start = std::chrono::steady_clock::now();
        while (::access((stuck + ".pid").c_str(), F_OK) != 0 &&
               std::chrono::steady_clock::now() - start < 10s) {
            std::this_thread::sleep_for(10ms);
        }
        readers.stop();
        ASSERT_EQ(readings.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(describe(readings.get()[0]), none(reason::kTimedOut));
        EXPECT_EQ(describe(readers.readAll({kPhoto})[0]), none(reason::kNoReader));
    }
    EXPECT_EQ(childProcesses(), std::vector<pid_t>{});
}

TEST(ReaderProcesses, WithoutTheReaderProgramEveryFileSaysSo) {
    ReaderProcesses readers({"/nonexistent/quorrel-metadata-reader", 1s});
    const auto readings = readers.readAll({kPhoto, kPhoto});
    ASSERT_EQ(readings.size(), 2U);
    for (const auto& reading : readings) EXPECT_EQ(describe(reading), none(reason::kNoReader));
}

}  // namespace
}  // namespace quorrel::metadata
