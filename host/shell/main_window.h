#pragma once

#include <QMainWindow>

#include "page_services.h"

class QWebEngineView;

namespace quorrel {

class HostChannel;

// The program's single window: the web view showing the page files, with the
// web channel and the drop watcher attached.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(PageServices& services);

private:
    HostChannel* channel_;
    QWebEngineView* view_;
};

}  // namespace quorrel
