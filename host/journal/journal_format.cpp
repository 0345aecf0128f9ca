/*
 * Turns a plan and its completed renames into framed records and reads them back. The encoders
 * append to one string and fill in each length once the payload is there; decodeJournal walks the
 * bytes with a bounds-checked Reader and takes payloads as views into them. Writer and reader must
 * carry the previous source along in exactly the same way, because a path can be rebuilt only from
 * the path it was shortened against.
 */
#include "journal_format.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quorrel::journal {
namespace {

// Stands before the first record, outside its framing and checksum.
constexpr std::string_view kSignature = "QRLJRNL1";

// These numbers lie on disk, so changing one makes existing journals unreadable. A type read from
// a file is cast without a range check; decodeJournal compares it with the type it expects.
enum class RecordType : std::uint8_t { Header = 1, PlanStep = 2, Done = 3 };

// Length, type and checksum around the payload.
constexpr std::size_t kFrameSize = 4 + 1 + 4;

// Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void appendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendU64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendBytes(std::string& out, std::string_view bytes) {
    appendU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Counts bytes, so the shared part may end inside a multi-byte character; that does no harm, as
// readPath joins the same bytes again.
std::size_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t shared = 0;
    while (shared < most && a[shared] == b[shared]) ++shared;
    return shared;
}

// A path as the length it shares with an earlier one and the rest: the paths
// of a batch mostly share their folder, and a target its source's.
void appendPath(std::string& out, std::string_view path, std::string_view earlier) {
    // For "C:/a/two.txt" after "C:/a/one.txt" the first 5 bytes are shared, so 5, the length 7 and
    // "two.txt" are written.
    const std::size_t shared = sharedPrefix(path, earlier);
    appendU32(out, static_cast<std::uint32_t>(shared));
    appendBytes(out, path.substr(shared));
}

// A step's source shares with the source before it, its target with its source.
void appendStep(std::string& out, const Step& step, std::string_view previousFrom) {
    appendPath(out, step.from, previousFrom);
    // The source has to come first, since readStep needs it whole to rebuild the target.
    appendPath(out, step.to, step.from);
}

// Appends a record whose payload the writer puts in place.
template <typename WritePayload>
void appendRecord(std::string& out, RecordType type, WritePayload writePayload) {
    // The length is unknown until the payload is written, so four zero bytes hold its place and
    // are overwritten below.
    const std::size_t start = out.size();
    appendU32(out, 0);
    out += static_cast<char>(type);
    writePayload(out);
    // The 5 bytes are the length field and the type. A header starting at 8 with a 13-byte payload
    // ends at 26, and 26 - 8 - 5 = 13.
    const std::size_t payloadLength = out.size() - start - 5;
    for (int i = 0; i < 4; ++i)
        out[start + i] = static_cast<char>((payloadLength >> (8 * i)) & 0xFF);
    // Skips the length field, so the sum covers type and payload. It is computed before appendU32
    // grows the string, while the view is still valid.
    appendU32(out, crc32(std::string_view(out).substr(start + 4)));
}

// A cursor that never passes the end, so subtracting position_ from the size cannot wrap. A failed
// read returns nothing but may have consumed its first part, such as the low half of a u64 or the
// length before bytes, so reading should stop at the first failure.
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

    std::optional<std::uint64_t> u64() {
        const auto low = u32();
        const auto high = low ? u32() : std::nullopt;
        if (!high) return std::nullopt;
        return std::uint64_t(*high) << 32 | *low;
    }

    std::optional<std::uint8_t> u8() {
        if (atEnd()) return std::nullopt;
        return std::uint8_t(bytes_[position_++]);
    }

    std::optional<std::string> bytes() {
        const auto length = u32();
        // The length is checked against what is left before a string is made, so a damaged length
        // cannot ask for a huge allocation.
        if (!length || bytes_.size() - position_ < *length) return std::nullopt;
        std::string value(bytes_.substr(position_, *length));
        position_ += *length;
        return value;
    }

    // The view points into the bytes given to the Reader and is valid only as long as they are.
    std::optional<std::string_view> take(std::size_t count) {
        if (bytes_.size() - position_ < count) return std::nullopt;
        const std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Owns nothing: payload is a view into the journal's bytes.
struct Record {
    RecordType type;
    std::string_view payload;
};

// The next whole record whose checksum holds, or nothing at a cut or damage.
std::optional<Record> nextRecord(Reader& reader) {
    const auto length = reader.u32();
    if (!length) return std::nullopt;
    // The extra byte is the type, which makes body non-empty even for an empty payload, so reading
    // its first byte below is valid. Widening before the addition keeps the largest length from
    // wrapping to zero where size_t has 64 bits.
    const auto body = reader.take(std::size_t(*length) + 1);
    const auto checksum = body ? reader.u32() : std::nullopt;
    if (!checksum || crc32(*body) != *checksum) return std::nullopt;
    return Record{RecordType(std::uint8_t((*body)[0])), body->substr(1)};
}

std::optional<std::string> readPath(Reader& reader, std::string_view earlier) {
    const auto shared = reader.u32();
    // A shared length beyond the earlier path cannot have come from appendPath. With no earlier
    // path only zero passes.
    if (!shared || *shared > earlier.size()) return std::nullopt;
    auto rest = reader.bytes();
    if (!rest) return std::nullopt;
    return std::string(earlier.substr(0, *shared)) + *rest;
}

std::optional<Step> readStep(Reader& reader, std::string_view previousFrom) {
    auto from = readPath(reader, previousFrom);
    auto to = from ? readPath(reader, *from) : std::nullopt;
    if (!to) return std::nullopt;
    return Step{std::move(*from), std::move(*to)};
}

std::optional<PlannedStep> readPlannedStep(std::string_view payload,
                                           std::string_view previousFrom) {
    Reader reader(payload);
    auto step = readStep(reader, previousFrom);
    const auto known = step ? reader.u8() : std::nullopt;
    const auto device = known ? reader.u64() : std::nullopt;
    const auto file = device ? reader.u64() : std::nullopt;
    // Each read above runs only if the one before it succeeded, so testing the last covers them
    // all. Bytes left over also make the step invalid.
    if (!file || !reader.atEnd()) return std::nullopt;
    return PlannedStep{std::move(*step), {*device, *file, *known != 0}};
}

// Steps gather in a local list and reach done only when the whole payload parses, so a bad record
// adds none of its steps.
bool readDone(std::string_view payload, std::vector<Step>& done) {
    Reader reader(payload);
    std::vector<Step> steps;
    while (!reader.atEnd()) {
        // The first step has no earlier source, because sharing starts afresh in each record; a
        // record can thus be read without those before it.
        auto step = readStep(reader, steps.empty() ? std::string_view() : steps.back().from);
        if (!step) return false;
        steps.push_back(std::move(*step));
    }
    done.insert(done.end(), std::make_move_iterator(steps.begin()),
                std::make_move_iterator(steps.end()));
    return true;
}

// Must run before the byte is cast to BatchKind. The range test relies on Execute being the lowest
// value and Redo the highest, with no gaps.
bool validKind(std::uint8_t kind) {
    return kind >= std::uint8_t(BatchKind::Execute) && kind <= std::uint8_t(BatchKind::Redo);
}

// Each entry is its index after eight shift-and-xor steps, which lets crc32 handle a whole byte
// with one lookup. The table is built at compile time.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

}  // namespace

// Inverting on entry and exit lets a sum be continued: crc32(b, crc32(a)) equals the sum of a
// followed by b. Empty input returns crc unchanged.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
    static constexpr auto kTable = makeCrcTable();
    crc = ~crc;
    for (const char byte : bytes) crc = kTable[(crc ^ std::uint8_t(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string encodePlan(const Plan& plan) {
    std::string out;
    // Room for the paths whole; sharing makes them shorter.
    std::size_t size = kSignature.size() + 64;
    for (const PlannedStep& planned : plan.steps) {
        // The 16 bytes are the shared and remaining lengths of two paths, four u32 in all; the 17
        // are the known flag and two u64.
        size += kFrameSize + 16 + planned.step.from.size() + planned.step.to.size() + 17;
    }
    out.reserve(size);
    out.append(kSignature);
    // The step count goes into the header so that decodeJournal can tell a plan cut between two
    // records from a whole one.
    appendRecord(out, RecordType::Header, [&](std::string& payload) {
        payload += static_cast<char>(plan.kind);
        appendU64(payload, static_cast<std::uint64_t>(plan.beganAtMs));
        appendU32(payload, static_cast<std::uint32_t>(plan.steps.size()));
    });
    std::string_view previousFrom;
    for (const PlannedStep& planned : plan.steps) {
        appendRecord(out, RecordType::PlanStep, [&](std::string& payload) {
            appendStep(payload, planned.step, previousFrom);
            payload += static_cast<char>(planned.source.known ? 1 : 0);
            appendU64(payload, planned.source.device);
            appendU64(payload, planned.source.file);
        });
        // A view into the plan, which outlives the loop, so no path is copied.
        previousFrom = planned.step.from;
    }
    return out;
}

std::string encodeDone(const std::vector<Step>& steps) {
    std::string out;
    appendRecord(out, RecordType::Done, [&](std::string& payload) {
        std::string_view previousFrom;
        for (const Step& step : steps) {
            appendStep(payload, step, previousFrom);
            previousFrom = step.from;
        }
    });
    return out;
}

fs::Result<JournalContents> decodeJournal(std::string_view bytes) {
    using Failure = fs::Result<JournalContents>;
    // A file shorter than the signature yields a shorter piece here and fails the comparison.
    if (bytes.substr(0, kSignature.size()) != kSignature) {
        return Failure::failure("不是重命名日志");
    }
    Reader reader(bytes.substr(kSignature.size()));
    const auto header = nextRecord(reader);
    if (!header || header->type != RecordType::Header) return Failure::failure("日志头已损坏");
    Reader headerReader(header->payload);
    const auto kind = headerReader.u8();
    const auto began = kind ? headerReader.u64() : std::nullopt;
    const auto count = began ? headerReader.u32() : std::nullopt;
    if (!count || !headerReader.atEnd() || !validKind(*kind))
        return Failure::failure("日志头已损坏");

    JournalContents contents;
    contents.plan.kind = BatchKind(*kind);
    contents.plan.beganAtMs = static_cast<std::int64_t>(*began);
    contents.plan.steps.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto record = nextRecord(reader);
        // The view refers to the last stored step, and push_back may move that step. It is
        // therefore taken anew on each turn and used before the push.
        const std::string_view previousFrom =
            i == 0 ? std::string_view() : contents.plan.steps.back().step.from;
        auto planned = record && record->type == RecordType::PlanStep
                           ? readPlannedStep(record->payload, previousFrom)
                           : std::nullopt;
        if (!planned) return Failure::failure("日志中的计划不完整");
        contents.plan.steps.push_back(std::move(*planned));
    }
    // Stops at the first record that is cut, damaged or of another type, and still succeeds with
    // the steps gathered so far.
    while (const auto record = nextRecord(reader)) {
        if (record->type != RecordType::Done || !readDone(record->payload, contents.done)) break;
    }
    return Failure::success(std::move(contents));
}

}  // namespace quorrel::journal
