#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

namespace quorrel {

// Catches files dragged over the window before the web view sees them (so a
// drop never makes the view navigate) and reports them: "hover" with the
// paths, "drop" with the paths, "cancel" when the drag leaves.
class DropWatcher : public QObject {
    Q_OBJECT

public:
    explicit DropWatcher(QWidget* window);

signals:
    void dragDrop(const QString& kind, const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

}  // namespace quorrel
