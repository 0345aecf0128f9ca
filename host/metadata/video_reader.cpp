// Videos: MediaInfoLib, fed from the file by this reader so that what it may read is bounded.

#include <MediaInfo/MediaInfo.h>
#include <ZenLib/Ztring.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "exif_block.h"
#include "readers.h"
#include "text_values.h"

namespace quorrel::metadata {
namespace {

using MediaInfoLib::MediaInfo;

// MediaInfo asks for the parts of the file it needs; past these it is given no more.
constexpr std::uint64_t kFeedLimit = 64ULL << 20;
constexpr int kSeekLimit = 1000;
constexpr std::size_t kChunk = 64 * 1024;

// Hands the file to MediaInfo chunk by chunk, going where it asks, until it has what it needs.
void feed(MediaInfo& info, std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    info.Open_Buffer_Init(ZenLib::int64u(size < 0 ? 0 : size), 0);
    std::vector<ZenLib::int8u> chunk(kChunk);
    std::uint64_t fed = 0;
    int seeks = 0;
    while (fed < kFeedLimit) {
        const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file);
        if (count == 0) break;
        fed += count;
        // Bit 3: MediaInfo has finished with the file.
        if (info.Open_Buffer_Continue(chunk.data(), count) & 0x08) break;
        const ZenLib::int64u wanted = info.Open_Buffer_Continue_GoTo_Get();
        if (wanted == ZenLib::int64u(-1)) continue;
        if (++seeks > kSeekLimit || wanted > ZenLib::int64u(size)) break;
        if (std::fseek(file, long(wanted), SEEK_SET) != 0) break;
        info.Open_Buffer_Init(ZenLib::int64u(size), wanted);
    }
    info.Open_Buffer_Finalize();
}

std::string utf8(const MediaInfoLib::String& text) {
    return ZenLib::Ztring(text).To_UTF8();
}

std::string field(MediaInfo& info, MediaInfoLib::stream_t stream, const wchar_t* name) {
    return utf8(info.Get(stream, 0, name));
}

std::optional<double> numberOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumberOf(const std::string& text) {
    const auto value = numberOf(text);
    if (!value || *value < 1 || *value > 9.0e15) return std::nullopt;
    return std::int64_t(std::llround(*value));
}

// MediaInfo writes dates as "2023-07-04 12:34:56 UTC" (older versions put "UTC " first); the
// digits are taken as written. A QuickTime time of zero means "not set".
std::optional<std::string> dateTimeIn(const std::string& text) {
    for (std::size_t start = 0; start + 19 <= text.size(); ++start) {
        if (const auto found = exifDateTime(std::string_view(text).substr(start, 19))) {
            if (found->starts_with("1904-01-01T00:00:00") ||
                found->starts_with("1970-01-01T00:00:00")) {
                return std::nullopt;
            }
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> recordedAt(MediaInfo& info) {
    for (const wchar_t* name : {L"Recorded_Date", L"Encoded_Date", L"Tagged_Date"}) {
        if (auto found = dateTimeIn(field(info, MediaInfoLib::Stream_General, name))) return found;
    }
    return std::nullopt;
}

}  // namespace

MetadataReading readVideo(std::FILE* file) {
    MediaInfo info;
    info.Option(L"ParseSpeed", L"0");
    info.Option(L"File_TestContinuousFileNames", L"0");
    info.Option(L"Internet", L"No");
    feed(info, file);
    if (info.Count_Get(MediaInfoLib::Stream_General) == 0 ||
        field(info, MediaInfoLib::Stream_General, L"Format").empty()) {
        return MetadataReading::failure(reason::kUnreadable);
    }

    MediaMetadata found;
    found.taken = recordedAt(info);
    found.duration = wholeNumberOf(field(info, MediaInfoLib::Stream_General, L"Duration"));
    found.title = trimmedText(field(info, MediaInfoLib::Stream_General, L"Title"));
    found.artist = trimmedText(field(info, MediaInfoLib::Stream_General, L"Performer"));
    found.album = trimmedText(field(info, MediaInfoLib::Stream_General, L"Album"));
    found.genre = trimmedText(field(info, MediaInfoLib::Stream_General, L"Genre"));
    if (info.Count_Get(MediaInfoLib::Stream_Video) > 0) {
        found.width = wholeNumberOf(field(info, MediaInfoLib::Stream_Video, L"Width"));
        found.height = wholeNumberOf(field(info, MediaInfoLib::Stream_Video, L"Height"));
        const auto rotation = numberOf(field(info, MediaInfoLib::Stream_Video, L"Rotation"));
        if (rotation && std::llabs(std::llround(*rotation)) % 180 == 90) {
            std::swap(found.width, found.height);
        }
    }
    if (found.empty()) return MetadataReading::failure(reason::kNothingFound);
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
