// Times the folder walk alone and the walk with its JSON encoding; prints the
// median of several runs in milliseconds as "walk_ms json_ms files".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../fs/file_commands.h"
#include "../fs/json_text.h"

namespace {

template <typename Work>
double medianMilliseconds(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    std::size_t files = 0;
    std::size_t bytes = 0;
    const double walk = medianMilliseconds(
        runs, [&] { files = quorrel::fs::readDir(argv[1]).value().files.size(); });
    const double withJson = medianMilliseconds(runs, [&] {
        bytes = quorrel::fs::json::fromListing(quorrel::fs::readDir(argv[1]).value()).size();
    });
    std::printf("%.2f %.2f %zu %zu\n", walk, withJson, files, bytes);
    return 0;
}
