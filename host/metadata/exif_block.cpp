/*
 * Turns a raw EXIF block into checked values. libexif parses the bytes, small helpers fetch single
 * entries and test their format and size, and readExifBlock gathers the results. A missing or
 * ill-formed entry leaves its field empty without failing the block. Turning the pixel size is a
 * separate step, as the size may come from outside the EXIF block.
 */
#include "exif_block.h"

#include <libexif/exif-data.h>

#include <cctype>
#include <memory>
#include <string_view>

#include "text_values.h"

namespace quorrel::metadata {
namespace {

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// The object is created empty and filled afterwards because libexif applies its options while
// loading; clearing one later would be too late.
ExifDataPtr loadExif(const unsigned char* data, std::size_t size) {
    ExifDataPtr exif(exif_data_new());
    if (!exif) return nullptr;
    // As read, with nothing added or "fixed" to follow the standard.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
    return exif;
}

// The view borrows the entry's bytes, so it must not outlive the ExifData. It spans the whole
// entry, a closing NUL included.
std::string_view asciiOf(const ExifEntry* entry) {
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return {};
    return {reinterpret_cast<const char*>(entry->data), entry->size};
}

// libexif keeps values in the block's own byte order: the bytes 00 06 are 6 in Motorola order but
// 1536 in Intel order.
std::optional<std::int64_t> numberOf(const ExifEntry* entry, ExifByteOrder order) {
    if (entry == nullptr || entry->data == nullptr || entry->components < 1) return std::nullopt;
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
        return exif_get_short(entry->data, order);
    }
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
        return exif_get_long(entry->data, order);
    }
    return std::nullopt;
}

const ExifEntry* entryIn(ExifData* exif, ExifIfd ifd, ExifTag tag) {
    return exif->ifd[ifd] == nullptr ? nullptr : exif_content_get_entry(exif->ifd[ifd], tag);
}

// Both characters must already be known to be digits: "07" gives 0 * 10 + 7 = 7.
bool twoDigitsWithin(std::string_view digits, int low, int high) {
    const int value = (digits[0] - '0') * 10 + (digits[1] - '0');
    return value >= low && value <= high;
}

}  // namespace

std::optional<std::string> exifDateTime(std::string_view text) {
    // Positions of the digits in "YYYY:MM:DD HH:MM:SS"; the separators may be any character.
    constexpr std::size_t kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    // Longer text is accepted and cut to 19 characters below, which drops a closing NUL.
    if (text.size() < 19) return std::nullopt;
    for (std::size_t position : kDigits) {
        if (!std::isdigit(static_cast<unsigned char>(text[position]))) return std::nullopt;
    }
    // Comes after the digit test because the range checks do arithmetic on the characters.
    if (text.substr(0, 4) == "0000" || !twoDigitsWithin(text.substr(5, 2), 1, 12) ||
        !twoDigitsWithin(text.substr(8, 2), 1, 31) || !twoDigitsWithin(text.substr(11, 2), 0, 23) ||
        !twoDigitsWithin(text.substr(14, 2), 0, 59) ||
        !twoDigitsWithin(text.substr(17, 2), 0, 59)) {
        return std::nullopt;
    }
    // For example, "2021:07:04 09:05:00" becomes "2021-07-04T09:05:00".
    std::string iso(text.substr(0, 19));
    iso[4] = '-';
    iso[7] = '-';
    iso[10] = 'T';
    iso[13] = ':';
    iso[16] = ':';
    return iso;
}

std::optional<ExifFacts> readExifBlock(const unsigned char* data, std::size_t size) {
    // The six bytes of "Exif\0\0" and the eight of a TIFF header make 14. A caller that found no
    // EXIF can pass an empty block and ends here.
    if (data == nullptr || size < 14) return std::nullopt;
    const ExifDataPtr exif = loadExif(data, size);
    if (!exif) return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(exif.get());

    ExifFacts facts;
    facts.taken =
        exifDateTime(asciiOf(entryIn(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL)));
    // The digitised date serves only when the original one is missing or was rejected.
    if (!facts.taken) {
        facts.taken =
            exifDateTime(asciiOf(entryIn(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED)));
    }
    facts.make = trimmedText(asciiOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_MAKE)));
    facts.model = trimmedText(asciiOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_MODEL)));
    if (const auto orientation =
            numberOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), order)) {
        facts.orientation = static_cast<int>(*orientation);
    }
    facts.imageWidth = numberOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH), order);
    facts.imageLength = numberOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH), order);
    return facts;
}

void applyOrientation(std::optional<int> orientation, std::optional<std::int64_t>& width,
                      std::optional<std::int64_t>& height) {
    // An absent or other orientation leaves the size alone. With 6, 4000 by 3000 becomes 3000 by
    // 4000; an absent side changes places too.
    if (orientation && *orientation >= 5 && *orientation <= 8) std::swap(width, height);
}

}  // namespace quorrel::metadata
