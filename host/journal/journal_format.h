#pragma once

#include <cstdint>
#include <optional>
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
// The first record is the plan, written whole and made durable before the
// batch's first rename: the batch's folders once, then one record per file
// (its folder, old name, new name, parking name and what it was when the
// batch began), then the order of the steps. Records of completed renames
// follow, appended without waiting for the disk: they are hints, and recovery
// checks every file on disk whatever they say. Numbers are LEB128 varints.
namespace quorrel::journal {

enum class BatchKind : std::uint8_t { Execute = 1, Undo = 2, Redo = 3 };

// What a file was when the batch began, so that recovery knows it again.
struct FileIdentity {
    // False: nothing was under the file's old name when the batch began. Such
    // a file is never looked for.
    bool present = false;
    // Whether the file system keeps its inode numbers across mounts; where it
    // does not (FAT, exFAT, FUSE, network mounts), device and inode say nothing
    // after a remount and are never used.
    bool inodeStable = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    // Where inode numbers say nothing: a checksum of the file's first bytes,
    // which tells apart files of one size and time (a card's files, copied
    // in one go, often share both).
    bool fingerprinted = false;
    std::uint32_t fingerprint = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One file of the batch, as the page planned it.
struct FileRecord {
    // Indices into Plan::folders: where the old name (and the parking name)
    // lives, and where the new name does.
    std::uint32_t folder = 0;
    std::uint32_t newFolder = 0;
    std::string oldName;
    std::string newName;
    // Empty when the file moves straight to its new name; otherwise the
    // temporary name it waits under, beside its old name.
    std::string parkedName;
    FileIdentity identity;

    bool parks() const { return !parkedName.empty(); }
    friend bool operator==(const FileRecord&, const FileRecord&) = default;
};

struct Plan {
    BatchKind kind = BatchKind::Execute;
    std::int64_t beganAtMs = 0;
    std::vector<std::string> folders;
    std::vector<FileRecord> files;
    // The steps, in an order in which they can be made one after another:
    // each entry is a file's index. A file that parks appears twice, for its
    // park and then for its move on to the new name; any other file once.
    std::vector<std::uint32_t> order;

    std::string oldPath(const FileRecord& file) const;
    std::string parkedPath(const FileRecord& file) const;
    std::string newPath(const FileRecord& file) const;
    // Every folder that holds an old or a new name of the batch (a new name
    // may lead into a sub-folder), each once.
    std::vector<std::string> touchedFolders() const;
};

// A rename made by the file commands, as the bridge reports it.
struct Step {
    std::string from;
    std::string to;

    friend bool operator==(const Step&, const Step&) = default;
};

struct JournalContents {
    Plan plan;
    // The renames recorded as completed, in the order they were recorded;
    // hints only.
    std::vector<Step> done;
};

// Why the plan cannot be carried out as it stands (a file names a folder the
// plan does not have, a step a file it does not have, a file is not stepped
// as its parking says), or nothing.
std::optional<std::string> planFault(const Plan& plan);

// The signature and the plan.
std::string encodePlan(const Plan& plan);

// One record of completed renames.
std::string encodeDone(const std::vector<Step>& steps);

// Reads a journal. Fails when the signature or the plan is damaged or
// incomplete; a damaged or cut record after the plan ends the completed steps
// there.
fs::Result<JournalContents> decodeJournal(std::string_view bytes);

std::uint32_t crc32(std::string_view bytes);

}  // namespace quorrel::journal
