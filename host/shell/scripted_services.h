#pragma once

#include "page_services.h"

namespace quorrel {

// Dialogs, questions and links for end-to-end tests: dialogs and questions are
// answered in turn from the JSON array in the file named by
// QUORREL_TEST_DIALOG_ANSWERS (a question by the text of its button, such as
// "还原" or "确定"), requests and warnings are logged to QUORREL_TEST_DIALOG_LOG,
// and addresses are written to QUORREL_TEST_OPENED_URLS.
PageServices makeScriptedServices();

}  // namespace quorrel
