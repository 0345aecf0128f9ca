#pragma once

#include <QString>

namespace quorrel {

// Whether an address opened in a new window may go to the system's handler:
// web, mail and telephone addresses of the expected shape only.
bool isExternalLink(const QString& address);

}  // namespace quorrel
