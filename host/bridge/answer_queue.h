#pragma once

#include <QByteArray>
#include <deque>

namespace quorrel::bridge {

// The answers waiting for the page to read them. Each group of answer lines
// gets a number; the page reads what it has not acknowledged, so a read that
// got lost on the way is repeated in full by the next one. A read carries
// whole groups of about kReadBytes at most (always one at least), and the page
// reads again while its reads bring groups: a listing of a million files is
// not copied into one text on the window's thread, nor parsed as one.
class AnswerQueue {
public:
    static constexpr qsizetype kReadBytes = 4 << 20;

    void add(QByteArray lines);

    // Drops the groups numbered up to `acknowledged` and answers the next:
    // a first line with the number of the last group it carries (or of the
    // last one acknowledged, when there is none), then their lines.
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
