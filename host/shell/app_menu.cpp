#include "app_menu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <vector>

namespace quorrel {
namespace {

enum class Entry { Item, Separator, About, Hide, HideOthers, ShowAll, Quit };

// What a program item is besides its id, label and keys.
enum Trait : unsigned {
    kPlain = 0,
    // A focused text field keeps this item's keys for editing its text.
    kTextFieldKeepsKeys = 1,
    // The item starts an action that changes the list, the rules or the disk
    // (an import, a removal, a batch of renames, loading or saving a rule
    // file); none may start while a run is in flight (a batch reads the rules
    // when its preview settles), so the item is greyed meanwhile.
    kStartsRun = 2,
};

struct MenuEntry {
    Entry kind = Entry::Item;
    const char* id = "";
    const char* label = "";
    const char* accelerator = "";
    unsigned traits = kPlain;
};

struct Menu {
    const char* title;
    std::vector<MenuEntry> entries;
};

constexpr MenuEntry separator{Entry::Separator};

const std::vector<Menu>& menuTable() {
    static const std::vector<Menu> table{
        {"Quorrel",
         {{Entry::About},
          separator,
          {Entry::Item, "preferences", "偏好设置...", "cmd+,"},
          separator,
          {Entry::Hide},
          {Entry::HideOthers},
          {Entry::ShowAll},
          separator,
          {Entry::Quit}}},
        {"文件",
         {{Entry::Item, "import_folder", "导入文件夹...", "cmd+o", kStartsRun},
          {Entry::Item, "import_files", "导入文件...", "cmd+shift+o", kStartsRun},
          {Entry::Item, "save_rules", "保存规则…", "", kStartsRun},
          {Entry::Item, "load_rules", "载入规则…", "", kStartsRun},
          separator,
          {Entry::Item, "select_all", "全选", "cmd+a", kTextFieldKeepsKeys},
          {Entry::Item, "deselect_all", "取消全选", "cmd+d"},
          {Entry::Item, "remove_selected", "删除选中", "cmd+backspace",
           kTextFieldKeepsKeys | kStartsRun},
          {Entry::Item, "clear_all", "清空列表", "cmd+shift+backspace",
           kTextFieldKeepsKeys | kStartsRun}}},
        {"视图",
         {{Entry::Item, "preview_mode", "仅显示预览"},
          {Entry::Item, "affected_mode", "仅显示受影响文件"},
          separator,
          {Entry::Item, "toggle_path", "显示/隐藏目录", "cmd+p"}}},
        {"操作",
         {{Entry::Item, "execute", "执行重命名", "cmd+enter", kStartsRun},
          separator,
          {Entry::Item, "undo", "撤销", "cmd+z", kTextFieldKeepsKeys | kStartsRun},
          {Entry::Item, "redo", "重做", "cmd+shift+z", kTextFieldKeepsKeys | kStartsRun}}},
        {"帮助",
         {{Entry::Item, "documentation", "使用文档"},
          {Entry::Item, "check_updates", "检查更新..."},
          separator,
          {Entry::Item, "feedback", "反馈问题"},
          {Entry::Item, "about", "关于 Quorrel"}}},
    };
    return table;
}

// Outside macOS the system has no About panel and no way to bring a hidden
// program back, so of the standard items only Hide (which minimizes) and Quit
// are shown, as on Windows.
bool isShownHere(Entry kind) {
#if defined(Q_OS_MACOS)
    (void)kind;
    return true;
#else
    return kind != Entry::About && kind != Entry::HideOthers && kind != Entry::ShowAll;
#endif
}

int keyNamed(const QString& name) {
    if (name.size() == 1 && name.at(0).isLetter())
        return Qt::Key_A + (name.at(0).toLower().unicode() - 'a');
    if (name == QLatin1String(",")) return Qt::Key_Comma;
    if (name == QLatin1String("backspace")) return Qt::Key_Backspace;
    if (name == QLatin1String("enter")) return Qt::Key_Return;
    return Qt::Key_unknown;
}

QAction* addStandardItem(QMenu& menu, Entry kind, QMainWindow& window) {
    switch (kind) {
        case Entry::About: {
            QAction* about = menu.addAction(QStringLiteral("About Quorrel"));
            about->setMenuRole(QAction::AboutRole);
            QObject::connect(about, &QAction::triggered, &window, [&window] {
                QMessageBox::about(&window, QStringLiteral("Quorrel"),
                                   QStringLiteral("Quorrel %1").arg(qApp->applicationVersion()));
            });
            return about;
        }
        case Entry::Hide: {
            QAction* hide = menu.addAction(QStringLiteral("Hide"));
            hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
            QObject::connect(hide, &QAction::triggered, &window, [&window] {
#if defined(Q_OS_MACOS)
                window.hide();
#else
                window.showMinimized();
#endif
            });
            return hide;
        }
        case Entry::HideOthers:
            return menu.addAction(QStringLiteral("Hide Others"));
        case Entry::ShowAll:
            return menu.addAction(QStringLiteral("Show All"));
        case Entry::Quit: {
            QAction* quit = menu.addAction(QStringLiteral("Quit"));
            quit->setMenuRole(QAction::QuitRole);
            QObject::connect(quit, &QAction::triggered, &window, [&window] {
                // The window may refuse to close while a batch is under way.
                if (window.close()) QCoreApplication::quit();
            });
            return quit;
        }
        case Entry::Item:
        case Entry::Separator:
            break;
    }
    return nullptr;
}

}  // namespace

QString menuEventName(const QString& id) {
    QString name = id;
    return QStringLiteral("menu-") + name.replace(QLatin1Char('_'), QLatin1Char('-'));
}

QList<QKeySequence> acceleratorKeys(const QString& accelerator) {
    if (accelerator.isEmpty()) return {};
    Qt::KeyboardModifiers modifiers;
    int key = Qt::Key_unknown;
    for (const QString& part : accelerator.split(QLatin1Char('+'))) {
        // Qt's Ctrl is the Command key on macOS.
        if (part == QLatin1String("cmd")) {
            modifiers |= Qt::ControlModifier;
        } else if (part == QLatin1String("shift")) {
            modifiers |= Qt::ShiftModifier;
        } else {
            key = keyNamed(part);
        }
    }
    if (key == Qt::Key_unknown) return {};
    QList<QKeySequence> keys{QKeySequence(QKeyCombination(modifiers, Qt::Key(key)))};
    if (key == Qt::Key_Return) keys << QKeySequence(QKeyCombination(modifiers, Qt::Key_Enter));
    return keys;
}

AppMenu::AppMenu(QMainWindow& window, std::function<void(const QString& id)> onItem)
    : QObject(&window) {
    QMenuBar* bar = window.menuBar();
    for (const Menu& menuEntry : menuTable()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(menuEntry.title));
        // The "Quorrel" menu begins with a separator where About is not shown.
        menu->setSeparatorsCollapsible(false);
        for (const MenuEntry& entry : menuEntry.entries) {
            if (entry.kind == Entry::Separator) {
                menu->addSeparator();
                continue;
            }
            if (entry.kind != Entry::Item) {
                if (isShownHere(entry.kind)) addStandardItem(*menu, entry.kind, window);
                continue;
            }
            const QString id = QString::fromLatin1(entry.id);
            const QList<QKeySequence> keys =
                acceleratorKeys(QString::fromLatin1(entry.accelerator));
            QAction* item = menu->addAction(QString::fromUtf8(entry.label));
            if (entry.traits & kTextFieldKeepsKeys) {
                // Written after a tab, the keys stand in the menu's key column.
                item->setText(item->text() + QLatin1Char('\t') +
                              keys.first().toString(QKeySequence::NativeText));
                editingItems_.insert(id, {item, keys});
            } else {
                item->setShortcuts(keys);
            }
            item->setMenuRole(id == QLatin1String("preferences") ? QAction::PreferencesRole
                                                                 : QAction::NoRole);
            // The program has no settings: an item that opened nothing would
            // look broken, so it is shown greyed.
            if (id == QLatin1String("preferences")) item->setEnabled(false);
            items_.insert(id, item);
            connect(item, &QAction::triggered, this, [onItem, id] { onItem(id); });
            if (entry.traits & kStartsRun) runStartingItems_ << item;
        }
    }
}

void AppMenu::showProjectLinks(const ProjectLinks& links) {
    for (const char* id : {"documentation", "feedback", "check_updates"}) {
        const QString itemId = QString::fromLatin1(id);
        if (QAction* item = items_.value(itemId)) {
            item->setEnabled(!projectPageAddress(links, itemId).isEmpty());
        }
    }
}

void AppMenu::setBusy(bool busy) {
    for (QAction* item : std::as_const(runStartingItems_)) item->setEnabled(!busy);
}

// A greyed item's keys are still its own: they do nothing, and no text field
// or other item gets them.
bool AppMenu::activateEditingKey(const QKeySequence& key) {
    for (const EditingItem& item : std::as_const(editingItems_)) {
        if (item.keys.contains(key)) {
            if (item.action->isEnabled()) item.action->trigger();
            return true;
        }
    }
    return false;
}

bool AppMenu::activateEditingItem(const QString& id) {
    const auto item = editingItems_.constFind(id);
    if (item == editingItems_.constEnd() || !item->action->isEnabled()) return false;
    item->action->trigger();
    return true;
}

}  // namespace quorrel
