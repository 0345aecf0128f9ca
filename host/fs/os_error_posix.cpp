/*
 * Takes the text from the system category, which on POSIX describes errno values.
 */
#include <system_error>

#include "os_error.h"

namespace quorrel::fs {

std::string osErrorText(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace quorrel::fs
