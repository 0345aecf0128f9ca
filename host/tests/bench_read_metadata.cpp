// Times read_metadata's reading over every file of a folder, by the reader processes as the
// program reads it; prints the median of several runs as
// "milliseconds files files_with_time_taken".
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../metadata/reader_processes.h"

namespace {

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
    std::vector<double> times;
    std::size_t withTime = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Started afresh each run, as at the first read of a session.
        quorrel::metadata::ReaderProcesses readers({QUORREL_METADATA_READER});
        const auto readings = readers.readAll(paths);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        withTime = std::size_t(std::count_if(readings.begin(), readings.end(), [](const auto& r) {
            return r.ok() && r.value().taken;
        }));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %zu %zu\n", times[times.size() / 2], paths.size(), withTime);
    return 0;
}
