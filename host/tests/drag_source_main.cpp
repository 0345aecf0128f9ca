// A drag source for end-to-end tests: a small window in the top left corner
// of the screen that starts dragging the files and folders named on its
// command line as soon as a mouse button is pressed on it. The test then moves
// the pointer with xdotool, so the drag reaches the program through the X
// server's drag-and-drop protocol, as one from a file manager does.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("quorrel-drag-source"));
        setGeometry(0, 0, 120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction ? "dropped" : "cancelled");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : app.arguments().mid(1)) urls << QUrl::fromLocalFile(path);
    DragSource source(urls);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
