#pragma once

#include <QString>

// The words of the program's own questions, shared by the native message boxes
// and the scripted ones of the test build.
namespace quorrel::prompt_texts {

inline QString restore() {
    return QStringLiteral("还原");
}
inline QString complete() {
    return QStringLiteral("完成");
}
inline QString later() {
    return QStringLiteral("稍后");
}
inline QString abandon() {
    return QStringLiteral("放弃");
}
inline QString confirm() {
    return QStringLiteral("确定");
}
inline QString cancel() {
    return QStringLiteral("取消");
}
inline QString quitQuestion() {
    return QStringLiteral("重命名尚未完成，确定要退出吗？");
}

}  // namespace quorrel::prompt_texts
