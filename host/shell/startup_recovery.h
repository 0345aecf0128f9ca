#pragma once

#include <QJsonValue>
#include <optional>
#include <string>

#include "page_services.h"

namespace quorrel {

// Deals with every unfinished batch found in the journal folder, before the
// page loads: a batch found done on disk is closed without a question; any
// other is offered, and the user's answer carried out. Answers what the page
// is told of it (see bridge::BatchJournal): null when nothing was done,
// otherwise
//   {choice: "restore"|"complete"|"abandon"|null, moved,
//    failures: [{folder, count, names: ["name（reason）", ... at most 100]}],
//    closed: journals of batches found done and closed,
//    set_aside: [path of each unreadable journal, moved aside]}
// With several batches the counts add up and choice is the last one made.
QJsonValue recoverUnfinishedBatches(PromptService& prompts,
                                    const std::optional<std::string>& folder);

}  // namespace quorrel
