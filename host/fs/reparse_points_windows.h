#pragma once

#include <windows.h>

namespace quorrel::fs {

// Whether an entry is a symbolic link or a junction: a reparse point whose tag
// marks it as standing for another name. Other reparse points (cloud files,
// deduplicated files) are the entries they look like.
inline bool isLinkOrJunction(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(reparseTag);
}

}  // namespace quorrel::fs
