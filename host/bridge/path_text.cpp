#include "path_text.h"

#include "../fs/name_text.h"

namespace quorrel::bridge {
namespace {

std::u16string_view unitsOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

}  // namespace

QString textOfBytes(std::string_view bytes) {
    const std::u16string text = fs::name_text::toText(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::optional<std::string> bytesOfText(const QString& text) {
    return fs::name_text::toBytes(unitsOf(text));
}

QString cannotNameBytes(const QString& text) {
    const auto unit = fs::name_text::firstUnencodable(unitsOf(text));
    return QStringLiteral("路径含有无法写成文件名的字符 U+%1: %2")
        .arg(QString::number(unit.value_or(0), 16).toUpper(), text);
}

}  // namespace quorrel::bridge
