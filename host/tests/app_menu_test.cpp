/*
 * Checks the menu bar that AppMenu builds on a QMainWindow, together with the free functions for
 * accelerators, event names and project links. The fixture gives AppMenu a callback that appends
 * the reported id to clicked_, so a test sets items off by trigger, by key or by the page's
 * request and then compares that list, order included. What the menu shows is read back from the
 * live QActions of the menu bar, not asked of AppMenu. A test with several phases clears clicked_
 * between them, so that each phase is judged alone.
 */
#include "../shell/app_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "../shell/editing_keys.h"
#include "../shell/qt_translations.h"
#include "qt_test_application.h"

namespace quorrel {
namespace {

TEST(MenuEventName, PrefixesTheIdAndTurnsUnderscoresIntoHyphens) {
    EXPECT_EQ(menuEventName("import_folder"), "menu-import-folder");
    EXPECT_EQ(menuEventName("execute"), "menu-execute");
}

// The lists are compared in order. "cmd+enter" gives two sequences because Qt tells the main
// Return key from the keypad's Enter; Return comes first, and that is the one layout() shows. An
// empty accelerator gives an empty list, not a list holding one empty sequence.
TEST(AcceleratorKeys, TurnsCmdIntoCtrl) {
    const struct {
        const char* accelerator;
        QList<QKeySequence> keys;
    } cases[] = {
        {"cmd+o", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"cmd+shift+o", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
        {"cmd+,", {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
        {"cmd+backspace", {QKeySequence(Qt::CTRL | Qt::Key_Backspace)}},
        {"cmd+shift+backspace", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace)}},
        {"cmd+enter",
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
        {"", {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(acceleratorKeys(row.accelerator), row.keys) << row.accelerator;
    }
}

class AppMenuTest : public ::testing::Test {
protected:
    // Widgets need a QApplication. This runs before gtest constructs the first fixture, and so
    // before window_ exists.
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }

    void SetUp() override {
        menu_ = new AppMenu(window_, [this](const QString& id) { clicked_ << id; });
    }

    // Each menu as "title: entry | entry ...", an entry as its label and the
    // text of its keys, a separator as "-".
    QStringList layout() const {
        QStringList menus;
        for (QAction* menuAction : window_.menuBar()->actions()) {
            QStringList entries;
            for (QAction* entry : menuAction->menu()->actions()) {
                if (entry->isSeparator()) {
                    entries << "-";
                } else if (entry->shortcut().isEmpty()) {
                    // An item whose keys are merely written in its text, after a tab, has no
                    // QAction shortcut. Turning the tab into a space makes both kinds read alike:
                    // "label keys".
                    entries << entry->text().replace('\t', ' ');
                } else {
                    entries << entry->text() + " " + entry->shortcut().toString();
                }
            }
            menus << menuAction->text() + ": " + entries.join(" | ");
        }
        return menus;
    }

    // The label of every item greyed now, without the keys written after it.
    QStringList greyed() const {
        // The labels come in the order of the menu bar, so an expected list must follow that order
        // too. section() gives the whole text back when it holds no tab.
        QStringList labels;
        for (QAction* menuAction : window_.menuBar()->actions()) {
            for (QAction* entry : menuAction->menu()->actions()) {
                if (!entry->isSeparator() && !entry->isEnabled()) {
                    labels << entry->text().section('\t', 0, 0);
                }
            }
        }
        return labels;
    }

    // Compares the whole text, so an item with keys written after a tab is not found by its bare
    // label. Gives null for no match; the tests that trigger the result use it unchecked, so their
    // labels must be exact.
    QAction* item(const QString& label) const {
        for (QAction* menuAction : window_.menuBar()->actions()) {
            for (QAction* entry : menuAction->menu()->actions()) {
                if (entry->text() == label) return entry;
            }
        }
        return nullptr;
    }

    QMainWindow window_;
    AppMenu* menu_ = nullptr;
    // The ids reported through the callback, oldest first.
    QStringList clicked_;
};

// Whole strings are compared, so the order, the separators and the spelling count, including the
// difference between "..." and the single character "…".
TEST_F(AppMenuTest, HasTheFiveMenusWithTheirItemsKeysAndSeparators) {
    EXPECT_EQ(
        layout(),
        QStringList({
            "Quorrel: - | 偏好设置... Ctrl+, | - | Hide Ctrl+H | - | Quit",
            "文件: 导入文件夹... Ctrl+O | 导入文件... Ctrl+Shift+O | 保存规则… | 载入规则… | - | "
            "全选 Ctrl+A | "
            "取消全选 Ctrl+D | 删除选中 Ctrl+Backspace | 清空列表 "
            "Ctrl+Shift+Backspace",
            "视图: 仅显示预览 | 仅显示受影响文件 | - | 显示/隐藏目录 Ctrl+P",
            "操作: 执行重命名 Ctrl+Return | - | 撤销 Ctrl+Z | 重做 Ctrl+Shift+Z",
            "帮助: 使用文档 | 检查更新... | - | 反馈问题 | 关于 Quorrel",
        }));
    // Separators go through this loop as well; their text is empty, so they must count as enabled.
    // This is the state before setBusy or showProjectLinks has been called.
    for (QAction* menuAction : window_.menuBar()->actions()) {
        for (QAction* entry : menuAction->menu()->actions()) {
            // The program has no settings to open.
            const bool settings = entry->text().startsWith("偏好设置...");
            EXPECT_EQ(entry->isEnabled(), !settings) << entry->text().toStdString();
            // This holds for the view mode items too: they report a click but carry no check mark
            // of the current mode.
            EXPECT_FALSE(entry->isCheckable()) << entry->text().toStdString();
        }
    }
}

TEST_F(AppMenuTest, AClickOnAProgramItemReportsItsId) {
    // QAction::trigger() does nothing on a disabled action, so four triggers leave three ids.
    for (const char* label : {"执行重命名", "关于 Quorrel", "仅显示受影响文件", "偏好设置..."}) {
        item(label)->trigger();
    }
    // "偏好设置..." is greyed.
    EXPECT_EQ(clicked_, QStringList({"execute", "about", "affected_mode"}));
}

TEST_F(AppMenuTest, ThePageMayActivateOnlyTheItemsWhoseKeysTextFieldsKeep) {
    for (const char* id : {"select_all", "remove_selected", "clear_all", "undo", "redo"}) {
        EXPECT_TRUE(menu_->activateEditingItem(id)) << id;
    }
    // The execute item is enabled at this point, so it is its id that is refused, not a greyed
    // state. A refusal must also report nothing, which the comparison of clicked_ below confirms.
    EXPECT_FALSE(menu_->activateEditingItem("execute"));
    EXPECT_FALSE(menu_->activateEditingItem("quit"));
    EXPECT_EQ(clicked_,
              QStringList({"select_all", "remove_selected", "clear_all", "undo", "redo"}));
}

TEST_F(AppMenuTest, BusyGreysExactlyTheItemsThatStartARunAndNotBusyEnablesThemAgain) {
    // Written in menu order, as greyed() walks it. Selecting and deselecting everything are
    // missing because they stay usable during a run.
    const QStringList runStarting{"导入文件夹...", "导入文件...", "保存规则…",
                                  "载入规则…",     "删除选中",    "清空列表",
                                  "执行重命名",    "撤销",        "重做"};
    const QStringList busy = QStringList({"偏好设置..."}) + runStarting;
    menu_->setBusy(true);
    EXPECT_EQ(greyed(), busy);
    // Busy is a state and not a count: after two calls with true, a single false enables the items
    // again.
    menu_->setBusy(true);
    EXPECT_EQ(greyed(), busy);
    menu_->setBusy(false);
    EXPECT_EQ(greyed(), QStringList({"偏好设置..."}));
}

TEST_F(AppMenuTest, GreysTheItemsWhoseAddressTheBuildLeftUnset) {
    const struct {
        ProjectLinks links;
        QStringList greyed;
    } cases[] = {
        {{"https://r.test", "https://r.test/issues", "https://docs.test"}, {"偏好设置..."}},
        {{"https://r.test", "https://r.test/issues", ""}, {"偏好设置...", "使用文档"}},
        {{"", "", ""}, {"偏好设置...", "使用文档", "检查更新...", "反馈问题"}},
    };
    // The rows run on the same menu, so each call has to replace the links set by the one before.
    // The item "关于 Quorrel" needs no address and is never greyed here.
    for (const auto& c : cases) {
        menu_->showProjectLinks(c.links);
        EXPECT_EQ(greyed(), c.greyed) << c.links.documentation.toStdString();
    }
}

TEST(ReadProjectLinks, ReadsTheBuildRecordAndLeavesAMissingOneUnset) {
    QTemporaryDir dir;
    const QString path = dir.filePath("build-info.js");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The record is a script module, not bare JSON: the reader has to get past "export default" in
    // front and the semicolon and line break behind.
    file.write(R"(export default {"version":"1.0.0","links":{"repository":"https://r.test",)"
               R"("issues":"https://r.test/issues","documentation":""},"contactEmail":""};)"
               "\n");
    // Closing flushes the buffered text, without which the reader could find the file still empty.
    file.close();
    const ProjectLinks links = readProjectLinks(path);
    EXPECT_EQ(links.repository, "https://r.test");
    EXPECT_EQ(links.issues, "https://r.test/issues");
    EXPECT_EQ(links.documentation, "");
    // A missing file gives empty links, the same as a build that left them unset, and no error.
    EXPECT_EQ(readProjectLinks(dir.filePath("missing.js")).repository, "");
}

TEST(ProjectPageAddress, GivesEachHelpItemItsPage) {
    // The repository address ends in a slash on purpose: the releases page must come out with one
    // slash, not two. Without a repository the answer is empty, not a bare "/releases".
    const ProjectLinks links{"https://r.test/q/", "https://r.test/q/issues", ""};
    EXPECT_EQ(projectPageAddress(links, "check_updates"), "https://r.test/q/releases");
    EXPECT_EQ(projectPageAddress(links, "feedback"), "https://r.test/q/issues");
    EXPECT_EQ(projectPageAddress(links, "documentation"), "");
    EXPECT_EQ(projectPageAddress(links, "about"), "");
    EXPECT_EQ(projectPageAddress({}, "check_updates"), "");
}

TEST_F(AppMenuTest, AGreyedItemFiresNeitherByClickNorByThePagesRequest) {
    menu_->setBusy(true);
    for (const char* label : {"导入文件夹...", "执行重命名"}) item(label)->trigger();
    for (const char* id : {"remove_selected", "clear_all", "undo", "redo"}) {
        EXPECT_FALSE(menu_->activateEditingItem(id)) << id;
    }
    // Selecting starts no run, so the page's request is still honoured while the menu is busy.
    EXPECT_TRUE(menu_->activateEditingItem("select_all"));
    item("仅显示预览")->trigger();
    EXPECT_EQ(clicked_, QStringList({"select_all", "preview_mode"}));

    menu_->setBusy(false);
    clicked_.clear();
    EXPECT_TRUE(menu_->activateEditingItem("undo"));
    item("执行重命名")->trigger();
    EXPECT_EQ(clicked_, QStringList({"undo", "execute"}));
}

// Real key presses through Qt's shortcut handling: inside the web view the
// editing keys are the page's, also when the view hands them back unused;
// everywhere else every key is the menu's.
TEST_F(AppMenuTest, EditingKeysAreThePagesWhileTheViewHasTheFocus) {
    auto* central = new QWidget(&window_);
    auto* layout = new QVBoxLayout(central);
    auto* view = new QWidget(central);  // stands in for the web view
    // The focus sits in a child of the view, while the router below is given the view alone. It
    // must therefore count keys pressed inside the view's children as the view's.
    auto* viewInside = new QWidget(view);
    viewInside->setFocusPolicy(Qt::StrongFocus);
    view->setFocusProxy(viewInside);
    auto* elsewhere = new QWidget(central);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view);
    layout->addWidget(elsewhere);
    window_.setCentralWidget(central);
    new EditingKeyRouter(
        view, [this](const QKeySequence& key) { return menu_->activateEditingKey(key); });
    window_.show();
    QApplication::setActiveWindow(&window_);
    // Qt matches a window's shortcuts only while that window is active, so the key presses below
    // mean nothing until this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));

    const auto press = [](QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // keyClick() does not move the focus by itself, and the focus decides whether an editing
        // key is the page's or the menu's.
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    press(viewInside, Qt::Key_A, ctrl);
    press(viewInside, Qt::Key_Z, ctrl);
    press(viewInside, Qt::Key_Z, ctrlShift);
    press(viewInside, Qt::Key_Backspace, ctrl);
    press(viewInside, Qt::Key_Backspace, ctrlShift);
    // The web view hands a key its page did not use to its parent.
    QKeyEvent handedBack(QEvent::KeyPress, Qt::Key_Z, ctrl);
    // The focus is still inside the view, so this Ctrl+Z must not undo anything even though it
    // reaches the window itself.
    QApplication::sendEvent(&window_, &handedBack);
    EXPECT_TRUE(clicked_.isEmpty()) << clicked_.join(",").toStdString();

    // Ctrl+O and Ctrl+Return are not editing keys, so they reach the menu even from inside the
    // view.
    press(viewInside, Qt::Key_O, ctrl);
    press(viewInside, Qt::Key_Return, ctrl);
    press(elsewhere, Qt::Key_A, ctrl);
    press(elsewhere, Qt::Key_Z, ctrl);
    press(elsewhere, Qt::Key_Z, ctrlShift);
    press(elsewhere, Qt::Key_Backspace, ctrl);
    press(elsewhere, Qt::Key_Backspace, ctrlShift);
    EXPECT_EQ(clicked_, QStringList({"import_folder", "execute", "select_all", "undo", "redo",
                                     "remove_selected", "clear_all"}));

    // While a run is in flight the keys of the greyed items do nothing, the
    // shortcuts and the editing keys alike; the others still work.
    clicked_.clear();
    menu_->setBusy(true);
    press(elsewhere, Qt::Key_O, ctrl);
    press(elsewhere, Qt::Key_O, ctrlShift);
    press(elsewhere, Qt::Key_Return, ctrl);
    press(elsewhere, Qt::Key_Z, ctrl);
    press(elsewhere, Qt::Key_Z, ctrlShift);
    press(elsewhere, Qt::Key_Backspace, ctrl);
    press(elsewhere, Qt::Key_Backspace, ctrlShift);
    press(elsewhere, Qt::Key_A, ctrl);
    press(elsewhere, Qt::Key_P, ctrl);
    // Nine keys went in and two come out: Ctrl+A by way of the editing keys and Ctrl+P as a
    // shortcut, so both ways are seen to stay open.
    EXPECT_EQ(clicked_, QStringList({"select_all", "toggle_path"}));

    clicked_.clear();
    menu_->setBusy(false);
    press(elsewhere, Qt::Key_Z, ctrl);
    press(elsewhere, Qt::Key_O, ctrl);
    EXPECT_EQ(clicked_, QStringList({"undo", "import_folder"}));
}

// Qt's own dialogs read in Chinese; the menu keeps the program's labels.
TEST_F(AppMenuTest, QtsOwnTextsAreChineseAndTheMenuKeepsItsLabels) {
    // The menu was built in SetUp, before the translations are installed, so the last two checks
    // show that installing them leaves its labels alone.
    if (!installQtChineseTranslations(*QCoreApplication::instance())) {
        GTEST_SKIP() << "Qt's Chinese translations are not installed (qt6-translations-l10n)";
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Choose"), "选择(&C)");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
    EXPECT_NE(item("偏好设置..."), nullptr);
    EXPECT_NE(item("执行重命名"), nullptr);
}

}  // namespace
}  // namespace quorrel
