#pragma once

#include <string>

namespace quorrel::fs {

// The system's description of an error number followed by " (os error {code})".
std::string osErrorText(int code);

}  // namespace quorrel::fs
