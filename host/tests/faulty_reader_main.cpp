// A metadata reader process for the tests: files named *.throw, *.bad-alloc, *.hog, *.crash,
// *.hang (leaving a note of its process id in *.hang.pid) and *.noisy make its reader fail
// as a library might; every other file is read as the
// real reader process reads it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "../metadata/media_metadata.h"
#include "../metadata/reader_process.h"

namespace {

using quorrel::metadata::MediaMetadata;
using quorrel::metadata::MetadataReading;

// Takes memory 64 MiB at a time, writing to each piece, up to 4 GiB: past the reader's memory
// limit, unless there is none.
MetadataReading hog() {
    constexpr std::size_t kPiece = 64U << 20;
    std::vector<std::unique_ptr<char[]>> pieces;
    for (int i = 0; i < 64; ++i) {
        pieces.emplace_back(new char[kPiece]);
        std::memset(pieces.back().get(), 1, kPiece);
    }
    MediaMetadata found;
    found.title = "4 GiB taken";
    return MetadataReading::success(found);
}

MetadataReading faultyRead(const std::string& path) {
    const auto named = [&path](const char* ending) { return path.ends_with(ending); };
    if (named(".throw")) throw std::runtime_error("a library gave up");
    if (named(".bad-alloc")) throw std::bad_alloc();
    if (named(".hog")) return hog();
    if (named(".crash")) std::abort();
    if (named(".hang")) {
        // A note beside the file says which process is stuck on it.
        if (std::FILE* note = std::fopen((path + ".pid").c_str(), "w")) {
            std::fprintf(note, "%d\n", int(::getpid()));
            std::fclose(note);
        }
        while (true) ::pause();
    }
    if (named(".noisy")) {
        std::printf("a library's chatter on the standard output\n");
        std::fflush(stdout);
    }
    return quorrel::metadata::readMetadata(path);
}

}  // namespace

int main(int argc, char** argv) {
    return quorrel::metadata::runReaderProcess(argc, argv, faultyRead);
}
