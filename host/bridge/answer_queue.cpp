/*
 * Keeps answer groups in ascending number order, so acknowledging a number drops groups from the
 * front.
 */
#include "answer_queue.h"

namespace quorrel::bridge {

void AnswerQueue::add(QByteArray lines) {
    groups_.push_back({++lastNumber_, std::move(lines)});
}

QByteArray AnswerQueue::read(qint64 acknowledged) {
    while (!groups_.empty() && groups_.front().number <= acknowledged) groups_.pop_front();
    // Room for the first line: a qint64 takes at most 20 characters, plus the newline.
    qsizetype size = 24;
    for (const Group& group : groups_) size += group.lines.size();
    QByteArray text;
    text.reserve(size);
    text.append(QByteArray::number(lastNumber_)).append('\n');
    for (const Group& group : groups_) text.append(group.lines);
    return text;
}

}  // namespace quorrel::bridge
