#include "path_text.h"

#include "../fs/name_text.h"
#include "../fs/wtf8_text.h"

namespace quorrel::bridge {
namespace {

std::u16string_view unitsOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

QString fromUnits(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

}  // namespace

// On Windows a path is UTF-16 to the system as to the page, and the host holds
// it as WTF-8: every text, lone surrogates and all, names a path.
#ifdef _WIN32

QString textOfBytes(std::string_view bytes) {
    return fromUnits(fs::wtf8::toUtf16(bytes));
}

std::optional<std::string> bytesOfText(const QString& text) {
    return fs::wtf8::fromUtf16(unitsOf(text));
}

#else

QString textOfBytes(std::string_view bytes) {
    return fromUnits(fs::name_text::toText(bytes));
}

std::optional<std::string> bytesOfText(const QString& text) {
    return fs::name_text::toBytes(unitsOf(text));
}

#endif

QString cannotNameBytes(const QString& text) {
    const auto unit = fs::name_text::firstUnencodable(unitsOf(text));
    return QStringLiteral("路径含有无法写成文件名的字符 U+%1: %2")
        .arg(QString::number(unit.value_or(0), 16).toUpper(), text);
}

}  // namespace quorrel::bridge
