#pragma once

#include <QMainWindow>

#include "page_services.h"

class QWebEngineView;

namespace quorrel {

class HostChannel;

// The program's single window: the application menu, and below it the web
// view showing the page files, with the web channel, the drop watcher and the
// editing-key router attached.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(PageServices& services);

private:
    HostChannel* channel_;
    QWebEngineView* view_;
};

}  // namespace quorrel
