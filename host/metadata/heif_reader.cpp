// HEIF and AVIF: libheif reads the boxes, from the file this reader opened; the primary image's
// EXIF block goes to libexif.

#include <libheif/heif.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "exif_block.h"
#include "readers.h"

namespace quorrel::metadata {
namespace {

// EXIF blocks are a few dozen KiB; a larger declared size is damage.
constexpr std::size_t kExifSizeLimit = 4U << 20;

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

void initialiseOnce() {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

// An EXIF item starts with the offset of its TIFF header, which may be preceded by "Exif\0\0".
std::vector<unsigned char> exifBlockOf(const std::vector<unsigned char>& item) {
    if (item.size() < 4) return {};
    const std::size_t offset = (std::size_t(item[0]) << 24) | (std::size_t(item[1]) << 16) |
                               (std::size_t(item[2]) << 8) | std::size_t(item[3]);
    if (offset >= item.size() - 4) return {};
    const auto tiff = item.begin() + 4 + std::ptrdiff_t(offset);
    static constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<unsigned char> block;
    const bool hasHeader = item.end() - tiff >= 6 && std::equal(kExifHeader, kExifHeader + 6, tiff);
    if (!hasHeader) block.assign(kExifHeader, kExifHeader + 6);
    block.insert(block.end(), tiff, item.end());
    return block;
}

std::optional<ExifFacts> exifOf(heif_image_handle* image) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(image, "Exif", &id, 1) < 1) {
        return std::nullopt;
    }
    const std::size_t size = heif_image_handle_get_metadata_size(image, id);
    if (size == 0 || size > kExifSizeLimit) return std::nullopt;
    std::vector<unsigned char> item(size);
    if (heif_image_handle_get_metadata(image, id, item.data()).code != heif_error_Ok) {
        return std::nullopt;
    }
    const std::vector<unsigned char> block = exifBlockOf(item);
    return readExifBlock(block.data(), block.size());
}

// libheif reads through these from the opened file.
struct OpenedFile {
    std::FILE* file;
    std::int64_t size;
};

std::int64_t positionIn(void* opened) {
    return ::ftello(static_cast<OpenedFile*>(opened)->file);
}

int readFrom(void* data, std::size_t size, void* opened) {
    return std::fread(data, 1, size, static_cast<OpenedFile*>(opened)->file) == size ? 0 : -1;
}

int seekIn(std::int64_t position, void* opened) {
    return ::fseeko(static_cast<OpenedFile*>(opened)->file, off_t(position), SEEK_SET);
}

heif_reader_grow_status sizeReached(std::int64_t size, void* opened) {
    return size <= static_cast<OpenedFile*>(opened)->size ? heif_reader_grow_status_size_reached
                                                          : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kFileReader{1, positionIn, readFrom, seekIn, sizeReached};

}  // namespace

MetadataReading readHeif(std::FILE* file) {
    initialiseOnce();
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) return MetadataReading::failure(reason::kUnreadable);
    OpenedFile opened{file, std::int64_t(st.st_size)};
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return MetadataReading::failure(reason::kUnreadable);
    if (heif_context_read_from_reader(context.get(), &kFileReader, &opened, nullptr).code !=
        heif_error_Ok) {
        return MetadataReading::failure(reason::kUnreadable);
    }
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) {
        return MetadataReading::failure(reason::kUnreadable);
    }
    std::unique_ptr<heif_image_handle, HandleDeleter> image(primary);

    MediaMetadata found;
    // libheif gives the size with the container's rotation already applied, and that rotation
    // is the one viewers follow, so the EXIF orientation is not applied again.
    if (const int width = heif_image_handle_get_width(image.get()); width > 0) found.width = width;
    if (const int height = heif_image_handle_get_height(image.get()); height > 0) {
        found.height = height;
    }
    if (const auto exif = exifOf(image.get())) {
        found.taken = exif->taken;
        found.make = exif->make;
        found.model = exif->model;
    }
    if (found.empty()) return MetadataReading::failure(reason::kNothingFound);
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
