#include "reader_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "reader_wire.h"

namespace quorrel::metadata {
namespace {

void limitResources(std::uint64_t memoryBytes) {
    const rlimit memory{memoryBytes, memoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
    // A crash costs the file it was on; it should not also write a core of the process.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Gone with the program, even when it was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// A descriptor of the conversation's own in place of a standard one, which then leads to the
// standard error (or, for input, to nothing).
int takeOver(int standard) {
    const int own = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
    const int replacement =
        standard == STDIN_FILENO ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : STDERR_FILENO;
    if (replacement >= 0) ::dup2(replacement, standard);
    if (replacement > STDERR_FILENO) ::close(replacement);
    return own;
}

bool writeAll(int out, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(out, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

MetadataReading readGuarded(const FileReader& read, const std::string& path) {
    try {
        return read(path);
    } catch (...) {
        // A library's exception, std::bad_alloc past the memory limit among them: this file
        // cannot be read, the next one may.
        return MetadataReading::failure(reason::kUnreadable);
    }
}

int serve(int in, int out, const FileReader& read) {
    std::string incoming, answer;
    char chunk[64 * 1024];
    while (true) {
        const ssize_t count = ::read(in, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return 0;
        incoming.append(chunk, std::size_t(count));
        std::size_t used = 0;
        while (const auto message = wire::nextMessage(std::string_view(incoming).substr(used))) {
            const std::string path(message->body);
            used += message->taken;
            answer.clear();
            wire::appendMessage(answer, wire::encodeReading(readGuarded(read, path)));
            if (!writeAll(out, answer)) return 1;
        }
        if (wire::startsBadly(std::string_view(incoming).substr(used))) return 1;
        incoming.erase(0, used);
    }
}

}  // namespace

int runReaderProcess(int argc, char** argv, const FileReader& read) {
    std::uint64_t memoryLimit = kReaderMemoryLimit;
    constexpr std::string_view kMemoryOption = "--memory-limit=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kMemoryOption)) {
            memoryLimit = std::strtoull(argv[i] + kMemoryOption.size(), nullptr, 10);
        }
    }
    limitResources(memoryLimit);
    const int in = takeOver(STDIN_FILENO);
    const int out = takeOver(STDOUT_FILENO);
    if (in < 0 || out < 0) return 1;
    std::string ready;
    wire::appendMessage(ready, {});
    if (!writeAll(out, ready)) return 1;
    return serve(in, out, read);
}

}  // namespace quorrel::metadata
