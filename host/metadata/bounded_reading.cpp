/*
 * Runs a file reader over many paths on detached threads, so that a stuck read does not hold the
 * caller. Both sides share one Batch under its mutex: threads take the next index, read with the
 * mutex released and store the answer, while the caller wakes at intervals, times out overdue
 * reads and starts replacements. Abandoned threads keep the Batch alive through their shared_ptr
 * and are counted across calls until they end.
 */
#include "bounded_reading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace quorrel::metadata {
namespace {

using Clock = std::chrono::steady_clock;

// Reads abandoned because they ran too long and have not ended yet, in every call.
std::atomic<int> stuckReaders{0};

struct Reader {
    // Empty between reads; started has a meaning only while this is set.
    std::optional<std::size_t> current;
    Clock::time_point started;
    bool abandoned = false;
};

// Shared by the call and its reader threads, which may outlive the call.
struct Batch {
    std::vector<std::string> paths;
    FileReader read;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<MetadataReading>> results;
    std::size_t next = 0;
    std::size_t answered = 0;
    // A deque, because adding at its end leaves the existing elements in place and each thread
    // keeps a pointer to its own Reader.
    std::deque<Reader> readers;

    // Needs the mutex held. The first answer stands, so a read that ends after its time-out
    // changes nothing and answered counts an index once.
    void answer(std::size_t index, MetadataReading reading) {
        if (results[index]) return;
        results[index] = std::move(reading);
        ++answered;
    }
};

void runReader(std::shared_ptr<Batch> batch, Reader* self) {
    std::unique_lock lock(batch->mutex);
    while (!self->abandoned && batch->next < batch->paths.size()) {
        const std::size_t index = batch->next++;
        self->current = index;
        self->started = Clock::now();
        // Other threads can go on during the read. paths and read are set before the first thread
        // starts and stay unchanged, so they need no lock.
        lock.unlock();
        MetadataReading reading = batch->read(batch->paths[index]);
        lock.lock();
        self->current.reset();
        batch->answer(index, std::move(reading));
        if (batch->answered == batch->paths.size()) batch->changed.notify_all();
    }
    // abandonOverdue counted this thread as stuck; its read has ended now, which makes room for a
    // new reader.
    if (self->abandoned) --stuckReaders;
}

void startReader(const std::shared_ptr<Batch>& batch) {
    Reader* reader = &batch->readers.emplace_back();
    std::thread(runReader, batch, reader).detach();
}

// Gives up the reads that have run past the limit; answers with the time-out what no reader
// is left to read.
void abandonOverdue(Batch& batch, std::chrono::milliseconds limit) {
    const auto now = Clock::now();
    for (Reader& reader : batch.readers) {
        if (reader.abandoned || !reader.current || now - reader.started < limit) continue;
        batch.answer(*reader.current, MetadataReading::failure(reason::kTimedOut));
        reader.abandoned = true;
        ++stuckReaders;
    }
}

std::size_t readersAtWork(const Batch& batch) {
    return std::size_t(std::count_if(batch.readers.begin(), batch.readers.end(),
                                     [](const Reader& reader) { return !reader.abandoned; }));
}

}  // namespace

std::vector<MetadataReading> readAllBounded(const std::vector<std::string>& paths,
                                            const ReadingLimits& limits, FileReader reader) {
    if (paths.empty()) return {};
    auto batch = std::make_shared<Batch>();
    batch->paths = paths;
    batch->read = std::move(reader);
    batch->results.resize(paths.size());
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t wanted =
        std::min<std::size_t>(limits.threads == 0 ? cores : limits.threads, paths.size());

    std::unique_lock lock(batch->mutex);
    // A quarter of the limit, kept within 1 to 200 ms: the default 10000 ms gives 2500, cut to
    // 200.
    const auto check = std::clamp(limits.perFile / 4, std::chrono::milliseconds(1),
                                  std::chrono::milliseconds(200));
    while (batch->answered < paths.size()) {
        const bool unread = batch->next < paths.size();
        while (unread && readersAtWork(*batch) < wanted && stuckReaders < kMostStuckReaders) {
            startReader(batch);
        }
        // The stuck limit kept new readers from starting and the old ones are all abandoned, so
        // nobody would take the remaining indexes.
        if (unread && readersAtWork(*batch) == 0) {
            for (std::size_t index = batch->next; index < paths.size(); ++index) {
                batch->answer(index, MetadataReading::failure(reason::kTimedOut));
            }
            batch->next = paths.size();
            break;
        }
        batch->changed.wait_for(lock, check);
        abandonOverdue(*batch, limits.perFile);
    }

    std::vector<MetadataReading> answers;
    answers.reserve(paths.size());
    // Every index has an answer once the loop is left, so each optional holds a value.
    for (auto& result : batch->results) answers.push_back(std::move(*result));
    return answers;
}

}  // namespace quorrel::metadata
