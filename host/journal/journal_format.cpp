/*
 * Packs a batch's plan and its completed renames into journal bytes and unpacks them again.
 * Encoding builds up one string: the append helpers write fields, and appendRecord frames them
 * with length, type and checksum. Decoding mirrors this, with nextRecord checking a frame and a
 * second Reader walking its payload, so fields must be read in the order they were written. A
 * failed read travels up as an empty optional, or false from readDone; decodeJournal reports it
 * for the plan, but for completed renames just stops there. planFault vets the indices that Plan's
 * path methods rely on.
 */
#include "journal_format.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_set>

#include "../fs/path_rules.h"

namespace quorrel::journal {
namespace {

constexpr std::string_view kSignature = "QRLJRNL2";

enum class RecordType : std::uint8_t { Plan = 1, Done = 2 };

// Bits of the flags byte after a file's names: a present file with stable inode numbers is stored
// as 1 | 2 = 3, a present and fingerprinted one as 1 | 4 = 5.
constexpr std::uint8_t kPresent = 1;
constexpr std::uint8_t kInodeStable = 2;
constexpr std::uint8_t kFingerprinted = 4;

void appendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Seven bits a byte, lowest first, with the high bit set on all but the last. 300 gives 0xAC (its
// low bits 44, plus 0x80) and then 0x02; zero still takes one byte, which the count checks in
// readPlan rely on.
void appendNumber(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

void appendText(std::string& out, std::string_view text) {
    appendNumber(out, text.size());
    out.append(text);
}

std::size_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t shared = 0;
    while (shared < most && a[shared] == b[shared]) ++shared;
    return shared;
}

// A path as the length it shares with an earlier one and the rest: the paths
// of a batch mostly share their folder, and a target its source's.
void appendPath(std::string& out, std::string_view path, std::string_view earlier) {
    // For "IMG_2.jpg" after "IMG_1.jpg" this writes 4, then the length 5 and "2.jpg". The match is
    // by bytes and may end inside a UTF-8 character, which does not matter because readPath joins
    // the bytes back together.
    const std::size_t shared = sharedPrefix(path, earlier);
    appendNumber(out, shared);
    appendText(out, path.substr(shared));
}

// Appends a record whose payload the writer puts in place.
template <typename WritePayload>
void appendRecord(std::string& out, RecordType type, WritePayload writePayload) {
    // out may already hold the signature, so offsets count from start. The length is known only
    // once the payload is written, hence the zero placeholder filled in below; writePayload gets
    // out itself and must do nothing but append.
    const std::size_t start = out.size();
    appendU32(out, 0);
    out += static_cast<char>(type);
    writePayload(out);
    // The 5 is the length field and the type byte: a record begun at 8 that ends at 16 has a
    // payload of 3.
    const std::size_t payloadLength = out.size() - start - 5;
    for (int i = 0; i < 4; ++i)
        out[start + i] = static_cast<char>((payloadLength >> (8 * i)) & 0xFF);
    appendU32(out, crc32(std::string_view(out).substr(start + 4)));
}

// A cursor over bytes it does not own: they must outlive it and the views that take returns. After
// an empty result the position may lie inside a value, so callers give up rather than read on.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ == bytes_.size(); }

    std::optional<std::uint32_t> u32() {
        if (bytes_.size() - position_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(std::uint8_t(bytes_[position_ + i])) << (8 * i);
        position_ += 4;
        return value;
    }

    std::optional<std::uint64_t> number() {
        std::uint64_t value = 0;
        // Shifts 0 to 63 allow ten bytes, enough for 64 bits. Input that ends early, or a tenth
        // byte that still announces another, falls out of the loop to the empty result.
        for (int shift = 0; shift < 64 && !atEnd(); shift += 7) {
            const std::uint8_t byte = std::uint8_t(bytes_[position_++]);
            value |= std::uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        return std::nullopt;
    }

    // For values kept in 32 bits: a larger number is refused, where a plain cast would turn
    // 4294967296 into index 0.
    std::optional<std::uint32_t> index() {
        const auto value = number();
        if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
        return std::uint32_t(*value);
    }

    std::optional<std::string_view> take(std::size_t count) {
        // Written as a subtraction because position_ + count could wrap for a huge count from a
        // damaged length.
        if (bytes_.size() - position_ < count) return std::nullopt;
        const std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }

    std::optional<std::string> text() {
        const auto length = number();
        const auto taken = length ? take(std::size_t(*length)) : std::nullopt;
        if (!taken) return std::nullopt;
        return std::string(*taken);
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct Record {
    RecordType type;
    std::string_view payload;
};

// The next whole record whose checksum holds, or nothing at a cut or damage.
std::optional<Record> nextRecord(Reader& reader) {
    const auto length = reader.u32();
    if (!length) return std::nullopt;
    const auto body = reader.take(std::size_t(*length) + 1);
    const auto checksum = body ? reader.u32() : std::nullopt;
    if (!checksum || crc32(*body) != *checksum) return std::nullopt;
    return Record{RecordType(std::uint8_t((*body)[0])), body->substr(1)};
}

std::optional<std::string> readPath(Reader& reader, std::string_view earlier) {
    const auto shared = reader.number();
    // substr would quietly clip a prefix longer than earlier and yield a wrong path, so such a
    // length counts as damage.
    if (!shared || *shared > earlier.size()) return std::nullopt;
    auto rest = reader.text();
    if (!rest) return std::nullopt;
    return std::string(earlier.substr(0, *shared)) + *rest;
}

// The field order here is the format, and readFile repeats it. newName is stored against oldName,
// which therefore has to come first.
void appendFile(std::string& out, const FileRecord& file) {
    appendNumber(out, file.folder);
    appendNumber(out, file.newFolder);
    appendText(out, file.oldName);
    appendPath(out, file.newName, file.oldName);
    appendText(out, file.parkedName);
    const FileIdentity& id = file.identity;
    out += static_cast<char>((id.present ? kPresent : 0) | (id.inodeStable ? kInodeStable : 0) |
                             (id.fingerprinted ? kFingerprinted : 0));
    if (!id.present) return;
    appendNumber(out, id.device);
    appendNumber(out, id.inode);
    appendNumber(out, id.size);
    appendNumber(out, static_cast<std::uint64_t>(id.modifiedNs));
    if (id.fingerprinted) appendNumber(out, id.fingerprint);
}

std::optional<FileRecord> readFile(Reader& reader) {
    FileRecord file;
    const auto folder = reader.index();
    // Each read runs only if the one before succeeded, so testing the last, flags, vouches for all
    // of them.
    const auto newFolder = folder ? reader.index() : std::nullopt;
    auto oldName = newFolder ? reader.text() : std::nullopt;
    auto newName = oldName ? readPath(reader, *oldName) : std::nullopt;
    auto parkedName = newName ? reader.text() : std::nullopt;
    const auto flags = parkedName ? reader.take(1) : std::nullopt;
    if (!flags) return std::nullopt;
    file.folder = *folder;
    file.newFolder = *newFolder;
    file.oldName = std::move(*oldName);
    file.newName = std::move(*newName);
    file.parkedName = std::move(*parkedName);
    const std::uint8_t bits = std::uint8_t((*flags)[0]);
    file.identity.present = (bits & kPresent) != 0;
    file.identity.inodeStable = (bits & kInodeStable) != 0;
    file.identity.fingerprinted = (bits & kFingerprinted) != 0;
    if (!file.identity.present) return file;
    const auto device = reader.number();
    const auto inode = device ? reader.number() : std::nullopt;
    const auto size = inode ? reader.number() : std::nullopt;
    const auto modified = size ? reader.number() : std::nullopt;
    const auto fingerprint =
        modified && file.identity.fingerprinted ? reader.index() : std::optional<std::uint32_t>(0);
    if (!modified || !fingerprint) return std::nullopt;
    file.identity.fingerprint = *fingerprint;
    file.identity.device = *device;
    file.identity.inode = *inode;
    file.identity.size = *size;
    file.identity.modifiedNs = static_cast<std::int64_t>(*modified);
    return file;
}

std::optional<Plan> readPlan(std::string_view payload) {
    Reader reader(payload);
    Plan plan;
    const auto kind = reader.take(1);
    const auto began = kind ? reader.number() : std::nullopt;
    const auto folders = began ? reader.number() : std::nullopt;
    // Every entry takes at least one byte, so a count above the payload's size must be wrong.
    // Refusing it here keeps a damaged number from making reserve ask for huge memory.
    if (!folders || *folders > payload.size()) return std::nullopt;
    const std::uint8_t kindByte = std::uint8_t((*kind)[0]);
    if (kindByte < std::uint8_t(BatchKind::Execute) || kindByte > std::uint8_t(BatchKind::Redo))
        return std::nullopt;
    plan.kind = BatchKind(kindByte);
    plan.beganAtMs = static_cast<std::int64_t>(*began);
    plan.folders.reserve(std::size_t(*folders));
    for (std::uint64_t i = 0; i < *folders; ++i) {
        auto folder = reader.text();
        if (!folder) return std::nullopt;
        plan.folders.push_back(std::move(*folder));
    }
    const auto files = reader.number();
    if (!files || *files > payload.size()) return std::nullopt;
    plan.files.reserve(std::size_t(*files));
    for (std::uint64_t i = 0; i < *files; ++i) {
        auto file = readFile(reader);
        if (!file) return std::nullopt;
        plan.files.push_back(std::move(*file));
    }
    const auto steps = reader.number();
    if (!steps || *steps > payload.size()) return std::nullopt;
    plan.order.reserve(std::size_t(*steps));
    for (std::uint64_t i = 0; i < *steps; ++i) {
        const auto file = reader.index();
        if (!file) return std::nullopt;
        plan.order.push_back(*file);
    }
    // Bytes left over mean the payload does not follow this layout. planFault comes last as it
    // needs folders, files and order complete, and must pass before a path is built from the plan.
    if (!reader.atEnd() || planFault(plan)) return std::nullopt;
    return plan;
}

bool readDone(std::string_view payload, std::vector<Step>& done) {
    Reader reader(payload);
    // Gathered apart from done, so a record that fails halfway adds none of its steps.
    std::vector<Step> steps;
    while (!reader.atEnd()) {
        auto from = readPath(reader, steps.empty() ? std::string_view() : steps.back().from);
        auto to = from ? readPath(reader, *from) : std::nullopt;
        if (!to) return false;
        steps.push_back({std::move(*from), std::move(*to)});
    }
    done.insert(done.end(), std::make_move_iterator(steps.begin()),
                std::make_move_iterator(steps.end()));
    return true;
}

}  // namespace

// The folder index is used without a bounds check here and in the two methods below, so a plan has
// to pass planFault first.
std::string Plan::oldPath(const FileRecord& file) const {
    return fs::path_rules::join(folders[file.folder], file.oldName);
}

std::string Plan::parkedPath(const FileRecord& file) const {
    return fs::path_rules::join(folders[file.folder], file.parkedName);
}

std::string Plan::newPath(const FileRecord& file) const {
    return fs::path_rules::join(folders[file.newFolder], file.newName);
}

std::vector<std::string> Plan::touchedFolders() const {
    std::vector<std::string> touched;
    std::unordered_set<std::string> seen;
    const auto add = [&](const std::string& path) {
        std::string folder = fs::path_rules::split(path).folder;
        if (seen.insert(folder).second) touched.push_back(std::move(folder));
    };
    for (const FileRecord& file : files) {
        add(oldPath(file));
        add(newPath(file));
    }
    return touched;
}

std::uint32_t crc32(std::string_view bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        // zlib takes the length as a uInt, which may be narrower than size_t, so long input goes
        // in pieces of at most 1 << 30 bytes with the running sum carried over. Empty input gives
        // 0.
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(chunk));
        bytes.remove_prefix(chunk);
    }
    return std::uint32_t(crc);
}

std::optional<std::string> planFault(const Plan& plan) {
    std::vector<std::uint8_t> stepped(plan.files.size(), 0);
    for (const std::uint32_t file : plan.order) {
        if (file >= plan.files.size()) return "a step names no file of the plan";
        ++stepped[file];
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const FileRecord& file = plan.files[i];
        if (file.folder >= plan.folders.size() || file.newFolder >= plan.folders.size())
            return "a file names no folder of the plan";
        if (stepped[i] != (file.parks() ? 2 : 1))
            return "file " + std::to_string(i) + " is not stepped as its parking says";
    }
    return std::nullopt;
}

std::string encodePlan(const Plan& plan) {
    std::string out;
    std::size_t size = kSignature.size() + 64;
    for (const std::string& folder : plan.folders) size += folder.size() + 4;
    for (const FileRecord& file : plan.files) {
        size += file.oldName.size() + file.newName.size() + file.parkedName.size() + 40;
    }
    out.reserve(size + plan.order.size() * 3);
    out.append(kSignature);
    appendRecord(out, RecordType::Plan, [&](std::string& payload) {
        payload += static_cast<char>(plan.kind);
        appendNumber(payload, static_cast<std::uint64_t>(plan.beganAtMs));
        appendNumber(payload, plan.folders.size());
        for (const std::string& folder : plan.folders) appendText(payload, folder);
        appendNumber(payload, plan.files.size());
        for (const FileRecord& file : plan.files) appendFile(payload, file);
        appendNumber(payload, plan.order.size());
        for (const std::uint32_t file : plan.order) appendNumber(payload, file);
    });
    return out;
}

std::string encodeDone(const std::vector<Step>& steps) {
    std::string out;
    appendRecord(out, RecordType::Done, [&](std::string& payload) {
        std::string_view previousFrom;
        for (const Step& step : steps) {
            appendPath(payload, step.from, previousFrom);
            appendPath(payload, step.to, step.from);
            previousFrom = step.from;
        }
    });
    return out;
}

fs::Result<JournalContents> decodeJournal(std::string_view bytes) {
    using Failure = fs::Result<JournalContents>;
    // Input shorter than the signature gives a shorter view here and fails the comparison, so the
    // substr below never starts beyond the end.
    if (bytes.substr(0, kSignature.size()) != kSignature) {
        return Failure::failure("不是重命名日志");
    }
    Reader reader(bytes.substr(kSignature.size()));
    const auto record = nextRecord(reader);
    if (!record || record->type != RecordType::Plan) return Failure::failure("日志中的计划已损坏");
    auto plan = readPlan(record->payload);
    if (!plan) return Failure::failure("日志中的计划不完整");
    JournalContents contents;
    contents.plan = std::move(*plan);
    // The first record that is cut, damaged or not a Done one ends the reading without failing it:
    // the steps gathered so far are returned with the plan.
    while (const auto done = nextRecord(reader)) {
        if (done->type != RecordType::Done || !readDone(done->payload, contents.done)) break;
    }
    return Failure::success(std::move(contents));
}

}  // namespace quorrel::journal
