#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Paths between the page's text and the system's bytes, for the Qt side of
// the host: fs::name_text over QString's UTF-16 (on Windows fs::wtf8, under
// which every text names a path).
namespace quorrel::bridge {

// The page's text of a path, a name or a message that holds one.
QString textOfBytes(std::string_view bytes);

// The bytes the page's text names; nothing when it holds a lone surrogate
// that names none (see cannotNameBytes).
std::optional<std::string> bytesOfText(const QString& text);

// Why text names no bytes, in the user's words: the first code unit at fault.
QString cannotNameBytes(const QString& text);

}  // namespace quorrel::bridge
