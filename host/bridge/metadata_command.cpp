/*
 * Splits the joined path list, hands all its paths to the reader processes in one call, and turns
 * each reading into a JSON object holding fields or a reason.
 */
#include "metadata_command.h"

#include <QJsonArray>
#include <QJsonObject>

#include "path_text.h"

namespace quorrel::bridge {
namespace {

QJsonObject fieldsOf(const metadata::MediaMetadata& found) {
    QJsonObject fields;
    const auto text = [&fields](const char* key, const std::optional<std::string>& value) {
        // An absent value leaves its key out, so a zero or an empty text still counts as found.
        if (value) fields.insert(QLatin1String(key), QString::fromStdString(*value));
    };
    const auto number = [&fields](const char* key, const std::optional<std::int64_t>& value) {
        // Where std::int64_t is long, the uncast value would fit several QJsonValue constructors
        // equally.
        if (value) fields.insert(QLatin1String(key), qint64(*value));
    };
    text("taken", found.taken);
    text("make", found.make);
    text("model", found.model);
    number("width", found.width);
    number("height", found.height);
    text("artist", found.artist);
    text("album", found.album);
    text("title", found.title);
    text("genre", found.genre);
    number("year", found.year);
    number("track", found.track);
    number("duration", found.duration);
    return fields;
}

}  // namespace

std::vector<std::string> splitStringList(std::string_view joined) {
    std::vector<std::string> items;
    if (joined.empty()) return items;
    std::size_t start = 1;
    while (true) {
        const std::size_t end = joined.find('\0', start);
        // For "\0a\0bc", start goes 1, 3 and yields "a", "bc"; at the last item end is npos, and
        // substr cuts the oversized count at the text's end.
        items.emplace_back(joined.substr(start, end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

Reply readMetadata(metadata::ReaderProcesses& readers, const Arguments& args) {
    const auto readings = readers.readAll(splitStringList(args[0]));
    QJsonArray answers;
    for (const metadata::MetadataReading& reading : readings) {
        if (reading.ok()) {
            answers.append(QJsonObject{{"fields", fieldsOf(reading.value())}});
        } else {
            answers.append(QJsonObject{{"none", textOfBytes(reading.error())}});
        }
    }
    // Succeeds even if no file could be read: failures stay in their own entries.
    return {true, {}, answers};
}

}  // namespace quorrel::bridge
