// Times read_metadata's reading over every file of a folder, by the reader processes as the
// program reads it; prints the median of several runs, each after the first, as
// "milliseconds files files_with_time_taken first_run_milliseconds" (the first run starts the
// reader processes, as the first read of a session does).
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../metadata/reader_processes.h"

namespace {

// Takes the regular files directly inside the folder, without descending into subfolders. A folder
// that cannot be opened gives an empty list, and the benchmark then reports zero files.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> paths;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return paths;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_type == DT_REG) paths.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto paths = filesIn(argv[1]);
    const auto millisecondsSince = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // The processes start at the session's first read; its time is told apart.
    auto start = std::chrono::steady_clock::now();
    quorrel::metadata::ReaderProcesses readers({QUORREL_METADATA_READER});
    readers.readAll(paths);
    const double first = millisecondsSince(start);
    std::vector<double> times;
    std::size_t withTime = 0;
    for (int i = 0; i < runs; ++i) {
        start = std::chrono::steady_clock::now();
        const auto readings = readers.readAll(paths);
        times.push_back(millisecondsSince(start));
        withTime = std::size_t(std::count_if(readings.begin(), readings.end(), [](const auto& r) {
            return r.ok() && r.value().taken;
        }));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %zu %zu %.2f\n", times[times.size() / 2], paths.size(), withTime, first);
    return 0;
}
