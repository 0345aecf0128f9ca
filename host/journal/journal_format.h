#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../fs/result.h"

// The journal of one rename batch as it lies on disk: a fixed signature, then
// records, each framed by its length and closed by a checksum, so that a file
// cut anywhere in a record reads back as the records before it.
//
//   record = u32 payload length | u8 type | payload | u32 CRC-32 of type and payload
//
// The plan (a header and one record per step) is written whole before the
// batch starts; a record per group of completed renames follows. Paths are
// kept as the bytes the file commands hand to the system, each written as the
// length it shares with an earlier path (a source with the source before it
// in its record or plan, a target with its source) and the rest.
namespace quorrel::journal {

enum class BatchKind : std::uint8_t { Execute = 1, Undo = 2, Redo = 3 };

// Which file a path named when the batch began (device and inode, or the
// system's file id), so that recovery finds a file by what it is and not only
// by its name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool known = false;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct Step {
    std::string from;
    std::string to;

    friend bool operator==(const Step&, const Step&) = default;
};

struct PlannedStep {
    Step step;
    FileIdentity source;
};

struct Plan {
    BatchKind kind = BatchKind::Execute;
    std::int64_t beganAtMs = 0;
    std::vector<PlannedStep> steps;
};

struct JournalContents {
    Plan plan;
    // The renames recorded as completed, in the order they were recorded.
    std::vector<Step> done;
};

// The signature, the header and every step of the plan.
std::string encodePlan(const Plan& plan);

// One record of completed renames.
std::string encodeDone(const std::vector<Step>& steps);

// Reads a journal. Fails when the signature or the plan is damaged or
// incomplete; a damaged or cut record after the plan ends the completed steps
// there.
fs::Result<JournalContents> decodeJournal(std::string_view bytes);

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace quorrel::journal
