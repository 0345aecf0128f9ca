#include "app.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "main_window.h"
#include "page_scheme.h"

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

}  // namespace

int runApplication(int argc, char** argv, const std::function<PageServices()>& makeServices) {
    try {
        configureWebEngine();
        registerPageScheme();
        QApplication::setApplicationName(QStringLiteral("Quorrel"));
        QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        QApplication app(argc, argv);
        app.setWindowIcon(QIcon(QStringLiteral(":/icons/quorrel.png")));

        PageServices services = makeServices();
        MainWindow window(services);
        window.show();
        window.activateWindow();
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorrel: cannot start: %s\n", error.what());
        return 1;
    }
}

}  // namespace quorrel
