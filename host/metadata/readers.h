#pragma once

#include <cstdio>
#include <string>

#include "media_metadata.h"

// One reader per kind of file. Each reads the file already opened as `file`, at its start.
namespace quorrel::metadata {

// The most bytes a picture reader takes from a file, so a damaged one cannot make it read on
// and on.
inline constexpr long kPictureReadLimit = 16L << 20;

MetadataReading readJpeg(std::FILE* file);
MetadataReading readTiff(std::FILE* file);
MetadataReading readHeif(std::FILE* file);
// path: for its extension, which tells TagLib the kind of file where the content does not.
MetadataReading readAudio(std::FILE* file, const std::string& path);
MetadataReading readVideo(std::FILE* file);

}  // namespace quorrel::metadata
