/*
 * Checks the journal format by writing and reading back: encodePlan gives the bytes of a plan,
 * encodeDone those of a record of completed steps, and decodeJournal reads them joined end to end.
 * A damaged or shortened plan makes the whole read fail, while a last record in that state is
 * dropped and those before it still count.
 */
#include "../journal/journal_format.h"

#include <gtest/gtest.h>

namespace quorrel::journal {
namespace {

Plan samplePlan() {
    Plan plan;
    plan.kind = BatchKind::Undo;
    plan.beganAtMs = 1765700000123;
    // Swaps the names of two files: the first moves aside to a temporary name, the second takes
    // its place, and the temporary one then takes the second's old name.
    plan.steps = {
        {{"/d/a.txt", "/d/.quorrel-0123456789ab.tmp"}, {7, 42, true}},
        // A name that is not valid UTF-8 travels as its bytes.
        {{"/d/b\xff\xfe.txt", "/d/a.txt"}, {7, 43, true}},
        {{"/d/.quorrel-0123456789ab.tmp", "/d/b\xff\xfe.txt"}, {}},
    };
    return plan;
}

void expectSamePlan(const Plan& read, const Plan& written) {
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.beganAtMs, written.beganAtMs);
    // The loop indexes both lists, so their sizes must agree first.
    ASSERT_EQ(read.steps.size(), written.steps.size());
    for (std::size_t i = 0; i < read.steps.size(); ++i) {
        EXPECT_EQ(read.steps[i].step, written.steps[i].step) << i;
        EXPECT_EQ(read.steps[i].source, written.steps[i].source) << i;
    }
}

TEST(JournalFormat, ReadsBackThePlanAndTheCompletedSteps) {
    const Plan plan = samplePlan();
    const std::vector<Step> first{plan.steps[0].step};
    const std::vector<Step> second{plan.steps[1].step, plan.steps[2].step};
    const std::string bytes = encodePlan(plan) + encodeDone(first) + encodeDone(second);

    const auto read = decodeJournal(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    expectSamePlan(read.value().plan, plan);
    // Steps from separate records come back as one list, in the order written.
    EXPECT_EQ(read.value().done,
              (std::vector<Step>{plan.steps[0].step, plan.steps[1].step, plan.steps[2].step}));
}

TEST(JournalFormat, AJournalCutInItsLastRecordReadsBackTheRecordsBeforeIt) {
    const Plan plan = samplePlan();
    const std::vector<Step> first{plan.steps[0].step, plan.steps[1].step};
    const std::vector<Step> last{plan.steps[2].step};
    const std::string whole = encodePlan(plan) + encodeDone(first);
    const std::string bytes = whole + encodeDone(last);

    // Runs from none of the last record to all but its final byte.
    for (std::size_t cut = whole.size(); cut < bytes.size(); ++cut) {
        const auto read = decodeJournal(std::string_view(bytes).substr(0, cut));
        ASSERT_TRUE(read.ok()) << "cut at " << cut;
        EXPECT_EQ(read.value().done, first) << "cut at " << cut;
    }
}

TEST(JournalFormat, ADamagedByteInTheLastRecordDropsThatRecordOnly) {
    const Plan plan = samplePlan();
    const std::vector<Step> first{plan.steps[0].step};
    const std::string whole = encodePlan(plan) + encodeDone(first);
    const std::string last = encodeDone({plan.steps[1].step});

    for (std::size_t at = 0; at < last.size(); ++at) {
        std::string bytes = whole + last;
        // Flipping one bit changes the byte whatever its value.
        bytes[whole.size() + at] ^= 0x20;
        const auto read = decodeJournal(bytes);
        ASSERT_TRUE(read.ok()) << "damage at " << at;
        EXPECT_EQ(read.value().done, first) << "damage at " << at;
    }
}

TEST(JournalFormat, APlanThatIsCutOrDamagedIsNotRead) {
    const std::string plan = encodePlan(samplePlan());
    for (std::size_t cut = 0; cut < plan.size(); ++cut) {
        EXPECT_FALSE(decodeJournal(std::string_view(plan).substr(0, cut)).ok()) << "cut at " << cut;
    }
    std::string damaged = plan;
    // The length stays the same, so only the content can reveal the damage.
    damaged[plan.size() - 6] ^= 1;
    EXPECT_FALSE(decodeJournal(damaged).ok());
    EXPECT_FALSE(decodeJournal("not a journal at all").ok());
}

TEST(JournalFormat, ChecksumIsTheStandardCrc32) {
    // This is the well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
}

}  // namespace
}  // namespace quorrel::journal
