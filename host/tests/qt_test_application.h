#pragma once

#include <QApplication>
#include <QtGlobal>

namespace quorrel::testing {

// The one application object of the Qt tests, drawing off screen; made by
// the first suite that needs it.
inline void ensureQtTestApplication() {
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorrel_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace quorrel::testing
