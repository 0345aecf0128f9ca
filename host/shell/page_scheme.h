#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quorrel {

inline constexpr char kPageScheme[] = "quorrel";
inline constexpr char kStartUrl[] = "quorrel://app/";

// Must run before the application object is created.
void registerPageScheme();

// Serves the page files compiled into the program from memory.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace quorrel
