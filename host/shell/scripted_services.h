#pragma once

#include "page_services.h"

namespace quorrel {

// Dialogs and links for end-to-end tests: dialogs are answered from the JSON
// array in the file named by QUORREL_TEST_DIALOG_ANSWERS, requests are logged to
// QUORREL_TEST_DIALOG_LOG, and addresses are written to QUORREL_TEST_OPENED_URLS.
PageServices makeScriptedServices();

}  // namespace quorrel
