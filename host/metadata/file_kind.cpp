/*
 * Picks the reader for a file from its leading bytes first and its extension second. A signature
 * that belongs to one kind settles the matter at once. ISO media files share one signature across
 * pictures, songs and videos, so their brand is looked at next and then the name. What no
 * signature settles goes by the extension alone and may stay Unknown. The extension tables are in
 * lower case without the dot, the form lowerExtension produces.
 */
#include "file_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace quorrel::metadata {
namespace {

std::string lowerExtension(std::string_view fileName) {
    const auto slash = fileName.find_last_of("/\\");
    // The folders go first, or a dot in one would count: "trip.2020/IMG" has no extension, while
    // "trip.2020/IMG.JPG" gives "jpg".
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(fileName.substr(dot + 1));
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // of non-ASCII names can be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

template <std::size_t N>
bool isOneOf(const std::string& value, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

constexpr std::array<std::string_view, 5> kJpegExtensions{"jpg", "jpeg", "jpe", "jfif", "jif"};
constexpr std::array<std::string_view, 3> kTiffExtensions{"tif", "tiff", "dng"};
constexpr std::array<std::string_view, 5> kHeifExtensions{"heic", "heif", "hif", "avif", "heics"};
constexpr std::array<std::string_view, 17> kAudioExtensions{
    "mp3", "mp2", "flac", "m4a", "m4b", "m4p", "ogg", "oga", "opus",
    "wav", "aif", "aiff", "ape", "wv",  "wma", "mpc", "spx"};
constexpr std::array<std::string_view, 16> kVideoExtensions{
    "mp4", "m4v", "mov", "qt",  "3gp", "3g2",  "mkv", "webm",
    "avi", "wmv", "asf", "flv", "mts", "m2ts", "ts",  "mpg"};
constexpr std::array<std::string_view, 12> kHeifBrands{
    "heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
// Brands are four characters long and compared exactly, so the closing space belongs to them.
constexpr std::array<std::string_view, 3> kAudioBrands{"M4A ", "M4B ", "M4P "};

// Expects lower case. No extension stands in two tables, so the order of the tests does not affect
// the result.
FileKind byExtension(const std::string& extension) {
    if (isOneOf(extension, kJpegExtensions)) return FileKind::Jpeg;
    if (isOneOf(extension, kTiffExtensions)) return FileKind::Tiff;
    if (isOneOf(extension, kHeifExtensions)) return FileKind::Heif;
    if (isOneOf(extension, kAudioExtensions)) return FileKind::Audio;
    if (isOneOf(extension, kVideoExtensions)) return FileKind::Video;
    return FileKind::Unknown;
}

// An ISO base media file (MP4, QuickTime, HEIF): its brands say whether it holds a picture.
FileKind isoMediaKind(std::string_view head, const std::string& extension) {
    // Bytes 8 to 11 hold the major brand; the caller has made sure that they are there.
    const std::string major(head.substr(8, 4));
    if (isOneOf(major, kHeifBrands)) return FileKind::Heif;
    if (isOneOf(major, kAudioBrands)) return FileKind::Audio;
    // A general brand such as "isom" does not tell songs from videos: with it, "a.m4b" is Audio
    // and "a.mp4" is Video. A name of another kind, such as "a.jpg", also gives Video, since the
    // container is already certain.
    const FileKind named = byExtension(extension);
    if (named == FileKind::Heif || named == FileKind::Audio) return named;
    return FileKind::Video;
}

}  // namespace

FileKind detectFileKind(std::string_view head, std::string_view fileName) {
    const std::string extension = lowerExtension(fileName);
    const auto startsWith = [head](std::string_view magic) { return head.starts_with(magic); };
    // The size is tested first because substr throws when the offset lies past the end; a short
    // head simply does not match.
    const auto at = [head](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };

    if (startsWith("\xFF\xD8\xFF")) return FileKind::Jpeg;
    // The length is given because these signatures contain a NUL, at which a view made from the
    // bare literal would stop: "MM\0*" would shrink to "MM". The two forms are TIFF's two byte
    // orders.
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4))) {
        return FileKind::Tiff;
    }
    if (at(4, "ftyp") && head.size() >= 12) return isoMediaKind(head, extension);
    // RIFF and FORM are general containers, so the type at byte 8 decides: RIFF with "WAVE" is
    // Audio here, with "AVI " Video below.
    if (startsWith("ID3") || startsWith("fLaC") || startsWith("OggS") || startsWith("MAC ") ||
        startsWith("wvpk") || (startsWith("RIFF") && at(8, "WAVE")) ||
        (startsWith("FORM") && (at(8, "AIFF") || at(8, "AIFC")))) {
        return FileKind::Audio;
    }
    if ((startsWith("RIFF") && at(8, "AVI ")) || startsWith("\x1A\x45\xDF\xA3") ||
        startsWith("FLV")) {
        return FileKind::Video;
    }
    // MPEG audio without a tag, Windows Media and transport streams tell too little by
    // themselves: the name decides, as it does for anything not recognised above.
    return byExtension(extension);
}

}  // namespace quorrel::metadata
