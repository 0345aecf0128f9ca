#include "app.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "../bridge/batch_journal.h"
#include "../journal/journal_file.h"
#include "main_window.h"
#include "page_scheme.h"
#include "qt_translations.h"
#include "startup_recovery.h"

namespace quorrel {
namespace {

void configureWebEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // V8 falls back to its linear-time engine for a regular expression that
    // backtracks excessively, so a user's pattern cannot freeze the window for good.
    flags += " --js-flags=--enable-experimental-regexp-engine-on-excessive-backtracks";
#if defined(Q_OS_UNIX)
    // Chromium's sandbox refuses to start for root; the page only ever shows
    // the program's own files, so run without it rather than not at all.
    if (::geteuid() == 0) flags += " --no-sandbox";
#endif
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

QtMessageHandler previousMessageHandler = nullptr;

// A failure to start (no display, no web view component) ends the process
// with one line on standard error and a failure status instead of an abort.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "quorrel: cannot start: %s\n", qPrintable(message.simplified()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousMessageHandler != nullptr) previousMessageHandler(type, context, message);
}

}  // namespace

/** The desktop entry's name without ".desktop"; the package checks find it in the program. */
constexpr char kDesktopFileName[] = "org.quorrel.Quorrel";

int runApplication(int argc, char** argv, const std::function<PageServices()>& makeServices) {
    previousMessageHandler = qInstallMessageHandler(onQtMessage);
    try {
        configureWebEngine();
        registerPageScheme();
        QApplication::setApplicationName(QStringLiteral("Quorrel"));
        QApplication::setApplicationVersion(QStringLiteral(QUORREL_VERSION));
        // Wayland desktops match the window to its desktop entry by this name (its app id).
        QApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
        QApplication app(argc, argv);
        app.setWindowIcon(QIcon(QStringLiteral(":/icons/quorrel.png")));
        installQtChineseTranslations(app);

        PageServices services = makeServices();
        // An unfinished batch of an earlier run is dealt with before the page loads.
        const std::optional<std::string> journalFolder = journal::stateFolder();
        auto journal = std::make_shared<bridge::BatchJournal>(
            journalFolder, recoverUnfinishedBatches(*services.prompts, journalFolder));
        MainWindow window(services, journal);
        window.show();
        window.activateWindow();
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorrel: cannot start: %s\n", error.what());
        return 1;
    }
}

}  // namespace quorrel
