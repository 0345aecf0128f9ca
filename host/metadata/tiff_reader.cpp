// TIFF (and TIFF-based raw pictures): the file's start is itself an EXIF block's TIFF part.

#include <algorithm>
#include <cstring>
#include <vector>

#include "exif_block.h"
#include "readers.h"

namespace quorrel::metadata {

// Puts the six-byte "Exif\0\0" header before the file's first bytes, so that readExifBlock can
// parse a bare TIFF like an EXIF block.
MetadataReading readTiff(std::FILE* file) {
    static constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    std::fseek(file, 0, SEEK_END);
    // A failed ftell gives -1, which becomes 0; a 20 MiB file is cut to 16 MiB, so tags stored
    // beyond that are not in the block.
    const long size = std::clamp(std::ftell(file), 0L, kPictureReadLimit);
    std::rewind(file);
    std::vector<unsigned char> block(sizeof kExifHeader + std::size_t(size));
    std::memcpy(block.data(), kExifHeader, sizeof kExifHeader);
    const std::size_t count =
        std::fread(block.data() + sizeof kExifHeader, 1, std::size_t(size), file);
    // A short read would otherwise leave zero bytes at the end that the parser takes for file
    // content.
    block.resize(sizeof kExifHeader + count);

    const auto exif = readExifBlock(block.data(), block.size());
    if (!exif) return MetadataReading::failure(reason::kUnreadable);
    MediaMetadata found;
    found.taken = exif->taken;
    found.make = exif->make;
    found.model = exif->model;
    found.width = exif->imageWidth;
    found.height = exif->imageLength;
    applyOrientation(exif->orientation, found.width, found.height);
    if (found.empty()) return MetadataReading::failure(reason::kNothingFound);
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
