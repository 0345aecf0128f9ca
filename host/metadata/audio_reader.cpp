// Songs: TagLib reads the tags (ID3, Vorbis comments, MP4 atoms, ...) and the play time, from
// the file this reader opened.

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include "readers.h"
#include "text_values.h"

namespace quorrel::metadata {
namespace {

// TagLib's complaints about damaged files would only fill the console.
class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// The static initialiser runs on the first call only, and C++ makes other threads wait for it, so
// concurrent reads may all call this.
void silenceTagLibOnce() {
    // Static because TagLib keeps the pointer after this function has returned.
    static QuietListener listener;
    static const bool silenced = [] {
        TagLib::setDebugListener(&listener);
        return true;
    }();
    (void)silenced;
}

// The argument true asks for UTF-8; without it TagLib would give Latin-1 and lose other
// characters.
std::optional<std::string> textOf(const TagLib::String& value) {
    return trimmedText(value.to8Bit(true));
}

// A stream over a descriptor of its own (TagLib closes it), under the file's name, from which
// TagLib takes the extension.
class OpenedStream : public TagLib::FileStream {
public:
    OpenedStream(int descriptor, const std::string& path)
        : TagLib::FileStream(descriptor, true), path_(path) {}
    TagLib::FileName name() const override { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace

MetadataReading readAudio(std::FILE* opened, const std::string& path) {
    silenceTagLibOnce();
    const int descriptor = ::dup(::fileno(opened));
    if (descriptor < 0) return MetadataReading::failure(reason::kUnreadable);
    OpenedStream stream(descriptor, path);
    if (!stream.isOpen()) {
        ::close(descriptor);  // left to us when TagLib could not take it
        return MetadataReading::failure(reason::kUnreadable);
    }
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
    if (file.isNull()) return MetadataReading::failure(reason::kUnreadable);

    MediaMetadata found;
    if (const TagLib::Tag* tag = file.tag()) {
        found.artist = textOf(tag->artist());
        found.album = textOf(tag->album());
        found.title = textOf(tag->title());
        found.genre = textOf(tag->genre());
        found.year = positive(tag->year());
        found.track = positive(tag->track());
    }
    if (const TagLib::AudioProperties* properties = file.audioProperties()) {
        found.duration = positive(properties->lengthInMilliseconds());
    }
    if (found.empty()) return MetadataReading::failure(reason::kNothingFound);
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
