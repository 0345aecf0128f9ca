// Times the folder walk alone and the walk with its JSON encoding; prints the
// median of several runs in milliseconds as "walk_ms json_ms files".
#include <cstdio>
#include <cstdlib>

#include "../fs/file_commands.h"
#include "../fs/json_text.h"
#include "bench_timing.h"

using quorrel::bench::medianMilliseconds;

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
