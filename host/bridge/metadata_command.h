#pragma once

#include "../metadata/reader_processes.h"
#include "command_bridge.h"

namespace quorrel::bridge {

// read_metadata {paths}: one answer per path, in order, {"fields": {...}} with what the file
// holds, or {"none": reason}; read by the reader processes.
Reply readMetadata(metadata::ReaderProcesses& readers, const Arguments& args);

}  // namespace quorrel::bridge
