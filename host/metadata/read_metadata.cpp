/*
 * Opens the path, picks a reader from up to 16 leading bytes and the path, and returns that
 * reader's result unchanged. The JPEG, TIFF and video readers share the stream opened here, while
 * the HEIF and audio readers get the path instead.
 */
#include <cerrno>
#include <cstdio>
#include <memory>

#include "../fs/os_error.h"
#include "file_kind.h"
#include "media_metadata.h"
#include "readers.h"

namespace quorrel::metadata {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool MediaMetadata::empty() const {
    return !taken && !make && !model && !width && !height && !artist && !album && !title &&
           !genre && !year && !track && !duration;
}

MetadataReading readMetadata(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return MetadataReading::failure(fs::osErrorText(errno));
    char head[16];
    const std::size_t count = std::fread(head, 1, sizeof head, file.get());
    // The bytes taken for detection are given back, because the readers expect the stream at its
    // start.
    std::rewind(file.get());

    switch (detectFileKind(std::string_view(head, count), path)) {
        case FileKind::Jpeg:
            return readJpeg(file.get());
        case FileKind::Tiff:
            return readTiff(file.get());
        case FileKind::Heif:
            return readHeif(path);
        case FileKind::Audio:
            return readAudio(path);
        case FileKind::Video:
            return readVideo(file.get());
        case FileKind::Unknown:
            break;
    }
    return MetadataReading::failure(reason::kUnsupported);
}

}  // namespace quorrel::metadata
