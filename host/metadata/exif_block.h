#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorrel::metadata {

// What the readers take from an EXIF block.
struct ExifFacts {
    std::optional<std::string> taken;
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<int> orientation;
    // The first image's ImageWidth and ImageLength: a TIFF file's pixel size.
    std::optional<std::int64_t> imageWidth;
    std::optional<std::int64_t> imageLength;
};

// Reads an EXIF block that starts with "Exif\0\0" and its TIFF header. Nothing when libexif
// finds no EXIF in it.
std::optional<ExifFacts> readExifBlock(const unsigned char* data, std::size_t size);

// The pixel size turned by an EXIF orientation: 5 to 8 turn the picture a quarter.
void applyOrientation(std::optional<int> orientation, std::optional<std::int64_t>& width,
                      std::optional<std::int64_t>& height);

// An EXIF date "YYYY:MM:DD HH:MM:SS" as "YYYY-MM-DDTHH:mm:ss"; nothing when it is blank, zero or
// not a date.
std::optional<std::string> exifDateTime(std::string_view text);

}  // namespace quorrel::metadata
