#pragma once

#include <QMainWindow>
#include <memory>

#include "../bridge/window_controls.h"
#include "page_services.h"

class QWebEngineView;

namespace quorrel {

namespace bridge {
class BatchJournal;
}
class AppMenu;
class HostChannel;

// The program's single window: the application menu, and below it the web
// view showing the page files, with the web channel, the drop watcher and the
// editing-key router attached.
class MainWindow : public QMainWindow, private bridge::WindowControls {
    Q_OBJECT

public:
    MainWindow(PageServices& services, std::shared_ptr<bridge::BatchJournal> journal);

protected:
    // While a batch is journalled, closing asks first; the renames already
    // under way end and are recorded, the rest are not made.
    void closeEvent(QCloseEvent* event) override;

private:
    void setMenuBusy(bool busy) override;

    PromptService& prompts_;
    HostChannel* channel_;
    QWebEngineView* view_;
    AppMenu* menu_ = nullptr;
};

}  // namespace quorrel
