/*
 * Encodes a sample plan and its completed steps, then decodes the bytes whole, cut short or
 * damaged. A journal is one encoded plan followed by any number of done records, joined by plain
 * concatenation. The tests hold the decoder to one rule: a bad last record costs that record
 * alone, while a bad plan makes the whole journal unreadable.
 */
#include "../journal/journal_format.h"

#include <gtest/gtest.h>

namespace quorrel::journal {
namespace {

// Files 0 and 1 swap names, so file 0 is parked under a temporary name in between.
Plan samplePlan() {
    Plan plan;
    plan.kind = BatchKind::Undo;
    plan.beganAtMs = 1765700000123;
    plan.folders = {"/d", "/d/sub"};
    FileIdentity present{true, true, 7, 42, 1 << 20, 1765700000123456789};
    plan.files = {
        {0, 0, "a.txt", "b\xff\xfe.txt", ".quorrel-0123456789ab.tmp", present},
        // A name that is not valid UTF-8 travels as its bytes.
        {0, 0, "b\xff\xfe.txt", "a.txt", "", {true, false, 9, 43, 0, -5}},
        // Gone when the batch began, and moved into a sub-folder.
        {0, 1, "c.txt", "c.txt", "", {}},
    };
    // File 0 comes twice, once to be parked and once to take its final name: a.txt to the
    // temporary name, file 1 to a.txt, the temporary name to file 1's old name, then file 2.
    plan.order = {0, 1, 0, 2};
    return plan;
}

// The first three of the plan's four steps, as full paths from and to; the move of file 2 is still
// open.
std::vector<Step> sampleSteps() {
    return {{"/d/a.txt", "/d/.quorrel-0123456789ab.tmp"},
            {"/d/b\xff\xfe.txt", "/d/a.txt"},
            {"/d/.quorrel-0123456789ab.tmp", "/d/b\xff\xfe.txt"}};
}

void expectSamePlan(const Plan& read, const Plan& written) {
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.beganAtMs, written.beganAtMs);
    EXPECT_EQ(read.folders, written.folders);
    EXPECT_EQ(read.files, written.files);
    EXPECT_EQ(read.order, written.order);
}

TEST(JournalFormat, ReadsBackThePlanAndTheCompletedSteps) {
    const Plan plan = samplePlan();
    const std::vector<Step> steps = sampleSteps();
    // One record holds one step and the next holds two, yet they read back as a single list.
    const std::string bytes =
        encodePlan(plan) + encodeDone({steps[0]}) + encodeDone({steps[1], steps[2]});

    const auto read = decodeJournal(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    expectSamePlan(read.value().plan, plan);
    EXPECT_EQ(read.value().done, steps);
    // Folder index 1 is /d/sub, which gives /d/sub/c.txt.
    EXPECT_EQ(read.value().plan.newPath(read.value().plan.files[2]), "/d/sub/c.txt");
}

TEST(JournalFormat, AJournalCutInItsLastRecordReadsBackTheRecordsBeforeIt) {
    const Plan plan = samplePlan();
    const std::vector<Step> first{sampleSteps()[0], sampleSteps()[1]};
    const std::vector<Step> last{sampleSteps()[2]};
    const std::string whole = encodePlan(plan) + encodeDone(first);
    const std::string bytes = whole + encodeDone(last);

    // The first cut leaves nothing of the last record, the final one lacks a single byte.
    for (std::size_t cut = whole.size(); cut < bytes.size(); ++cut) {
        const auto read = decodeJournal(std::string_view(bytes).substr(0, cut));
        ASSERT_TRUE(read.ok()) << "cut at " << cut;
        EXPECT_EQ(read.value().done, first) << "cut at " << cut;
    }
}

TEST(JournalFormat, ADamagedByteInTheLastRecordDropsThatRecordOnly) {
    const Plan plan = samplePlan();
    const std::vector<Step> first{sampleSteps()[0]};
    const std::string whole = encodePlan(plan) + encodeDone(first);
    const std::string last = encodeDone({sampleSteps()[1]});

    for (std::size_t at = 0; at < last.size(); ++at) {
        std::string bytes = whole + last;
        // Each byte of the record is hit in turn, so damage must be noticed wherever it falls.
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
    // The length stays right here, so only a check of the content can refuse it.
    damaged[plan.size() - 6] ^= 1;
    EXPECT_FALSE(decodeJournal(damaged).ok());
    EXPECT_FALSE(decodeJournal("not a journal at all").ok());
}

// A plan that could not be carried out as written is refused before any rename.
TEST(JournalFormat, APlanWhoseStepsDoNotMatchItsFilesIsFaulty) {
    struct Case {
        const char* title;
        void (*spoil)(Plan&);
    };
    const Case cases[] = {
        {"a folder index past the folders", [](Plan& p) { p.files[1].newFolder = 2; }},
        {"a step past the files", [](Plan& p) { p.order.push_back(3); }},
        {"a parking file stepped once",
         [](Plan& p) {
             p.order = {0, 1, 2};
         }},
        {"a plain file stepped twice", [](Plan& p) { p.order.push_back(1); }},
    };
    EXPECT_FALSE(planFault(samplePlan()));
    for (const Case& c : cases) {
        Plan plan = samplePlan();
        c.spoil(plan);
        EXPECT_TRUE(planFault(plan)) << c.title;
        // The encoder writes the spoiled plan with a sound checksum, so the decoder has to check
        // the plan's meaning as well.
        EXPECT_FALSE(decodeJournal(encodePlan(plan)).ok()) << c.title;
    }
}

TEST(JournalFormat, ChecksumIsTheStandardCrc32) {
    // This is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
}

}  // namespace
}  // namespace quorrel::journal
