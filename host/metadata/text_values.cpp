/*
 * Reduces raw metadata values to optionals, so that blank text and numbers below 1 count as
 * absent.
 */
#include "text_values.h"

namespace quorrel::metadata {

std::optional<std::string> trimmedText(std::string_view text) {
    const auto nul = text.find('\0');
    // Cutting first exposes the spaces before the NUL: "AB \0x" becomes "AB".
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::optional<std::int64_t> positive(std::int64_t value) {
    if (value <= 0) return std::nullopt;
    return value;
}

}  // namespace quorrel::metadata
