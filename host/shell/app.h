#pragma once

#include <functional>

#include "page_services.h"

namespace quorrel {

// Starts the program with the given page services and runs it until the window
// closes; answers the process's exit status.
int runApplication(int argc, char** argv, const std::function<PageServices()>& makeServices);

}  // namespace quorrel
