#pragma once

#include <QJsonValue>
#include <optional>
#include <string>

#include "page_services.h"

namespace quorrel {

// Offers every unfinished batch found in the journal folder and carries out
// the user's choice, before the page loads. Answers what the page is told of
// it (see bridge::BatchJournal): null when no batch was restored or completed,
// otherwise
//   {choice: "restore"|"complete", moved, failures: [{path, error}],
//    set_aside: [path of each unreadable journal, moved aside]}
// With several batches the counts add up and choice is the last one made.
QJsonValue recoverUnfinishedBatches(PromptService& prompts,
                                    const std::optional<std::string>& folder);

}  // namespace quorrel
