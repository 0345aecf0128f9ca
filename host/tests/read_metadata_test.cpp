#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "../metadata/file_kind.h"
#include "../metadata/media_metadata.h"
#include "../metadata/reader_processes.h"
#include "test_support.h"

namespace quorrel::metadata {
namespace {

using namespace std::chrono_literals;
using quorrel::testing::TempDir;

// A read that takes longer than this, even on a loaded machine, is hanging.
constexpr std::chrono::milliseconds kWideTimeBound = 10s;

std::string fixture(const std::string& name) {
    return std::string(QUORREL_METADATA_FIXTURES) + "/" + name;
}

// Every field but the play time, which encoders round; compared as one text so a failure
// shows all of them.
std::string describe(const MediaMetadata& m) {
    std::ostringstream out;
    // Absent fields leave no trace in the text, so comparing it also proves that no unexpected
    // field was read. Each entry ends with a space, which the expected texts must have too.
    const auto put = [&out](const char* key, const auto& value) {
        if (value) out << key << "=" << *value << " ";
    };
    put("taken", m.taken);
    put("make", m.make);
    put("model", m.model);
    put("width", m.width);
    put("height", m.height);
    put("artist", m.artist);
    put("album", m.album);
    put("title", m.title);
    put("genre", m.genre);
    put("year", m.year);
    put("track", m.track);
    return out.str();
}

// Reads a file, failing the test when the read takes longer than kWideTimeBound.
MetadataReading timedRead(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    MetadataReading reading = readMetadata(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWideTimeBound) << path;
    return reading;
}

// fields is the exact text describe gives. The duration is in milliseconds and is compared
// separately, within 150 of the expected value.
struct GoodFile {
    const char* file;
    const char* fields;
    std::int64_t duration;  // 0: none
};

TEST(ReadMetadata, ReadsWhatEachKindOfFileHolds) {
    const GoodFile cases[] = {
        // The offset tag (+08:00) is not applied: the camera's digits stand.
        {"photo.jpg", "taken=2024-01-20T15:30:22 make=Canon model=EOS 5D width=16 height=8 ", 0},
        {"digitized.jpg", "taken=2023-12-31T23:59:58 width=16 height=8 ", 0},
        {"plain.jpg", "width=16 height=8 ", 0},
        {"rotated.jpg", "model=Phone width=8 height=16 ", 0},
        {"photo.heic", "taken=2024-01-20T15:30:22 make=Canon model=EOS 5D width=16 height=8 ", 0},
        {"photo.tif", "taken=2022-06-01T08:09:10 make=Nikon model=D90 width=16 height=8 ", 0},
        {"v1.mp3",
         "artist=Old Artist album=Old Album title=Old Title genre=Rock year=1999 track=7 ", 1000},
        {"v2.mp3", "artist=歌手 album=Album title=Song/Title genre=Pop year=2021 track=3 ", 2000},
        {"song.flac",
         "artist=Flac Artist album=Flac Album title=Flac Title genre=Jazz year=2020 track=12 ",
         1500},
        {"song.m4a",
         "artist=M4A Artist album=M4A Album title=M4A Title genre=Blues year=2019 track=5 ", 1000},
        {"clip.mp4", "taken=2023-07-04T12:34:56 width=32 height=16 title=Clip ", 2000},
        {"rotated.mp4", "taken=2023-07-04T12:34:56 width=16 height=32 ", 1000},
    };
    for (const GoodFile& c : cases) {
        const auto reading = timedRead(fixture(c.file));
        ASSERT_TRUE(reading.ok()) << c.file << ": " << reading.error();
        EXPECT_EQ(describe(reading.value()), c.fields) << c.file;
        const auto duration = reading.value().duration;
        // Zero asks for the field to be absent; a play time that is present but 0 would fail.
        if (c.duration == 0) {
            EXPECT_FALSE(duration) << c.file;
        } else {
            ASSERT_TRUE(duration) << c.file;
            EXPECT_NEAR(double(*duration), double(c.duration), 150.0) << c.file;
        }
    }
}

// Three callers at once, as the page's calls in flight, served by three reader processes
// handed a few paths at a time.
TEST(ReadMetadata, ReadsEveryKindInReaderProcessesAsItDoesHere) {
    const char* files[] = {"photo.jpg", "rotated.jpg", "photo.heic", "photo.tif", "v1.mp3",
                           "v2.mp3",    "song.flac",   "song.m4a",   "clip.mp4",  "rotated.mp4"};
    std::vector<std::string> paths;
    for (int round = 0; round < 20; ++round) {
        for (const char* file : files) paths.push_back(fixture(file));
    }
    ReaderProcesses readers({QUORREL_METADATA_READER, kWideTimeBound, 3, kReaderMemoryLimit, 5});
    std::vector<MetadataReading> answers[3];
    std::vector<std::thread> callers;
    for (auto& answer : answers) {
        callers.emplace_back([&readers, &paths, &answer] { answer = readers.readAll(paths); });
    }
    for (std::thread& caller : callers) caller.join();
    for (const auto& together : answers) {
        ASSERT_EQ(together.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const auto alone = readMetadata(paths[i]);
            ASSERT_TRUE(alone.ok() && together[i].ok()) << paths[i];
            EXPECT_EQ(describe(together[i].value()), describe(alone.value())) << paths[i];
            EXPECT_EQ(together[i].value().duration, alone.value().duration) << paths[i];
        }
    }
}

// The fields expected here can come only from the reader that fits the content, as the extension
// points to the wrong one.
TEST(ReadMetadata, ChoosesTheReaderByContentBeforeTheName) {
    TempDir dir;
    // A JPEG named like a song, and a song named like a photo.
    const auto jpeg = dir.writeFile("photo.mp3", quorrel::testing::readFile(fixture("photo.jpg")));
    const auto song = dir.writeFile("song.jpg", quorrel::testing::readFile(fixture("song.flac")));
    const auto first = timedRead(jpeg);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value().model, "EOS 5D");
    const auto second = timedRead(song);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second.value().artist, "Flac Artist");
}

// A little-endian TIFF header and first IFD, with a Make and Model padded as some cameras do,
// an orientation, a size, and an EXIF IFD with the time taken and an offset. nextIfd is the
// first IFD's link to the next; exifIfd where the EXIF pointer leads (0: after the first IFD).
std::string tiffBlock(std::uint32_t nextIfd = 0, std::uint32_t exifIfd = 0) {
    std::string out;
    // The block is little-endian: the low byte goes first, and u32 writes its low half first.
    const auto u16 = [&out](unsigned value) {
        out.push_back(char(value & 0xFF));
        out.push_back(char(value >> 8));
    };
    const auto u32 = [&](std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    };
    // The lengths are given because the texts contain NULs or end in one that counts; a plain
    // literal would stop at the first.
    const std::string make("NIKON CORPORATION\0\0 ", 20);
    const std::string model("D850  \0", 7);
    const std::string taken("2021:11:05 07:08:09", 20);
    const std::string offset("-05:00", 7);
    const std::uint32_t ifd0 = 8, ifd0Entries = 6;
    // An IFD takes 2 bytes for the entry count, 12 for each entry and 4 for the link to the next.
    // So the EXIF IFD starts at 8 + 2 + 72 + 4 = 86 and the texts at 86 + 2 + 24 + 4 = 116.
    const std::uint32_t exif = ifd0 + 2 + ifd0Entries * 12 + 4, exifEntries = 2;
    const std::uint32_t data = exif + 2 + exifEntries * 12 + 4;
    out += "II";
    u16(42);
    u32(ifd0);
    u16(ifd0Entries);
    // The last four bytes hold the value itself if it fits, otherwise the offset of the data. A
    // SHORT stands in the first two of them, which is where the little-endian u32 puts a small
    // number, so one writer serves both types.
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    entry(0x0100, 3, 1, 40);                                   // ImageWidth, SHORT
    entry(0x0101, 4, 1, 30);                                   // ImageLength, LONG
    entry(0x010F, 2, std::uint32_t(make.size()), data);        // Make
    entry(0x0110, 2, std::uint32_t(model.size()), data + 20);  // Model
    entry(0x0112, 3, 1, 8);                                    // Orientation 8: turned
    entry(0x8769, 4, 1, exifIfd == 0 ? exif : exifIfd);        // the EXIF IFD
    u32(nextIfd);
    u16(exifEntries);
    // The texts follow one another, so each offset is the sum of the lengths before it: 20 for the
    // make, plus 7 for the model gives 27, plus 20 for the time gives 47.
    entry(0x9003, 2, std::uint32_t(taken.size()), data + 27);   // DateTimeOriginal
    entry(0x9011, 2, std::uint32_t(offset.size()), data + 47);  // OffsetTimeOriginal
    u32(0);
    // The order must match the offsets written in the entries above. Changing the length of one
    // text moves all those after it.
    out += make + model + taken + offset;
    return out;
}

// A JPEG whose first segment is an EXIF block holding tiff.
std::string jpegWithExif(const std::string& tiff) {
    const std::string plain = quorrel::testing::readFile(fixture("plain.jpg"));
    // The segment length counts its own two bytes, the six of the Exif mark and the TIFF block,
    // but not the FF E1 marker. The default block of 170 bytes gives 178. It is stored in 16 bits,
    // high byte first, so a block may have at most 65527 bytes.
    const std::size_t length = 2 + 6 + tiff.size();
    std::string segment = "\xFF\xE1";
    segment.push_back(char(length >> 8));
    segment.push_back(char(length & 0xFF));
    segment += std::string("Exif\0\0", 6) + tiff;
    // The first two bytes of a JPEG are its start marker; the segment goes right behind them,
    // before everything else.
    return plain.substr(0, 2) + segment + plain.substr(2);
}

TEST(ReadMetadata, TrimsCameraNamesAndTurnsTheSizeOfTurnedPictures) {
    TempDir dir;
    const auto tiff = timedRead(dir.writeFile("camera.tif", tiffBlock()));
    ASSERT_TRUE(tiff.ok()) << tiff.error();
    // Orientation 8 is a quarter turn, so the stored 40 x 30 becomes 30 x 40. The NULs and spaces
    // that pad make and model are gone, and the offset of -05:00 leaves the time as it was.
    EXPECT_EQ(describe(tiff.value()),
              "taken=2021-11-05T07:08:09 make=NIKON CORPORATION model=D850 width=30 height=40 ");

    // In a JPEG the size comes from the picture itself, and is turned the same way.
    const auto jpeg = timedRead(dir.writeFile("camera.jpg", jpegWithExif(tiffBlock())));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    // The picture is 16 x 8 and comes out as 8 x 16; the 40 x 30 in the EXIF block is ignored.
    EXPECT_EQ(describe(jpeg.value()),
              "taken=2021-11-05T07:08:09 make=NIKON CORPORATION model=D850 width=8 height=16 ");
}

std::string bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned value : values) out.push_back(char(value));
    return out;
}

// A box is a 32-bit size, high byte first, a type of four characters and the content. The size
// includes the 8 bytes of the header; any size but 0 is written as given, whether it is true or
// not.
std::string box(const std::string& type, const std::string& content, std::uint32_t size = 0) {
    const std::uint32_t declared = size != 0 ? size : std::uint32_t(8 + content.size());
    return bytes(
               {declared >> 24, (declared >> 16) & 0xFF, (declared >> 8) & 0xFF, declared & 0xFF}) +
           type + content;
}

// The content is the main brand, a four-byte version and the list of compatible brands, here the
// same brand and isom.
std::string ftyp(const std::string& brand) {
    return box("ftyp", brand + bytes({0, 0, 0, 0}) + brand + "isom");
}

std::string garbage(std::size_t size) {
    // The seed is fixed and the standard defines the generator's output, so every run tests the
    // same bytes.
    std::mt19937 random(20240120);
    std::string out(size, '\0');
    for (char& c : out) c = char(random());
    return out;
}

std::string cut(const std::string& name, std::size_t size) {
    return quorrel::testing::readFile(fixture(name)).substr(0, size);
}

struct HostileFile {
    const char* name;
    std::string content;
    bool someFields;  // what may still be read of it; otherwise none
};

TEST(ReadMetadata, HostileFilesGiveNoneOrWhatIsSoundNeverACrashOrAHang) {
    // A box of size 1 announces a 64-bit size; 0 means "to the end"; a size beyond the file
    // or smaller than a box header is damage.
    const std::string looping = box("moov", box("trak", "", 1) + bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    // Each inner box claims 4 bytes, less than its own header, so moving on by the size would land
    // inside that header.
    const std::string selfSized = box("moov", box("udta", "", 4) + box("udta", "", 4));
    // The inner box claims almost 4 GB with one byte of content; added to a position in 32 bits,
    // that size would wrap round.
    const std::string huge = box("moov", box("trak", "x", 0xFFFFFFF0U));
    // The 64-bit size is 2 to the power of 62, and a sound moov box follows the false one.
    const std::string hugeLong =
        box("mdat", bytes({0x40, 0, 0, 0, 0, 0, 0, 0}) + "x", 1) + box("moov", "");
    const HostileFile cases[] = {
        {"empty.jpg", "", false},
        {"garbage.jpg", garbage(70000), false},
        {"garbage.heic", garbage(70000), false},
        {"garbage.mp4", garbage(70000), false},
        {"garbage.tif", std::string("II*\0", 4) + garbage(5000), false},
        {"zeros.mp3", std::string(70000, '\0'), false},
        {"zeros.flac", "fLaC" + std::string(5000, '\0'), false},
        {"cut.jpg", cut("photo.jpg", 100), false},
        {"cut.heic", cut("photo.heic", 200), false},
        {"cut.flac", cut("song.flac", 40), false},
        {"cut.m4a", cut("song.m4a", 300), false},
        {"cut.mp4", cut("clip.mp4", 100), false},
        {"looping.mp4", ftyp("isom") + looping, false},
        {"looping.m4a", ftyp("M4A ") + looping, false},
        {"looping.heic", ftyp("heic") + looping, false},
        {"self-sized.mp4", ftyp("isom") + selfSized, false},
        {"huge.mp4", ftyp("isom") + huge, false},
        {"huge.m4a", ftyp("M4A ") + huge, false},
        {"huge.heic", ftyp("heic") + huge, false},
        {"huge-long.mp4", ftyp("isom") + hugeLong, false},
        // An EXIF IFD chain that links back to itself, and an EXIF pointer to the first IFD.
        {"linked-to-itself.tif", tiffBlock(8), true},
        {"exif-in-itself.tif", tiffBlock(0, 8), true},
        {"linked-to-itself.jpg", jpegWithExif(tiffBlock(8, 8)), true},
        // The EXIF block is garbage, but the picture's own size is sound.
        {"bad-exif.jpg", jpegWithExif("MM" + garbage(300)), true},
    };
    TempDir dir;
    for (const HostileFile& c : cases) {
        // The names matter: where the content shows no known kind, as with the garbage files, the
        // extension decides which reader gets it.
        const auto reading = timedRead(dir.writeFile(c.name, c.content));
        EXPECT_EQ(reading.ok(), c.someFields)
            << c.name << ": " << (reading.ok() ? describe(reading.value()) : reading.error());
    }
}

// Three outcomes are kept apart: the system's own text when the file cannot be opened,
// kUnsupported for a kind that is not known, and kUnreadable for a known kind that yields nothing.
// The last case keeps only the four-byte FLAC mark and fills the rest with zeros.
TEST(ReadMetadata, SaysWhyAFileHasNone) {
    TempDir dir;
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir / "missing.jpg",
         quorrel::testing::systemErrorText(quorrel::testing::kErrorFileNotFound)},
        {dir.writeFile("notes.txt", "text"), reason::kUnsupported},
        {dir.writeFile("broken.jpg", "\xFF\xD8\xFF garbage"), reason::kUnreadable},
        {dir.writeFile("silent.flac",
                       quorrel::testing::readFile(fixture("song.flac")).substr(0, 4) +
                           std::string(200, '\0')),
         reason::kUnreadable},
    };
    for (const auto& c : cases) {
        const auto reading = timedRead(c.path);
        ASSERT_FALSE(reading.ok()) << c.path;
        EXPECT_EQ(reading.error(), c.reason) << c.path;
    }
}

// A FIFO named like a photo would block a read that opened it; a device may act when opened.
// Each is answered at once, and never opened for reading.
TEST(ReadMetadata, RefusesWhatIsNotARegularFileAtOnce) {
    TempDir dir;
    const std::string fifo = dir / "stuck-01.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = dir / "stuck-02.jpg";
    ASSERT_EQ(::symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const std::string folder = dir.makeFolder("album.jpg");
    for (const std::string& path : {fifo, linkToFifo, folder, std::string("/dev/zero")}) {
        auto reading = std::async(std::launch::async, [&path] { return readMetadata(path); });
        if (reading.wait_for(kWideTimeBound) != std::future_status::ready) {
            ADD_FAILURE() << path << " blocked the read";
            // Lets the blocked read go, so the test can end.
            const int writer = ::open(fifo.c_str(), O_RDWR);
            ::close(writer);
        }
        const auto answer = reading.get();
        ASSERT_FALSE(answer.ok()) << path;
        EXPECT_EQ(answer.error(), reason::kNotAFile) << path;
    }
}

// Content wins where it is clear: JPEG bytes named a.png are a JPEG. The isom brand is shared by
// sound and film, so there the name decides, a.m4a as audio and a.MOV as video. Letter case in the
// extension does not count, and a dot in a folder's name is no extension, so dir.jpg/notes stays
// unknown.
TEST(DetectFileKind, TellsKindsByTheirFirstBytesThenByName) {
    const struct {
        std::string head;
        const char* name;
        FileKind kind;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0", "a.png", FileKind::Jpeg},
        {std::string("MM\0*", 4), "a", FileKind::Tiff},
        {ftyp("heic"), "a.mp4", FileKind::Heif},
        {ftyp("mif1"), "a", FileKind::Heif},
        {ftyp("M4A "), "a.mp4", FileKind::Audio},
        {ftyp("isom"), "a.m4a", FileKind::Audio},
        {ftyp("isom"), "a.MOV", FileKind::Video},
        {"ID3\x03", "a.jpg", FileKind::Audio},
        {std::string("RIFF\0\0\0\0WAVE", 12), "a", FileKind::Audio},
        {std::string("RIFF\0\0\0\0AVI ", 12), "a", FileKind::Video},
        {"\x1A\x45\xDF\xA3", "a.mp3", FileKind::Video},
        {"\xFF\xFB\x90\x00", "Song.MP3", FileKind::Audio},
        {"anything", "clip.MTS", FileKind::Video},
        {"anything", "dir.jpg/notes", FileKind::Unknown},
        {"", "photo.JPEG", FileKind::Jpeg},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectFileKind(c.head, c.name), c.kind) << c.name;
    }
}

}  // namespace
}  // namespace quorrel::metadata
