#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file at path opened for reading, when it is a regular file. It is looked at before it is
// opened, since opening some devices does something, and again once opened (without waiting, so
// a FIFO cannot block the open), in case another file took its place in between.
fs::Result<File> openRegularFile(const std::string& path) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return fs::Result<File>::failure(fs::osErrorText(errno));
    if (!S_ISREG(before.st_mode)) return fs::Result<File>::failure(reason::kNotAFile);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return fs::Result<File>::failure(fs::osErrorText(errno));
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return fs::Result<File>::failure(reason::kNotAFile);
    }
    // O_NONBLOCK stays: reads of a regular file ignore it.
    File file(::fdopen(descriptor, "rb"));
    if (!file) {
        const int error = errno;
        ::close(descriptor);
        return fs::Result<File>::failure(fs::osErrorText(error));
    }
    return fs::Result<File>::success(std::move(file));
}

}  // namespace

bool MediaMetadata::empty() const {
    return !taken && !make && !model && !width && !height && !artist && !album && !title &&
           !genre && !year && !track && !duration;
}

MetadataReading readMetadata(const std::string& path) {
    auto opened = openRegularFile(path);
    if (!opened.ok()) return MetadataReading::failure(opened.error());
    std::FILE* file = opened.value().get();
    char head[16];
    const std::size_t count = std::fread(head, 1, sizeof head, file);
    std::rewind(file);

    switch (detectFileKind(std::string_view(head, count), path)) {
        case FileKind::Jpeg:
            return readJpeg(file);
        case FileKind::Tiff:
            return readTiff(file);
        case FileKind::Heif:
            return readHeif(file);
        case FileKind::Audio:
            return readAudio(file, path);
        case FileKind::Video:
            return readVideo(file);
        case FileKind::Unknown:
            break;
    }
    return MetadataReading::failure(reason::kUnsupported);
}

}  // namespace quorrel::metadata
