/*
 * Packs readings into bytes and back, and cuts a stream of bytes into length-prefixed messages.
 * The framing does not look at what a body holds, while encoding and decoding a reading go through
 * the same two tables of keys, which keeps both directions in step. A receiver takes messages
 * until none is left, then asks whether the rest starts badly, since getting no message does not
 * tell unfinished input from damage.
 */
#include "reader_wire.h"

#include <cstdint>

namespace quorrel::metadata::wire {
namespace {

// A reading's body: 'N' and the reason, or 'F' and the fields the file has, each a one-byte
// key and its value: a text as its length (4 bytes) and bytes, a number as 8 bytes.
constexpr char kNone = 'N', kFields = 'F';

struct TextField {
    char key;
    std::optional<std::string> MediaMetadata::*member;
};
struct NumberField {
    char key;
    std::optional<std::int64_t> MediaMetadata::*member;
};

// A key may stand in one of the two tables only: decoding goes through both for each key, so a
// shared one would take two values from the body.
constexpr TextField kTextFields[] = {
    {'t', &MediaMetadata::taken},  {'m', &MediaMetadata::make},  {'o', &MediaMetadata::model},
    {'a', &MediaMetadata::artist}, {'b', &MediaMetadata::album}, {'i', &MediaMetadata::title},
    {'g', &MediaMetadata::genre},
};
constexpr NumberField kNumberFields[] = {
    {'w', &MediaMetadata::width}, {'h', &MediaMetadata::height},   {'y', &MediaMetadata::year},
    {'k', &MediaMetadata::track}, {'d', &MediaMetadata::duration},
};

void appendUnsigned(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The caller makes sure that in holds enough bytes. Without the cast to uint8_t, a signed char
// such as 0xFF would widen to a negative number and set all the higher bits.
std::uint64_t unsignedAt(std::string_view in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(std::uint8_t(in[i])) << (8 * i);
    return value;
}

std::optional<std::string> takeText(std::string_view& in) {
    if (in.size() < 4) return std::nullopt;
    const std::size_t length = unsignedAt(in, 4);
    if (in.size() - 4 < length) return std::nullopt;
    std::string text(in.substr(4, length));
    in.remove_prefix(4 + length);
    return text;
}

}  // namespace

void appendMessage(std::string& out, std::string_view body) {
    appendUnsigned(out, body.size(), 4);
    out.append(body);
}

std::optional<Message> nextMessage(std::string_view in) {
    if (in.size() < 4) return std::nullopt;
    const std::size_t length = unsignedAt(in, 4);
    if (length > kLongestMessage || in.size() - 4 < length) return std::nullopt;
    // The body points into in, so it lasts only as long as the caller's buffer stays unchanged.
    // For the bytes 3 0 0 0 a b c d, body is abc and taken is 7.
    return Message{in.substr(4, length), 4 + length};
}

bool startsBadly(std::string_view in) {
    return in.size() >= 4 && unsignedAt(in, 4) > kLongestMessage;
}

std::string encodeReading(const MetadataReading& reading) {
    std::string body;
    if (!reading.ok()) {
        body.push_back(kNone);
        body += reading.error();
        return body;
    }
    body.push_back(kFields);
    const MediaMetadata& found = reading.value();
    for (const TextField& field : kTextFields) {
        // A text that is present but empty is still written, with length 0, so it stays distinct
        // from an absent one.
        if (const auto& value = found.*field.member) {
            body.push_back(field.key);
            appendUnsigned(body, value->size(), 4);
            body += *value;
        }
    }
    for (const NumberField& field : kNumberFields) {
        if (const auto& value = found.*field.member) {
            body.push_back(field.key);
            // A negative number survives the trip through unsigned and back. A width of 640
            // becomes w, 128, 2 and six zero bytes.
            appendUnsigned(body, std::uint64_t(*value), 8);
        }
    }
    return body;
}

std::optional<MetadataReading> decodeReading(std::string_view body) {
    if (body.empty()) return std::nullopt;
    const char kind = body.front();
    body.remove_prefix(1);
    if (kind == kNone) return MetadataReading::failure(std::string(body));
    if (kind != kFields) return std::nullopt;
    MediaMetadata found;
    while (!body.empty()) {
        const char key = body.front();
        body.remove_prefix(1);
        bool known = false;
        for (const TextField& field : kTextFields) {
            if (field.key != key) continue;
            auto text = takeText(body);
            if (!text) return std::nullopt;
            found.*field.member = std::move(*text);
            known = true;
        }
        for (const NumberField& field : kNumberFields) {
            if (field.key != key) continue;
            if (body.size() < 8) return std::nullopt;
            found.*field.member = std::int64_t(unsignedAt(body, 8));
            body.remove_prefix(8);
            known = true;
        }
        // Nothing tells how long an unknown key's value is, so it cannot be stepped over and the
        // whole reading is refused.
        if (!known) return std::nullopt;
    }
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata::wire
