#pragma once

#include <QWebEnginePage>

namespace quorrel {

class LinkOpener;

// The page of the main window: it never navigates away from the program's own
// page files, and hands links that open a new window to the system.
class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    WebPage(QWebEngineProfile* profile, LinkOpener& links, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    LinkOpener& links_;
};

}  // namespace quorrel
