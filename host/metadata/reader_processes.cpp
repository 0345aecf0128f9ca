#include "reader_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "reader_wire.h"

extern char** environ;

namespace quorrel::metadata {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kGatherAnswers = std::chrono::milliseconds(2);

// One caller's paths and, as they come, their readings.
struct Request {
    std::vector<std::string> paths;
    std::vector<std::optional<MetadataReading>> readings;
    std::size_t unanswered = 0;
};

struct Item {
    std::shared_ptr<Request> request;
    std::size_t index;
    const std::string& path() const { return request->paths[index]; }
};

struct Process {
    pid_t pid = -1;
    int socket = -1;              // the program's end, without blocking
    std::deque<Item> handedOver;  // sent, in order, not yet answered
    std::string outgoing;         // not yet written
    std::string incoming;         // not yet a whole answer
    // When the process came to the first of handedOver; before it is ready, when it started.
    Clock::time_point frontSince;
    bool ready = false;

    bool running() const { return pid > 0; }
};

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

}  // namespace

struct ReaderProcesses::State {
    ReaderSettings settings;
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<Item> queue;
    bool stopping = false;
    std::array<int, 2> wake{-1, -1};  // a byte in it wakes the thread: new paths, or stop
    // Only the thread touches these.
    std::vector<Process> processes;
    std::vector<pid_t> ending;  // killed, not yet reaped

    void answer(const Item& item, MetadataReading reading) {
        Request& request = *item.request;
        if (request.readings[item.index]) return;
        request.readings[item.index] = std::move(reading);
        if (--request.unanswered == 0) answered.notify_all();
    }

    void nudge() {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
    }

    bool start(Process& process);
    void handOver(Process& process, std::size_t count);
    void giveWork();
    void end(Process& process, const char* reasonForFront);
    void take(Process& process);
    void send(Process& process);
    void reap();
    int pollTimeout(Clock::time_point now) const;
    void run(std::unique_lock<std::mutex>& lock);
    void finish();
};

bool ReaderProcesses::State::start(Process& process) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string memory = "--memory-limit=" + std::to_string(settings.memoryLimit);
    char* arguments[] = {settings.program.data(), memory.data(), nullptr};
    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, settings.program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        return false;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    process.pid = pid;
    process.socket = ends[0];
    process.frontSince = Clock::now();
    return true;
}

void ReaderProcesses::State::handOver(Process& process, std::size_t count) {
    if (process.handedOver.empty() && process.ready) process.frontSince = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        wire::appendMessage(process.outgoing, queue.front().path());
        process.handedOver.push_back(std::move(queue.front()));
        queue.pop_front();
    }
}

// Tops up every process that has used up half of what it was handed, sharing the queue among
// them, and starts a process where one is needed.
void ReaderProcesses::State::giveWork() {
    const std::size_t ahead = std::max<std::size_t>(settings.pathsAhead, 1);
    for (Process& process : processes) {
        if (queue.empty()) return;
        if (process.handedOver.size() > ahead / 2) continue;
        const std::size_t share = (queue.size() + processes.size() - 1) / processes.size();
        const std::size_t count =
            std::min({ahead - process.handedOver.size(), share, queue.size()});
        if (!process.running() && !start(process)) {
            // Nothing can read these; the next ones may still find a process.
            for (std::size_t i = 0; i < count; ++i) {
                answer(queue.front(), MetadataReading::failure(reason::kNoReader));
                queue.pop_front();
            }
            continue;
        }
        handOver(process, count);
    }
}

// Kills the process; the file it was on is answered with the reason, the others it was handed
// go back to the front of the queue.
void ReaderProcesses::State::end(Process& process, const char* reasonForFront) {
    ::kill(process.pid, SIGKILL);
    ending.push_back(process.pid);
    closeDescriptor(process.socket);
    if (!process.handedOver.empty()) {
        answer(process.handedOver.front(), MetadataReading::failure(reasonForFront));
        process.handedOver.pop_front();
    }
    queue.insert(queue.begin(), std::make_move_iterator(process.handedOver.begin()),
                 std::make_move_iterator(process.handedOver.end()));
    process = Process{};
}

// Takes in what the process answered; a process that ended, or said something that is no
// answer, is ended.
void ReaderProcesses::State::take(Process& process) {
    char chunk[64 * 1024];
    bool ended = false;
    while (true) {
        const ssize_t count = ::recv(process.socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (count <= 0) {
            ended = true;  // after the answers it sent before it ended
            break;
        }
        process.incoming.append(chunk, std::size_t(count));
    }
    std::size_t used = 0;
    const std::string_view incoming = process.incoming;
    while (const auto message = wire::nextMessage(incoming.substr(used))) {
        used += message->taken;
        if (!process.ready) {
            // Its start took time of its own; the first file's time starts now.
            if (!message->body.empty()) return end(process, reason::kReaderFailed);
            process.ready = true;
            process.frontSince = Clock::now();
            continue;
        }
        auto reading = wire::decodeReading(message->body);
        if (!reading || process.handedOver.empty()) return end(process, reason::kReaderFailed);
        answer(process.handedOver.front(), std::move(*reading));
        process.handedOver.pop_front();
        process.frontSince = Clock::now();
    }
    if (ended || wire::startsBadly(incoming.substr(used))) {
        return end(process, reason::kReaderFailed);
    }
    process.incoming.erase(0, used);
}

void ReaderProcesses::State::send(Process& process) {
    while (!process.outgoing.empty()) {
        const ssize_t count = ::send(process.socket, process.outgoing.data(),
                                     process.outgoing.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A process that can no longer be written to has ended: reading says so.
        if (count < 0) return process.outgoing.clear();
        process.outgoing.erase(0, std::size_t(count));
    }
}

void ReaderProcesses::State::reap() {
    std::erase_if(ending, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

int ReaderProcesses::State::pollTimeout(Clock::time_point now) const {
    std::optional<Clock::duration> wait;
    for (const Process& process : processes) {
        if (!process.running() || (process.ready && process.handedOver.empty())) continue;
        const auto left = std::max(process.frontSince + settings.perFile - now, Clock::duration(0));
        wait = wait ? std::min(*wait, left) : left;
    }
    // A killed process may take a while to end: look again soon.
    if (!ending.empty())
        wait = std::min(wait.value_or(Clock::duration::max()),
                        Clock::duration(std::chrono::milliseconds(100)));
    if (!wait) return -1;
    return int(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
}

void ReaderProcesses::State::run(std::unique_lock<std::mutex>& lock) {
    std::vector<pollfd> watched;
    while (!stopping) {
        reap();
        giveWork();
        watched.assign(1, pollfd{wake[0], POLLIN, 0});
        for (const Process& process : processes) {
            if (!process.running()) continue;
            const short events = short(POLLIN | (process.outgoing.empty() ? 0 : POLLOUT));
            watched.push_back({process.socket, events, 0});
        }
        const int timeout = pollTimeout(Clock::now());
        lock.unlock();
        if (::poll(watched.data(), watched.size(), timeout) > 0 && watched[0].revents == 0) {
            // Answers come one file at a time; waking for each would cost more than reading
            // the file. A moment lets a few gather, to be taken at once.
            std::this_thread::sleep_for(kGatherAnswers);
        }
        lock.lock();
        char drained[64];
        while (::read(wake[0], drained, sizeof drained) > 0) {
        }
        const auto now = Clock::now();
        std::size_t slot = 1;
        for (Process& process : processes) {
            if (!process.running()) continue;
            const short events = watched[slot++].revents;
            if (events & POLLOUT) send(process);
            if (events & (POLLIN | POLLHUP | POLLERR)) take(process);
            if (process.running() && (!process.ready || !process.handedOver.empty()) &&
                now - process.frontSince >= settings.perFile) {
                end(process, reason::kTimedOut);
            }
        }
    }
}

// After stop: every read answered, every process ended.
void ReaderProcesses::State::finish() {
    for (Process& process : processes) {
        if (process.running()) end(process, reason::kTimedOut);
    }
    for (const Item& item : queue) answer(item, MetadataReading::failure(reason::kTimedOut));
    queue.clear();
    // A killed process ends at once unless the system holds it in a read; it is not waited for
    // long.
    for (int attempt = 0; attempt < 20 && !ending.empty(); ++attempt) {
        reap();
        if (!ending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ReaderProcesses::ReaderProcesses(ReaderSettings settings) : state_(std::make_shared<State>()) {
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    if (settings.processes == 0) settings.processes = std::min(cores, kMostProcesses);
    state_->processes.resize(settings.processes);
    state_->settings = std::move(settings);
    if (::pipe2(state_->wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        state_->stopping = true;
        return;
    }
    thread_ = std::thread([state = state_] {
        std::unique_lock lock(state->mutex);
        state->run(lock);
        state->finish();
    });
}

ReaderProcesses::~ReaderProcesses() {
    stop();
    for (int& end : state_->wake) closeDescriptor(end);
}

void ReaderProcesses::stop() {
    {
        std::lock_guard guard(state_->mutex);
        if (state_->stopping && !thread_.joinable()) return;
        state_->stopping = true;
        state_->nudge();
    }
    if (thread_.joinable()) thread_.join();
}

std::vector<MetadataReading> ReaderProcesses::readAll(const std::vector<std::string>& paths) {
    auto request = std::make_shared<Request>();
    request->paths = paths;
    request->readings.resize(paths.size());
    request->unanswered = paths.size();
    std::unique_lock lock(state_->mutex);
    if (state_->stopping) {
        return std::vector<MetadataReading>(paths.size(),
                                            MetadataReading::failure(reason::kNoReader));
    }
    for (std::size_t index = 0; index < paths.size(); ++index) {
        state_->queue.push_back({request, index});
    }
    state_->nudge();
    state_->answered.wait(lock, [&] { return request->unanswered == 0; });
    std::vector<MetadataReading> readings;
    readings.reserve(paths.size());
    for (auto& reading : request->readings) readings.push_back(std::move(*reading));
    return readings;
}

std::string readerProgramBesideThisOne() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) return "quorrel-metadata-reader";
    self.resize(std::size_t(length));
    return self.substr(0, self.find_last_of('/') + 1) + "quorrel-metadata-reader";
}

}  // namespace quorrel::metadata
