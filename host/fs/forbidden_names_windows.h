#pragma once

#include <string_view>

namespace quorrel::fs {

// Whether Windows would refuse a file named name, or quietly give the file
// another name: a device's name (CON, NUL, COM1, LPT1.txt...), a trailing dot
// or space (which the system drops), or a character it does not allow.
bool isForbiddenName(std::string_view name);

}  // namespace quorrel::fs
