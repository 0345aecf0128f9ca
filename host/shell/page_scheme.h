#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

namespace quorrel {

inline constexpr char kPageScheme[] = "quorrel";
inline constexpr char kStartUrl[] = "quorrel://app/";
// Where the page reads the command bridge's answers: ?ack=<last group read>.
inline constexpr char kAnswersPath[] = "/bridge/answers";

// Must run before the application object is created.
void registerPageScheme();

// Serves the page files compiled into the program from memory, and the
// command bridge's answers.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using AnswerSource = std::function<QByteArray(qint64 acknowledged)>;

    PageSchemeHandler(AnswerSource answers, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), answers_(std::move(answers)) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    AnswerSource answers_;
};

}  // namespace quorrel
