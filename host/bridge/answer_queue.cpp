#include "answer_queue.h"

#include <utility>

namespace quorrel::bridge {

bool AnswerQueue::add(QByteArray lines) {
    groups_.push_back({++lastNumber_, std::move(lines)});
    return !std::exchange(told_, true);
}

QByteArray AnswerQueue::read(qint64 acknowledged) {
    told_ = false;
    while (!groups_.empty() && groups_.front().number <= acknowledged) groups_.pop_front();
    qsizetype size = 24;
    for (const Group& group : groups_) size += group.lines.size();
    QByteArray text;
    text.reserve(size);
    text.append(QByteArray::number(lastNumber_)).append('\n');
    for (const Group& group : groups_) text.append(group.lines);
    return text;
}

}  // namespace quorrel::bridge
