// JPEG: libjpeg reads the headers up to the picture data, keeping the APP1 segment, whose EXIF
// block then goes to libexif.

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <vector>

#include "exif_block.h"
#include "readers.h"

namespace quorrel::metadata {
namespace {

constexpr std::size_t kChunk = 4096;

// A source that reads the file in chunks and ends it (with an end-of-image marker, as libjpeg's
// own file source does) at its end or at the read limit.
struct BoundedSource {
    // Must stay the first member: libjpeg holds a pointer to it, which the callbacks cast back to
    // the whole BoundedSource.
    jpeg_source_mgr base;
    std::FILE* file;
    // Bytes read or skipped so far, held against kPictureReadLimit.
    long taken;
    JOCTET buffer[kChunk];
};

const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Returning FALSE would tell libjpeg to suspend, so the end of the file, a read error and the
// limit all supply the end marker instead. The limit is tested before a chunk is read, so the last
// chunk may run past it.
boolean fillBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<BoundedSource*>(info->src);
    std::size_t count = 0;
    if (source->taken < kPictureReadLimit)
        count = std::fread(source->buffer, 1, kChunk, source->file);
    if (count == 0) {
        source->base.next_input_byte = kEndOfImage;
        source->base.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    source->taken += long(count);
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = count;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<BoundedSource*>(info->src);
    if (count <= 0) return;
    if (std::size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= std::size_t(count);
        return;
    }
    // With 1000 bytes buffered, a skip of 10000 moves the file on by 9000, and those count towards
    // the limit as if read. The emptied buffer makes libjpeg call fillBuffer for its next byte.
    const long beyond = count - long(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    source->taken += beyond;
    if (source->taken >= kPictureReadLimit || std::fseek(source->file, beyond, SEEK_CUR) != 0) {
        // Makes the next fillBuffer supply the end marker, also when the seek failed.
        source->taken = kPictureReadLimit;
    }
}

struct ErrorJump {
    // First for the same reason as in BoundedSource: leave casts info->err back to ErrorJump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; this goes back to
// the setjmp in readHeader.
void leave(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

struct JpegHeader {
    long width = 0;
    long height = 0;
    std::vector<unsigned char> exif;
};

// memcmp covers the two NULs as well, where a string comparison would stop at the first.
bool startsWithExifHeader(const jpeg_saved_marker_ptr marker) {
    return marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

// Plain C data only in this frame: an error leaves it by longjmp.
bool readHeader(std::FILE* file, JpegHeader& header) {
    jpeg_decompress_struct info;
    ErrorJump errors;
    BoundedSource source;
    // Fills in all the default handlers, so the two replacements must follow it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = leave;
    errors.base.emit_message = quiet;
    // Set before jpeg_create_decompress because that call can already report an error.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // An empty buffer makes the first read call fillBuffer. info.src is set only after
    // jpeg_create_decompress, which clears the struct apart from err.
    source.base = {};
    source.base.init_source = initSource;
    source.base.fill_input_buffer = fillBuffer;
    source.base.skip_input_data = skipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = termSource;
    source.file = file;
    source.taken = 0;
    info.src = &source.base;
    // Must precede jpeg_read_header, as libjpeg otherwise drops the segment's content. A segment
    // holds at most 65533 data bytes, so 0xFFFF cuts nothing off.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    header.width = long(info.image_width);
    header.height = long(info.image_height);
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        // APP1 can also carry other data such as XMP, so the header is checked; the first EXIF
        // segment wins.
        if (marker->marker == JPEG_APP0 + 1 && startsWithExifHeader(marker)) {
            header.exif.assign(marker->data, marker->data + marker->data_length);
            break;
        }
    }
    // Frees the saved markers too, which is why the EXIF bytes were copied out first.
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

MetadataReading readJpeg(std::FILE* file) {
    JpegHeader header;
    if (!readHeader(file, header)) return MetadataReading::failure(reason::kUnreadable);
    MediaMetadata found;
    found.width = header.width;
    found.height = header.height;
    // Without an EXIF segment the vector is empty and readExifBlock returns nothing; the picture
    // size still makes a successful reading.
    if (const auto exif = readExifBlock(header.exif.data(), header.exif.size())) {
        found.taken = exif->taken;
        found.make = exif->make;
        found.model = exif->model;
        // The JPEG header gives the size as stored, before the turn that viewers apply.
        applyOrientation(exif->orientation, found.width, found.height);
    }
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
