/*
 * Tries Qt's Chinese catalogs in order of coverage and installs the first one that loads.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorrel {

bool installQtChineseTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // "qt" gathers every Qt module's catalog; "qtbase" alone holds the dialogs.
    for (const char* catalog : {"qt", "qtbase"}) {
        // The application owns the translator, which must stay alive while it is installed; one
        // that fails to load or install is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            return true;
        }
        delete translator;
    }
    return false;
}

}  // namespace quorrel
