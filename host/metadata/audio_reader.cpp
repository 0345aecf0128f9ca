// Songs: TagLib reads the tags (ID3, Vorbis comments, MP4 atoms, ...) and the play time.

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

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

}  // namespace

MetadataReading readAudio(const std::string& path) {
    silenceTagLibOnce();
    // Fast accepts a less exact play time to spare reading more of the file.
    const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (file.isNull()) return MetadataReading::failure(reason::kUnreadable);

    MediaMetadata found;
    if (const TagLib::Tag* tag = file.tag()) {
        found.artist = textOf(tag->artist());
        found.album = textOf(tag->album());
        found.title = textOf(tag->title());
        found.genre = textOf(tag->genre());
        // TagLib gives 0 for a year or track that is not set, hence the pass through positive().
        found.year = positive(tag->year());
        found.track = positive(tag->track());
    }
    if (const TagLib::AudioProperties* properties = file.audioProperties()) {
        found.duration = positive(properties->lengthInMilliseconds());
    }
    // A file that opens but yields no value gets its own reason, apart from the unreadable one.
    if (found.empty()) return MetadataReading::failure(reason::kNothingFound);
    return MetadataReading::success(std::move(found));
}

}  // namespace quorrel::metadata
