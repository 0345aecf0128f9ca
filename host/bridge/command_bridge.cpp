#include "command_bridge.h"

#include <QStringList>
#include <array>

#include "../fs/file_commands.h"
#include "../fs/json_text.h"

namespace quorrel::command_bridge {
namespace {

struct Command {
    const char* name;
    QStringList keys;
};

const std::array<Command, 4>& commandTable() {
    static const std::array<Command, 4> table{{
        {"read_dir", {"path"}},
        {"get_file_metadata", {"path"}},
        {"rename_file", {"oldPath", "newName"}},
        {"undo_rename", {"oldPath", "newPath"}},
    }};
    return table;
}

const Command* find(const QString& name) {
    for (const Command& command : commandTable()) {
        if (name == QLatin1String(command.name)) return &command;
    }
    return nullptr;
}

std::string argument(const QJsonObject& args, const char* key) {
    return args.value(QLatin1String(key)).toString().toStdString();
}

CommandReply failure(const std::string& error) {
    return {false, QString::fromStdString(fs::json::quoted(error))};
}

CommandReply fromDone(const fs::Done& done) {
    return done.ok() ? CommandReply{true, QStringLiteral("null")} : failure(done.error());
}

}  // namespace

QString jsonString(const QString& text) {
    return QString::fromStdString(fs::json::quoted(text.toStdString()));
}

std::optional<QString> rejection(const QString& command, const QJsonValue& args) {
    const Command* entry = find(command);
    if (entry == nullptr) return QStringLiteral("command %1 not found").arg(command);
    const QJsonObject object = args.toObject();
    for (const QString& key : entry->keys) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) {
            return QStringLiteral(
                       "invalid args `%1` for command `%2`: command %2 missing required key %1")
                .arg(key, command);
        }
        if (!value.isString()) {
            return QStringLiteral(
                       "invalid args `%1` for command `%2`: the value of %1 must be a string")
                .arg(key, command);
        }
    }
    return std::nullopt;
}

bool runsOnMainThread(const QString& command) {
    return command == QLatin1String("read_dir");
}

CommandReply run(const QString& command, const QJsonObject& args) {
    if (command == QLatin1String("read_dir")) {
        const auto files = fs::readDir(argument(args, "path"));
        if (!files.ok()) return failure(files.error());
        return {true, QString::fromStdString(fs::json::fromFileInfos(files.value()))};
    }
    if (command == QLatin1String("get_file_metadata")) {
        const auto metadata = fs::getFileMetadata(argument(args, "path"));
        if (!metadata.ok()) return failure(metadata.error());
        return {true, QString::fromStdString(fs::json::fromMetadata(metadata.value()))};
    }
    if (command == QLatin1String("rename_file")) {
        return fromDone(fs::renameFile(argument(args, "oldPath"), argument(args, "newName")));
    }
    return fromDone(fs::undoRename(argument(args, "oldPath"), argument(args, "newPath")));
}

CommandReply checkAndRun(const QString& command, const QJsonValue& args) {
    if (const auto rejected = rejection(command, args)) return {false, jsonString(*rejected)};
    return run(command, args.toObject());
}

}  // namespace quorrel::command_bridge
