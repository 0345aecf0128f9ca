#pragma once

#include <QByteArray>
#include <deque>

namespace quorrel::bridge {

// The answers waiting for the page to read them. Each group of answer lines
// gets a number; the page reads everything it has not acknowledged, so a read
// that got lost on the way is repeated in full by the next one.
class AnswerQueue {
public:
    void add(QByteArray lines);

    // Drops the groups numbered up to `acknowledged` and answers the rest:
    // a first line with the number of the last group, then their lines.
    QByteArray read(qint64 acknowledged);

private:
    struct Group {
        qint64 number;
        QByteArray lines;
    };
    std::deque<Group> groups_;
    qint64 lastNumber_ = 0;
};

}  // namespace quorrel::bridge
