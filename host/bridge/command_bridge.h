#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace quorrel {

// The answer of one command: the result as JSON text, or the error text as a
// JSON string.
struct CommandReply {
    bool ok = false;
    QString json;
};

// The four commands the page may call, and the checks made before any runs.
namespace command_bridge {

// The rejection for a call that may not run (unknown name, missing or
// non-string argument), or nothing when it may.
std::optional<QString> rejection(const QString& command, const QJsonValue& args);

// read_dir runs on the main thread; the others on the worker pool.
bool runsOnMainThread(const QString& command);

// Runs a call that passed the checks.
CommandReply run(const QString& command, const QJsonObject& args);

// run() after the checks, on the calling thread.
CommandReply checkAndRun(const QString& command, const QJsonValue& args);

QString jsonString(const QString& text);

}  // namespace command_bridge
}  // namespace quorrel
