#pragma once

class QCoreApplication;

namespace quorrel {

// Has Qt's own texts (the file and folder dialogs, the buttons of its message
// boxes) speak the users' language, from Qt's Chinese translations in the
// system's Qt translations folder (Debian: qt6-translations-l10n). The
// program's own labels are its own and stay as they are. False when the
// translations are not installed: Qt's English texts are shown then.
bool installQtChineseTranslations(QCoreApplication& app);

}  // namespace quorrel
