#pragma once

#include <string_view>

namespace quorrel::metadata {

// Which reader a file goes to.
enum class FileKind { Jpeg, Tiff, Heif, Audio, Video, Unknown };

// Decides from the first bytes of a file (at least 16 when the file has them) and, where they
// do not tell, from its name's extension.
FileKind detectFileKind(std::string_view head, std::string_view fileName);

}  // namespace quorrel::metadata
