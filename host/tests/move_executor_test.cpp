/*
 * Runs batches of moves on real files and compares the whole folder afterwards, names and contents
 * together, so that a lost file and a replaced one both show. The table covers targets that are
 * themselves waiting to be moved, in chains and rings, and moves that have to fail. A last test
 * pins down the form of the parking names.
 */
#include "../journal/move_executor.h"

#include <gtest/gtest.h>

#include <map>

#include "../journal/recovery.h"
#include "test_support.h"

namespace quorrel::journal {
namespace {

struct MovesCase {
    const char* title;
    std::map<std::string, std::string> files;  // name → content
    std::vector<std::pair<std::string, std::string>> moves;
    std::map<std::string, std::string> expected;
    // Counts the moves that must fail; all others must be reported as moved. The blocked chain has
    // two moves and two failures, so nothing may count as moved there.
    std::size_t failures;
};

class ExecuteMovesTest : public ::testing::TestWithParam<MovesCase> {};

TEST_P(ExecuteMovesTest, MovesInAnOrderThatNeverReplacesAFile) {
    testing::TempDir dir;
    for (const auto& [name, content] : GetParam().files) dir.writeFile(name, content);
    std::vector<Move> moves;
    for (const auto& [from, to] : GetParam().moves) moves.push_back({dir / from, dir / to});

    const MovesDone done = executeMoves(moves);

    EXPECT_EQ(done.failures.size(), GetParam().failures);
    EXPECT_EQ(done.moved, GetParam().moves.size() - GetParam().failures);
    // A map sorts by name, so the order of the folder listing does not matter.
    std::map<std::string, std::string> found;
    for (const std::string& name : testing::listNames(dir.path())) {
        found[name] = testing::readFile(dir / name);
    }
    EXPECT_EQ(found, GetParam().expected);
}

// The shift works only from its far end: 3 goes to 4, then 2 to 3, then 1 to 2, while the listed
// order would meet an existing 2 at once. A ring has no free end, so one of its files must first
// step aside under another name. With two files for one name, c goes to d, a, which is listed
// first, takes c, and b fails and stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteMovesTest,
    ::testing::Values(MovesCase{"shift",
                                {{"1", "one"}, {"2", "two"}, {"3", "three"}},
                                {{"1", "2"}, {"2", "3"}, {"3", "4"}},
                                {{"2", "one"}, {"3", "two"}, {"4", "three"}},
                                0},
                      MovesCase{"ring",
                                {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"x", "X"}},
                                {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"x", "y"}},
                                {{"a", "C"}, {"b", "A"}, {"c", "B"}, {"y", "X"}},
                                0},
                      MovesCase{"swap",
                                {{"a", "A"}, {"b", "B"}},
                                {{"a", "b"}, {"b", "a"}},
                                {{"a", "B"}, {"b", "A"}},
                                0},
                      // A file outside the moves holds a target: that move fails, and so does
                      // the one that waited for its place.
                      MovesCase{"blocked chain",
                                {{"1", "one"}, {"2", "two"}, {"3", "outsider"}},
                                {{"1", "2"}, {"2", "3"}},
                                {{"1", "one"}, {"2", "two"}, {"3", "outsider"}},
                                2},
                      MovesCase{"two files for one name",
                                {{"a", "A"}, {"b", "B"}, {"c", "C"}},
                                {{"a", "c"}, {"b", "c"}, {"c", "d"}},
                                {{"b", "B"}, {"c", "A"}, {"d", "C"}},
                                1}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "blocked chain" becomes
        // blocked_chain. Titles must stay unique after this change.
        std::string name = info.param.title;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

// The form is the prefix .quorrel-, twelve characters such as 0123456789ab, and .tmp. Eleven
// characters, letters beyond the hexadecimal digits or a missing first dot are refused, because a
// looser match could take a user's own file for a parked one. Names made by parkingPathBeside must
// pass the same test.
TEST(ParkingNames, AreRecognisedByTheirExactForm) {
    EXPECT_TRUE(isParkingName("/d/.quorrel-0123456789ab.tmp"));
    EXPECT_TRUE(isParkingName(parkingPathBeside("/d/file.txt")));
    EXPECT_FALSE(isParkingName("/d/.quorrel-0123456789a.tmp"));
    EXPECT_FALSE(isParkingName("/d/.quorrel-0123456789xz.tmp"));
    EXPECT_FALSE(isParkingName("/d/quorrel-0123456789ab.tmp"));
}

}  // namespace
}  // namespace quorrel::journal
