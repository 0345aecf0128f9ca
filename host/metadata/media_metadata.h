#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "../fs/result.h"

namespace quorrel::metadata {

// What a photo, song or video says about itself. A field the file lacks is empty.
struct MediaMetadata {
    // When a photo was taken or a video recorded, as "YYYY-MM-DDTHH:mm:ss": the digits the file
    // holds, with no time zone applied.
    std::optional<std::string> taken;
    std::optional<std::string> make;
    std::optional<std::string> model;
    // Pixel size as the picture is meant to be seen (turned as its orientation says).
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> title;
    std::optional<std::string> genre;
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> track;
    // Play time in milliseconds.
    std::optional<std::int64_t> duration;

    bool empty() const;
};

// A file's metadata, or the reason it has none.
using MetadataReading = fs::Result<MediaMetadata>;

// Reads the metadata of the file at path with the reader its content (or else its extension)
// calls for. Damaged or hostile files give a failure or an exception (a library's, or
// std::bad_alloc), which the reader process turns into a failure. Anything but a regular file
// (a FIFO, a device, a folder) is refused without being opened for reading, so it cannot block.
MetadataReading readMetadata(const std::string& path);

// What reads one file: readMetadata, or a stand-in in the tests.
using FileReader = std::function<MetadataReading(const std::string& path)>;

// The reasons a file has no metadata.
namespace reason {
inline constexpr const char* kUnsupported = "不支持的文件类型";
inline constexpr const char* kUnreadable = "无法识别文件内容";
inline constexpr const char* kNothingFound = "文件中没有元数据";
inline constexpr const char* kTimedOut = "读取超时";
inline constexpr const char* kNotAFile = "不是普通文件";
// The reader process ended while it read the file (it crashed, or was killed).
inline constexpr const char* kReaderFailed = "读取失败";
inline constexpr const char* kNoReader = "无法启动元数据读取程序";
}  // namespace reason

}  // namespace quorrel::metadata
