/*
 * Groups stay queued in number order until a read acknowledges them, so a repeated read with the
 * same number starts again at the same group.
 */
#include "answer_queue.h"

namespace quorrel::bridge {

void AnswerQueue::add(QByteArray lines) {
    groups_.push_back({++lastNumber_, std::move(lines)});
}

QByteArray AnswerQueue::read(qint64 acknowledged) {
    while (!groups_.empty() && groups_.front().number <= acknowledged) groups_.pop_front();
    qsizetype size = 0;
    std::size_t count = 0;
    // The count == 0 case lets a group larger than kReadBytes through; otherwise it would never
    // leave the queue.
    while (count < groups_.size() &&
           (count == 0 || size + groups_[count].lines.size() <= kReadBytes)) {
        size += groups_[count++].lines.size();
    }
    const qint64 last = count > 0 ? groups_[count - 1].number : lastNumber_;
    QByteArray text;
    text.reserve(size + 24);
    text.append(QByteArray::number(last)).append('\n');
    for (std::size_t i = 0; i < count; ++i) text.append(groups_[i].lines);
    return text;
}

}  // namespace quorrel::bridge
