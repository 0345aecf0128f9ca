#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "media_metadata.h"

// What the program and its metadata reader process say to each other over their socket. Each
// message is a 32-bit little-endian length and that many bytes: from the program, a file's
// path; from the reader, first an empty message once it is ready to read, then each file's
// reading, in the order the paths came.
namespace quorrel::metadata::wire {

// The longest message either side accepts; anything longer is damage.
inline constexpr std::size_t kLongestMessage = 1U << 20;

// Appends one message holding body to out.
void appendMessage(std::string& out, std::string_view body);

// The next whole message at the start of in: its body, and how many bytes of in it took.
// Nothing when in does not yet hold a whole message.
struct Message {
    std::string_view body;
    std::size_t taken;
};
std::optional<Message> nextMessage(std::string_view in);
// Whether in starts with a length no message may have.
bool startsBadly(std::string_view in);

std::string encodeReading(const MetadataReading& reading);
// Nothing when body is not a reading this program wrote.
std::optional<MetadataReading> decodeReading(std::string_view body);

}  // namespace quorrel::metadata::wire
