#include "web_page.h"

#include <QWebEngineNewWindowRequest>

#include "link_policy.h"
#include "page_scheme.h"
#include "page_services.h"

namespace quorrel {

WebPage::WebPage(QWebEngineProfile* profile, LinkOpener& links, QObject* parent)
    : QWebEnginePage(profile, parent), links_(links) {
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                const QUrl url = request.requestedUrl();
                if (isExternalLink(url.toString(QUrl::FullyEncoded))) links_.open(url);
                // No window is ever opened: leaving the request unanswered drops it.
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // A file dropped on the view, or a link without a new-window target, would
    // otherwise replace the program's page.
    return !isMainFrame || url.scheme() == QLatin1String(kPageScheme);
}

}  // namespace quorrel
