#pragma once

#include "command_bridge.h"

namespace quorrel::bridge {

// read_metadata {paths}: one answer per path, in order, {"fields": {...}} with what the file
// holds, or {"none": reason}.
Reply readMetadata(const Arguments& args);

}  // namespace quorrel::bridge
