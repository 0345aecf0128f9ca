#include "../bridge/command_bridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "test_support.h"

namespace quorrel {
namespace {

QJsonValue parse(const QString& json) {
    return QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0);
}

TEST(CommandBridge, RejectsUnknownNamesAndBadArgumentsBeforeRunning) {
    testing::TempDir dir;
    const std::string file = dir.writeFile("keep.txt", "K");
    const QString path = QString::fromStdString(file);
    const struct {
        const char* label;
        QString command;
        QJsonValue args;
        QString error;
    } cases[] = {
        {"misspelt name", "read_dirs", QJsonObject{{"path", path}}, "command read_dirs not found"},
        {"missing newName", "rename_file", QJsonObject{{"oldPath", path}},
         "invalid args `newName` for command `rename_file`: command rename_file missing required "
         "key newName"},
        {"number for a path", "get_file_metadata", QJsonObject{{"path", 7}},
         "invalid args `path` for command `get_file_metadata`: the value of path must be a string"},
        {"null for newPath", "undo_rename",
         QJsonObject{{"oldPath", path}, {"newPath", QJsonValue()}},
         "invalid args `newPath` for command `undo_rename`: the value of newPath must be a string"},
        {"no argument object", "read_dir", QJsonValue(),
         "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
    };
    for (const auto& c : cases) {
        const CommandReply reply = command_bridge::checkAndRun(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_EQ(parse(reply.json).toString(), c.error) << c.label;
    }
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST(CommandBridge, RunsCommandsAndAnswersJson) {
    testing::TempDir dir;
    const std::string file = dir.writeFile("a.txt", "abc");
    const QString folder = QString::fromStdString(dir.path());

    const CommandReply listing =
        command_bridge::checkAndRun("read_dir", QJsonObject{{"path", folder}, {"extra", 1}});
    ASSERT_TRUE(listing.ok);
    const QJsonObject record = parse(listing.json).toArray().at(0).toObject();
    EXPECT_EQ(record.value("name").toString(), "a.txt");
    EXPECT_EQ(record.value("path").toString(), folder);
    EXPECT_EQ(record.value("size").toInt(), 3);
    EXPECT_FALSE(record.value("is_dir").toBool(true));

    const CommandReply renamed = command_bridge::checkAndRun(
        "rename_file", QJsonObject{{"oldPath", QString::fromStdString(file)},
                                   {"newName", "b.txt"},
                                   {"newPath", "ignored"}});
    EXPECT_TRUE(renamed.ok);
    EXPECT_EQ(renamed.json, "null");

    const CommandReply missing =
        command_bridge::checkAndRun("get_file_metadata", QJsonObject{{"path", folder + "/a.txt"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(parse(missing.json).toString(), "No such file or directory (os error 2)");
}

TEST(CommandBridge, OnlyReadDirRunsOnTheMainThread) {
    EXPECT_TRUE(command_bridge::runsOnMainThread("read_dir"));
    for (const char* name : {"get_file_metadata", "rename_file", "undo_rename"})
        EXPECT_FALSE(command_bridge::runsOnMainThread(name)) << name;
}

}  // namespace
}  // namespace quorrel
