/*
 * Tests that reading many files ends in bounded time although some reads never return by
 * themselves. A fake reader stands in for the real one: it answers with the path as title, or
 * blocks on a shared future that its destructor releases. The tests compare the readings with the
 * paths by position and check the total time.
 */
#include "../metadata/bounded_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace quorrel::metadata {
namespace {

using namespace std::chrono_literals;

// Far above the bounds given to the calls, so a slow machine passes and an endless wait fails.
constexpr auto kWideTimeBound = 20s;

// Answers each path with its own name as the title; a path "hang" blocks until released.
class FakeReader {
public:
    FileReader reader() {
        // The future is captured by value, so a read still blocked when the FakeReader goes keeps
        // the shared state alive and can wake from it.
        return [released = released_](const std::string& path) {
            if (path.starts_with("hang")) released.wait();
            MediaMetadata found;
            found.title = path;
            return MetadataReading::success(found);
        };
    }
    // Lets the hanging reads end, so that no thread outlives the test program's work.
    ~FakeReader() { release_.set_value(); }

private:
    std::promise<void> release_;
    // Must stay below release_, from which it is initialised.
    std::shared_future<void> released_ = release_.get_future().share();
};

std::string describe(const MetadataReading& reading) {
    return reading.ok() ? *reading.value().title : "none: " + reading.error();
}

TEST(ReadAllBounded, AnswersEveryPathInOrderAndTimesOutOnlyTheHangingOnes) {
    FakeReader fake;
    std::vector<std::string> paths;
    // Indexes 3, 13, 23, 33 and 43 hang, so timed-out entries lie between good ones and a shifted
    // answer would show.
    for (int i = 0; i < 50; ++i) paths.push_back(i % 10 == 3 ? "hang" : "f" + std::to_string(i));

    const auto start = std::chrono::steady_clock::now();
    const auto readings = readAllBounded(paths, {100ms, 2}, fake.reader());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWideTimeBound);

    ASSERT_EQ(readings.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string expected =
            paths[i] == "hang" ? std::string("none: ") + reason::kTimedOut : paths[i];
        EXPECT_EQ(describe(readings[i]), expected) << i;
    }
}

TEST(ReadAllBounded, StopsStartingReadersOnceTooManyHang) {
    FakeReader fake;
    // Three times the limit, so paths remain once it is reached; those must be answered as timed
    // out too.
    const std::vector<std::string> paths(kMostStuckReaders * 3, "hang");
    const auto start = std::chrono::steady_clock::now();
    const auto readings = readAllBounded(paths, {50ms, 2}, fake.reader());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWideTimeBound);
    for (const auto& reading : readings)
        EXPECT_EQ(describe(reading), std::string("none: ") + reason::kTimedOut);
}

TEST(ReadAllBounded, AnEmptyListHasNoAnswers) {
    EXPECT_TRUE(readAllBounded({}).empty());
}

}  // namespace
}  // namespace quorrel::metadata
