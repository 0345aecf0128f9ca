/*
 * Sends hand-made drag events through QApplication and checks what a DropWatcher set on a window
 * reports for them. sendEvent returns once an event has been handled, so the QSignalSpy holds the
 * outcome right after each call. Argument 0 of a recorded signal is the kind of report, argument 1
 * the list of local paths.
 */
#include "../shell/drop_watcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include "qt_test_application.h"

namespace quorrel {
namespace {

class DropWatcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtTestApplication(); }
};

TEST_F(DropWatcherTest, ReportsFilesDraggedOverAndDroppedOnTheWindowAndConsumesThem) {
    QWidget window;
    auto* view = new QWidget(&window);  // stands in for the web view inside the window
    // Qt offers a drag to widgets that accept drops. The events go to this child, so the watcher
    // has to notice drags over what the window contains.
    view->setAcceptDrops(true);
    DropWatcher watcher(&window);
    QSignalSpy spy(&watcher, &DropWatcher::dragDrop);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/home/u/a b.txt"), QUrl::fromLocalFile("/home/u/照片")});
    const QStringList paths{"/home/u/a b.txt", "/home/u/照片"};

    const auto dragOver = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        return enter.isAccepted();
    };
    EXPECT_TRUE(dragOver());
    // Qt passes a leave or a drop to the widget that accepted the enter before it, so the drag
    // enters again before the drop.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    EXPECT_TRUE(dragOver());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());

    QStringList kinds;
    for (const QList<QVariant>& signal : spy) kinds << signal.at(0).toString();
    EXPECT_EQ(kinds, QStringList({"hover", "cancel", "hover", "drop"}));
    EXPECT_EQ(spy.at(0).at(1).toStringList(), paths);
    EXPECT_EQ(spy.at(3).at(1).toStringList(), paths);
}

TEST_F(DropWatcherTest, LeavesDragsWithoutFilesAndOtherWindowsAlone) {
    QWidget window;
    QWidget otherWindow;
    // Both windows accept drops, so a missing signal cannot come from Qt holding the event back.
    window.setAcceptDrops(true);
    otherWindow.setAcceptDrops(true);
    DropWatcher watcher(&window);
    QSignalSpy spy(&watcher, &DropWatcher::dragDrop);

    QMimeData text;
    text.setText("just text");
    QDragEnterEvent textDrag(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &textDrag);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/x")});
    QDragEnterEvent elsewhere(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&otherWindow, &elsewhere);

    EXPECT_EQ(spy.count(), 0);
}

// A dragged file's URL escapes its name's bytes; a byte that is not UTF-8
// reaches the page as the lone surrogate that names it, not as U+FFFD.
TEST_F(DropWatcherTest, ReportsDroppedFilesByTheirNamesBytes) {
    QWidget window;
    auto* view = new QWidget(&window);
    view->setAcceptDrops(true);
    DropWatcher watcher(&window);
    QSignalSpy spy(&watcher, &DropWatcher::dragDrop);

    QMimeData files;
    // Two of the five lines give a path. A lone %E9 is not UTF-8 and becomes 0xDC00 + 0xE9 =
    // 0xDCE9, while %E6%B5%8B is the whole character U+6D4B. The remark, the file on another host
    // and the https address give nothing.
    files.setData("text/uri-list",
                  "# from a file manager\r\nfile:///home/u/caf%E9.txt\r\n"
                  "file://localhost/home/u/%E6%B5%8B%20b\r\nfile://other/x\r\n"
                  "https://example.org/y\r\n");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);

    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("/home/u/caf") + QChar(0xDCE9) + ".txt",
                           QStringLiteral("/home/u/\u6D4B b")}));
}

}  // namespace
}  // namespace quorrel
