#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "project_links.h"

class QAction;
class QMainWindow;

namespace quorrel {

// The event a program item sends the page: "menu-" and the item's id with
// every "_" turned into "-".
QString menuEventName(const QString& id);

// The keys of an accelerator written as "cmd+shift+o": "cmd" is Ctrl on
// Linux and Windows and Command on macOS. "enter" is the main Enter key and
// the keypad's.
QList<QKeySequence> acceleratorKeys(const QString& accelerator);

// The application menu on the main window's menu bar, built once. A program
// item calls onItem with its id; the standard items act on the window
// themselves. The items that start an action changing the list or the disk
// are greyed while the page runs one (see setBusy).
class AppMenu : public QObject {
    Q_OBJECT

public:
    AppMenu(QMainWindow& window, std::function<void(const QString& id)> onItem);

    // The items whose keys a focused text field of the page keeps for its
    // own editing (select all, undo, redo, delete a word, delete a line).
    // Their keys are written beside their labels but are not shortcuts of
    // the window: the web view hands back the keys that its page leaves
    // alone, and a shortcut would then take the key a text field had no use
    // for (Ctrl+Z with nothing left to undo would undo the last batch on
    // disk). EditingKeyRouter delivers them instead.
    //
    // Activates the item whose keys these are, as a click would; false when
    // no such item has them. The keys of a greyed item do nothing, and are
    // taken all the same.
    bool activateEditingKey(const QKeySequence& key);

    // Activates the item with this id, for its key pressed in the page
    // outside a text field; false for any other item and for a greyed one.
    bool activateEditingItem(const QString& id);

    // Greys (busy) or enables again the items that start an import, a
    // removal, clearing the list, a batch of renames or a rule file's load
    // or save; the others stay as they are. Greyed, an item fires neither by a click nor by its
    // keys.
    void setBusy(bool busy);

    // Greys the items that open an address this build was not given:
    // "使用文档" (documentation), "反馈问题" (issues) and "检查更新..." (the
    // repository's releases).
    void showProjectLinks(const ProjectLinks& links);

private:
    struct EditingItem {
        QAction* action;
        QList<QKeySequence> keys;
    };
    QHash<QString, EditingItem> editingItems_;
    QList<QAction*> runStartingItems_;
    QHash<QString, QAction*> items_;
};

}  // namespace quorrel
